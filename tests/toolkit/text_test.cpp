// The text field and the text area: focus and selection by mouse, typing
// and scrolling inside the margins, Enter, undo, the notifications, and
// wrapping.
#include <gtest/gtest.h>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/text_area.h"
#include "toolkit/text_edit.h"

using namespace standin_input;

namespace {

// Remembers where the caret was when the field lost the focus (closing the
// panel takes it, and the field then goes back to its start).
struct Field : TextEdit {
  using TextEdit::TextEdit;
  void focus_lost() override {
    caret_at_loss = caret();
    first_at_loss = first_shown();
    TextEdit::focus_lost();
  }
  int32_t caret_at_loss = -1;
  int32_t first_at_loss = -1;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 199, 119));
    // A button first, so that the panel's first focus lands elsewhere.
    Probe *first = new Probe(panel, Rect(0, 100, 9, 109), "first");
    first->set_focusable(1);
    edit = new Field(panel);
    edit->set_rect(Rect(10, 10, 71, 23));  // text area 60 wide: 10 characters
    edit->set_text("hello");
    after = new Probe(panel, Rect(100, 100, 109, 109), "after");
    after->set_focusable(1);
  }
  void TearDown() override {
    delete panel;
    reset_panel_world();
  }
  void run(std::vector<StandinInput> script) {
    script.push_back(host_ok());
    standin_set_script(script);
    panel->run();
  }
  std::vector<uint32_t> text_codes() const {
    std::vector<uint32_t> out;
    for (const TestPanel::Notice &n : panel->notices)
      if (n.sender == edit && n.code >= NOTIFY_TEXT_CHANGED && n.code <= NOTIFY_TEXT_ENTER)
        out.push_back(n.code);
    return out;
  }
  static std::vector<StandinInput> type(const std::string &s) {
    std::vector<StandinInput> out;
    for (char c : s) out = out + key(c);
    return out;
  }
  TestPanel *panel = nullptr;
  Field *edit = nullptr;
  Probe *after = nullptr;
};

TEST_F(TextTest, TheFocusingClickSelectsAllTypingReplacesAndASecondClickPlacesTheCaret) {
  run(click(30, 15) + type("ab") + click(11 + 6 + 2, 15));
  EXPECT_STREQ(edit->text(), "ab");
  EXPECT_EQ(edit->caret_at_loss, 1) << "nearest boundary of x = 8 is after the first character";
  EXPECT_EQ(edit->selection_start(), edit->selection_end());
}

TEST_F(TextTest, ChangesNotifyByKeyThenByPaintAndEnterMovesOn) {
  run(click(30, 15) + key('!') + key(KEY_ENTER));
  EXPECT_STREQ(edit->text(), "!");
  // The first paint reports the text set before the panel opened.
  EXPECT_EQ(text_codes(), std::vector<uint32_t>({NOTIFY_TEXT_EDITED, NOTIFY_TEXT_CHANGED,
                                                 NOTIFY_TEXT_EDITED, NOTIFY_TEXT_ENTER}));
  EXPECT_EQ(after->count(EV_FOCUS_GAINED), 1) << "Enter moved the focus on";
}

TEST_F(TextTest, TypingPastTheEdgeKeepsTheCaretInsideTheMarginsAndUndoRestores) {
  run(click(30, 15) + type("hello0123456789") + key(KEY_LEFT));
  EXPECT_STREQ(edit->text(), "hello0123456789");
  // The caret stays at most 10 pixels from the right of the 60-pixel area.
  const int32_t caret_x = 6 * (edit->caret_at_loss - edit->first_at_loss);
  EXPECT_LE(caret_x, 60 - 1 - 10);
  EXPECT_GE(caret_x, 10);
  EXPECT_GT(edit->first_at_loss, 0);
  EXPECT_EQ(edit->first_shown(), 0) << "back at its start without the focus";
  TearDown();
  SetUp();
  run(click(30, 15) + type("gone") + std::vector<StandinInput>{qualifiers(1)} + key('z') +
      std::vector<StandinInput>{qualifiers(0)});
  EXPECT_STREQ(edit->text(), "hello") << "the text the field had when it gained the focus";
}

TEST_F(TextTest, LeftArrowAtTheFirstShownCharacterScrollsBack) {
  edit->set_text("abcdefghijklmnopqrst");
  edit->set_focus();
  for (int i = 0; i < 20; ++i) edit->on_key(KEY_RIGHT);
  const int32_t first = edit->first_shown();
  ASSERT_GT(first, 0);
  while (edit->caret() > first) edit->on_key(KEY_LEFT);
  edit->on_key(KEY_LEFT);
  EXPECT_LT(edit->first_shown(), first);
}

TEST_F(TextTest, ShiftArrowsExtendAndEditingKeysRemove) {
  edit->set_text("abcdef");
  edit->set_focus();
  edit->on_key(KEY_RIGHT);  // caret 1, select-all collapsed
  StandinPanel *host = standin_panel(panel->host_panel());
  host->qualifiers = 2;
  edit->on_key(KEY_RIGHT);
  edit->on_key(KEY_RIGHT);
  EXPECT_EQ(edit->selection_start(), 1);
  EXPECT_EQ(edit->selection_end(), 3);
  edit->on_key(KEY_DELETE);
  EXPECT_STREQ(edit->text(), "adef");
  host->qualifiers = 0;
  edit->on_key(KEY_BACKSPACE);
  EXPECT_STREQ(edit->text(), "def");
  edit->set_read_only(true);
  edit->on_key(KEY_DELETE);
  EXPECT_STREQ(edit->text(), "def");
  EXPECT_EQ(edit->on_key('x'), 0) << "a printable key goes on from a read-only field";
}

TEST(TextAreaTest, WrapsAtBlanksBreaksLongWordsAndUsesTheWholeWidthWhenItFits) {
  reset_panel_world();
  {
    TestPanel panel(test_global_lookup);
    panel.set_rect(Rect(0, 0, 199, 199));
    TextArea *area = new TextArea(&panel);
    area->set_rect(Rect(0, 100, 99, 159));    // 100 x 60: 6 lines of 10 pixels
    area->append_text("one two three four");  // 108 wide
    EXPECT_EQ(area->line_count(), 2) << "wrapped for the whole width less 4";
    EXPECT_EQ(area->line(0), "one two three ");
    EXPECT_EQ(area->scroll_bar()->is_hidden(), 1);
    EXPECT_EQ(area->first_line(), 0);
    area->append_text("\nabcdefghijklmnopqrstuvwxyz\n1\n2\n3\n4\n5");
    EXPECT_EQ(area->scroll_bar()->is_hidden(), 0) << "no longer fits";
    EXPECT_EQ(area->line(2), "abcdefghijkl") << "75 pixels: a long word breaks where it overflows";
    area->on_key(KEY_DOWN);
    area->on_key(KEY_DOWN);
    EXPECT_EQ(area->first_line(), 2);
    EXPECT_EQ(area->scroll_bar()->position(), 2);
    // Made tall enough for all of it, the text shows from its first line
    // again, with nothing left to scroll.
    area->set_rect(Rect(0, 60, 99, 189));
    EXPECT_EQ(area->scroll_bar()->is_hidden(), 1);
    EXPECT_EQ(area->first_line(), 0);
    EXPECT_EQ(area->line(2), "abcdefghijklmnop") << "re-wrapped to the whole width";
  }
  reset_panel_world();
}

}  // namespace
