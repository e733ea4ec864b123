// The plug-ins' option panels opened through the instances' options(), as
// the host does: a scripted session that edits and OKs changes the
// instance's settings block exactly so, one that cancels leaves it
// byte-identical.
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/scene/memory_states.h"
#include "panels/air_panel.h"
#include "panels/floatwise_panel.h"
#include "panels/gamma_panel.h"
#include "panels/levelcast_panel.h"
#include "panels/option_panels_install.h"
#include "plugins/floatwise/floatwise.h"
#include "plugins/gamma/gamma_filter.h"
#include "plugins/levelcast/levelcast.h"
#include "plugins/ocean/ocean_displacement.h"
#include "tests/panels/panel_fixture.h"

namespace {

template <class I>
std::vector<std::string> block(I &instance) {
  TextStateBuffer text;
  instance.save(text.save_state());
  return text.lines();
}

class OptionPanelsTest : public OptionPanelTest {
 protected:
  void SetUp() override {
    OptionPanelTest::SetUp();
    reset_floatwise_motion_directory();
  }
  // Lays out a panel like the one options() builds, makes the script from
  // its controls, and ends it with OK or cancel.
  template <class P>
  void script(const std::function<std::vector<StandinInput>(P &)> &make, bool ok) {
    std::vector<StandinInput> s;
    {
      P layout(test_global_lookup);
      standin_set_script({host_ok()});
      layout.run();
      pump_events(0);
      s = make(layout);
    }
    s.push_back(ok ? host_ok() : host_cancel());
    standin_set_script(s);
  }
  // The last panel's picture, compared with its golden picture.
  static void expect_golden(const std::string &name) {
    StandinPanel *picture = standin_last_panel();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(compare_panel_golden(*picture, name), "");
  }
};

// Types into a value row's number field and commits with Enter.
std::vector<StandinInput> enter(ValueControl *row, const std::string &text) {
  return click_on(row->field()) + type(text) + key(KEY_ENTER);
}

std::vector<std::string> with(std::vector<std::string> lines, size_t index,
                              const std::string &line) {
  lines.at(index) = line;
  return lines;
}

TEST_F(OptionPanelsTest, LevelcastOkTakesTheEditedFarClipAndCancelKeepsTheBlock) {
  LevelcastInstance levelcast(HOST_ITEM_NONE);
  const std::vector<std::string> before = block(levelcast);
  ASSERT_EQ(before.back(), "C 10000.000000");

  script<LevelcastPanel>([](LevelcastPanel &p) { return enter(p.farclip_row(), "500"); }, false);
  levelcast.options();
  EXPECT_EQ(block(levelcast), before);
  EXPECT_EQ(standin_script_left(), 0u);

  script<LevelcastPanel>([](LevelcastPanel &p) { return enter(p.farclip_row(), "500"); }, true);
  levelcast.options();
  EXPECT_EQ(block(levelcast), with(before, before.size() - 1, "C 500.000000"));
  expect_golden("levelcast_panel");
}

// The panel's values are deep copies: an envelope edited in the panel is
// not the instance's until OK hands the copies over.
TEST_F(OptionPanelsTest, EnvelopeEditsReachOnlyThePanelsCopiesUntilOk) {
  LevelcastInstance levelcast(HOST_ITEM_NONE);
  levelcast.settings.farclip->set_source_type(PARAM_ENVELOPE);
  const std::vector<std::string> before = block(levelcast);
  LevelcastPanel panel(test_global_lookup);
  panel.edit(levelcast.settings);
  Envelope *copy = panel.farclip_row()->param_value()->envelope();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, levelcast.settings.farclip->envelope());
  EnvelopeKey *key = new EnvelopeKey(1);
  key->time = 2.0;
  key->values[0] = 750.0;
  copy->insert_key(key);
  EXPECT_EQ(block(levelcast), before);

  levelcast.apply_options(panel.settings());
  EXPECT_EQ(levelcast.settings.farclip->envelope()->key_count(), copy->key_count());
  EXPECT_NE(block(levelcast), before);
}

TEST_F(OptionPanelsTest, GammaShowsItsTypeClampsTheScaleAndCancelKeepsTheBlock) {
  GammaFilterInstance gamma;
  gamma.settings.scalingtype = GAMMA_SCALE_LOG;
  const std::vector<std::string> before = block(gamma);
  auto edit = [](GammaPanel &p) {
    GammaSettings handed;  // as the instance hands them
    handed.scalingtype = GAMMA_SCALE_LOG;
    p.edit(handed);
    TextString shown;
    p.type_row()->popup()->item_text(p.type_row()->popup()->selection(), &shown);
    EXPECT_STREQ(shown.text(), "Log");
    return choose_entry(p.type_row()->popup(), 1) + click_on(p.gamma_row()->field()) + type("150") +
           key(KEY_ENTER);
  };
  script<GammaPanel>(edit, false);
  gamma.options();
  EXPECT_EQ(block(gamma), before);

  script<GammaPanel>(edit, true);
  gamma.options();
  EXPECT_EQ(gamma.settings.scalingtype, GAMMA_SCALE_POWER);
  EXPECT_EQ(gamma.settings.gammavalue, 100.0);  // both ends clamp
  EXPECT_EQ(gamma.settings.minscale, 0.0);
  EXPECT_EQ(gamma.settings.maxscale, 1.0);
  expect_golden("gamma_panel");
}

// "Change position" off and OK: only its value changes; cancel keeps the
// block. "Save motion file" asks the host once for its directory and
// records the instance's motion into the file chosen.
TEST_F(OptionPanelsTest, FloatwiseTogglesSavesItsMotionAndCancelKeepsTheBlock) {
  StandinHost &host = test_host();
  host.scene.first_frame = 0;
  host.scene.last_frame = 4;
  host.scene.frame_step = 2;
  SceneItem buoy;
  buoy.kind = SceneItemKind::Object;
  buoy.name = "Buoy";
  buoy.id = scene_item_id(buoy.kind, 0);
  host.scene.items.push_back(buoy);
  std::unique_ptr<OceanDisplacementInstance> ocean(new OceanDisplacementInstance(HOST_ITEM_NONE));
  ocean->settings.primary.lattice_size = 32;
  FloatwiseInstance floatwise(host.item_id(host.scene.items.back()));
  const std::vector<std::string> before = block(floatwise);

  auto toggle = [](FloatwisePanel &p) { return click_on(p.changeposition_row()->toggle()); };
  script<FloatwisePanel>(toggle, false);
  floatwise.options();
  EXPECT_EQ(block(floatwise), before);
  EXPECT_EQ(current_floatwise_instance, &floatwise);

  script<FloatwisePanel>(toggle, true);
  floatwise.options();
  std::vector<std::string> after = before;
  ASSERT_EQ(after[4], "C 1.000000");  // basesize2, C, changeposition2, C
  after[4] = "C 0.000000";
  EXPECT_EQ(block(floatwise), after);
  expect_golden("floatwise_panel");

  const std::string path =
      testing::TempDir() + "panel_motion_" + std::to_string(::getpid()) + ".mot";
  std::remove(path.c_str());
  host.directories["Content"] = "/content";
  host.file_answers = {path, path};
  for (int i = 0; i < 2; ++i) {
    script<FloatwisePanel>([](FloatwisePanel &p) { return click_on(p.save_button()); }, false);
    floatwise.options();
  }
  EXPECT_EQ(host.file_requests, (std::vector<std::string>{"Save motion file", "Save motion file"}));
  int directory_asks = 0;
  for (const std::string &r : host.requests) directory_asks += r == "Directory Info";
  EXPECT_EQ(directory_asks, 1);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u + 2 * 3);
  EXPECT_EQ(lines[3], "3");
  // Frame numbers on the key lines, which the motion loader turns into
  // seconds at the scene's rate.
  for (int key = 0; key < 3; ++key)
    EXPECT_EQ(lines[5 + 2 * key], std::to_string(2 * key) + " 0 0 0 0");
  Envelope motion(9, -1e30, 1e30, 1.0);
  std::FILE *file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(motion.read_file(file, 24.0), 1);
  std::fclose(file);
  EXPECT_EQ(motion.key_count(), 3);
  std::remove(path.c_str());
}

TEST_F(OptionPanelsTest, AirListsDistantLightsRoundTripsItsColourAndCancelKeepsTheBlock) {
  StandinHost &host = test_host();
  const char *names[] = {"Lamp", "Sun"};
  for (int i = 0; i < 2; ++i) {
    SceneItem light;
    light.kind = SceneItemKind::Light;
    light.name = names[i];
    light.light_type = i == 0 ? 1 : 0;  // a point light, then a distant one
    light.id = scene_item_id(light.kind, i);
    host.scene.items.push_back(light);
  }
  const HostItemID sun = host.item_id(host.scene.items.back());
  AirFilterInstance air;
  air.settings.params.haze_color[0] = 1.0;
  air.settings.params.haze_color[1] = 0.5;
  air.settings.params.haze_color[2] = 0.0;
  const std::vector<std::string> before = block(air);

  {
    AirPanel panel(test_global_lookup);
    PopupChoice *lights = panel.light_row()->popup();
    ASSERT_EQ(lights->item_count(), 2);
    TextString text;
    lights->item_text(1, &text);
    EXPECT_STREQ(text.text(), "Sun");
    // A light the list does not hold shows no entry and comes back as it was.
    AirSettings handed = air.settings;
    const HostItemID lamp = host.item_id(host.scene.items[host.scene.items.size() - 2]);
    handed.sun_light = lamp;
    panel.edit(handed);
    const AirSettings back = panel.settings();
    EXPECT_EQ(back.params.haze_color[0], 1.0);
    EXPECT_EQ(back.params.haze_color[1], 0.5);  // no colour picked: kept exactly
    EXPECT_EQ(back.params.haze_color[2], 0.0);
    EXPECT_EQ(panel.light_row()->remembered_index(), 2);
    EXPECT_EQ(back.sun_light, lamp);
  }

  auto edit = [](AirPanel &p) {
    return choose_entry(p.rainbow_row()->popup(), 2) + choose_entry(p.light_row()->popup(), 1) +
           enter(p.value_row(AIR_HAZE_HEIGHT), "250");
  };
  script<AirPanel>(edit, false);
  air.options();
  EXPECT_EQ(block(air), before);

  script<AirPanel>(edit, true);
  air.options();
  EXPECT_EQ(air.settings.params.rainbow_flag, 2);
  EXPECT_EQ(air.sun_light(), sun);
  EXPECT_EQ(air.settings.values[AIR_HAZE_HEIGHT]->value_at(0), 250.0);
  EXPECT_EQ(air.settings.params.haze_color[1], 0.5);
  expect_golden("air_panel");
}

// Every plug-in's settings changed in every field, envelopes included.
void change_everything(GammaFilterInstance &g) {
  g.settings = {GAMMA_SCALE_LOG, 0.3125, -2.5, 0.75};
}

// An envelope of one key at time 0 (the value control keys an envelope at
// time 0 when it shows one that has no key there).
void give_envelope(ParamValue &value, double at_zero) {
  value.set_source_type(PARAM_ENVELOPE);
  Envelope *envelope = value.envelope();
  envelope->clear_keys();
  EnvelopeKey *key = new EnvelopeKey(1);
  key->time = 0.0;
  key->values[0] = at_zero;
  envelope->insert_key(key);
}

void change_everything(LevelcastInstance &l) {
  l.settings.fittoview = 0;
  give_envelope(*l.settings.farclip, 750.0);
  l.settings.beyondrange->set_constant(150.0);
}

void change_everything(FloatwiseInstance &f) {
  give_envelope(*f.settings.basesize, 4.5);
  f.settings.changeposition->set_constant(0.0);
  f.settings.changerotation->set_constant(0.0);
}

void change_everything(AirFilterInstance &a) {
  // Colour bytes that come back from the colour row as they went in.
  a.settings.params.haze_color[0] = 1.0;
  a.settings.params.haze_color[1] = 0.0;
  a.settings.params.haze_color[2] = 1.0;
  a.settings.params.rainbow_flag = 1;
  a.settings.sun_light = reinterpret_cast<HostItemID>(uintptr_t(0x20000003));
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) a.settings.values[i]->set_constant(0.5 + i);
  give_envelope(*a.settings.values[AIR_HAZE_HEIGHT], 90.0);
}

// OK hands the panel's copy back whole: an untouched instance that takes
// what the panel returns saves the changed instance's block, and OK
// without edits through the options call leaves that block as it was.
template <class P, class I>
void expect_ok_hands_back_everything(I &changed, I &untouched,
                                     const std::function<void(bool)> &script_ok) {
  change_everything(changed);
  const std::vector<std::string> expected = block(changed);
  ASSERT_NE(block(untouched), expected);
  {
    P panel(test_global_lookup);
    panel.edit(changed.settings);
    untouched.apply_options(panel.settings());
  }
  EXPECT_EQ(block(untouched), expected);
  script_ok(true);
  changed.options();
  EXPECT_EQ(block(changed), expected);
}

TEST_F(OptionPanelsTest, OkHandsBackEveryFieldOfEachPluginsSettings) {
  {
    SCOPED_TRACE("gamma");
    GammaFilterInstance changed, untouched;
    expect_ok_hands_back_everything<GammaPanel>(changed, untouched, [this](bool ok) {
      script<GammaPanel>([](GammaPanel &) { return std::vector<StandinInput>(); }, ok);
    });
  }
  {
    SCOPED_TRACE("levelcast");
    LevelcastInstance changed(HOST_ITEM_NONE), untouched(HOST_ITEM_NONE);
    expect_ok_hands_back_everything<LevelcastPanel>(changed, untouched, [this](bool ok) {
      script<LevelcastPanel>([](LevelcastPanel &) { return std::vector<StandinInput>(); }, ok);
    });
  }
  {
    SCOPED_TRACE("floatwise");
    FloatwiseInstance changed(HOST_ITEM_NONE), untouched(HOST_ITEM_NONE);
    expect_ok_hands_back_everything<FloatwisePanel>(changed, untouched, [this](bool ok) {
      script<FloatwisePanel>([](FloatwisePanel &) { return std::vector<StandinInput>(); }, ok);
    });
  }
  {
    SCOPED_TRACE("air");
    AirFilterInstance changed, untouched;
    expect_ok_hands_back_everything<AirPanel>(changed, untouched, [this](bool ok) {
      script<AirPanel>([](AirPanel &) { return std::vector<StandinInput>(); }, ok);
    });
  }
}

// The panel's copy is its own: edits to it, envelopes included, reach the
// instance only through OK, and the instance's values are never the
// panel's (cancel after edits is covered per panel above).
TEST_F(OptionPanelsTest, ThePanelsCopySharesNoValueWithTheInstance) {
  AirFilterInstance air;
  change_everything(air);
  const std::vector<std::string> before = block(air);
  AirPanel panel(test_global_lookup);
  panel.edit(air.settings);
  ParamValue *shown = panel.value_row(AIR_HAZE_HEIGHT)->param_value();
  ASSERT_NE(shown, air.settings.values[AIR_HAZE_HEIGHT].get());
  give_envelope(*shown, 5.0);
  shown->set_constant(7.0);
  EXPECT_EQ(block(air), before);
  air.apply_options(panel.settings());
  EXPECT_NE(block(air), before);
  EXPECT_NE(air.settings.values[AIR_HAZE_HEIGHT].get(), shown);
}

}  // namespace
