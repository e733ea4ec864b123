// Buttons: push, toggle and notify-on-press clicks, tracking, auto-repeat on
// the virtual clock, the space bar, the arrow's deltas and the bevelled
// look.
#include <gtest/gtest.h>

#include "sdk/win_messages.h"
#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/image_button.h"
#include "toolkit/label_button.h"

using namespace standin_input;

namespace {

// Receives the buttons' notifications and arrow deltas with their times.
struct Listener : Probe {
  // Has the same rectangle as the panel, so button rectangles and scripted pointer positions use
  // the same coordinates. The handler keeps only clicks and repeats, and drops other
  // notifications.
  explicit Listener(Control *parent) : Probe(parent, Rect(0, 0, 159, 119), "listener") {
    on_any = [this](Probe &, uint32_t type, EventArg a, EventArg b) {
      if (type == EV_NOTIFY && (b == NOTIFY_CLICKED || b == NOTIFY_REPEAT))
        notes.push_back({uint32_t(b), GetTickCount()});
      if (type == EV_ARROW_DRAG) {
        // The arrow passes its point in the first argument; a drag button passes itself there and
        // the point in the second. The coordinates are copied out, not the pointer.
        const Point *d = reinterpret_cast<const Point *>(a);
        deltas.push_back({d->x, d->y, GetTickCount()});
      }
    };
  }
  struct Note {
    uint32_t code;
    DWORD time;
  };
  struct Delta {
    int dx, dy;
    DWORD time;
  };
  std::vector<Note> notes;
  std::vector<Delta> deltas;
  int count(uint32_t code) const {
    int n = 0;
    for (const Note &e : notes) n += e.code == code;
    return n;
  }
};

// Gives each test a new panel with a listener inside. Tests create buttons under the listener with
// new and never delete them; TearDown deletes only the panel.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 159, 119));
    listener = new Listener(panel);
  }
  void TearDown() override {
    delete panel;
    reset_panel_world();
  }
  // Adds the host's OK as the last input, so scripts leave it out. The script has to be set before
  // the panel runs.
  void run(std::vector<StandinInput> script) {
    script.push_back(host_ok());
    standin_set_script(script);
    panel->run();
  }
  TestPanel *panel = nullptr;
  Listener *listener = nullptr;
};

TEST_F(ButtonTest, PushButtonClicksOnceOnAReleaseInsideAndTracksThePointer) {
  struct Case {
    const char *what;
    std::vector<StandinInput> script;
    int clicks;
  };
  // The button covers 20 to 79 by 20 to 37, so (100, 90) is outside and (31, 26) is inside. Only
  // the place of the release decides the click.
  const Case cases[] = {
      {"click inside", click(30, 25), 1},
      {"release outside", {down(30, 25), move(100, 90), up(100, 90)}, 0},
      {"out and back in", {down(30, 25), move(100, 90), move(31, 26), up(31, 26)}, 1},
  };
  for (const Case &c : cases) {
    // Rebuilds the fixture so that each case counts from zero. This replaces panel and listener,
    // so the button must be created afterwards.
    TearDown();
    SetUp();
    LabelButton *b = new LabelButton(listener);
    b->set_rect(Rect(20, 20, 79, 37));
    run(c.script);
    EXPECT_EQ(listener->count(NOTIFY_CLICKED), c.clicks) << c.what;
    EXPECT_FALSE(b->is_on()) << c.what;
    EXPECT_FALSE(b->is_held()) << c.what;
    EXPECT_EQ(capture_control(), nullptr) << c.what;
  }
}

TEST_F(ButtonTest, TrackingShowsThePushButtonPressedOnlyWhileThePointerIsInside) {
  LabelButton *b = new LabelButton(listener);
  b->set_rect(Rect(20, 20, 79, 37));
  // Calls the button directly with points relative to its own corner: x = 200 lies beyond its
  // width of about 60.
  b->press(Point{5, 5});
  EXPECT_TRUE(b->is_on());
  b->track(Point{200, 5});
  EXPECT_FALSE(b->is_on());
  b->track(Point{6, 6});
  EXPECT_TRUE(b->is_on());
  b->release(Point{6, 6});
  EXPECT_FALSE(b->is_on());
  b->track(Point{6, 6});
  EXPECT_FALSE(b->is_on()) << "an idle button does not track";
}

TEST_F(ButtonTest, NotifyOnPressAndToggleMode) {
  LabelButton *push = new LabelButton(listener);
  push->set_rect(Rect(10, 10, 49, 27));
  // Adds the flag with |= to keep the other state bits.
  push->state |= BUTTON_NOTIFY_ON_PRESS;
  run(click(20, 15));
  EXPECT_EQ(listener->count(NOTIFY_CLICKED), 2) << "on the press and on the release inside";

  TearDown();
  SetUp();
  LabelButton *toggle = new LabelButton(listener);
  toggle->set_rect(Rect(10, 10, 49, 27));
  toggle->set_push_mode(false);
  // A key has no position, so the toggle must be able to take the focus for the space bar to reach
  // it.
  toggle->set_focusable(1);
  toggle->set_listener(listener);
  run(click(20, 15) + click(20, 15) + key(' '));
  EXPECT_EQ(listener->count(NOTIFY_CLICKED), 3) << "each press and the space bar, no release";
  EXPECT_TRUE(toggle->is_on()) << "on, off, on";
}

TEST_F(ButtonTest, HeldArrowRepeatsAtItsDelayThenItsIntervalUntilReleased) {
  ArrowDragButton *arrow = new ArrowDragButton(listener);
  arrow->set_rect(Rect(20, 20, 35, 35));
  // The press sends a delta at 0, the first repeat comes after 400 ms and the next ones every 50
  // ms. The release at 580 falls before the one due at 600, and the last wait would reveal any
  // repeat after it.
  run({down(25, 25), wait(580), up(25, 25), wait(300)});
  ASSERT_EQ(listener->deltas.size(), 5u);
  const DWORD t0 = listener->deltas[0].time;
  const DWORD expected[] = {0, 400, 450, 500, 550};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(listener->deltas[i].time - t0, expected[i]) << i;
    EXPECT_EQ(listener->deltas[i].dx, 0);
    EXPECT_EQ(listener->deltas[i].dy, 0);
  }
  // Four, not five: the delta of the press itself is not a repeat.
  EXPECT_EQ(listener->count(NOTIFY_REPEAT), 4);
  EXPECT_EQ(arrow->repeat_timer(), 0u);
}

TEST_F(ButtonTest, DraggingAHeldArrowStopsTheRepeatAndSendsTheMovement) {
  ArrowDragButton *arrow = new ArrowDragButton(listener);
  arrow->set_rect(Rect(20, 20, 35, 35));
  arrow->set_focusable(1);
  // The press and the repeat at 400 ms give two zero deltas, then (25, 25) to (27, 22) gives (2,
  // -3). The 300 ms wait adds nothing, and the left key gives (-1, 0). The vector type is spelled
  // out because a braced list cannot stand to the left of +.
  run(std::vector<StandinInput>{down(25, 25), wait(420), move(27, 22), wait(300), up(27, 22)} +
      key(KEY_LEFT));
  std::vector<std::pair<int, int>> got;
  for (const auto &d : listener->deltas) got.push_back({d.dx, d.dy});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {2, -3}, {-1, 0}}));
}

TEST_F(ButtonTest, SpaceOnAHeldButtonEndsTheHoldLikeARelease) {
  ArrowDragButton *arrow = new ArrowDragButton(listener);
  arrow->set_rect(Rect(20, 20, 35, 35));
  arrow->set_focusable(1);
  // Starts as non-null, so the null check below also proves that a click arrived.
  Control *capture_after_space = arrow;
  // Assigning on_any replaces the listener's own handler, so a copy is kept in inner and called
  // first; without it no repeats would be counted.
  listener->on_any = [&, inner = listener->on_any](Probe &p, uint32_t type, EventArg a,
                                                   EventArg b) {
    inner(p, type, a, b);
    if (type == EV_NOTIFY && b == NOTIFY_CLICKED) capture_after_space = capture_control();
  };
  // The wait of 1000 ms is well past the 400 ms delay, so a timer still running would have sent
  // repeats.
  run({down(25, 25), key_down(' '), key_up(' '), wait(1000), up(25, 25)});
  EXPECT_EQ(capture_after_space, nullptr);
  EXPECT_EQ(listener->count(NOTIFY_REPEAT), 0) << "the repeat timer stopped with the space bar";
  EXPECT_FALSE(arrow->is_held());
  EXPECT_EQ(arrow->repeat_timer(), 0u);
}

TEST_F(ButtonTest, DragButtonSendsPointerDeltasToItsParent) {
  std::vector<std::pair<int, int>> deltas;
  DragButton *drag = new DragButton(listener);
  drag->set_rect(Rect(40, 40, 55, 55));
  listener->on_any = [&](Probe &, uint32_t type, EventArg a, EventArg b) {
    if (type != EV_DRAG_DELTA) return;
    EXPECT_EQ(a, reinterpret_cast<EventArg>(drag));
    const Point *d = reinterpret_cast<const Point *>(b);
    deltas.push_back({d->x, d->y});
  };
  // Each delta is measured from the previous position: (45, 45) to (50, 43) is (5, -2), then to
  // (60, 70) is (10, 27). The move after the release sends none.
  run({down(45, 45), move(50, 43), move(60, 70), up(60, 70), move(70, 70)});
  EXPECT_EQ(deltas, (std::vector<std::pair<int, int>>{{5, -2}, {10, 27}}));
}

TEST_F(ButtonTest, BevelledButtonShowsItsStyleShadesAndLabels) {
  LabelButton *b = new LabelButton(listener);
  b->set_rect(Rect(10, 10, 69, 27));
  b->style = 3;
  b->label1.assign("Help");
  LabelButton *off = new LabelButton(listener);
  off->set_rect(Rect(80, 10, 139, 27));
  off->style = 3;
  off->label1.assign("Off");
  off->set_enabled(0);
  // There is no release, so the button is still drawn pressed when the pixels are read.
  run({down(30, 15)});
  StandinPanel *host = standin_panel(panel->host_panel());
  // Each style has six shades in a row, so style 3 starts at 4105 + 18 = 4123 and its pressed face
  // is 4128.
  const int base = 4105 + 6 * 3;
  EXPECT_EQ(host->pixel(10 + 2, 10 + 2), standin_palette_rgba(base + 5)) << "pressed face";
  EXPECT_EQ(host->pixel(80 + 1, 10 + 5), standin_palette_rgba(base + 4)) << "light bevel";
  EXPECT_EQ(host->pixel(80 + 58, 10 + 5), standin_palette_rgba(base)) << "dark bevel";
  // The disabled label is drawn twice, with the shadow one pixel right of and below the grey text:
  // (102, 16) against (101, 15).
  bool help = false, shadow = false, grey = false;
  for (const std::string &line : host->draw_log) {
    help |= line == "text 4099 28 15 \"Help\"";
    shadow |= line == "text " + std::to_string(base + 3) + " 102 16 \"Off\"";
    grey |= line == "text " + std::to_string(base + 1) + " 101 15 \"Off\"";
  }
  EXPECT_TRUE(help && shadow && grey);
}

}  // namespace
