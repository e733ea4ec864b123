// Native controls of the host inside toolkit panels: their rectangles and
// insets, lists and pop-ups picked through the input script, text lines,
// erasing and ghosting with their parent, the picture view through EGL and
// the message dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>

#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/gl_image_view.h"
#include "toolkit/host_list_control.h"
#include "toolkit/host_opengl_control.h"
#include "toolkit/host_text_control.h"
#include "toolkit/menu_item.h"
#include "toolkit/message_dialog.h"
#include "toolkit/popup_choice.h"

using namespace standin_input;

namespace {

// Resets on both sides of a test, so it neither inherits panel state nor leaves any behind.
// TearDown also runs when an ASSERT or a skip ends the test early.
class HostControlTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_panel_world(); }
  void TearDown() override { reset_panel_world(); }
};

StandinControl *host_side(HostControl *c) {
  return reinterpret_cast<StandinControl *>(c->host_record());
}

// The panel point at the middle of row `row` of a stand-in list box.
Point list_row_point(const StandinControl *sc, int row) {
  // Rows are 10 pixels high and start 27 below the control's top. For row 2 of a list at y 0 the
  // row covers 47 to 56, and the point falls at 27 + 20 + 4 = 51.
  return Point{sc->x + 20, sc->y + 26 + 1 + row * 10 + 4};
}

// Keeps the log lines that begin with the eight characters of "control ", in their order, so that
// other drawing on the panel does not disturb the comparison.
std::vector<std::string> control_draws(const std::vector<std::string> &log) {
  std::vector<std::string> out;
  for (const std::string &line : log)
    if (line.compare(0, 8, "control ") == 0) out.push_back(line);
  return out;
}

// Checks the conversion between two rectangles: the host's, in panel coordinates and including the
// frame, and the toolkit's, in the container's coordinates and covering the inside only.
TEST_F(HostControlTest, ListBoxAsksForItsWidthLessTheScrollBarAndInsetsItsRect) {
  TestPanel panel(test_global_lookup);
  panel.set_rect(Rect(0, 0, 299, 199));
  // Inside a container away from the panel's origin: the toolkit rect is in
  // the container's coordinates.
  Probe box(&panel, Rect(10, 20, 289, 189));
  HostListBox *list = new HostListBox(&box, 4, 200);
  StandinControl *sc = host_side(list);
  ASSERT_NE(sc, nullptr);
  // The host is asked for 24 pixels less than the 200 wanted, yet the toolkit rect below still
  // comes out 200 wide.
  EXPECT_EQ(sc->desc.width, 176);
  EXPECT_EQ(sc->visible_rows, 4);
  // The frame takes 5 pixels at the left, right and bottom and 26 at the top. Subtracting the
  // container's origin (10, 20) then gives local coordinates, and the -1 is there because right
  // and bottom are inclusive.
  EXPECT_EQ(list->rect(), Rect(sc->x + 5 - 10, sc->y + 26 - 20, sc->x + sc->width - 1 - 5 - 10,
                               sc->y + sc->height - 1 - 5 - 20));
  EXPECT_EQ(list->rect().width(), 200);

  list->set_rect(Rect(30, 40, 229, 129));
  // The reverse conversion: the container's 10 plus the local 30 less the 5 of frame puts the host
  // control at x 35, and 20 + 40 - 26 puts it at y 34.
  EXPECT_EQ(sc->x, 10 + 30 - 5);
  EXPECT_EQ(sc->y, 20 + 40 - 26);
  EXPECT_EQ(sc->width, 210);
  // Local rows 40 to 129 make a height of 90, and the frame adds 26 above and 5 below, so the
  // host's height is 121.
  EXPECT_EQ(sc->height, 90 + 31);
  Rect back;
  list->get_rect(&back);
  EXPECT_EQ(back, Rect(30, 40, 229, 129));
  list->move_by(5, -3);
  EXPECT_EQ(list->left(), 35);
  EXPECT_EQ(list->top(), 37);
  list->set_size(120, 60);
  EXPECT_EQ(list->width(), 120);
  EXPECT_EQ(list->height(), 60);
}

TEST_F(HostControlTest, ListBoxRowsPickedAndKeyedByTheScriptSetTheValueAndNotifyTheParent) {
  std::vector<int32_t> picked;
  std::vector<uint32_t> container_notices;
  HostListBox *list = nullptr;
  Point row1{}, row2{};
  PanelRunResult r = run_panel_late_script(
      [&](TestPanel &panel) {
        Probe *box = new Probe(&panel, Rect(0, 0, 299, 199));
        // The hook captures list by reference because the list does not exist yet: its parent box
        // has to be made first. Only a NOTIFY_HOST_EVENT reads the pointer, and the script causes
        // those after the build.
        box->on_any = [&](Probe &, uint32_t type, EventArg a, EventArg b) {
          if (type != EV_NOTIFY) return;
          container_notices.push_back(uint32_t(b));
          // Reading the index inside the hook shows that the selection has already changed by the
          // time the parent is told.
          if (b == NOTIFY_HOST_EVENT) picked.push_back(list->selected_index());
        };
        list = new HostListBox(box, 4, 200);
        for (const char *name : {"alpha", "beta", "gamma"}) list->add_item(name);
        // The host lays the list out when it is created, so the row points can be worked out only
        // here and not when the test starts.
        row1 = list_row_point(host_side(list), 1);
        row2 = list_row_point(host_side(list), 2);
      },
      [&] {  // The arrow keys then move the selection of the list picked last.
        return click(row1.x, row1.y) + click(row2.x, row2.y) + key(KEY_UP) + key(KEY_UP) +
               key(KEY_ENTER);
      },
      300, 200);
  EXPECT_EQ(r.result, 1);
  // The clicks pick rows 1 and 2, then each KEY_UP moves one row back, to 1 and to 0. Enter adds
  // no entry; it closes the panel with the result 1.
  EXPECT_EQ(picked, std::vector<int32_t>({1, 2, 1, 0}));
  // The host asked for the count and the names when it drew the list.
  auto has = [&](uint32_t code) {
    for (uint32_t c : container_notices)
      if (c == code) return true;
    return false;
  };
  EXPECT_TRUE(has(NOTIFY_HOST_LIST_COUNT));
  EXPECT_TRUE(has(NOTIFY_HOST_LIST_NAME));
  EXPECT_TRUE(has(NOTIFY_HOST_PAINTED));
  // The host's presses never reached the toolkit as clicks.
  for (uint32_t c : container_notices) EXPECT_NE(c, uint32_t(EV_PRESS_A));
}

// The host's frames know nothing of C++ exceptions: one thrown inside a
// panel callback (the mouse), a control callback (the host's draw and
// event) or a list callback (a name) ends at the callback, and the panel
// goes on to close normally.
TEST_F(HostControlTest, AnExceptionInAHostCallbackStopsAtTheCallback) {
  std::map<uint32_t, int> thrown;
  HostListBox *list = nullptr;
  int32_t picked = -1;
  Point row1{};
  PanelRunResult r = run_panel_late_script(
      [&](TestPanel &panel) {
        Probe *box = new Probe(&panel, Rect(0, 0, 299, 199));
        box->on_any = [&](Probe &, uint32_t type, EventArg, EventArg b) {
          // Folds notification codes and event types into one key, so a single map can count both
          // kinds of failure.
          const uint32_t what = type == EV_NOTIFY ? uint32_t(b) : type;
          if (what == NOTIFY_HOST_LIST_NAME || what == NOTIFY_HOST_PAINTED ||
              what == NOTIFY_HOST_EVENT || what == EV_MOUSE_BUTTON) {
            // The count and the picked row are stored before the throw, because nothing after it
            // in this hook runs.
            ++thrown[what];
            if (what == NOTIFY_HOST_EVENT) picked = list->selected_index();
            throw std::runtime_error("a handler failed");
          }
        };
        list = new HostListBox(box, 4, 200);
        for (const char *name : {"alpha", "beta", "gamma"}) list->add_item(name);
        row1 = list_row_point(host_side(list), 1);
      },
      [&] { return click(row1.x, row1.y) + click(290, 190) + key(KEY_ENTER); }, 300, 200);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.stall, "");
  for (uint32_t what : {uint32_t(NOTIFY_HOST_LIST_NAME), uint32_t(NOTIFY_HOST_PAINTED),
                        uint32_t(NOTIFY_HOST_EVENT), uint32_t(EV_MOUSE_BUTTON)})
    EXPECT_GT(thrown[what], 0) << what;
  EXPECT_EQ(picked, 1) << "the host's pick stands";
}

TEST_F(HostControlTest, PopupChosenFromItsMenuAndSteppedByAClick) {
  std::vector<int32_t> values;
  HostListControl *popup = nullptr;
  Point at{};
  PanelRunResult r = run_panel_late_script(
      [&](TestPanel &panel) {
        Probe *box = new Probe(&panel, Rect(0, 0, 199, 119));
        box->on_any = [&](Probe &, uint32_t type, EventArg, EventArg b) {
          if (type == EV_NOTIFY && b == NOTIFY_HOST_EVENT) values.push_back(popup->int_value());
        };
        popup = new HostListControl(box, LWCTL_POPUP_NAME, 100, 0);
        // ASSERT_NE returns from this lambda alone, which must therefore return void; the run and
        // the checks after it still go ahead.
        ASSERT_NE(popup->create("Mode"), nullptr);
        for (const char *name : {"one", "two", "three"}) popup->add_item(name);
        StandinControl *sc = host_side(popup);
        EXPECT_EQ(sc->kind, StandinControl::POPUP);
        EXPECT_EQ(sc->desc.width, 100);
        at = Point{sc->x + 10, sc->y + 8};
      },
      [&] {
        // The popup has three items, so index 7 must leave the value at 2 and send no event. The
        // plain click then steps from 2 round to 0, which makes two recorded values from three
        // actions.
        return std::vector<StandinInput>{choose(at.x, at.y, 2), choose(at.x, at.y, 7)} +
               click(at.x, at.y) + key(KEY_ENTER);
      });
  EXPECT_EQ(r.result, 1);
  // An item beyond the list picks nothing; the click steps on from the last
  // to the first.
  EXPECT_EQ(values, std::vector<int32_t>({2, 0}));
}

TEST_F(HostControlTest, ListLookupsOutOfRangeAndTheEmptyList) {
  TestPanel panel(test_global_lookup);
  HostListBox list(&panel, 3, 120);
  EXPECT_EQ(list.selected_index(), -1);
  EXPECT_EQ(list.add_item("only"), 0);
  list.set_int_value(0);
  EXPECT_EQ(list.selected_index(), 0);
  int marker = 0;
  EXPECT_EQ(list.set_item_data(0, &marker), 0);
  EXPECT_EQ(list.item_data(0), &marker);
  EXPECT_EQ(list.find_item("only"), 0);
  // The lookup is case-sensitive.
  EXPECT_EQ(list.find_item("Only"), -1);
  TextString text;
  EXPECT_EQ(list.item_text(0, &text), 0);
  EXPECT_STREQ(text.text(), "only");

  // With one item in the list these are the index below the range, the first one past its end and
  // one far beyond it.
  for (int bad : {-1, 1, 99}) {
    EXPECT_EQ(list.item_text(bad, &text), -1);
    EXPECT_EQ(list.item_data(bad), nullptr);
    EXPECT_EQ(list.set_item_data(bad, &marker), -1);
    EXPECT_EQ(list.remove_item(bad), -1);
    // The name callback answers a bad row with an empty string and not with null, so its result
    // can still be read as text.
    EXPECT_STREQ(HostListControl::name_callback(&list, bad), "");
  }
  EXPECT_EQ(list.remove_item(0), 0);
  // The host's row 0 now lies beyond the empty item list, so selected_index has to hold the host's
  // value against the item count before returning it.
  EXPECT_EQ(list.selected_index(), -1) << "the host still holds row 0";
  EXPECT_EQ(HostListControl::count_callback(&list), 0);
}

TEST_F(HostControlTest, APanelHoldsNativeListsBesideToolkitMenus) {
  // A dialog with a host list and a choice of menu items (both headers in
  // one file) sees one item type: a menu entry is a TextItem, as the names
  // a list shows are.
  TestPanel panel(test_global_lookup);
  HostListBox list(&panel, 3, 120);
  PopupChoice choice(&panel);
  choice.add_item("Sun");
  MenuItem entry("Sun");
  // This line compiles only while MenuItem converts implicitly to TextItem, so the check is made
  // by the compiler as much as by the comparison below.
  const TextItem *as_text = &entry;
  list.add_item(as_text->name.text());
  TextString chosen;
  choice.item_text(0, &chosen);
  EXPECT_STREQ(HostListControl::name_callback(&list, 0), chosen.text());
}

TEST_F(HostControlTest, TextLinesShowThePlaceholderUntilSetAndKeepToTheLinesThatFit) {
  TestPanel panel(test_global_lookup);
  HostTextControl *text = new HostTextControl(&panel, nullptr);
  StandinControl *sc = host_side(text);
  ASSERT_NE(sc, nullptr);
  ASSERT_NE(sc->lines, nullptr);
  // The placeholder is what the host is given to show, but it is not counted as a line: line_count
  // stays 0 and the first real text takes its place.
  EXPECT_STREQ(sc->lines[0], "--------------------");
  EXPECT_EQ(sc->lines[1], nullptr);
  EXPECT_EQ(text->line_count(), 0);

  text->set_text_value("Saved.");
  EXPECT_STREQ(sc->lines[0], "Saved.");
  EXPECT_EQ(sc->lines[1], nullptr);
  // A null line adds nothing and returns the index of the last line, here 0 for "Saved.".
  EXPECT_EQ(text->add_line(nullptr), 0);

  // More lines than fit: the ones beyond the last are refused, the list
  // the host reads stays terminated.
  int32_t last = 0;
  char line[16];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(line, sizeof line, "line %d", i);
    last = text->add_line(line);
  }
  // A refused line returns the index of the last line kept, so the return value alone does not
  // tell whether the line went in.
  EXPECT_EQ(last, HostTextLines::kMaxLines - 1);
  EXPECT_EQ(text->line_count(), HostTextLines::kMaxLines);
  EXPECT_EQ(text->host_attribute_9(), 0) << "the label's width: it has none";
  EXPECT_STREQ(sc->lines[30], "line 29");
  EXPECT_EQ(sc->lines[31], nullptr);

  HostTextControl copy(&panel, "a copy");
  char buffer[8];
  std::strcpy(buffer, "a copy");
  EXPECT_STREQ(host_side(&copy)->lines[0], "a copy");
  EXPECT_NE(host_side(&copy)->lines[0], static_cast<const char *>(buffer));
}

TEST_F(HostControlTest, HidingTheParentErasesAndShowingItDrawsGhostedWhenDisabled) {
  TestPanel panel(test_global_lookup);
  // Declared after the panel, so it is destroyed first, while its parent still exists.
  Probe box(&panel, Rect(0, 0, 159, 119));
  HostTextControl *text = new HostTextControl(&box, "hello");
  ASSERT_EQ(panel.open(), 1);
  StandinPanel *host = standin_panel(panel.host_panel());
  // Drops what opening the panel drew, so that the log holds just the effect of the next step.
  host->draw_log.clear();

  box.set_hidden(1);
  // The number at the end of a log line is the draw mode: 0 erases, 1 draws and 2 ghosts.
  EXPECT_EQ(control_draws(host->draw_log), std::vector<std::string>({"control TextControl 0"}));
  EXPECT_EQ(host_side(text)->draw_mode, 0);

  // The control is disabled while its parent is hidden and the log is cleared afterwards, so the
  // draws checked next come from showing the parent.
  text->set_enabled(0);
  host->draw_log.clear();
  box.set_hidden(0);
  std::vector<std::string> draws = control_draws(host->draw_log);
  // An ASSERT, because the next lines index the first two entries and would read past the end of a
  // shorter vector. More than two draws are accepted.
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws[0], "control TextControl 1");
  EXPECT_EQ(draws[1], "control TextControl 2");
  EXPECT_EQ(host_side(text)->draw_mode, 2);

  // Hidden itself: erased once on the host.
  text->set_enabled(1);
  // Lets any drawing that enabling the control left pending happen before the log is cleared;
  // otherwise it could be counted with the erase.
  pump_events(0);
  host->draw_log.clear();
  text->set_hidden(1);
  pump_events(0);
  EXPECT_EQ(control_draws(host->draw_log), std::vector<std::string>({"control TextControl 0"}));
  // This test opened the panel itself instead of going through run, so it also closes it.
  panel.close();
}

// A 2 x 2 picture, 4 bytes a pixel (alpha, red, green, blue), rows from the
// top: red, green over blue, white.
const uint8_t kTestImage[16] = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255};

// OpenGL takes the bottom row first and this buffer is in red, green, blue, alpha order, so both
// the rows and the bytes are rearranged. The blue pixel at the lower left, 255, 0, 0, 255 in the
// source, becomes the first four bytes, 0, 0, 255, 255.
TEST_F(HostControlTest, PictureViewHoldsItsImageInOpenGLOrder) {
  TestPanel panel(test_global_lookup);
  GLImageView *view = new GLImageView(&panel, 2, 2, kTestImage);
  const uint8_t *b = view->buffer();
  const uint8_t want[16] = {0,   0, 255, 255, 255, 255, 255, 255,   // bottom: blue, white
                            255, 0, 0,   255, 0,   255, 0,   255};  // top: red, green
  EXPECT_EQ(std::memcmp(b, want, 16), 0);
  StandinControl *sc = host_side(view);
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->desc.type, LWVALUE_AREA);
  EXPECT_EQ(sc->desc.width, 2);
  EXPECT_EQ(sc->desc.height, 2);
  EXPECT_EQ(view->rect().width(), 2);
  EXPECT_EQ(view->rect().height(), 2);
}

TEST_F(HostControlTest, PictureViewShowsTheImageTheRightWayUpThroughEGL) {
  if (!standin_opengl_available()) GTEST_SKIP() << "no EGL display";
  Point origin{};
  StandinControl *sc = nullptr;
  PanelRunResult r = run_panel(
      [&](TestPanel &panel) {
        GLImageView *view = new GLImageView(&panel, 2, 2, kTestImage);
        sc = host_side(view);
        // The image begins 12 pixels right of and 5 below the corner of the host control, so the
        // four pixels tested are the whole 2 x 2 picture.
        origin = Point{sc->x + 12, sc->y + 5};
      },
      key(KEY_ENTER), 60, 40);
  ASSERT_NE(sc, nullptr);
  EXPECT_GE(sc->gl_draws, 1);
  // A pixel value has alpha in its top byte, then blue, green and red, so 0xff0000ff is opaque red
  // and 0xffff0000 is opaque blue.
  EXPECT_EQ(r.picture.pixel(origin.x, origin.y), 0xff0000ffu) << "top left red";
  EXPECT_EQ(r.picture.pixel(origin.x + 1, origin.y), 0xff00ff00u) << "top right green";
  EXPECT_EQ(r.picture.pixel(origin.x, origin.y + 1), 0xffff0000u) << "bottom left blue";
  EXPECT_EQ(r.picture.pixel(origin.x + 1, origin.y + 1), 0xffffffffu) << "bottom right white";
}

TEST_F(HostControlTest, OpenGLControlRetriesOnceAndDrawsWhenOperated) {
  {
    TestPanel panel(test_global_lookup);
    // One refusal is used up by the first attempt, and the retry succeeds. Two refusals, set
    // further down, use up both attempts and leave the wrapper without a host record.
    standin_refuse_opengl_controls(1);
    HostOpenGLControl *gl = new HostOpenGLControl(&panel, 40, 30);
    EXPECT_NE(gl->host_record(), nullptr);
    standin_refuse_opengl_controls(2);
    HostOpenGLControl *refused = new HostOpenGLControl(&panel, 40, 30);
    EXPECT_EQ(refused->host_record(), nullptr);
    // Without a host control the wrapper stays harmless.
    refused->set_int_value(3);
    // The value lives in the host control, so with none the 3 just set is lost and 0 comes back.
    // The rectangle is kept by the wrapper, which is why the width still changes.
    EXPECT_EQ(refused->int_value(), 0);
    refused->set_rect(Rect(0, 0, 9, 9));
    EXPECT_EQ(refused->width(), 10);
  }
  // The scope above has to end first, so that its panel and controls are gone before the host they
  // were made on is deleted.
  reset_panel_world();

  int draws = 0;
  struct CountingView : HostOpenGLControl {
    // Counts through a pointer to the test's own variable, because the view goes away with the
    // panel before the count is checked.
    CountingView(Control *parent, int *n) : HostOpenGLControl(parent, 40, 30), n_(n) {}
    void draw_gl() override { ++*n_; }
    int *n_;
  };
  CountingView *gl = nullptr;
  Point at{};
  intptr_t value_after = -1;
  run_panel_late_script(
      [&](TestPanel &panel) {
        gl = new CountingView(&panel, &draws);
        at = Point{host_side(gl)->x + 20, host_side(gl)->y + 10};
        panel.set_listener(nullptr);
      },
      [&] { return click(at.x, at.y) + std::vector<StandinInput>{host_ok()}; });
  (void)value_after;
  EXPECT_EQ(draws, 1);
}

TEST_F(HostControlTest, MessageDialogAnswersYesWithOkAndNoWithCancel) {
  struct Case {
    std::vector<StandinInput> script;
    bool yes;
  };
  const Case cases[] = {{key(KEY_ENTER), true}, {key(KEY_ESCAPE), false}, {{host_ok()}, true}};
  for (const Case &c : cases) {
    // SetUp runs once for the whole test, so the loop resets for each case. The previous dialog
    // was destroyed at the end of its pass, before this call.
    reset_panel_world();
    MessageDialog dialog("Overwrite the envelope file?", "wave_height.env", test_global_lookup,
                         "Save Envelope");
    StandinPanel *host = standin_panel(dialog.host_panel());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->title, "Save Envelope");
    StandinControl *first = host_side(dialog.first_line());
    StandinControl *second = host_side(dialog.second_line());
    // Both records are needed below to read the lines and positions, so a missing one stops the
    // test here.
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->lines[0], "Overwrite the envelope file?");
    EXPECT_STREQ(second->lines[0], "wave_height.env");
    EXPECT_GE(second->y, first->y + first->height) << "the host stacks the lines";
    standin_set_script(c.script);
    EXPECT_EQ(panel_accepted(dialog.run()), c.yes);
  }
}

TEST_F(HostControlTest, NativeControlsAsTheHostDrawsThem) {
  // The golden picture includes the OpenGL view, so it cannot be matched without a display to
  // render that view.
  if (!standin_opengl_available()) GTEST_SKIP() << "no EGL display";
  // A 24 x 16 picture in four quadrants: red, green over blue, white.
  std::vector<uint8_t> image(24 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      uint8_t *p = &image[size_t(y * 24 + x) * 4];
      const bool right = x >= 12, low = y >= 8;
      // Alpha comes first, then red, green and blue. At (0, 0) this gives 255, 255, 0, 0 for red,
      // at (0, 8) 255, 0, 0, 255 for blue, and at (12, 8) all four are 255 for white.
      p[0] = 255;
      p[1] = (!low && !right) || (low && right) ? 255 : 0;
      p[2] = (!low && right) || (low && right) ? 255 : 0;
      p[3] = low ? 255 : 0;
    }
  HostListBox *list = nullptr;
  Point row2{};
  PanelRunResult r = run_panel_late_script(
      [&](TestPanel &panel) {
        list = new HostListBox(&panel, 3, 120);
        for (const char *name : {"Key light", "Fill light", "Sun", "Moon"}) list->add_item(name);
        // Row 2 is "Sun", the last of the three rows that show; the fourth item puts the list in
        // the state where it has more items than rows.
        row2 = list_row_point(host_side(list), 2);
        HostListControl *popup = new HostListControl(&panel, LWCTL_POPUP_NAME, 90, 0);
        popup->create("");
        for (const char *name : {"Linear", "Spline"}) popup->add_item(name);
        popup->set_int_value(1);
        new HostTextControl(&panel, "Two lines of host text");
        HostTextControl *ghost = new HostTextControl(&panel, "ghosted");
        // Disabled before the run, so the picture also covers how the host draws a ghosted text
        // line.
        ghost->set_enabled(0);
        new GLImageView(&panel, 24, 16, image.data());
      },
      [&] { return click(row2.x, row2.y) + key(KEY_ENTER); }, 180, 200);
  EXPECT_EQ(compare_with_golden(r.picture, "host_controls"), "");
}

// Some hosts show a panel only after their open call returned.  Either way
// the panel runs, paints and gives its first focusable control the focus.
class ShowAfterOpenTest : public HostControlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShowAfterOpenTest, TheLoopRunsAndThePanelIsPainted) {
  // Has to come before run_panel, since it changes how the host behaves while the panel opens.
  standin_show_after_open(GetParam());
  Probe *field = nullptr;
  PanelRunResult r = run_panel(
      [&](TestPanel &panel) {
        field = new Probe(&panel, Rect(10, 10, 49, 29), "field");
        field->set_focusable(1);
        field->paint_colour = 4100;
      },
      key(KEY_ENTER));
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.stall, "");
  // Guards the call to back() below, which is undefined on an empty vector.
  ASSERT_FALSE(r.panel_events.empty());
  EXPECT_EQ(r.panel_events.back(), uint32_t(EV_PANEL_OK));
  // The point (20, 20) lies inside the field, which covers 10 to 49 across and 10 to 29 down.
  EXPECT_EQ(r.picture.pixel(20, 20), standin_palette_rgba(4100)) << "the field was painted";
}

TEST_P(ShowAfterOpenTest, FirstFocusIsPlaced) {
  standin_show_after_open(GetParam());
  int focus_gained = 0;
  run_panel(
      [&](TestPanel &panel) {
        Probe *field = new Probe(&panel, Rect(10, 10, 49, 29), "field");
        field->set_focusable(1);
        field->on_any = [&](Probe &, uint32_t type, EventArg, EventArg) {
          focus_gained += type == EV_FOCUS_GAINED;
        };
      },
      key(KEY_ENTER));
  // Exactly one: the focus must not be missed when the panel shows late, nor given a second time
  // when it shows during the open call.
  EXPECT_EQ(focus_gained, 1);
}

// Runs each test above with false and with true. The names become the last part of the test's
// name, as in HostShows/ShowAfterOpenTest.FirstFocusIsPlaced/AfterOpenReturns, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(HostShows, ShowAfterOpenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? "AfterOpenReturns" : "DuringOpen";
                         });

}  // namespace
