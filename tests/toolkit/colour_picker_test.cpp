// The colour picker: the shifted hue conversions, colours shown and typed,
// presses and drags in the square field and the lightness bar, the mode
// buttons, the layout, a picker too small for its field, and its picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/colour_picker.h"

using namespace standin_input;

namespace {

// The picker sits at (10, 10) of a 300 x 130 panel, 271 x 101: field
// {0, 100}, bar {105, 129}, number fields from x 205 to 270.
const int kLeft = 10, kTop = 10;

class ColourPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 299, 129));
    picker = new ColourPicker(panel, true);
    picker->set_rect(Rect(kLeft, kTop, kLeft + 270, kTop + 100));
  }
  void TearDown() override {
    delete panel;
    reset_panel_world();
  }
  // Runs the script through the panel's modal loop, then OK.
  void run(std::vector<StandinInput> script) {
    script.push_back(host_ok());
    standin_set_script(script);
    panel->run();
    pump_events(0);
  }
  int colour_notices() const {
    int n = 0;
    for (const TestPanel::Notice &x : panel->notices)
      n += x.sender == picker && x.code == NOTIFY_COLOUR_CHANGED;
    return n;
  }
  uint32_t colour() const { return rgb_colour(picker->red, picker->green, picker->blue); }
  double shown(int row) const { return picker->field(row)->number_field()->value(); }

  TestPanel *panel = nullptr;
  ColourPicker *picker = nullptr;
};

// Clicks number field `row` (0 to 2, 4 for alpha) and types the text, then Enter.
std::vector<StandinInput> type_into(int row, const std::string &text) {
  std::vector<StandinInput> s = click(kLeft + 215, kTop + 20 * row + 9);
  for (char c : text) s = s + key(c);
  return s + key(KEY_ENTER);
}

TEST(ColourConversion, HueIsShiftedSoRedIs120AndBlue360) {
  struct Case {
    int r, g, b;
    double h, l, s;
  };
  const Case cases[] = {
      {255, 0, 0, 120, 0.5, 1},   {0, 255, 0, 240, 0.5, 1},
      {0, 0, 255, 360, 0.5, 1},   {255, 255, 255, 0, 1, 0},
      {0, 0, 0, 120, 0, 0},       {128, 128, 128, 120, 128 / 255.0, 0},
      {255, 255, 0, 180, 0.5, 1}, {255, 0, 255, 60, 0.5, 1},
      {0, 255, 255, 300, 0.5, 1}, {255, 128, 128, 120, (255 + 128) / 510.0, 127 / (510.0 - 383)},
  };
  for (const Case &c : cases) {
    double h, l, s;
    rgb_to_hls(c.r / 255.0, c.g / 255.0, c.b / 255.0, &h, &l, &s);
    EXPECT_NEAR(h, c.h, 1e-9) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(l, c.l, 1e-9);
    EXPECT_NEAR(s, c.s, 1e-9);
    if (c.s == 0) continue;
    double r, g, b;
    hls_to_rgb(c.h, c.l, c.s, &r, &g, &b);
    EXPECT_NEAR(r * 255, c.r, 1e-9) << "hue " << c.h;
    EXPECT_NEAR(g * 255, c.g, 1e-9);
    EXPECT_NEAR(b * 255, c.b, 1e-9);
  }
}

TEST_F(ColourPickerTest, SetColourShowsHueLightnessSaturationAndNotifiesNothing) {
  struct Case {
    uint32_t colour;
    double h, l, s;
  };
  const Case cases[] = {
      {rgb_colour(255, 0, 0), 120, 50, 100}, {rgb_colour(0, 255, 0), 240, 50, 100},
      {rgb_colour(0, 0, 255), 360, 50, 100}, {rgb_colour(255, 255, 255), 0, 100, 0},
      {rgb_colour(90, 90, 90), 120, 35, 0},  {rgb_colour(0, 0, 0), 120, 0, 0},
      {0xff0000ffu, 120, 50, 100},  // byte 3 is not part of the colour
  };
  for (const Case &c : cases) {
    picker->set_colour(c.colour);
    EXPECT_EQ(shown(0), c.h) << std::hex << c.colour;
    EXPECT_EQ(shown(1), c.l);
    EXPECT_EQ(shown(2), c.s);
    EXPECT_EQ(picker->bar()->hue(), int(c.h));
    EXPECT_EQ(picker->bar()->lightness(), int(c.l));
    EXPECT_EQ(picker->area()->marker().x, int(100 * c.h / 360));
    EXPECT_EQ(picker->area()->marker().y, int(100 * (100 - c.s) / 100));
  }
  run({});
  EXPECT_EQ(colour_notices(), 0);
}

TEST_F(ColourPickerTest, TypedHueLightnessSaturationGiveThePackedColour) {
  run(type_into(0, "120") + type_into(1, "50") + type_into(2, "100"));
  EXPECT_EQ(colour(), rgb_colour(255, 0, 0));
  EXPECT_EQ(colour_notices(), 3);
  EXPECT_EQ(picker->bar()->saturation(), 100);

  // Hue 200, lightness 25, saturation 60: m2 = 0.4, m1 = 0.1.
  run(type_into(0, "200") + type_into(1, "25") + type_into(2, "60"));
  EXPECT_EQ(colour(), rgb_colour(int(0.3 * 255), int(0.4 * 255), int(0.1 * 255)));
  EXPECT_EQ(colour_notices(), 6);
}

TEST_F(ColourPickerTest, ModeButtonsSwitchFieldsWithoutNotifyingAndRgbFieldsClamp) {
  picker->set_colour(rgb_colour(10, 20, 30));
  run(click(kLeft + 250, kTop + 69));  // "RGB"
  EXPECT_EQ(picker->mode(), ColourPicker::MODE_RGB);
  EXPECT_TRUE(picker->rgb_button()->is_on());
  EXPECT_FALSE(picker->hls_button()->is_on());
  EXPECT_STREQ(picker->label(0)->text(), "R");
  EXPECT_STREQ(picker->label(2)->text(), "B");
  EXPECT_EQ(shown(0), 10);
  EXPECT_EQ(shown(2), 30);
  EXPECT_EQ(colour_notices(), 0);
  EXPECT_EQ(colour(), rgb_colour(10, 20, 30));

  run(type_into(0, "300"));
  EXPECT_EQ(picker->red, 255u);
  EXPECT_EQ(shown(0), 255);
  EXPECT_EQ(colour_notices(), 1);
  EXPECT_EQ(picker->hue, 117u) << "hue and lightness follow the new red";

  run(click(kLeft + 210, kTop + 69));  // "HLS"
  EXPECT_EQ(picker->mode(), ColourPicker::MODE_HLS);
  EXPECT_STREQ(picker->label(1)->text(), "L");
  EXPECT_EQ(shown(0), picker->hue);
  EXPECT_EQ(colour_notices(), 1);

  run(type_into(4, "77"));
  EXPECT_EQ(picker->alpha, 77u);
  EXPECT_EQ(colour_notices(), 2);
}

TEST_F(ColourPickerTest, PressAndDragInTheFieldAndTheBar) {
  picker->set_colour(rgb_colour(255, 0, 0));  // lightness 50
  // The field's right edge: hue 360 x 100/101, saturation 1 - 50/101.
  run({down(kLeft + 100, kTop + 50)});
  EXPECT_EQ(picker->drag_state(), ColourPicker::DRAG_FIELD);
  EXPECT_EQ(picker->hue, 356u);
  EXPECT_EQ(picker->saturation, 50u);
  EXPECT_EQ(picker->area()->marker().x, 100);
  // Dragged out past the top-left corner: the marker stays on the field.
  run({move(kLeft - 30, kTop - 30)});
  EXPECT_EQ(picker->area()->marker().x, 0);
  EXPECT_EQ(picker->area()->marker().y, 0);
  EXPECT_EQ(picker->hue, 0u);
  EXPECT_EQ(picker->saturation, 100u);
  EXPECT_EQ(colour(), rgb_colour(0, 0, 255));
  run({up(kLeft - 30, kTop - 30)});
  EXPECT_EQ(picker->drag_state(), ColourPicker::DRAG_NONE);
  const int notices = colour_notices();
  EXPECT_EQ(notices, 2);
  run({move(kLeft + 40, kTop + 40), move(kLeft + 120, kTop + 20)});
  EXPECT_EQ(colour_notices(), notices) << "moves after the release change nothing";
  EXPECT_EQ(colour(), rgb_colour(0, 0, 255));

  // The bar: a quarter down is lightness 1 - 25/101; dragged below it, 0.
  run({down(kLeft + 115, kTop + 25)});
  EXPECT_EQ(picker->drag_state(), ColourPicker::DRAG_BAR);
  EXPECT_EQ(picker->lightness, 75u);
  EXPECT_EQ(shown(1), 75);
  EXPECT_EQ(colour(), rgb_colour(128, 128, 255));
  run({move(kLeft + 200, kTop + 300), up(kLeft + 200, kTop + 300)});
  EXPECT_EQ(picker->lightness, 0u);
  EXPECT_EQ(colour(), 0u);
  EXPECT_EQ(colour_notices(), notices + 2);
}

TEST_F(ColourPickerTest, AMarkerLeavingTheFieldsEdgeLeavesNoTraceOnTheBorder) {
  picker->set_colour(rgb_colour(255, 0, 0));
  // Pressed on the left edge, the marker's arms lie on the border column;
  // moved to the middle, that column must look as it did before.
  run({down(kLeft + 0, kTop + 50), move(kLeft + 50, kTop + 50), up(kLeft + 50, kTop + 50)});
  StandinPanel *host = standin_panel(panel->host_panel());
  ASSERT_NE(host, nullptr);
  const uint32_t border = host->pixel(kLeft, kTop + 30);
  for (int dy : {-3, -2, 2, 3}) EXPECT_EQ(host->pixel(kLeft, kTop + 50 + dy), border) << dy;
  for (int dx : {2, 3}) EXPECT_NE(host->pixel(kLeft + dx, kTop + 50), 0u) << dx;
}

TEST_F(ColourPickerTest, LayoutPlacesFieldBarAndNumberFields) {
  EXPECT_EQ(picker->area()->rect(), Rect(0, 0, 100, 100));
  EXPECT_EQ(picker->bar()->rect(), Rect(105, 0, 129, 100));
  EXPECT_EQ(picker->field(0)->rect(), Rect(205, 0, 270, 18));
  EXPECT_EQ(picker->field(2)->rect(), Rect(205, 40, 270, 58));
  EXPECT_EQ(picker->alpha_field()->rect(), Rect(205, 80, 270, 98));
  EXPECT_EQ(picker->hls_button()->rect(), Rect(193, 60, 231, 78));
  EXPECT_EQ(picker->rgb_button()->rect(), Rect(232, 60, 270, 78));
  // Wide and low: the height decides the side.
  picker->set_rect(Rect(0, 0, 499, 59));
  EXPECT_EQ(picker->area()->rect(), Rect(0, 0, 59, 59));
  EXPECT_EQ(picker->bar()->rect(), Rect(64, 0, 78, 59));
}

TEST_F(ColourPickerTest, APickerTooSmallForItsFieldShowsAndTakesNothingThere) {
  // Sides of 2, 0 and below: (4w - 360) / 5 with w = 93, 90 and 40.
  for (int width : {93, 90, 40}) {
    picker->set_rect(Rect(kLeft, kTop, kLeft + width - 1, kTop + 100));
    EXPECT_TRUE(picker->area()->is_hidden()) << width;
    EXPECT_TRUE(picker->bar()->is_hidden());
    picker->set_colour(rgb_colour(0, 255, 0));
    picker->mark_for_redraw();
    picker->invalidate();
    run({down(kLeft + 1, kTop + 1), move(kLeft + 2, kTop + 1), up(kLeft + 2, kTop + 1)});
    EXPECT_EQ(picker->drag_state(), ColourPicker::DRAG_NONE);
    EXPECT_EQ(colour(), rgb_colour(0, 255, 0));
  }
  EXPECT_EQ(colour_notices(), 0);
  // Back to a usable size, the field shows again.
  picker->set_rect(Rect(kLeft, kTop, kLeft + 270, kTop + 100));
  EXPECT_FALSE(picker->area()->is_hidden());
}

TEST_F(ColourPickerTest, PictureOfThePicker) {
  picker->set_colour(rgb_colour(200, 80, 40));
  picker->set_alpha(128);
  run({down(kLeft + 60, kTop + 30), move(kLeft + 64, kTop + 34), up(kLeft + 64, kTop + 34)});
  StandinPanel *host = standin_panel(panel->host_panel());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(compare_with_golden(*host, "colour_picker"), "");
}

}  // namespace
