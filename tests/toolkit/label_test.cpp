// Labels: nothing painted outside a grid cell, texts cut with "...", the
// tree label's triangle, and the plain text label.
#include <gtest/gtest.h>

#include <set>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/popup_choice.h"
#include "toolkit/sheet_grid.h"
#include "toolkit/text_label.h"
#include "toolkit/tree_label.h"

using namespace standin_input;

namespace {

class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 199, 99));
    grid = new SheetGrid(panel);
    grid->set_style(4);
    grid->add_column(60);
    grid->add_column(120);
    grid->set_rect(Rect(0, 0, 179, 99));
  }
  void TearDown() override {
    // The panel goes before the reset, so that its destructor still works on the state it was
    // built in.
    delete panel;
    reset_panel_world();
  }
  // Each text drawn, once (the host paints the panel more than once).
  std::set<std::string> texts() {
    standin_set_script({host_ok()});
    panel->run();
    std::set<std::string> out;
    // A text line of the log has the position ahead of the quoted string. Cutting at the first
    // quote drops the position but keeps the quotes, so expected values carry them too.
    for (const std::string &line : standin_panel(panel->host_panel())->draw_log)
      if (line.rfind("text ", 0) == 0) out.insert(line.substr(line.find('"')));
    return out;
  }
  TestPanel *panel = nullptr;
  SheetGrid *grid = nullptr;
};

TEST_F(LabelTest, OnlyLabelsInACellPaintAndLongTextsEndInDots) {
  LabelBox *loose = new LabelBox(grid);
  loose->set_text("Loose");
  loose->set_rect(Rect(0, 50, 59, 69));
  // Shown explicitly, so that only the lack of a cell can explain why it isn't painted.
  loose->set_hidden(0);
  LabelBox *fits = new LabelBox(grid);
  fits->set_text("Height");
  grid->set_cell(0, 0, fits);
  TreeLabel *cut = new TreeLabel(grid);
  cut->set_text("Wave direction spread");  // 126 wide: 120 - 10 - 16 - 1 leave 93
  grid->set_cell(0, 1, cut);
  LabelBox *empty = new LabelBox(grid);
  grid->set_cell(1, 0, empty);
  // Characters are 6 wide, so 93 pixels hold 15 of them: 12 letters and the dots take 90, and one
  // more would need 96. The label without text adds nothing to the set.
  EXPECT_EQ(texts(), std::set<std::string>({"\"Height\"", "\"Wave directi...\""}));
  // The limit is inclusive: three characters take exactly 18 and stay whole.
  EXPECT_STREQ(fit_text_with_ellipsis(cut, "abc", 0, 18).text(), "abc");
  EXPECT_STREQ(fit_text_with_ellipsis(cut, "abcd", 0, 18).text(), "...") << "nothing else fits";
}

TEST_F(LabelTest, TheTriangleShowsOnlyWithOutlineChildrenAndPointsByState) {
  TreeLabel *top = new TreeLabel(grid);
  top->set_text("Top");
  grid->set_cell(0, 0, top);
  auto red_pixels = [&]() {
    standin_set_script({host_ok()});
    panel->run();
    std::set<std::string> pixels;
    // Repeated paints log the same pixel again; the set counts each position once.
    for (const std::string &line : standin_panel(panel->host_panel())->draw_log)
      if (line.rfind("rgbpixel 255 0 0 ", 0) == 0) pixels.insert(line);
    return int(pixels.size());
  };
  EXPECT_EQ(red_pixels(), 0);
  TreeLabel *child = new TreeLabel(grid);
  top->add_child(child);
  EXPECT_EQ(red_pixels(), 9 + 7 + 5 + 3 + 1);
  // The triangle's 16 pixels follow the offset of 10, so 15 hits while 10 and 26 fall just outside
  // on either side.
  EXPECT_TRUE(top->triangle_hit(15));
  EXPECT_FALSE(top->triangle_hit(10)) << "the offset itself is outside";
  EXPECT_FALSE(top->triangle_hit(26));
}

TEST_F(LabelTest, AButtonLabelWiderThanItsTextRectEndsInDots) {
  // Text rects: a label button's from 6 to width - 7, a choice's to width - 14.
  LabelButton *wide = new LabelButton(panel);
  wide->set_rect(Rect(0, 0, 99, 17));  // 88 wide
  wide->label1 = TextString("X Position");
  LabelButton *narrow = new LabelButton(panel);
  narrow->set_rect(Rect(0, 20, 59, 37));  // 48 wide
  narrow->label1 = TextString("X Position");
  PopupChoice *choice = new PopupChoice(panel);
  choice->set_rect(Rect(0, 40, 66, 57));  // 48 wide
  choice->label1 = TextString("Layout Item");
  // At 6 pixels a character the full caption needs 60 and fits in 88. A width of 48 holds eight
  // characters, which leaves five before the dots.
  EXPECT_EQ(texts(), std::set<std::string>({"\"X Position\"", "\"X Pos...\"", "\"Layou...\""}));
}

TEST_F(LabelTest, TextLabelRedrawsOnlyForANewText) {
  TextLabel *label = new TextLabel(panel, "Ready", PAL_TEXT);
  label->set_rect(Rect(10, 80, 99, 89));
  // Empties the queue of whatever creating and placing the label posted, so the counts below come
  // from set_text alone.
  pump_events(0);
  label->set_text("Ready");
  EXPECT_EQ(queued_event_count(), 0);
  label->set_text("Done");
  EXPECT_EQ(queued_event_count(), 1);
  EXPECT_STREQ(label->text(), "Done");
}

}  // namespace
