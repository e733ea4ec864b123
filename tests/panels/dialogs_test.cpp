// The shared dialogs: colour picker, envelope editor, light selector and
// About box, run modally by scripts.
#include <cstring>

#include "foundation/module_entry.h"
#include "panels/about_dialog.h"
#include "panels/colour_picker_dialog.h"
#include "panels/envelope_editor_dialog.h"
#include "panels/light_selector_dialog.h"
#include "tests/panels/panel_fixture.h"

namespace {

class DialogsTest : public PanelRowsTest {
 protected:
  // Runs a dialog on the script (closed by the host's OK unless the script
  // closes it) and keeps its picture.
  int32_t run_dialog(Panel &dialog, std::vector<StandinInput> script, bool add_ok = true) {
    // A caller that passes false has to end the script with its own closing input, as the envelope
    // test does with host_cancel().
    if (add_ok) script.push_back(host_ok());
    // run() is modal and returns after the dialog has closed, so the input has to be queued
    // beforehand.
    standin_set_script(script);
    const int32_t result = dialog.run();
    pump_events(0);
    const StandinPanel *host = standin_panel(dialog.host_panel());
    shown.title = host->title;
    shown.width = host->width;
    shown.height = host->height;
    shown.open_flags = host->open_flags;
    shown.raster = host->raster;
    shown.raster_width = host->raster_width;
    shown.raster_height = host->raster_height;
    return result;
  }
  StandinPanel shown;
};

TEST_F(DialogsTest, ColourDialogCarriesEveryByteOfThePackedColour) {
  // The top bytes are 255, 0, 128 and 0, so a dialog that forced alpha to one value would fail
  // here.
  const uint32_t colours[] = {0xFF204060u, 0x001E140Au, 0x80FFFFFFu, 0u};
  for (uint32_t packed : colours) {
    ColourPickerDialog dialog(test_global_lookup);
    dialog.set_colour(packed);
    EXPECT_TRUE(panel_accepted(run_dialog(dialog, {})));
    EXPECT_EQ(dialog.get_colour(), packed) << std::hex << packed;
  }
  ColourPickerDialog dialog(test_global_lookup);
  dialog.set_colour(0xFF204060u);  // red 96, green 64, blue 32, alpha 255
  run_dialog(dialog, {});
  EXPECT_EQ(shown.title, "Color Picker");
  EXPECT_EQ(shown.width, 300);
  EXPECT_EQ(shown.height, 150);
  EXPECT_EQ(dialog.picker()->rect(), Rect(10, 10, 280, 110));
  EXPECT_EQ(compare_panel_golden(shown, "colour_picker_dialog"), "");

  // An edit in the picker is what OK hands back: red typed in RGB mode,
  // the alpha byte carried through.
  ColourPickerDialog edited(test_global_lookup);
  edited.set_colour(0x7F204060u);
  UnitNumberField *red = edited.picker()->field(0)->number_field();
  // The mode click comes first so that field 0 takes the number as red. 200 is 0xC8, which
  // replaces the low byte 0x60, while 7F, 20 and 40 stay.
  run_dialog(edited, click_on(edited.picker()->rgb_button()) + click_on(red) + type("200") +
                         key(KEY_ENTER));
  EXPECT_EQ(edited.picker()->mode(), ColourPicker::MODE_RGB);
  EXPECT_EQ(edited.get_colour(), 0x7F2040C8u);
}

TEST_F(DialogsTest, EnvelopeDialogEditsACopyThatOkAloneHandsBack) {
  Envelope envelope(1, -100.0, 100.0, 1.0);
  for (int i = 0; i < 3; ++i) {
    EnvelopeKey *k = new EnvelopeKey(1);
    k->time = i;
    // The keys lie at times 0, 1 and 2 with values 0, 10 and 0, so a drag of the middle one shows
    // as a drop from 10.
    k->values[0] = i == 1 ? 10.0 : 0.0;
    envelope.insert_key(k);
  }
  envelope.end_behavior = ENV_REPEAT;
  // Drags the middle key down by 40 pixels.
  auto drag_middle = [](EnvelopeEditorDialog &d) {
    // Both callers set the envelope first, so the pixel is worked out for the curve the editor
    // holds.
    Point p = d.editor()->pixel_of(30.0, 10.0);
    p.x += 10;
    p.y += 10;
    return std::vector<StandinInput>{down(p.x, p.y), move(p.x, p.y + 20), move(p.x, p.y + 40),
                                     up(p.x, p.y + 40)};
  };
  {
    EnvelopeEditorDialog dialog(test_global_lookup);
    dialog.set_envelope(envelope);
    // The editor works directly on the dialog's copy, so a drag needs no further step to reach
    // get_envelope().
    EXPECT_EQ(dialog.editor()->envelope(), dialog.get_envelope());
    run_dialog(dialog, drag_middle(dialog) + std::vector<StandinInput>{host_cancel()}, false);
    // Cancelling does not roll the copy back. The caller's envelope stays as it was because
    // nothing assigns the copy to it.
    EXPECT_LT(dialog.get_envelope()->key_at(1)->values[0], 9.0) << "the copy was dragged";
  }
  EXPECT_DOUBLE_EQ(envelope.key_at(1)->values[0], 10.0) << "cancel: the envelope is untouched";

  EnvelopeEditorDialog dialog(test_global_lookup);
  dialog.set_envelope(envelope);
  EXPECT_TRUE(panel_accepted(run_dialog(dialog, drag_middle(dialog))));
  // OK does not write to the caller's envelope either; this assignment is what brings the edit
  // over.
  envelope.assign(*dialog.get_envelope());
  EXPECT_LT(envelope.key_at(1)->values[0], 9.0);
  // The key count, end behaviour and minimum show that the copy carries the whole envelope and not
  // just the dragged value.
  EXPECT_EQ(envelope.key_count(), 3);
  EXPECT_EQ(envelope.end_behavior, ENV_REPEAT);
  EXPECT_DOUBLE_EQ(envelope.minimum, -100.0);
  EXPECT_EQ(shown.title, "Envelope Editor");
  EXPECT_EQ(shown.width, 400);
  EXPECT_EQ(shown.height, 350);
  EXPECT_EQ(compare_panel_golden(shown, "envelope_editor_dialog"), "");
}

class LightSelectorTest : public DialogsTest {
 protected:
  // The dialog's available list is already filled when its constructor returns, so the scene has
  // to be complete before a test builds one.
  void SetUp() override {
    DialogsTest::SetUp();
    // Two lights share the name "Fill" and one has no name, so a dialog that matched by name would
    // pick the wrong entry.
    const struct {
      const char *name;
      uint32_t id;
    } lights[] = {{"Key", kKey}, {"Fill", kFill1}, {"Fill", kFill2}, {"", kNameless}};
    for (const auto &l : lights) {
      SceneItem item;
      item.kind = SceneItemKind::Light;
      item.name = l.name;
      item.id = l.id;
      test_host().scene.items.push_back(item);
    }
  }
  // The number is widened to pointer width before the cast, since the handle type is a pointer and
  // the ids are 32 bits.
  static HostItemID id(uint32_t v) { return reinterpret_cast<HostItemID>(uintptr_t(v)); }
  static std::vector<std::string> names(HostListControl *list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->item_count(); ++i) {
      TextString t;
      list->item_text(i, &t);
      out.push_back(t.text());
    }
    return out;
  }
  // The entry's data holds the light's id, which tells the two "Fill" entries apart where names()
  // cannot.
  static std::vector<HostItemID> ids(HostListControl *list) {
    std::vector<HostItemID> out;
    for (int32_t i = 0; i < list->item_count(); ++i)
      out.push_back(reinterpret_cast<HostItemID>(list->item_data(i)));
    return out;
  }
  // Picks entry i of a list as the user would.
  static StandinInput pick(HostListControl *list, int i) {
    // The screen point is fixed when the script is built, but the index counts the entries left
    // when the input is played.
    StandinControl *sc = reinterpret_cast<StandinControl *>(list->host_record());
    return choose(sc->x + 20, sc->y + 30, i);
  }
  static const uint32_t kKey = 0x20000001u, kFill1 = 0x20000002u, kFill2 = 0x20000003u,
                        kNameless = 0x20000004u, kGone = 0x20000099u;
};

TEST_F(LightSelectorTest, ActiveLightsAreTakenByIdWhateverTheirNames) {
  LightSelectorDialog dialog(test_global_lookup);
  EXPECT_EQ(names(dialog.available()),
            (std::vector<std::string>{"Key", "Fill", "Fill", kUnnamedLight}));
  // 0 is skipped; the second "Fill" goes, not the first; a light the scene
  // no longer has is still shown as active.
  dialog.set_active_lights({HOST_ITEM_NONE, id(kFill2), id(kGone)});
  // The missing light has no scene item to take a name from, so it gets the same label as a light
  // with an empty name.
  EXPECT_EQ(names(dialog.active()), (std::vector<std::string>{"Fill", kUnnamedLight}));
  EXPECT_EQ(ids(dialog.available()),
            (std::vector<HostItemID>{id(kKey), id(kFill1), id(kNameless)}));
  // The vector starts with an id that is not active, to show that get_active_lights replaces the
  // contents instead of adding to them.
  std::vector<HostItemID> active{id(kKey)};
  dialog.get_active_lights(&active);
  EXPECT_EQ(active, (std::vector<HostItemID>{id(kFill2), id(kGone)}));

  run_dialog(dialog, {});
  EXPECT_EQ(shown.title, "Light Selector");
  EXPECT_EQ(shown.width, 350);
  EXPECT_EQ(shown.height, 200);
  EXPECT_EQ(compare_panel_golden(shown, "light_selector_dialog"), "");
}

TEST_F(LightSelectorTest, PicksMoveLightsAcrossInTheOrderOfTheMoves) {
  LightSelectorDialog dialog(test_global_lookup);
  // Every light to "active", always the last entry first, then back.
  run_dialog(dialog, {pick(dialog.available(), 3), pick(dialog.available(), 2),
                      pick(dialog.available(), 1), pick(dialog.available(), 0)});
  EXPECT_TRUE(names(dialog.available()).empty());
  EXPECT_EQ(ids(dialog.active()),
            (std::vector<HostItemID>{id(kNameless), id(kFill2), id(kFill1), id(kKey)}));
  // Active holds nameless, Fill2, Fill1, Key. Index 1 takes Fill2, 0 takes nameless, 1 then takes
  // Key from the two left, and 0 takes Fill1.
  run_dialog(dialog, {pick(dialog.active(), 1), pick(dialog.active(), 0), pick(dialog.active(), 1),
                      pick(dialog.active(), 0)});
  EXPECT_EQ(ids(dialog.available()),
            (std::vector<HostItemID>{id(kFill2), id(kNameless), id(kKey), id(kFill1)}));
  EXPECT_EQ(names(dialog.available()),
            (std::vector<std::string>{"Fill", kUnnamedLight, "Key", "Fill"}));

  // A pick without a selection moves nothing.
  dialog.available()->set_int_value(-1);
  // The list's notification is sent straight to the dialog, without a run, to reach the handler
  // with nothing selected.
  dialog.send_event(EV_NOTIFY, arg(dialog.available()), NOTIFY_HOST_EVENT);
  EXPECT_EQ(dialog.available()->item_count(), 4);
  EXPECT_EQ(dialog.active()->item_count(), 0);
}

TEST_F(DialogsTest, AboutBoxShowsTheTitleWithTheProductVersion) {
  module_startup();
  AboutDialog about;
  EXPECT_STREQ(about_title().text(), "Halcyra v1.0 (build May  5 1999)");
  EXPECT_EQ(about.text()->line(0), "Halcyra v1.0 (build May  5 1999)");
  EXPECT_GT(about.text()->line_count(), 10);
  EXPECT_EQ(about.text()->rect(), Rect(20, 92, 349, 267));
  // 175 is half the dialog's width of 350.
  EXPECT_EQ(about.picture(1)->left() - about.picture(0)->left(), 175);
  run_dialog(about, {});
  EXPECT_EQ(shown.title, "Halcyra v1.0 (build May  5 1999)");
  EXPECT_EQ(shown.open_flags, LWPAN_OPEN_FLAGS);
  EXPECT_EQ(shown.width, 350);
  EXPECT_EQ(shown.height, 307);
  if (standin_opengl_available()) {
    EXPECT_EQ(compare_panel_golden(shown, "about_dialog"), "");
  }
  module_shutdown();

  // show_about_dialog runs one and is gone.
  standin_set_script({host_ok()});
  show_about_dialog();
  EXPECT_EQ(standin_last_panel()->title, "Halcyra v1.0 (build May  5 1999)");
  EXPECT_TRUE(standin_last_panel()->destroyed);
}

}  // namespace
