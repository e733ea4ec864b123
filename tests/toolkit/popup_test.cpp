// The popup list and the popup choice: sizing to the items and the parent,
// scrolling with the arrows, choosing by mouse and keys, and the choice's
// embedded list that only the choice owns.
#include <gtest/gtest.h>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/menu_item.h"
#include "toolkit/popup_choice.h"
#include "toolkit/popup_list.h"

using namespace standin_input;

namespace {

// Drives popup lists and a popup choice inside a scripted 160 by 120 panel and checks their
// geometry, their selection and the notices they send. Tests either call the list directly or hand
// run() a script of input, to which it adds an OK so that panel->run() returns. A bare list
// borrows the fixture's items by pointer, so TearDown() deletes the panel, and the list with it,
// before the items. Rects include both corner pixels, which is why bounds such as 159 and 119
// recur.
class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 159, 119));
  }
  void TearDown() override {
    delete panel;
    delete_menu_items(&items);
    reset_panel_world();
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i) {
      std::string name = "Item " + std::to_string(i);
      items.append(new MenuItem(name.c_str()));
    }
  }
  std::vector<uint32_t> codes() const {
    // What came before the panel closed (closing takes the list's focus).
    std::vector<uint32_t> out;
    for (size_t i = 0; i < panel->notices_at_close; ++i)
      if (const TestPanel::Notice &n = panel->notices[i]; true)
        if (n.code == NOTIFY_POPUP_CHOSEN || n.code == NOTIFY_POPUP_CLOSED) out.push_back(n.code);
    return out;
  }
  void run(std::vector<StandinInput> script) {
    script.push_back(host_ok());
    standin_set_script(script);
    panel->run();
  }
  TestPanel *panel = nullptr;
  NamedItemList items;
};

TEST_F(PopupTest, AutoSizesToTheRowLimitAndScrollsPastTheUpArrow) {
  fill(12);
  PopupList *list = new PopupList(panel);
  list->items = &items;
  list->row_limit = 8;
  list->set_rect(Rect(10, 10, 10, 10));
  list->set_hidden(0);
  const int th = list->text_height();
  // The height is the eight allowed rows plus a border of 2 pixels above and below; the width
  // follows the longest text, which has seven characters from item 10 on.
  EXPECT_EQ(list->rect().height(), 8 * th + 4);
  EXPECT_EQ(list->rect().width(), list->text_width("Item 10") + 10);
  EXPECT_EQ(list->visible_rows(), 8);
  list->scroll(1);
  // Moving down by one would put item 1 in the top row, but the up arrow now covers that row, so
  // item 2 is the first one shown.
  EXPECT_EQ(list->first_shown(), 2) << "the up arrow takes a row";
  list->scroll(-1);
  EXPECT_EQ(list->first_shown(), 0);
  list->select(11);
  EXPECT_EQ(list->selection(), 11);
  // With height h the bottom border takes pixels h - 1 and h - 2, so h - 3 is the lowest pixel of
  // the last row.
  Point last_row{5, list->rect().height() - 3};
  EXPECT_EQ(list->row_at(last_row), 11) << "the last item scrolled into the last row";
  EXPECT_EQ(list->select(12), 11) << "an index beyond the items changes nothing";
}

TEST_F(PopupTest, StaysInsideItsParent) {
  fill(3);
  PopupList *list = new PopupList(panel);
  list->items = &items;
  list->minimum_width = 400;
  list->set_rect(Rect(100, 100, 100, 100));
  list->set_hidden(0);
  EXPECT_EQ(list->rect().left, 0);
  EXPECT_EQ(list->rect().right, 159);
  EXPECT_EQ(list->rect().bottom, 119);
  // The height is 3 * th + 4 and both corners count, so the top is 119 - (3 * th + 4) + 1.
  // Starting at 100 the list would run past the bottom; it moves up rather than lose rows.
  EXPECT_EQ(list->rect().top, 119 - 3 * list->text_height() - 3);
}

TEST_F(PopupTest, KeysAndMouseChooseOrClose) {
  struct Case {
    const char *what;
    std::vector<StandinInput> script;
    std::vector<uint32_t> codes;
    int selection;
  };
  // From no selection (-1) the first down arrow lands on item 0 and the second on item 1. In the
  // third case y 23 is 18 below the list's top; less the 2 pixel border that is 16, inside the
  // third row. A choice is reported before the close, a cancel reports the close alone.
  const std::vector<Case> cases = {
      {"down, down, enter",
       key(KEY_DOWN) + key(KEY_DOWN) + key(KEY_ENTER),
       {NOTIFY_POPUP_CHOSEN, NOTIFY_POPUP_CLOSED},
       1},
      {"escape", key(KEY_ESCAPE), {NOTIFY_POPUP_CLOSED}, -1},
      {"release on the third row",
       {down(30, 30), up(30, 23)},
       {NOTIFY_POPUP_CHOSEN, NOTIFY_POPUP_CLOSED},
       2},
      {"press outside", {up(120, 100), down(120, 100)}, {NOTIFY_POPUP_CLOSED}, -1},
  };
  for (const Case &c : cases) {
    // A run leaves a closed panel and its notices behind, so every case starts from a rebuilt
    // fixture.
    TearDown();
    SetUp();
    fill(4);
    PopupList *list = new PopupList(panel);
    list->items = &items;
    list->set_rect(Rect(20, 5, 20, 5));
    list->set_hidden(0);
    list->set_focus();
    // The capture brings the list mouse events from outside its rect too; the press at (120, 100)
    // could not close it otherwise.
    set_capture(list);
    run(c.script);
    EXPECT_EQ(codes(), c.codes) << c.what;
    EXPECT_EQ(list->selection(), c.selection) << c.what;
  }
}

TEST_F(PopupTest, TheReleaseOfTheOpeningPressLeavesTheListOpenUntilThePointerWasInside) {
  fill(4);
  PopupList *list = new PopupList(panel);
  list->items = &items;
  list->set_rect(Rect(20, 5, 20, 5));
  list->set_hidden(0);
  // A release outside is ignored for as long as the pointer has not been inside, so the press that
  // opened the list does not close it again.
  list->choose(Point{100, 95});
  EXPECT_EQ(list->is_hidden(), 0);
  list->track(Point{5, list->rect().height() + 10});
  list->choose(Point{5, list->rect().height() + 10});
  EXPECT_EQ(list->is_hidden(), 0) << "moving outside is not being inside";
  // This selects item 0 and also counts as being inside, so the next release outside closes the
  // list.
  list->track(Point{5, 5});
  list->choose(Point{5, -20});
  EXPECT_EQ(list->is_hidden(), 1);
  EXPECT_EQ(list->selection(), 0) << "no choice: the last row tracked stays selected";
}

TEST_F(PopupTest, ChoiceShowsTheChosenTextBeforeItsListenerHearsAndDetachesItsList) {
  Probe *owner = new Probe(panel, Rect(0, 0, 159, 119), "owner");
  PopupChoice *choice = new PopupChoice(owner);
  choice->set_rect(Rect(100, 10, 149, 27));
  for (const char *t : {"Low", "Medium", "High"}) choice->add_item(t);
  std::string label_when_heard;
  owner->on_any = [&](Probe &, uint32_t type, EventArg, EventArg b) {
    // The label is copied at the moment of the notice, because after run() nobody could tell
    // whether the text or the notice came first.
    if (type == EV_NOTIFY && b == NOTIFY_POPUP_CHOSEN) label_when_heard = choice->label1.text();
  };
  const int th = choice->text_height();
  // The list opens below the choice, at least as wide, inside the panel.
  run({down(110, 15), up(110, 15), move(110, 28 + 2 + th + 1), down(110, 28 + 2 + th + 1),
       up(110, 28 + 2 + th + 1)});
  EXPECT_EQ(label_when_heard, "Medium");
  EXPECT_EQ(choice->selection(), 1);
  EXPECT_EQ(choice->list()->parent(), nullptr) << "a closed list hangs in no tree";
  EXPECT_LE(choice->list()->rect().right, 159);
  EXPECT_GE(choice->list()->rect().width(), 50);
  TextString t;
  choice->item_text(7, &t);
  EXPECT_STREQ(t.text(), "");
  // Only indexes 0 to 2 exist. The setter tells a bad index (-1) from success (0), while the
  // getter answers a bad index with 0.
  EXPECT_EQ(choice->set_item_data(7, 3), -1);
  EXPECT_EQ(choice->set_item_data(2, 3), 0);
  EXPECT_EQ(choice->item_data(2), 3);
  EXPECT_EQ(choice->item_data(-1), 0);
}

TEST_F(PopupTest, AChoiceDestroyedWithItsListOpenFreesItOnce) {
  PopupChoice *choice = new PopupChoice(panel);
  choice->set_rect(Rect(10, 10, 59, 27));
  choice->add_item("One");
  choice->add_item("Two");
  // Opening hangs the list in the panel's tree although the choice still owns it, so two parties
  // could now free it.
  choice->open_list();
  ASSERT_EQ(choice->list()->parent(), panel) << "open in the panel";
  delete choice;  // the panel's tree must not free the list again
  // The choice was the panel's only other child, so anything found here was left behind, and its
  // type is named in the failure.
  for (TreeNode *n = panel->first_child(); n; n = n->next_sibling())
    ADD_FAILURE() << typeid(*n).name();
}

}  // namespace
