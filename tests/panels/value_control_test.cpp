// The value control: a constant, an envelope edited in the envelope dialog
// or a channel of a layout item, and how the value then evaluates.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/item_tracker.h"
#include "foundation/module_entry.h"
#include "panels/envelope_editor_dialog.h"
#include "panels/value_control.h"
#include "tests/panels/panel_fixture.h"

namespace {

SceneItem scene_item(SceneItemKind kind, const char *name, uint32_t id) {
  SceneItem item;
  item.kind = kind;
  item.name = name;
  item.id = id;
  return item;
}

class ValueControlTest : public PanelRowsTest {
 protected:
  void SetUp() override {
    PanelRowsTest::SetUp();
    // Room below the row for the longest popup list.
    panel->set_rect(Rect(0, 0, 299, 399));
    grid->set_rect(Rect(0, 0, 299, 399));
    SceneItem boat = scene_item(SceneItemKind::Object, "Boat", 0x10000001u);
    boat.channels[0].keys = {{0.0, 4.0}, {1.0, 14.0}};  // x moves 10 a second
    test_host().scene.items.push_back(boat);
    test_host().scene.items.push_back(scene_item(SceneItemKind::Object, "Buoy", 0x10000002u));
    test_host().scene.items.push_back(scene_item(SceneItemKind::Light, "Sun", 0x20000001u));
    module_startup();
    ASSERT_EQ(acquire_host_globals(test_global_lookup), 0);
    build_item_name_list();
    control = place(new ValueControl(grid), "Height");
  }
  void TearDown() override {
    clear_item_name_list();
    module_shutdown();
    reset_host_globals();
    PanelRowsTest::TearDown();
  }
  void attach(ParamValue *v) {
    control->attach(v);
    layout();
  }
  void choose_type(int entry) {
    // The grid's next paint fits the row's height to the new form.
    run(choose_entry(control->type_choice(), entry));
  }
  ValueControl *control = nullptr;
};

TEST_F(ValueControlTest, SwitchesAValueBetweenConstantEnvelopeAndLayoutItem) {
  ParamValue v;
  v.value = 2.5;
  attach(&v);
  EXPECT_DOUBLE_EQ(control->field()->value(), 2.5);
  EXPECT_STREQ(control->type_choice()->label1.text(), "Constant");
  EXPECT_EQ(control->minimum_height, 18);

  // Envelope: one key at time 0 holding the constant; the button under the
  // number; the number is read-only.
  choose_type(1);
  ASSERT_EQ(v.source_type(), PARAM_ENVELOPE);
  ASSERT_NE(v.envelope(), nullptr);
  ASSERT_EQ(v.envelope()->key_count(), 1);
  EXPECT_DOUBLE_EQ(v.envelope()->key_at(0)->time, 0.0);
  EXPECT_DOUBLE_EQ(v.envelope()->key_at(0)->values[0], 2.5);
  ASSERT_NE(control->envelope_button(), nullptr);
  EXPECT_EQ(control->minimum_height, 36);
  EXPECT_EQ(grid->row(0)->actual, 36);
  EXPECT_GT(control->envelope_button()->rect().top, control->spinner()->rect().top);
  EXPECT_TRUE(control->field()->flags() & EDIT_READ_ONLY);
  EXPECT_TRUE(changes().empty()) << "a change of type sends nothing";

  // Edit Envelope asks the listener, which runs the dialog: a click in the
  // graph adds a key at frame 30 (1 s) of value 10. OK takes it, cancel
  // leaves the envelope as it was.
  Point key_at_1s;
  {
    EnvelopeEditorDialog probe(test_global_lookup);
    probe.set_envelope(*v.envelope());
    key_at_1s = probe.editor()->pixel_of(30.0, 10.0);
    Point other = probe.editor()->pixel_of(45.0, 0.0);
    key_at_1s.x += 10;
    key_at_1s.y += 10;
    (void)other;
  }
  int asked = 0;
  bool last_ok = false;
  listener->on_any = [&](Probe &, uint32_t type, EventArg a, EventArg b) {
    if (type != EV_EDIT_ENVELOPE) return;
    ++asked;
    EXPECT_EQ(a, 1);
    ValueControl *from = reinterpret_cast<ValueControl *>(b);
    ParamValue *value = nullptr;
    from->get_param_value(&value);
    last_ok = edit_envelope_in_dialog(value->envelope());
  };
  const std::vector<StandinInput> add_key = click(key_at_1s.x, key_at_1s.y);
  run(click_on(control->envelope_button()) + add_key + std::vector<StandinInput>{host_cancel()});
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(last_ok);
  EXPECT_EQ(v.envelope()->key_count(), 1) << "cancel leaves the envelope untouched";
  run(click_on(control->envelope_button()) + add_key + std::vector<StandinInput>{host_ok()});
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(last_ok);
  ASSERT_EQ(v.envelope()->key_count(), 2);
  EXPECT_NEAR(v.envelope()->key_at(1)->time, 1.0, 1e-9);
  const double at_1s = v.envelope()->key_at(1)->values[0];
  EXPECT_NEAR(at_1s, 10.0, 0.2);
  EXPECT_DOUBLE_EQ(v.value_at(0.0), 2.5);
  EXPECT_NEAR(v.value_at(1.0), at_1s, 1e-9);

  // Layout item: "(none)" at first; the boat's x position then drives it.
  choose_type(2);
  ASSERT_EQ(v.source_type(), PARAM_LAYOUT_ITEM);
  ASSERT_NE(control->item_choice(), nullptr);
  EXPECT_EQ(control->envelope_button(), nullptr);
  EXPECT_EQ(control->item_choice()->item_count(), 4);  // (none), Boat, Buoy, Sun
  EXPECT_EQ(control->item_choice()->selection(), 0);
  EXPECT_EQ(control->channel_choice()->item_count(), 27);
  run(choose_entry(control->item_choice(), 1));
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&v)});
  ASSERT_NE(v.item_source()->tracked, nullptr);
  EXPECT_STREQ(v.item_source()->tracked->name.text(), "Boat");
  EXPECT_DOUBLE_EQ(v.value_at(0.0), 4.0);
  EXPECT_DOUBLE_EQ(v.value_at(0.5), 9.0);
  // The channel choice: entry 6 is the x scale, 1 when nothing is keyed.
  run(choose_entry(control->channel_choice(), 6));
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&v)});
  EXPECT_EQ(v.item_source()->channel, ITEM_CHANNEL_SCALE_X);
  EXPECT_DOUBLE_EQ(v.value_at(0.25), 1.0);

  // Back to a constant: the source goes, the stored value stays.
  choose_type(0);
  EXPECT_EQ(v.source_type(), PARAM_CONSTANT);
  EXPECT_EQ(v.source, nullptr);
  EXPECT_EQ(control->item_choice(), nullptr);
  EXPECT_EQ(control->minimum_height, 18);
  EXPECT_DOUBLE_EQ(v.value_at(3.0), 1.0);
  EXPECT_EQ(compare_panel_golden(picture(), "value_control_constant"), "");
}

TEST_F(ValueControlTest, APanelCancelledLeavesTheInstancesValueUntouched) {
  // A panel edits a copy and hands it back on OK only.
  ParamValue instance_value;
  instance_value.value = 2.0;
  instance_value.set_source_type(PARAM_ENVELOPE);
  EnvelopeKey *k = new EnvelopeKey(1);
  k->values[0] = 2.0;
  instance_value.envelope()->insert_key(k);
  for (bool ok : {false, true}) {
    ParamValue copy(instance_value);
    attach(&copy);
    const int32_t result =
        run(choose_entry(control->type_choice(), 0) + click_on(control->field()) + type("9") +
            key(KEY_ENTER) + std::vector<StandinInput>{ok ? host_ok() : host_cancel()});
    EXPECT_EQ(copy.source_type(), PARAM_CONSTANT);
    EXPECT_DOUBLE_EQ(copy.value, 9.0);
    EXPECT_EQ(panel_accepted(result), ok);
    if (panel_accepted(result)) instance_value = copy;
    control->attach(nullptr);
    if (!ok) {
      EXPECT_EQ(instance_value.source_type(), PARAM_ENVELOPE) << "cancelled";
      ASSERT_NE(instance_value.envelope(), nullptr);
      EXPECT_EQ(instance_value.envelope()->key_count(), 1);
      EXPECT_DOUBLE_EQ(instance_value.value, 2.0);
    }
  }
  EXPECT_EQ(instance_value.source_type(), PARAM_CONSTANT);
  EXPECT_DOUBLE_EQ(instance_value.value_at(1.0), 9.0);
}

TEST_F(ValueControlTest, AttachShowsTheSourceItHolds) {
  // An envelope that has a key at 0 already gets none.
  ParamValue enveloped;
  enveloped.value = 7.0;
  enveloped.set_source_type(PARAM_ENVELOPE);
  EnvelopeKey *k = new EnvelopeKey(1);
  k->values[0] = -3.0;
  enveloped.envelope()->insert_key(k);
  attach(&enveloped);
  EXPECT_EQ(enveloped.envelope()->key_count(), 1);
  EXPECT_DOUBLE_EQ(enveloped.envelope()->key_at(0)->values[0], -3.0);
  EXPECT_EQ(control->type_choice()->selection(), 1);
  EXPECT_STREQ(control->type_choice()->label1.text(), "Envelope");
  run({});
  EXPECT_EQ(compare_panel_golden(picture(), "value_control_envelope"), "");

  // An item the scene list does not hold shows "(none)" and is dropped; a
  // held one is selected with its channel.
  TrackedItem *gone = item_tracker_registry->acquire_by_name("Sunk ship");
  TrackedItem *buoy = item_tracker_registry->acquire_by_name("Buoy");
  struct Case {
    TrackedItem *item;
    int channel;
    int32_t item_entry, channel_entry;
  } cases[] = {{gone, 1, 0, 1}, {buoy, ITEM_CHANNEL_WORLD_POSITION_X, 2, 12}, {buoy, 17, 2, 0}};
  for (const Case &c : cases) {
    ParamValue linked;
    linked.set_source_type(PARAM_LAYOUT_ITEM);
    linked.item_source()->tracked = c.item;
    linked.item_source()->channel = c.channel;
    attach(&linked);
    EXPECT_EQ(control->item_choice()->selection(), c.item_entry);
    EXPECT_EQ(control->channel_choice()->selection(), c.channel_entry);
    EXPECT_EQ(linked.item_source()->tracked, c.item_entry ? c.item : nullptr);
    EXPECT_EQ(control->tracked_item(), c.item_entry ? c.item : nullptr);
    control->attach(nullptr);
  }
  // Picking "(none)" clears the item and says so.
  ParamValue linked;
  linked.set_source_type(PARAM_LAYOUT_ITEM);
  linked.item_source()->tracked = buoy;
  attach(&linked);
  run({});
  EXPECT_EQ(compare_panel_golden(picture(), "value_control_layout_item"), "");
  run(choose_entry(control->item_choice(), 0));
  EXPECT_EQ(linked.item_source()->tracked, nullptr);
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&linked)});

  // Unbound: disabled, 0 shown, the type choice disabled.
  control->attach(nullptr);
  EXPECT_FALSE(control->is_enabled());
  EXPECT_FALSE(control->type_choice()->is_enabled());
  EXPECT_DOUBLE_EQ(control->field()->value(), 0.0);
}

TEST_F(ValueControlTest, EveryStoredValueIsShownOnAttach) {
  // The control shows 5 first; each value attached then must replace it,
  // however large, and NaN leaves a number the field can hold.
  const double huge = 1e300, big = 9007199254740992.0;  // 2^53: 2^53 + 1 is itself
  const double values[] = {0.0, -1.0, huge, -huge, DBL_MAX, big, -big};
  for (double value : values) {
    ParamValue shown;
    shown.value = 5.0;
    control->attach(&shown);
    ParamValue v;
    v.value = value;
    control->attach(&v);
    EXPECT_EQ(control->field()->value(), value) << value;
    EXPECT_EQ(control->last_shown(), value) << value;
    control->attach(nullptr);
  }
  ParamValue nan_value;
  nan_value.value = std::numeric_limits<double>::quiet_NaN();
  control->attach(&nan_value);
  EXPECT_TRUE(std::isfinite(control->field()->value()));
  control->refresh();  // the same NaN: nothing new to show
  ParamValue after;
  after.value = 3.0;
  control->attach(&after);
  EXPECT_DOUBLE_EQ(control->field()->value(), 3.0);

  // On/off: a huge value is on, 0 off.
  ValueControl *toggle = place(new ValueControl(grid), "Enable");
  toggle->set_numeric(false);
  ParamValue on;
  on.value = huge;
  toggle->attach(&on);
  EXPECT_TRUE(toggle->toggle()->is_on());
  EXPECT_STREQ(toggle->toggle()->label1.text(), "On");
}

TEST_F(ValueControlTest, APanelsRangeHoldsForWhatIsTypedWhereTheValuesOwnLimitsAreWider) {
  control->set_range(clamped(10000000.0, 0.0));
  struct Case {
    double minimum, maximum;
    double low, high;
  } cases[] = {
      {-DBL_MAX, DBL_MAX, 0.0, 10000000.0},  // default limits: the panel's range holds
      {-5.0, 20.0, 0.0, 20.0},               // the narrower end of each
      {-20.0, -10.0, -20.0, -10.0},          // no overlap: the value's own limits
  };
  for (const Case &c : cases) {
    ParamValue v;
    v.minimum = c.minimum;
    v.maximum = c.maximum;
    v.value = -1.0;
    attach(&v);
    EXPECT_EQ(control->field()->minimum(), c.low);
    EXPECT_EQ(control->field()->maximum(), c.high);
    EXPECT_EQ(control->field()->number_flags() & (NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX),
              uint32_t(NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX));
    // Shown as stored, within the value's own limits only.
    EXPECT_EQ(control->field()->value(), std::min(std::max(-1.0, c.minimum), c.maximum));
  }
  // A stored value beyond the panel's range shows and stays as it is (a
  // haze diffusivity of 1.5 in a panel of 0 to 1).
  for (bool clamping : {true, false}) {
    SCOPED_TRACE(clamping ? "clamping" : "refusing");
    ValueControl *diffusivity = place(new ValueControl(grid), "Haze diffusivity");
    diffusivity->set_range(Range{0.0, 1.0, clamping, clamping});
    ParamValue stored;
    stored.value = 1.5;
    diffusivity->attach(&stored);
    layout();
    EXPECT_EQ(diffusivity->field()->value(), 1.5);
    EXPECT_STREQ(diffusivity->field()->text(), "1.5");
    run({});
    diffusivity->commit();
    EXPECT_EQ(stored.value, 1.5);
  }
  // Beyond the value's own limits it shows as the limit it takes effect
  // as, and stays stored as it was unless the user types another.
  ValueControl *limited = place(new ValueControl(grid), "Limited");
  ParamValue stored;
  stored.minimum = 0.0;
  stored.maximum = 1.0;
  stored.value = 1.5;
  limited->attach(&stored);
  layout();
  EXPECT_EQ(limited->field()->value(), 1.0);
  limited->commit();
  EXPECT_EQ(stored.value, 1.5);
  run(click_on(limited->field()) + type("0.5") + key(KEY_ENTER));
  EXPECT_EQ(stored.value, 0.5);
  run(click_on(limited->field()) + type("1") + key(KEY_ENTER));
  EXPECT_EQ(stored.value, 1.0);
  // A typed value beyond the range is clamped into it.
  ParamValue v;
  v.value = 1.0;
  attach(&v);
  run(click_on(control->field()) + type("-4") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(v.value, 0.0);
}

TEST_F(ValueControlTest, ChangesAreSentOnlyForANewNumberButAlwaysForTheToggle) {
  ParamValue v;
  v.value = 2.0;
  control->set_drag_steps(0.0, 1.0);
  attach(&v);
  run(click_on(control->field()) + type("2") + key(KEY_ENTER));
  EXPECT_TRUE(changes().empty()) << "the value already shown";
  run(click_on(control->field()) + type("6") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(v.value, 6.0);
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&v)});
  EXPECT_EQ(grid->entered.size(), 2u) << "Enter tells the grid each time";

  ValueControl *toggle = place(new ValueControl(grid), "Enable");
  toggle->set_numeric(false);
  ParamValue flag;
  flag.value = 0.0;
  toggle->attach(&flag);
  EXPECT_STREQ(toggle->toggle()->label1.text(), "Off");
  EXPECT_EQ(toggle->get_control(), nullptr);
  // A click stores 1 and tells; the focus then moving on tells again,
  // unchanged.
  run(click_on(toggle->toggle()) + click_on(control->field()));
  EXPECT_DOUBLE_EQ(flag.value, 1.0);
  EXPECT_EQ(changes(), (std::vector<EventArg>{arg(&flag), arg(&flag)}));

  // In the envelope form the key at 0 takes the toggle's state.
  run(choose_entry(toggle->type_choice(), 1));
  ASSERT_NE(flag.envelope(), nullptr);
  EXPECT_DOUBLE_EQ(flag.envelope()->key_at(0)->values[0], 1.0);
  EXPECT_FALSE(toggle->toggle()->is_enabled());
}

}  // namespace
