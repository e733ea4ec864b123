// The sheet book with its pages and tabs, and the tree grid whose outline
// labels become rows when expanded.
#include <gtest/gtest.h>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/sheet_book.h"
#include "toolkit/tree_sheet_grid.h"

using namespace standin_input;

namespace {

// Covers a book that shows one grid page at a time with a tab bar to match, and a tree grid that
// turns outline labels into rows. Both fixtures build on a 200 by 160 panel whose deletion frees
// the controls below it. The tree tests keep two structures apart: the control tree, where the
// grid is a label's parent, and the outline, where a label's parent is another label. expand() and
// collapse() carry the outline into the grid's rows, which column0() reads back as text.
class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 199, 159));
  }
  void TearDown() override {
    delete panel;
    reset_panel_world();
  }
  PanelRunResult run(std::vector<StandinInput> script) { return run_to_ok(*panel, script); }
  TestPanel *panel = nullptr;
};

TEST_F(BookTest, PagesAreNumberedAndShownOneAtATimeInsideTheBorder) {
  SheetBook *book = new SheetBook(panel);
  book->set_rect(Rect(10, 10, 129, 99));
  SheetGrid *pages[3];
  for (SheetGrid *&p : pages) p = book->add_grid_page();
  EXPECT_STREQ(pages[0]->page().name.text(), "Sheet 1");
  EXPECT_STREQ(pages[2]->page().name.text(), "Sheet 3");
  EXPECT_EQ(book->tab_bar()->tab_count(), 3);
  // The book is 120 by 90, so a border of one pixel leaves 1 to 118 across and 1 to 88 down, in
  // the book's own coordinates.
  EXPECT_EQ(pages[1]->rect(), Rect(1, 1, 118, 88));
  book->select_page_index(0);
  // Selecting by pointer has to hide the page shown before and move the tab bar's selection along,
  // even while the tab bar itself is not shown.
  book->select_page(pages[1]);
  EXPECT_EQ(pages[0]->is_hidden(), 1);
  EXPECT_EQ(pages[1]->is_hidden(), 0);
  EXPECT_EQ(book->current_page(), pages[1]);
  EXPECT_EQ(book->tab_bar()->selection(), 1);
  book->set_tab_bar_shown(true);
  EXPECT_EQ(pages[1]->rect(), Rect(1, 18, 118, 88)) << "the tab bar takes the top 17 pixels";
}

TEST_F(BookTest, ATabClickShowsItsPageAndTellsTheListener) {
  SheetBook *book = new SheetBook(panel);
  book->set_rect(Rect(10, 10, 179, 139));
  book->set_tab_bar_shown(true);
  for (int i = 0; i < 3; ++i) {
    SheetGrid *g = book->add_grid_page();
    g->add_column(80);
    g->add_column(60);
    for (int r = 0; r < 3; ++r) {
      LabelBox *l = new LabelBox(g);
      // The page number is part of the text, so that the golden picture shows which page is
      // visible.
      std::string t = "P" + std::to_string(i + 1) + " row " + std::to_string(r);
      l->set_text(t.c_str());
      g->set_cell(r, 0, l);
    }
  }
  book->select_page_index(0);
  // The first click below, at 60, falls on tab 2, which covers 52 to 107. The second, at 130,
  // falls on this disabled tab, which covers 108 to 163.
  book->tab_bar()->set_tab_enabled(2, false);
  // Tab 1 spans x 0..51 of the bar ("Sheet 1" is 42 wide, the slant 8),
  // tab 2 the next 56 pixels.
  PanelRunResult r = run(click(10 + 60, 15) + click(10 + 130, 15));
  EXPECT_EQ(book->current_page(), book->page_at(1)) << "the disabled third tab selects nothing";
  int changed = 0;
  // All notices of the test are counted, so neither the set-up nor the click on the disabled tab
  // may report a page change.
  for (const TestPanel::Notice &n : panel->notices) changed += n.code == NOTIFY_PAGE_CHANGED;
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(compare_with_golden(r.picture, "book_tabs"), "");
}

TEST_F(BookTest, TabKeysStopAtTheEnds) {
  TabBar *bar = new TabBar(panel, 150, 17);
  bar->add_tab("A");
  bar->add_tab("B");
  bar->on_key(KEY_LEFT);
  EXPECT_EQ(bar->selection(), 0);
  bar->on_key(KEY_RIGHT);
  bar->on_key(KEY_RIGHT);
  EXPECT_EQ(bar->selection(), 1);
  // The answer for an index beyond the two tabs is 0, not the selection, which stays at 1.
  // Selecting the tab that is already selected still answers 1.
  EXPECT_EQ(bar->select(5), 0);
  EXPECT_EQ(bar->select(1), 1);
}

// A tree grid with top-level labels and outline child nodes.
class TreeGridTest : public BookTest {
 protected:
  void SetUp() override {
    // The base comes first, as it creates the panel that the grid is built into.
    BookTest::SetUp();
    grid = new TreeSheetGrid(panel);
    grid->set_style(2);
    grid->add_column(120);
    grid->add_column(60);
    grid->set_rect(Rect(5, 5, 184, 149));
  }
  // The label is made a child of the grid, which frees it, but it gets no row here. A row comes
  // from set_cell(), or from add_child() or expand() through an outline parent that is in the
  // grid.
  TreeLabel *label(const char *text, TreeLabel *outline_parent = nullptr) {
    TreeLabel *l = new TreeLabel(grid);
    l->set_text(text);
    if (outline_parent) outline_parent->add_child(l);
    return l;
  }
  std::vector<std::string> column0() {
    std::vector<std::string> out;
    for (int r = 0; r < grid->row_count(); ++r) {
      LabelBox *l = dynamic_cast<LabelBox *>(grid->cell(r, 0));
      // A row without a label still adds an entry, so that an index in the result is always the
      // row number.
      out.push_back(l ? l->text() : "-");
    }
    return out;
  }
  TreeSheetGrid *grid = nullptr;
};

TEST_F(TreeGridTest, ExpandingInsertsTheVisibleOutlineInOrderAndCollapsingRemovesIt) {
  TreeLabel *swells = label("Swells");
  TreeLabel *a = label("A", swells);
  label("B", swells);
  label("C", swells);
  TreeLabel *a1 = label("A1", a);
  label("A2", a);
  // A is in no row yet, so this inserts nothing. It takes effect when Swells is expanded: A1 and
  // A2 then follow A at once, ahead of B and C, although they were created later.
  a->mark_expanded();
  grid->set_cell(0, 0, swells);
  grid->set_cell(1, 0, label("Wind"));
  grid->expand(swells);
  EXPECT_EQ(column0(), std::vector<std::string>({"Swells", "A", "A1", "A2", "B", "C", "Wind"}));
  // Every outline level indents by 18 pixels, so A1, two levels below Swells, is at 36.
  EXPECT_EQ(a->text_x_offset, swells->text_x_offset + 18);
  EXPECT_EQ(a1->text_x_offset, swells->text_x_offset + 36);
  grid->expand(swells);
  EXPECT_EQ(grid->row_count(), 7) << "expanding again changes nothing";
  grid->collapse(swells);
  // Five rows go, grandchildren included. As A loses its expanded state too, expanding Swells
  // again would list A, B and C without A1 and A2.
  EXPECT_EQ(column0(), std::vector<std::string>({"Swells", "Wind"}));
  EXPECT_EQ(a->owning_grid(), nullptr);
  EXPECT_FALSE(a->is_expanded()) << "a whole branch leaves collapsed";
}

TEST_F(TreeGridTest, OutlineChangesFollowAnExpandedLabelOnly) {
  TreeLabel *top = label("Top");
  label("One", top);
  grid->set_cell(0, 0, top);
  grid->set_cell(1, 0, label("Next"));
  grid->expand(top);
  // Top is expanded, so add_child() inside label() also inserts a row, after Top's last visible
  // child and before Next.
  TreeLabel *two = label("Two", top);
  EXPECT_EQ(column0(), std::vector<std::string>({"Top", "One", "Two", "Next"}));
  // The cast picks the outline's detach(). The label leaves its outline parent and its row but
  // remains a child of the grid.
  static_cast<OutlineNode *>(two)->detach();
  EXPECT_EQ(column0(), std::vector<std::string>({"Top", "One", "Next"}));
  grid->collapse(top);
  label("Three", top);
  EXPECT_EQ(column0(), std::vector<std::string>({"Top", "Next"}))
      << "a collapsed label only redraws";
  delete two;  // in the grid's tree, out of the outline: freed once
}

TEST_F(TreeGridTest, EnterAndTheTriangleToggleARowWithChildren) {
  TreeLabel *top = label("Top");
  label("Child", top);
  TreeLabel *leaf = label("Leaf");
  grid->set_cell(0, 0, top);
  grid->set_cell(1, 0, leaf);
  grid->layout_from(0);
  grid->set_current(0);
  EXPECT_EQ(grid->on_key(KEY_ENTER), 1);
  EXPECT_TRUE(top->is_expanded());
  EXPECT_EQ(grid->row_count(), 3);
  // Expanding put Child in row 1 and pushed Leaf down to row 2.
  grid->set_current(2);
  grid->on_key(KEY_ENTER);
  EXPECT_EQ(grid->row_count(), 3) << "a row without children does not change";
  // The triangle lies between the text offset (10) and offset + indent.
  run(click(5 + 15, 5 + 8));
  EXPECT_FALSE(top->is_expanded());
  EXPECT_EQ(grid->row_count(), 2);
}

TEST_F(TreeGridTest, OutlineLabelsOutsideEveryTreeAreFreedByTheirParentOnce) {
  TreeLabel *top = label("Top");
  TreeLabel *loose = new TreeLabel(nullptr);  // in no control tree
  loose->set_text("Loose");
  top->add_child(loose);
  TreeLabel *owned = label("Owned", top);  // a child of the grid
  grid->set_cell(0, 0, top);
  // The round trip puts both labels into rows and takes them out again, which must not change who
  // frees them. Owned therefore still has the grid as its parent afterwards.
  grid->expand(top);
  grid->collapse(top);
  EXPECT_EQ(owned->parent(), grid);
  // Deleting the panel deletes the grid's child labels once each, and the
  // outline parent frees the loose label.
}

TEST_F(TreeGridTest, GoldenOutlineExpandedAndCollapsed) {
  grid->has_title_row = 1;
  LabelBox *title = new LabelBox(grid);
  title->set_text("Layer");
  grid->set_cell(0, 0, title);
  TreeLabel *clouds = label("Clouds");
  TreeLabel *low = label("Low", clouds);
  label("Cumulus", low);
  label("Stratus", low);
  label("High", clouds);
  low->mark_expanded();
  grid->set_cell(1, 0, clouds);
  grid->set_cell(2, 0, label("Haze"));
  grid->expand(clouds);
  // Below the title in row 0 come Clouds, Low, Cumulus, Stratus, High and Haze, so the current row
  // is Low. Collapsing Clouds later removes that row, and the second picture is drawn without it.
  grid->set_current(2);
  PanelRunResult expanded = run({});
  EXPECT_EQ(compare_with_golden(expanded.picture, "outline_expanded"), "");
  grid->collapse(clouds);
  PanelRunResult collapsed = run({});
  EXPECT_EQ(compare_with_golden(collapsed.picture, "outline_collapsed"), "");
}

}  // namespace
