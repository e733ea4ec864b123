// The sheet grid: sizes, scroll bars, separator drags, hidden cells,
// styles, the current row and the selection by mouse and keys, and cells
// placed where no row or column exists.
#include <gtest/gtest.h>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/label_box.h"
#include "toolkit/menu_item.h"
#include "toolkit/popup_list.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/sheet_grid.h"

using namespace standin_input;

namespace {

// Exercises a sheet grid of two columns, 60 and 80 wide, in a 200 by 160 panel: how it shares out
// space, and how mouse and keys move its current row and selection. Tests fill it with add_rows(),
// give it a size with place(), and then call it directly or send input through run(). place() puts
// the grid at (10, 10), so a script's panel coordinates are the grid's own plus 10. Layout results
// are read from the actual sizes of rows and columns, which differ from the requested ones when
// space is short or left over.
class SheetGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 199, 159));
    grid = new SheetGrid(panel);
    grid->add_column(60);
    grid->add_column(80);
  }
  void TearDown() override {
    delete panel;
    reset_panel_world();
  }
  // Rows of labels "r<i>" in column 0 and "v<i>" in column 1.
  void add_rows(int n) {
    for (int i = 0; i < n; ++i) {
      // Read before add_row(), this is the index the new row will get. A second call to add_rows()
      // thus continues the numbering instead of starting again at r0.
      const int r = grid->row_count();
      grid->add_row();
      LabelBox *a = new LabelBox(grid);
      a->set_text(("r" + std::to_string(r)).c_str());
      grid->set_cell(r, 0, a);
      LabelBox *b = new LabelBox(grid);
      b->set_text(("v" + std::to_string(r)).c_str());
      grid->set_cell(r, 1, b);
    }
  }
  // Takes a size and turns it into inclusive corners, hence the - 1. The layout is run by hand so
  // that a test can read sizes without running the panel.
  void place(int w, int h) {
    grid->set_rect(Rect(10, 10, 10 + w - 1, 10 + h - 1));
    grid->layout_from(0);
  }
  PanelRunResult run(std::vector<StandinInput> script) { return run_to_ok(*panel, script); }
  TestPanel *panel = nullptr;
  SheetGrid *grid = nullptr;
};

TEST_F(SheetGridTest, TheVerticalBarComesAndGoesWithTheRowsThatDoNotFit) {
  add_rows(5);  // 5 x 19 = 95 fits in 120
  place(160, 120);
  EXPECT_EQ(grid->vertical_bar(), nullptr);
  EXPECT_EQ(grid->content().right, 159);
  add_rows(3);  // 152 does not
  grid->layout_from(0);
  ASSERT_NE(grid->vertical_bar(), nullptr);
  // The content shrinks by the bar's 17 pixels, from 0..159 to 0..142, and the bar takes 143..159.
  EXPECT_EQ(grid->content().right, 159 - 17);
  EXPECT_EQ(grid->vertical_bar()->rect(), Rect(143, 0, 159, 119));
  EXPECT_EQ(grid->column(1)->actual, 143 - 60) << "the last column reaches the content's edge";
  grid->vertical_bar()->scroll_by(40);
  // The bar tells the grid through an event, so it has to be delivered before the rows are read.
  pump_events(0);
  // Eight rows need 152 pixels of 120. With two rows scrolled off, the six left take 114 and fit.
  EXPECT_EQ(grid->first_shown_row(), 2);
  // A row above the first shown one is laid out with no height at all.
  EXPECT_EQ(grid->row(0)->actual, 0);
  // Back at five rows, 95 pixels, everything fits. The scroll offset has to go together with the
  // bar, or the first two rows could not be reached any more.
  for (int i = 0; i < 3; ++i) grid->remove_row(grid->row_count() - 1);
  grid->layout_from(0);
  EXPECT_EQ(grid->vertical_bar(), nullptr);
  EXPECT_EQ(grid->first_shown_row(), 0) << "back at the top";
  EXPECT_EQ(grid->row(0)->actual, 19);
}

TEST_F(SheetGridTest, SeparatorDragsKeepTheirMinimumsAndAReleaseInPlaceResizesNothing) {
  add_rows(3);
  place(160, 120);
  struct Case {
    const char *what;
    std::vector<StandinInput> script;
    int col0, row0;
  };
  // Column 0's separator is at x = 60 of the grid (70 in the panel); row
  // 0's at y = 19 (29).
  const Case cases[] = {
      {"column far left", {down(70, 40), move(20, 40), up(20, 40)}, 14, 19},
      {"column wider", {down(69, 40), move(89, 40), up(89, 40)}, 80, 19},
      {"column in place", {down(70, 40), move(90, 40), up(70, 40)}, 60, 19},
      {"row far up", {down(40, 29), move(40, 12), up(40, 12)}, 60, 17},
      {"row taller", {down(40, 29), up(40, 39)}, 60, 29},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    add_rows(3);
    place(160, 120);
    run(c.script);
    EXPECT_EQ(grid->column(0)->actual, c.col0) << c.what;
    EXPECT_EQ(grid->row(0)->actual, c.row0) << c.what;
    // The last column makes up the difference: with column 0 at 14 it is 146 wide, with column 0
    // at 80 it is 80.
    EXPECT_EQ(grid->column(0)->actual + grid->column(1)->actual, 160) << c.what;
  }
}

TEST_F(SheetGridTest, ACellTallerThanItsRowStaysHiddenUntilTheRowGrows) {
  add_rows(1);
  LabelBox *tall = new LabelBox(grid);
  tall->minimum_height = 30;
  grid->set_cell(0, 1, tall);
  place(160, 120);
  EXPECT_EQ(tall->is_hidden(), 0) << "a row grows to its cells' minimum";
  EXPECT_EQ(grid->row(0)->actual, 30);
  // The separator is at y 30 of the grid, below the grown row, and the drag asks for a height of
  // 20.
  run({down(40, 10 + 30), up(40, 10 + 20)});
  EXPECT_EQ(grid->row(0)->actual, 30) << "not below the minimum of its cells";
  place(160, 25);  // the row is squeezed into the grid
  EXPECT_LT(grid->row(0)->actual, 30);
  EXPECT_EQ(tall->is_hidden(), 1);
  EXPECT_EQ(grid->cell(0, 0)->is_hidden(), 0) << "its neighbour needs only 16";
  // The squeeze must not be kept as the row's new size: given room again, the row is back at 30
  // and the tall cell is shown.
  place(160, 60);
  EXPECT_EQ(grid->row(0)->actual, 30);
  EXPECT_EQ(tall->is_hidden(), 0);
}

TEST_F(SheetGridTest, StylesDrawTheEmptyAreaBelowTheRowsTheirOwnWay) {
  for (int style : {0, 4}) {
    TearDown();
    SetUp();
    grid->set_style(style);
    add_rows(1);
    place(140, 100);
    PanelRunResult r = run({});
    const uint32_t bg = standin_palette_rgba(PAL_BACKGROUND);
    // Below the only row, at the left edge of the first column.
    const uint32_t edge = r.picture.pixel(10, 10 + 19 + 19 + 5);
    if (style == 0)
      EXPECT_NE(edge, bg) << "style 0 draws bordered empty cells";
    else
      EXPECT_EQ(edge, bg) << "style 4 leaves plain background";
  }
}

TEST_F(SheetGridTest, UpAndDownSkipRowsWithoutACellAndNeverEnterTheTitleRow) {
  grid->has_title_row = 1;
  add_rows(4);
  // The row itself stays, with its cell in column 1; the keys look at the current column alone.
  grid->clear_cell(2, 0);
  place(160, 120);
  grid->set_current(1);
  grid->on_key(KEY_DOWN);
  EXPECT_EQ(grid->current_row(), 3) << "row 2 has no cell in the current column";
  grid->on_key(KEY_UP);
  // The first press skips row 2 and goes from 3 to 1, the second finds nothing but the title above
  // and stays.
  grid->on_key(KEY_UP);
  EXPECT_EQ(grid->current_row(), 1) << "row 0 is the title";
  grid->set_current(0);
  // Asking for the title row is refused and the current row is kept, not cleared.
  EXPECT_EQ(grid->current_row(), 1);
}

TEST_F(SheetGridTest, KeysBeforeAnySelectionAndAfterTheCurrentRowWasRemoved) {
  add_rows(3);
  place(160, 120);
  ASSERT_EQ(grid->current_row(), -1);
  // The key counts as handled although there is nothing for it to act on.
  EXPECT_EQ(grid->on_key(' '), 1) << "space with no current cell selects nothing";
  EXPECT_FALSE(grid->cell(0, 0) && static_cast<LabelBox *>(grid->cell(0, 0))->is_highlighted());
  grid->on_key(KEY_UP);
  EXPECT_EQ(grid->current_row(), 2) << "up from nowhere starts at the bottom";
  grid->remove_row(2);
  // Removing the current row leaves no current row instead of moving to a neighbour, so the next
  // down arrow starts at the top.
  EXPECT_EQ(grid->current_row(), -1);
  grid->on_key(' ');
  grid->on_key(KEY_DOWN);
  EXPECT_EQ(grid->current_row(), 0);
  grid->on_key(' ');
  EXPECT_TRUE(static_cast<LabelBox *>(grid->cell(0, 0))->is_highlighted());
  grid->remove_row(0);
  // The anchor points at a control, not at a row number, so it would outlive its row if removal
  // did not clear it.
  EXPECT_EQ(grid->selection_anchor(), nullptr) << "no anchor left in a removed row";
  grid->on_key(KEY_DOWN);
  EXPECT_EQ(grid->current_row(), 0);
}

TEST_F(SheetGridTest, SetCellBeyondTheLastRowOrColumn) {
  add_rows(1);
  LabelBox *a = new LabelBox(grid), *b = new LabelBox(grid), *c = new LabelBox(grid);
  // Row 1 does not exist yet; it is the one index past the end that is accepted. Row 5 would leave
  // a gap, and column 2 is refused because columns are not appended.
  EXPECT_EQ(grid->set_cell(1, 0, a), a) << "one past the last row appends a row";
  EXPECT_EQ(grid->row_count(), 2);
  EXPECT_EQ(grid->set_cell(5, 0, b), nullptr);
  EXPECT_EQ(grid->set_cell(0, 2, c), nullptr);
  EXPECT_EQ(grid->set_cell(-1, 0, c), nullptr);
  EXPECT_EQ(grid->row_count(), 2);
  // A refused control gets no place in the grid but stays its child, so it can be placed later, as
  // happens below.
  EXPECT_EQ(b->grid_row(), -1);
  EXPECT_EQ(grid->set_cell(1, 0, nullptr), a) << "no control: the one there";
  // Replacing a cell hides the old control and gives its place to the new.
  place(160, 120);
  const Rect old = a->rect();
  grid->set_cell(1, 0, b);
  EXPECT_EQ(a->is_hidden(), 1);
  EXPECT_EQ(a->grid_row(), -1);
  EXPECT_EQ(b->rect(), old);
  // The cell empties but its row stays. clear_all_cells() then removes that row because set_cell()
  // appended it, and keeps the one from add_row().
  delete b;  // a control that goes away leaves its cell
  EXPECT_EQ(grid->cell(1, 0), nullptr);
  grid->clear_all_cells();
  EXPECT_EQ(grid->row_count(), 1) << "only the row the grid made itself goes";
}

TEST_F(SheetGridTest, ClickSelectsShiftExtendsAndTheListenerHears) {
  grid->multi_select = 1;
  add_rows(4);
  place(160, 120);
  // Row 1 at y 19..37 of the grid; row 3 at 57..75.
  run(click(30, 10 + 25) + std::vector<StandinInput>{qualifiers(2)} + click(30, 10 + 62) +
      std::vector<StandinInput>{qualifiers(0)});
  std::vector<bool> lit;
  for (int r = 0; r < 4; ++r)
    lit.push_back(static_cast<LabelBox *>(grid->cell(r, 0))->is_highlighted());
  EXPECT_EQ(lit, std::vector<bool>({false, true, true, true}));
  EXPECT_EQ(grid->current_row(), 3);
  int changed = 0;
  for (const TestPanel::Notice &n : panel->notices) changed += n.code == NOTIFY_SELECTION_CHANGED;
  // There is one notice for a click, not one for each row that lights up.
  EXPECT_EQ(changed, 2);
}

TEST_F(SheetGridTest, BothButtonsOpenALabelsMenuAtThePointer) {
  struct MenuLabel : LabelBox {
    using LabelBox::LabelBox;
    // The popup's selection is still valid inside this call, so the override can read the chosen
    // index from it.
    void on_menu_chosen() override { chosen = attached_popup()->selection(); }
    int chosen = -1;
  };
  add_rows(2);
  MenuLabel *label = new MenuLabel(grid);
  label->set_text("Add");
  NamedItemList *items = new NamedItemList;
  for (const char *t : {"Swell", "Wake", "Ripple"}) items->append(new MenuItem(t));
  label->attach_popup(items);
  grid->set_cell(1, 1, label);
  place(160, 120);
  // The press is at (80, 25) of the grid: column 1 starts at 60 and row 1 covers y 19 to 37. The
  // release at the same point has to leave the menu open for the keys, which go from no selection
  // to item 0, then 1, and choose it.
  run(std::vector<StandinInput>{down(90, 35, 0x60), up(90, 35, 0x60)} + key(KEY_DOWN) +
      key(KEY_DOWN) + key(KEY_ENTER));
  EXPECT_EQ(label->chosen, 1);
  EXPECT_EQ(grid->current_row(), 1);
  EXPECT_EQ(label->attached_popup()->parent(), nullptr) << "a closed menu hangs in no tree";
  // The popup's rect is relative to the grid: 90 in the panel less the grid's left of 10.
  EXPECT_EQ(label->attached_popup()->rect().left, 80);
}

TEST_F(SheetGridTest, GoldenGridWithBothScrollBars) {
  grid->set_style(0);
  grid->has_title_row = 1;
  // The third column makes both directions overflow: 60 + 80 + 90 = 230 pixels against a width of
  // 150, and nine rows of 19 = 171 against a height of 110.
  grid->add_column(90);
  add_rows(9);
  static_cast<LabelBox *>(grid->cell(0, 0))->set_text("Name");
  static_cast<LabelBox *>(grid->cell(0, 1))->set_text("Value");
  static_cast<LabelBox *>(grid->cell(2, 0))->set_highlighted(1);
  grid->set_current(3);
  grid->set_rect(Rect(5, 5, 154, 114));
  PanelRunResult r = run({});
  ASSERT_NE(grid->vertical_bar(), nullptr);
  ASSERT_NE(grid->horizontal_bar(), nullptr);
  EXPECT_EQ(compare_with_golden(r.picture, "grid_scroll_bars"), "");
}

}  // namespace
