// The scroll bar: its range and page, paging on the track, stepping and
// auto-repeat on the arrows, and thumb drags that carry fractions, also
// when the thumb fills the track or there is no track at all.
#include <gtest/gtest.h>

#include "sdk/win_messages.h"
#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/scroll_bar.h"

using namespace standin_input;

namespace {

// Puts a vertical scroll bar inside a probe control and checks how input turns into positions.
// When the bar notifies its owner, the handler stores the position and the virtual time in
// scrolled, so tests can check both values and rhythm. Mouse tests go through run() in panel
// coordinates, while the thumb's rect is relative to the bar, hence the 10 added to it. The other
// tests call the bar's methods directly.
class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 199, 159));
    owner = new Probe(panel, Rect(0, 0, 199, 159), "owner");
    owner->on_any = [this](Probe &, uint32_t type, EventArg, EventArg b) {
      if (type == EV_NOTIFY && b == NOTIFY_SCROLLED)
        scrolled.push_back({bar->position(), GetTickCount()});
    };
    bar = new ScrollBar(owner);
    bar->set_vertical(true);
    bar->set_rect(Rect(10, 10, 26, 149));  // 140 long: a track of 108
    // 100 positions with a page of 20 leave 99 - 20 + 1 = 80 as the highest position. The range is
    // set first because the page is held to the range's length.
    bar->set_range(0, 99);
    bar->set_page(20);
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
  struct Seen {
    int position;
    DWORD time;
  };
  TestPanel *panel = nullptr;
  Probe *owner = nullptr;
  ScrollBar *bar = nullptr;
  std::vector<Seen> scrolled;
};

TEST_F(ScrollBarTest, PositionsStayWithinTheRangeLessAPage) {
  bar->set_position(500);
  EXPECT_EQ(bar->position(), 80);
  bar->set_position(-3);
  EXPECT_EQ(bar->position(), 0);
  bar->set_range(0, 9);  // shorter than the page
  EXPECT_EQ(bar->page(), 10);
  bar->set_position(5);
  EXPECT_EQ(bar->position(), 0);
  EXPECT_TRUE(scrolled.empty()) << "setting the position posts nothing";
}

TEST_F(ScrollBarTest, TrackPagesAndHeldArrowsRepeatOnTheVirtualClock) {
  bar->set_position(40);
  // Taken before the first click. Paging back to 20 moves the thumb up, so a point 3 pixels below
  // its old bottom is still below it and pages forward to 40.
  const Rect thumb = bar->thumb()->rect();
  // Above the thumb pages back, below it forward.
  run(click(18, 10 + thumb.top - 3) + click(18, 10 + thumb.bottom + 3) +
      std::vector<StandinInput>{down(18, 140), wait(560), up(18, 140)});
  ASSERT_GE(scrolled.size(), 2u);
  EXPECT_EQ(scrolled[0].position, 20);
  EXPECT_EQ(scrolled[1].position, 40);
  std::vector<int> steps;
  std::vector<DWORD> after;
  // The first two notices are the page clicks. The held arrow then steps at once, again after 400
  // ms and every 50 ms from there; the hold of 560 ms ends before the step due at 600.
  for (size_t i = 2; i < scrolled.size(); ++i) {
    steps.push_back(scrolled[i].position);
    after.push_back(scrolled[i].time - scrolled[2].time);
  }
  EXPECT_EQ(steps, std::vector<int>({41, 42, 43, 44, 45}));
  EXPECT_EQ(after, std::vector<DWORD>({0, 400, 450, 500, 550}));
}

TEST_F(ScrollBarTest, SlowThumbDragsAccumulateFractions) {
  // 80 positions over a free track of 108 - 20 * 108 / 100 = 87 pixels.
  const Rect thumb = bar->thumb()->rect();
  const int y = 10 + thumb.top + 2;
  std::vector<StandinInput> script{down(18, y), move(18, y)};
  // Each move is one pixel, worth 80 / 87 = 0.92 of a position. Rounding every move down by itself
  // would leave the bar at 0, so the remainders have to be carried along.
  for (int i = 1; i <= 10; ++i) script.push_back(move(18, y + i));
  script.push_back(up(18, y + 10));
  run(script);
  EXPECT_EQ(bar->position(), 9) << "10 pixels x 80 / 87 = 9.2";
  EXPECT_FALSE(bar->dragging());
  EXPECT_EQ(capture_control(), nullptr);
}

TEST_F(ScrollBarTest, AThumbThatFillsTheTrackOrNoTrackAtAllDoesNotDrag) {
  struct Case {
    const char *what;
    Rect rect;
    int page;
  };
  // A page of 100 equals the range, so the thumb has no room to move. The second bar is 21 long,
  // less than the 32 that its two arrows take. Either way there is no free track to divide a
  // movement by.
  const Case cases[] = {
      {"thumb fills the track", Rect(10, 10, 26, 149), 100},
      {"shorter than its arrows", Rect(10, 10, 26, 30), 20},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    bar->set_rect(c.rect);
    bar->set_page(c.page);
    bar->start_drag();
    bar->drag(Point{5, 5});
    bar->drag(Point{5, 40});
    bar->release();
    EXPECT_EQ(bar->position(), 0) << c.what;
    EXPECT_TRUE(scrolled.empty()) << c.what;
    // With inclusive corners an empty rect has its bottom one above its top, so an empty thumb
    // passes and an inverted one fails.
    EXPECT_LE(bar->thumb()->rect().top, bar->thumb()->rect().bottom + 1) << c.what;
  }
}

TEST_F(ScrollBarTest, ArrowKeysStepAlongTheBar) {
  bar->step = 7;
  bar->on_key(KEY_DOWN);
  bar->on_key(KEY_DOWN);
  bar->on_key(KEY_UP);
  // The position goes 7, 14 and back to 7.
  EXPECT_EQ(bar->position(), 7);
  EXPECT_EQ(bar->on_key(KEY_LEFT), 0) << "not a key of a vertical bar";
}

}  // namespace
