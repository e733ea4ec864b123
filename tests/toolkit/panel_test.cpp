// The modal panel: opening, the host's callbacks, Enter, Esc and the host's
// own OK and cancel, timers and queued events while it runs, its rectangle
// rules, and the picture it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <png.h>

#include <cstdio>

#include "host/platform/message_loop.h"
#include "tests/toolkit/harness/panel_harness.h"

using namespace standin_input;

namespace {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_panel_world(); }
  void TearDown() override { reset_panel_world(); }
};

// Each comparison adds 1 or 0, so an event that never came gives 0.
int count_of(const std::vector<uint32_t> &v, uint32_t x) {
  int n = 0;
  for (uint32_t e : v) n += e == x;
  return n;
}

TEST_F(PanelTest, EnterClosesWithTheHostsResultAndOneOk) {
  // A value other than the usual 1 shows that the host's own result is passed on unchanged.
  standin_set_close_result(7);
  PanelRunResult r = run_panel(nullptr, key(KEY_ENTER));
  EXPECT_EQ(r.result, 7);
  EXPECT_EQ(count_of(r.panel_events, EV_PANEL_OK), 1);
  EXPECT_EQ(count_of(r.panel_events, EV_PANEL_CANCEL), 0);
  EXPECT_EQ(r.stall, "");
  std::vector<uint32_t> order;
  // Host callbacks are left out, which makes the expected order independent of how many of them a
  // run produces.
  for (uint32_t e : r.panel_events)
    if (e != EV_PANEL_CALLBACK) order.push_back(e);
  EXPECT_EQ(order,
            std::vector<uint32_t>({EV_PANEL_SHOWN, EV_PANEL_OPENED, EV_PANEL_CLOSED, EV_PANEL_OK}))
      << "the host shows the panel while opening it";
}

TEST_F(PanelTest, EscapeCancelsAndClearsTheEscapeFlagForTheNextPanel) {
  PanelRunResult r = run_panel(nullptr, key(KEY_ESCAPE));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.panel_events.back(), uint32_t(EV_PANEL_CANCEL));
  EXPECT_EQ(count_of(r.panel_events, EV_PANEL_OK), 0);
  EXPECT_EQ(escape_flag, 0);
  EXPECT_FALSE(panel_accepted(r.result));

  // A second run in the same world shows that the earlier Esc has no effect on it: Enter is
  // accepted with the default result 1.
  PanelRunResult next = run_panel(nullptr, key(KEY_ENTER));
  EXPECT_EQ(next.result, 1);
  EXPECT_TRUE(panel_accepted(next.result));
}

TEST_F(PanelTest, HostOkAndCancelEndTheLoop) {
  PanelRunResult ok = run_panel(nullptr, {host_ok()});
  EXPECT_EQ(ok.result, 1);
  EXPECT_EQ(ok.panel_events.back(), uint32_t(EV_PANEL_OK));
  PanelRunResult cancel = run_panel(nullptr, {host_cancel()});
  EXPECT_EQ(cancel.result, 0);
  EXPECT_EQ(cancel.panel_events.back(), uint32_t(EV_PANEL_CANCEL));
  // The two stall texts are joined, so a message from either run fails the check.
  EXPECT_EQ(ok.stall + cancel.stall, "") << "the loop waited again after its result was set";
}

TEST_F(PanelTest, ARefusedPanelIsACancelAndRunsNoLoop) {
  standin_refuse_open(true);
  PanelRunResult r = run_panel(nullptr, {host_ok()});
  // A refusal gives -1 where a cancel gives 0, and panel_accepted turns down both. Callers that
  // need only a yes or no should use it rather than test for non-zero.
  EXPECT_EQ(r.result, -1);
  EXPECT_FALSE(panel_accepted(r.result));
  EXPECT_EQ(count_of(r.panel_events, EV_PANEL_OK), 0);
  EXPECT_EQ(count_of(r.panel_events, EV_PANEL_OPENED), 0);
  // The one scripted input is still there, which proves that no loop consumed it.
  EXPECT_EQ(standin_script_left(), 1u);
}

// The host asks every plug-in to leave its global function in the services
// record (it uses it for file requests), and the toolkit's drawing area is
// an area by its descriptor: the stand-in refuses anything else.
TEST_F(PanelTest, APanelLeavesItsGlobalFunctionWithTheServicesAndGetsItsArea) {
  LWPanelServices *services = standin_panel_services();
  // Cleared first, so that the value checked below can only have been put there by the panel's
  // constructor.
  services->global_function = nullptr;
  TestPanel panel(test_global_lookup);
  EXPECT_EQ(services->global_function, &test_global_lookup);
  ASSERT_NE(panel.area(), nullptr);
  EXPECT_EQ(reinterpret_cast<StandinControl *>(panel.area())->desc.type, LWVALUE_AREA);
  int version = panel.host_attribute_18();
  EXPECT_EQ(version, LWPANEL_API_VERSION);
}

TEST_F(PanelTest, WithoutPanelServicesThePanelIsInert) {
  test_host().withheld.insert(LWPANEL_SERVICES_NAME);
  // Drops the pointer already held from the reset, so that the constructor has to ask the host
  // again and meets the refusal.
  panel_services = nullptr;
  {
    TestPanel panel(test_global_lookup);
    EXPECT_FALSE(panel.has_host_panel());
    Probe *child = new Probe(&panel, Rect(0, 0, 9, 9));
    child->set_focusable(1);
    child->set_focus();
    child->invalidate();
    pump_events(0);
    // Zero means that no timer was started, so callers can tell it from a real id.
    EXPECT_EQ(child->start_timer(10), 0u);
    panel.set_title("x");
    panel.set_rect(Rect(0, 0, 99, 99));
    panel.redraw_all();
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(panel.width(), 0);
  }
  // Counted after the panel has been destroyed: the constructor's failure is reported once, and
  // none of the calls above, nor the destructor, adds another message.
  ASSERT_EQ(test_host().messages.size(), 1u);
  EXPECT_EQ(test_host().messages[0].kind, "error");
  EXPECT_EQ(test_host().messages[0].text, "Unable to activate global LWPanelServices");
  EXPECT_EQ(test_host().messages[0].second, "     please add plugin lwpanels.p");
  EXPECT_EQ(standin_last_panel(), nullptr);
}

TEST_F(PanelTest, TimersFireWhileThePanelWaitsForInput) {
  Probe *ticker = nullptr;
  uint32_t id = 0;
  std::vector<int64_t> ticks;
  PanelRunResult r = run_panel(
      [&](TestPanel &p) {
        ticker = new Probe(&p, Rect(0, 0, 9, 9));
        ticker->on_any = [&](Probe &self, uint32_t type, EventArg a, EventArg) {
          if (type == EV_TIMER && uint32_t(a) == id) ticks.push_back(standin_clock_ms());
          // The wait of 400 ms leaves room for more ticks at 50 ms, so finding exactly three shows
          // that a timer can be killed from inside its own handler.
          if (type == EV_TIMER && ticks.size() == 3) self.kill_timer(id);
        };
        // The handler holds id by reference, so it sees the value assigned here although it was
        // installed earlier.
        id = ticker->start_timer(50);
      },
      {wait(400), host_ok()});
  ASSERT_NE(id, 0u);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[1] - ticks[0], 50);
  EXPECT_EQ(ticks[2] - ticks[1], 50);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(standin_timer_count(), 0);
}

// A timer message waiting for another window (a panel further out, whose
// loop is not running) must not keep the wait from moving on.
TEST_F(PanelTest, AnotherWindowsPendingTimerDoesNotStopTheWait) {
  TestPanel outer(test_global_lookup);
  Probe *ticker = new Probe(&outer, Rect(0, 0, 9, 9));
  // The outer panel is never run. Its timer falls due 50 ms into the inner panel's wait of 200 and
  // then stays pending.
  ASSERT_NE(ticker->start_timer(50), 0u);
  int64_t start = standin_clock_ms();
  PanelRunResult r = run_panel(nullptr, {wait(200), host_ok()});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.stall, "");
  // The clock must pass the whole wait. If the loop kept finding the outer timer without
  // dispatching it, time would stand still.
  EXPECT_GE(standin_clock_ms() - start, 200);
  EXPECT_EQ(ticker->count(EV_TIMER), 0) << "only the running panel's timers are dispatched";
}

TEST_F(PanelTest, PostedEventsArriveInOrderAndThoseOfDestroyedControlsAreDropped) {
  std::vector<int> order;
  Probe *gone = nullptr;
  PanelRunResult r = run_panel(
      [&](TestPanel &p) {
        Probe *keeper = new Probe(&p, Rect(0, 0, 9, 9), "keeper");
        gone = new Probe(&p, Rect(10, 0, 19, 9), "gone");
        keeper->on_any = [&](Probe &, uint32_t type, EventArg a, EventArg) {
          if (type == 5000) order.push_back(int(a));
          if (type == 5000 && a == 1) {
            delete gone;  // its own queued event and its notification go with it
            gone = nullptr;
          }
        };
        keeper->post_event(5000, 1, 0);
        gone->post_event(5000, 99, 0);
        // A notification carries its sender as a plain pointer in the first argument. Left in the
        // queue after the delete, it would hand the listener a dangling address, so destroying a
        // control has to remove events that name it as well as those addressed to it.
        keeper->listener()->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(gone), NOTIFY_CLICKED);
        keeper->post_event(5000, 2, 0);
        keeper->post_event(5000, 3, 0);
      },
      {move(150, 110), host_ok()});
  // Deleting a control in the middle of the queue leaves the keeper's later events in place and in
  // their order.
  EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
  EXPECT_TRUE(r.notices.empty());
}

// A field that commits what was typed into it when it loses the focus, as
// the host's OK takes the focus away.
TEST_F(PanelTest, TheValueTypedLastReachesThePanelBeforeTheHostsOk) {
  PanelRunResult r = run_panel(
      [&](TestPanel &p) {
        Probe *field = new Probe(&p, Rect(0, 0, 49, 9));
        field->set_focusable(1);
        field->on_any = [](Probe &self, uint32_t type, EventArg, EventArg) {
          // The notice is posted, not sent, so it is still in the queue once the focus has gone.
          // The panel has to deliver queued events before it acts on OK.
          if (type == EV_FOCUS_LOST)
            self.listener()->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(&self),
                                        NOTIFY_TEXT_CHANGED);
        };
      },
      {key_down('7'), host_ok()});
  int changed = 0;
  for (const TestPanel::Notice &n : r.notices) changed += n.code == NOTIFY_TEXT_CHANGED;
  EXPECT_EQ(changed, 1);
  // The number of notices seen when the panel closed equals the final number, so none came in
  // late.
  EXPECT_EQ(r.notices_at_close, r.notices.size()) << "OK was acted upon before the value arrived";
  EXPECT_EQ(r.panel_events.back(), uint32_t(EV_PANEL_OK));
}

TEST_F(PanelTest, EscapeWhileAButtonIsHeldLeavesNoCaptureFocusOrTimer) {
  PanelRunResult r = run_panel(
      [&](TestPanel &p) {
        Probe *button = new Probe(&p, Rect(10, 10, 59, 29));
        button->set_focusable(1);
        button->capture_on_press = true;
        button->on_any = [](Probe &self, uint32_t type, EventArg, EventArg) {
          // The press leaves a running timer and a queued event behind, and the script never
          // releases the mouse. Esc therefore arrives with the capture, focus, timer and queue all
          // in use, and closing must clear each of them.
          if (type == EV_PRESS_A) {
            self.start_timer(400);
            self.post_event(5000, 0, 0);
          }
        };
      },
      {down(20, 20), key_down(KEY_ESCAPE)});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(capture_control(), nullptr);
  EXPECT_EQ(focused_control(), nullptr);
  EXPECT_EQ(standin_timer_count(), 0);
  EXPECT_EQ(queued_event_count(), 0);
  // Timers of the destroyed button never fire.
  EXPECT_FALSE(dispatch_timer(100));
}

TEST_F(PanelTest, AWaitWithNothingLeftEndsTheRunAsAFailure) {
  // The script moves the mouse once and never closes the panel, so the next wait has no input to
  // return. The harness ends the run with a stall text instead of hanging.
  PanelRunResult r = run_panel(nullptr, {move(5, 5)});
  EXPECT_NE(r.stall, "");
  EXPECT_FALSE(panel_accepted(r.result));
}

TEST_F(PanelTest, ATimerWithoutInputIsStoppedByTheIdleLimit) {
  // A repeating timer gives every wait something to return, so an empty script alone would never
  // end this run. The limit of 1000 ms without input does.
  standin_set_idle_limit(1000);
  PanelRunResult r =
      run_panel([](TestPanel &p) { (new Probe(&p, Rect(0, 0, 4, 4)))->start_timer(100); }, {});
  EXPECT_NE(r.stall, "");
  EXPECT_EQ(standin_timer_count(), 0);
}

// Host position -> inner size read back and host size written for a rect of
// 100 x 80.
struct RectRuleCase {
  int x, y;
  int inner_width, inner_height;  // for a host size of 100 x 80
  int written_width, written_height;
};

// Close to the host's origin the position counts as part of the inner size: x is added to the
// width while it is at most 1, and y to the height while it is at most 2. Writing subtracts the
// same amounts. At 1, 2 a host size of 100 x 80 reads as 101 x 82, and an inner 100 x 80 is
// written as 99 x 78. Past a threshold the sizes are equal, and each axis is judged by itself.
TEST_F(PanelTest, RectangleRulesAroundTheHostPositionThresholds) {
  const RectRuleCase cases[] = {
      {0, 0, 100, 80, 100, 80}, {1, 2, 101, 82, 99, 78},  {2, 3, 100, 80, 100, 80},
      {1, 3, 101, 80, 99, 80},  {2, 2, 100, 82, 100, 78}, {300, 200, 100, 80, 100, 80},
  };
  for (const RectRuleCase &c : cases) {
    reset_panel_world();
    TestPanel panel(test_global_lookup);
    StandinPanel *host = standin_panel(panel.host_panel());
    // Written straight into the host's record, past the panel's setters, so the panel has to read
    // the position and size from the host.
    host->x = c.x;
    host->y = c.y;
    host->width = 100;
    host->height = 80;
    SCOPED_TRACE(testing::Message() << "host x " << c.x << " y " << c.y);
    Rect r;
    panel.get_rect(&r);
    EXPECT_EQ(r, Rect(0, 0, c.inner_width - 1, c.inner_height - 1));
    EXPECT_EQ(panel.width(), c.inner_width);
    EXPECT_EQ(panel.height(), c.inner_height);
    // Unlike rect(), this gives the host's numbers as they are, with the real position and no
    // correction to the size.
    EXPECT_EQ(panel.host_rect(), Rect(c.x, c.y, c.x + 99, c.y + 79));

    // Only the size of this rectangle counts, 100 x 80; its corner at 5, 5 must not move the
    // host's panel.
    panel.set_rect(Rect(5, 5, 104, 84));
    EXPECT_EQ(host->x, c.x);
    EXPECT_EQ(host->y, c.y);
    EXPECT_EQ(host->width, c.x > 1 ? 100 : 100 - c.x);
    EXPECT_EQ(host->height, c.y > 2 ? 80 : 80 - c.y);
    EXPECT_EQ(panel.rect(), Rect(0, 0, 99, 79)) << "the panel's own rect starts at the origin";
    // A round trip keeps the inner size.
    EXPECT_EQ(panel.width(), 100);
    EXPECT_EQ(panel.height(), 80);
  }
}

TEST_F(PanelTest, HomePositionAndSizeSetters) {
  TestPanel panel(test_global_lookup);
  StandinPanel *host = standin_panel(panel.host_panel());
  panel.set_home_position();
  panel.set_rect(Rect(0, 0, 99, 79));
  EXPECT_EQ(host->x, 1);
  EXPECT_EQ(host->y, 2);
  // The home position 1, 2 lies within both thresholds, so 100 x 80 is written one narrower and
  // two lower.
  EXPECT_EQ(host->width, 99);
  EXPECT_EQ(host->height, 78);
  panel.set_width(120);
  panel.set_height(90);
  EXPECT_EQ(host->x, 1);
  EXPECT_EQ(host->y, 2);
  // Each setter applies the correction for its own axis, 120 - 1 and 90 - 2, and keeps the
  // position. Reading back adds it again.
  EXPECT_EQ(host->width, 119);
  EXPECT_EQ(host->height, 88);
  EXPECT_EQ(panel.width(), 120);
  EXPECT_EQ(panel.height(), 90);
  panel.set_title("Halcyra Ocean");
  EXPECT_EQ(host->title, "Halcyra Ocean");
}

TEST_F(PanelTest, OpeningLoadsValuesAndFocusesTheFirstFocusableControl) {
  struct ValuePanel : TestPanel {
    using TestPanel::TestPanel;
    std::vector<int> flags;
    // Copies the number behind the pointer at each call, so the list shows the order of the flags.
    void update_values(int16_t *flag) override { flags.push_back(*flag); }
  };
  std::vector<int> flags;
  Probe *second = nullptr;
  {
    ValuePanel panel(test_global_lookup);
    // Comes first but is not made focusable, so the focus has to pass over it.
    new Probe(&panel, Rect(0, 0, 9, 9));
    second = new Probe(&panel, Rect(0, 10, 9, 19));
    second->set_focusable(1);
    standin_set_script({host_ok()});
    StandinPanel *host = standin_panel(panel.host_panel());
    EXPECT_EQ(panel.run(), 1);
    EXPECT_EQ(host->open_flags, 30);
    // Copied out here because the panel, and its list with it, ends with this block.
    flags = panel.flags;
    EXPECT_EQ(second->count(EV_FOCUS_GAINED), 1);
  }
  EXPECT_EQ(flags, std::vector<int>({0, 1}));
}

// Reads a whole PNG into RGBA bytes, four to a pixel whatever the file stores, with no padding
// between rows. False means that libpng failed to open or decode it. The width and height are
// written only on success, but the buffer may already have been resized when decoding fails.
bool read_png(const std::string &path, int *w, int *h, std::vector<uint8_t> *rgba) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGBA;
  // The size macro uses the dimensions read from the header and the format chosen above, so this
  // has to follow both.
  rgba->resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgba->data(), 0, nullptr)) return false;
  *w = int(img.width);
  *h = int(img.height);
  return true;
}

TEST_F(PanelTest, APanelDumpedToPngShowsItsControlsWhereTheirRectanglesSay) {
  const int kRed = 4100, kBlue = 4107;
  PanelRunResult r = run_panel(
      [&](TestPanel &p) {
        Probe *a = new Probe(&p, Rect(10, 10, 59, 39));
        a->paint_colour = kRed;
        Probe *group = new Probe(&p, Rect(70, 20, 149, 99));
        group->paint_colour = 4099;
        Probe *b = new Probe(group, Rect(5, 5, 24, 14));
        b->paint_colour = kBlue;
        b->paint = [](Probe &self) { self.draw_text(2, 2, 4104, "Ok"); };
      },
      {host_ok()});
  // The process id keeps test processes running at the same time from writing to one another's
  // file.
  std::string path = ::testing::TempDir() + "panel_dump_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(standin_write_png(&r.picture, path));
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(read_png(path, &w, &h, &px));
  std::remove(path.c_str());
  // The picture is the panel's window: the panel lies inside its frame,
  // below the title bar, with the host's buttons under it.
  int ox = 0, oy = 0;
  standin_window_origin(&ox, &oy);
  ASSERT_GT(w, 160);
  ASSERT_GT(h, 120 + oy);
  // Takes panel coordinates and adds the panel's origin within the window picture. The bytes are
  // joined with red lowest, the order in which the palette values are compared.
  auto at = [&](int x, int y) {
    const uint8_t *p = &px[(size_t(y + oy) * size_t(w) + size_t(x + ox)) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  EXPECT_EQ(at(10, 10), standin_palette_rgba(kRed));
  // Rectangles include their right and bottom edges: column 59 is still red, and 60 is background.
  EXPECT_EQ(at(59, 39), standin_palette_rgba(kRed));
  EXPECT_EQ(at(60, 39), standin_palette_rgba(PAL_BACKGROUND));
  EXPECT_EQ(at(9, 10), standin_palette_rgba(PAL_BACKGROUND));
  // The child of the group lies at the group's origin plus its own.
  EXPECT_EQ(at(75, 25), standin_palette_rgba(kBlue));
  // The far corner is 70 + 24, 20 + 14. One pixel further right the group's own colour shows
  // again.
  EXPECT_EQ(at(94, 34), standin_palette_rgba(kBlue));
  EXPECT_EQ(at(95, 34), standin_palette_rgba(4099));
  EXPECT_EQ(at(74, 25), standin_palette_rgba(4099));
  // "O" of the label: its left column starts one row below the top of the cell.
  EXPECT_EQ(at(77, 28), standin_palette_rgba(4104));
  // Were the two colours equal, the checks above could not tell one control from the other.
  EXPECT_NE(standin_palette_rgba(kRed), standin_palette_rgba(kBlue));
}

}  // namespace
