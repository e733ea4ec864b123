// The control base: mouse routing and capture, press, release and
// double-click synthesis, focus and Tab order, hidden and enabled states,
// rectangles and notifications, checked by what each control received.
#include <gtest/gtest.h>

#include "host/platform/message_loop.h"
#include "tests/toolkit/harness/panel_harness.h"

using namespace standin_input;

namespace {

// Each test builds a small tree of Probe controls inside a TestPanel and, in most cases, replays a
// script of host input through the panel's loop. The probes record the events that reach them and
// the panel collects the notices left to it, so a test checks those records and their order
// afterwards. Focus and mouse capture are shared by the whole toolkit, not held by one panel,
// which is why the fixture resets that world around each test. A script has to end with something
// that closes the panel, host_ok() or the Enter key.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    // Rectangle edges are inclusive, so this panel is 160 x 120.
    panel->set_rect(Rect(0, 0, 159, 119));
  }
  void TearDown() override {
    // The tests create their probes with new and leave them to their parents; the panel is the one
    // object deleted here. The reset comes afterwards, when no control of this test is left.
    delete panel;
    reset_panel_world();
  }
  // The script has to be in place before the loop starts, as the loop reads its input from there.
  // The result is that of the panel's loop, which one test uses to see how the panel was closed.
  int run(const std::vector<StandinInput> &script) {
    standin_set_script(script);
    return panel->run();
  }
  TestPanel *panel = nullptr;
};

// Drops the focus events, not EV_NOTIFY, so that a key test can compare its sequence without the
// focus gained on opening.
std::vector<uint32_t> without_notify(std::vector<uint32_t> v) {
  std::vector<uint32_t> out;
  for (uint32_t t : v)
    if (t != EV_FOCUS_GAINED && t != EV_FOCUS_LOST) out.push_back(t);
  return out;
}

// Panel point (35, 36) lies in a: 35 - 20 - 10 = 5 and 36 - 20 - 10 = 6 give its local (5, 6). The
// points (65, 35) and (35, 55) fall on the hidden and the disabled probe.
TEST_F(ControlTest, MouseGoesToTheDeepestShownEnabledControlUnderThePoint) {
  Probe *group = new Probe(panel, Rect(20, 20, 99, 79), "group");
  Probe *a = new Probe(group, Rect(10, 10, 29, 19), "a");
  Probe *hidden = new Probe(group, Rect(40, 10, 59, 19), "hidden");
  Probe *disabled = new Probe(group, Rect(10, 30, 29, 39), "disabled");
  hidden->set_hidden(1);
  disabled->set_enabled(0);
  // Changing the enabled state sends events of its own, so the records are emptied before the
  // input starts.
  for (Probe *p : {group, a, hidden, disabled}) p->seen.clear();

  run(std::vector<StandinInput>{move(35, 36)} + click(35, 36) + click(65, 35) + click(35, 55) +
      std::vector<StandinInput>{host_ok()});

  // The raw button event comes before the press or release made from it, once for the down and
  // once for the up.
  EXPECT_EQ(a->input_types(), std::vector<uint32_t>({EV_MOUSE_MOVE, EV_MOUSE_BUTTON, EV_PRESS_A,
                                                     EV_MOUSE_BUTTON, EV_RELEASE_A}));
  for (const SeenEvent &e : a->seen) {
    // Compares the numeric order of the event constants: types below EV_DOUBLE_CLICK_A are
    // skipped, apart from the two raw mouse events. Renumbering the events changes which ones have
    // their point checked.
    if (e.type != EV_MOUSE_MOVE && e.type != EV_MOUSE_BUTTON && e.type < EV_DOUBLE_CLICK_A)
      continue;
    EXPECT_EQ(e.point.x, 5);
    EXPECT_EQ(e.point.y, 6);
  }
  for (const SeenEvent &e : a->seen) {
    if (e.type == EV_PRESS_A) {
      EXPECT_EQ(e.a, EventArg(MOUSE_DOWN | MOUSE_BUTTON_A));
    }
  }
  EXPECT_TRUE(hidden->input_types().empty());
  EXPECT_TRUE(disabled->input_types().empty());
  // The clicks beside the hidden and on the disabled control are the group's own.
  std::vector<uint32_t> group_got;
  // Packs each press point into one number, x * 1000 + y, so 45015 is (45, 15) and 15035 is (15,
  // 35) in the group's coordinates.
  for (const SeenEvent &e : group->seen)
    if (e.type == EV_PRESS_A) group_got.push_back(uint32_t(e.point.x * 1000 + e.point.y));
  EXPECT_EQ(group_got, std::vector<uint32_t>({45015, 15035}));
  // a's press and release went to its listener (the group), which left
  // them to the panel.
  ASSERT_GE(panel->notices.size(), 2u);
  EXPECT_EQ(panel->notices[0].sender, a);
  EXPECT_EQ(panel->notices[0].code, uint32_t(EV_PRESS_A));
  EXPECT_EQ(panel->notices[1].code, uint32_t(EV_RELEASE_A));
}

// The origin of a is panel (30, 30), so the drag to (150, 110) must arrive there as (120, 80), far
// outside its own rectangle and on top of b.
TEST_F(ControlTest, TheCaptureGetsTheMouseAnywhereInItsOwnCoordinates) {
  Probe *group = new Probe(panel, Rect(20, 20, 99, 79));
  Probe *a = new Probe(group, Rect(10, 10, 29, 19));
  Probe *b = new Probe(panel, Rect(120, 100, 159, 119));
  a->capture_on_press = true;
  run(std::vector<StandinInput>{down(35, 35), move(150, 110), up(150, 110), move(150, 110),
                                host_ok()});
  std::vector<SeenEvent> got;
  for (const SeenEvent &e : a->seen)
    if (e.type == EV_MOUSE_MOVE || e.type == EV_RELEASE_A) got.push_back(e);
  // One move and one release: the second move comes after the release has ended the capture, so it
  // is missing here.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].point.x, 120);
  EXPECT_EQ(got[0].point.y, 80);
  EXPECT_EQ(got[1].type, uint32_t(EV_RELEASE_A));
  EXPECT_EQ(got[1].point.x, 120);
  EXPECT_EQ(capture_control(), nullptr);
  // Only the move after the release reached the control under the pointer.
  EXPECT_EQ(b->count(EV_MOUSE_MOVE), 1);
  EXPECT_EQ(b->count(EV_MOUSE_BUTTON), 0);
}

TEST_F(ControlTest, ADisabledOrHiddenCaptureReceivesNothing) {
  Probe *a = new Probe(panel, Rect(10, 10, 29, 29));
  Probe *under = new Probe(panel, Rect(100, 10, 129, 29));
  a->capture_on_press = true;
  // Disabling the control from its own press leaves it holding the capture while it may not
  // receive input. The later move and release are then dropped, not passed to the control under
  // the pointer.
  a->on_any = [](Probe &self, uint32_t type, EventArg, EventArg) {
    if (type == EV_PRESS_A) self.set_enabled(0);
  };
  run({down(15, 15), move(110, 15), up(110, 15), host_ok()});
  EXPECT_EQ(a->count(EV_MOUSE_MOVE), 0);
  EXPECT_EQ(a->count(EV_RELEASE_A), 0);
  EXPECT_EQ(under->count(EV_MOUSE_MOVE), 0) << "the capture still holds the mouse";
  EXPECT_EQ(capture_control(), a);
  a->set_hidden(1);  // hiding releases it
  EXPECT_EQ(capture_control(), nullptr);
}

// The move to (100, 100) is outside a, so it would reach a only through a capture that had
// survived the callback.
TEST_F(ControlTest, TheHostsPanelCallbackReleasesAnyCaptureAndRepaints) {
  Probe *a = new Probe(panel, Rect(10, 10, 29, 29));
  a->capture_on_press = true;
  a->paint_colour = 4103;
  run({down(15, 15), host_callback(), move(100, 100), host_ok()});
  EXPECT_EQ(capture_control(), nullptr);
  EXPECT_EQ(a->count(EV_MOUSE_MOVE), 0) << "the move went to the control under the pointer";
  // One paint when the panel opens and one caused by the callback.
  EXPECT_EQ(a->count(EV_PAINT), 2);
}

TEST_F(ControlTest, OnlyAPressOfButtonAAloneMovesTheFocus) {
  Probe *other = new Probe(panel, Rect(40, 0, 59, 19));  // focused when the panel opens
  Probe *raw = new Probe(panel, Rect(0, 0, 19, 19));
  Probe *plain = new Probe(panel, Rect(20, 0, 39, 19));
  for (Probe *p : {raw, plain, other}) p->set_focusable(1);
  raw->take_raw_button = true;
  run({down(50, 5), up(50, 5),                                         // other keeps it
       down(5, 5), up(5, 5),                                           // raw handled: still focuses
       down(25, 5, MOUSE_BUTTON_B), up(25, 5, MOUSE_BUTTON_B),         // B: no
       down(25, 5, MOUSE_BUTTON_A | MOUSE_BUTTON_B), up(25, 5, 0x60),  // both: no
       host_ok()});
  EXPECT_EQ(raw->count(EV_PRESS_A), 0) << "a handled raw button makes no press";
  // The focus moves once in the whole script, from other to raw. The two presses on plain, with B
  // and with both buttons, still make their press events but leave the focus where it is.
  EXPECT_EQ(raw->count(EV_FOCUS_GAINED), 1);
  EXPECT_EQ(plain->count(EV_FOCUS_GAINED), 0);
  EXPECT_EQ(plain->count(EV_PRESS_B), 1);
  EXPECT_EQ(plain->count(EV_PRESS_AB), 1);
  EXPECT_EQ(plain->count(EV_RELEASE_AB), 1);
  EXPECT_EQ(other->count(EV_FOCUS_LOST), 1);
}

// One row of the double-click table. xs and buttons need one entry for each click and delays one
// fewer, because the loop reads delays[i - 1] from the second click on.
struct DoubleClickCase {
  const char *what;
  std::vector<int> delays;   // before each click after the first
  std::vector<int> xs;       // panel x of each click
  std::vector<int> buttons;  // of each click
  // Double clicks expected over the whole script, of either button.
  int doubles;
};

// A second click counts when it comes more than 0 and less than 400 ms after the first, at the
// same place and with the same button. The last two rows show that the window runs from the first
// click: a third at 100 + 200 = 300 ms counts again, while one at 100 + 350 = 450 ms does not,
// though it is just 350 ms after the second.
TEST_F(ControlTest, DoubleClicksFollowTheClock) {
  const DoubleClickCase cases[] = {
      {"399 ms", {399}, {5, 5}, {0x20, 0x20}, 1},
      {"400 ms", {400}, {5, 5}, {0x20, 0x20}, 0},
      {"same tick", {0}, {5, 5}, {0x20, 0x20}, 0},
      {"moved", {100}, {5, 6}, {0x20, 0x20}, 0},
      {"other button", {100}, {5, 5}, {0x20, 0x40}, 0},
      {"third within 400 of the first", {100, 200}, {5, 5, 5}, {0x20, 0x20, 0x20}, 2},
      {"third after the window", {100, 350}, {5, 5, 5}, {0x20, 0x20, 0x20}, 1},
  };
  for (const DoubleClickCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a new world and panel, so a click from the previous case cannot pair with
    // the first one here. The member is reassigned because TearDown deletes whatever it points to.
    delete panel;
    reset_panel_world();
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 159, 119));
    Probe *target = new Probe(panel, Rect(0, 0, 19, 19));
    std::vector<StandinInput> script;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      // A delay of 0 adds no wait at all, which puts both clicks on the same tick.
      if (i > 0 && c.delays[i - 1] > 0) script.push_back(wait(c.delays[i - 1]));
      script.push_back(down(c.xs[i], 5, c.buttons[i]));
      script.push_back(up(c.xs[i], 5, c.buttons[i]));
    }
    script.push_back(host_ok());
    run(script);
    EXPECT_EQ(target->count(EV_DOUBLE_CLICK_A) + target->count(EV_DOUBLE_CLICK_B), c.doubles);
  }
}

TEST_F(ControlTest, TabWalksTheShownFocusableControlsBothWaysAndWraps) {
  Probe *f1 = new Probe(panel, Rect(0, 0, 9, 9), "f1");
  Probe *page = new Probe(panel, Rect(0, 10, 99, 99), "page");
  Probe *f2 = new Probe(page, Rect(0, 0, 9, 9), "f2");
  Probe *box = new Probe(panel, Rect(0, 100, 99, 109), "box");
  Probe *f3 = new Probe(box, Rect(0, 0, 9, 9), "f3");
  Probe *off = new Probe(panel, Rect(10, 0, 19, 9), "off");
  // The walk has to pass f2, whose page is hidden, and off, which is disabled. It still has to go
  // down into box, which is not focusable itself, to find f3.
  for (Probe *p : {f1, f2, f3, off}) p->set_focusable(1);
  off->set_enabled(0);
  page->set_hidden(1);

  std::vector<std::string> path;
  // One shared list keeps the order of focus changes across controls, which the separate record of
  // each probe could not show.
  auto note = [&](Probe &self, uint32_t type, EventArg, EventArg) {
    if (type == EV_FOCUS_GAINED) path.push_back(self.name);
  };
  for (Probe *p : {f1, f2, f3}) p->on_any = note;
  // The qualifier stays set until qualifiers(0), so the two Tabs in between walk backwards.
  run(key(KEY_TAB) + key(KEY_TAB) + std::vector<StandinInput>{qualifiers(2)} + key(KEY_TAB) +
      key(KEY_TAB) + std::vector<StandinInput>{qualifiers(0), host_ok()});
  // Opening focuses f1; Tab: f3, wrap to f1; back: f3, f1.
  EXPECT_EQ(path, std::vector<std::string>({"f1", "f3", "f1", "f3", "f1"}));
  // f1 has the focus for the first and the third Tab; f3 gets the other two.
  EXPECT_EQ(f1->key_hook_calls, 2);
}

// The walk must stop even if it can't come back to its starting control. Here the one focusable
// probe sits in a hidden page, and the other probe is not focusable.
TEST_F(ControlTest, TabEndsWhenNothingIsFocusable) {
  Probe *page = new Probe(panel, Rect(0, 0, 99, 99));
  Probe *inside = new Probe(page, Rect(0, 0, 9, 9));
  new Probe(panel, Rect(0, 100, 9, 109));
  inside->set_focusable(1);
  page->set_hidden(1);
  // The start lies where the walk never goes, and nothing else qualifies.
  EXPECT_EQ(Control::next_focusable(inside), nullptr);
  EXPECT_EQ(Control::previous_focusable(inside), nullptr);
  EXPECT_EQ(Control::next_focusable(panel), nullptr);
  TestPanel empty(test_global_lookup);
  EXPECT_EQ(Control::next_focusable(&empty), nullptr);
  EXPECT_EQ(Control::previous_focusable(&empty), nullptr);
  // Tab finds no target and has to return, so that the Enter after it can close the panel with
  // result 1.
  EXPECT_EQ(run(key(KEY_TAB) + key(KEY_ENTER)), 1);
  EXPECT_EQ(focused_control(), nullptr);
}

// With a hidden, b is the next candidate; once b is hidden too, nothing qualifies and the focus
// becomes null.
TEST_F(ControlTest, HidingTheFocusedControlMovesTheFocusOn) {
  Probe *a = new Probe(panel, Rect(0, 0, 9, 9));
  Probe *b = new Probe(panel, Rect(10, 0, 19, 9));
  a->set_focusable(1);
  b->set_focusable(1);
  panel->set_hidden(0);
  a->set_focus();
  a->set_hidden(1);
  EXPECT_EQ(focused_control(), b);
  b->set_hidden(1);
  EXPECT_EQ(focused_control(), nullptr);
}

TEST_F(ControlTest, EnablingReachesEveryDescendantAndLeavesTheFocus) {
  Probe *group = new Probe(panel, Rect(0, 0, 99, 99));
  Probe *child = new Probe(group, Rect(0, 0, 49, 49));
  Probe *grandchild = new Probe(child, Rect(0, 0, 9, 9));
  grandchild->set_focusable(1);
  panel->set_hidden(0);
  grandchild->set_focus();
  // The result tells whether the state changed: 1 here, 0 when the same value is set again, and in
  // that case no event is sent either.
  EXPECT_EQ(group->set_enabled(0), 1);
  for (Probe *p : {group, child, grandchild}) {
    EXPECT_FALSE(p->is_enabled());
    EXPECT_EQ(p->count(EV_ENABLED_CHANGED), 1);
  }
  // A disabled control keeps the focus it had, unlike a hidden one.
  EXPECT_EQ(focused_control(), grandchild);
  EXPECT_EQ(group->set_enabled(0), 0) << "the same value again";
  EXPECT_EQ(grandchild->count(EV_ENABLED_CHANGED), 1);
  group->set_enabled(1);
  EXPECT_TRUE(grandchild->is_enabled());
}

TEST_F(ControlTest, SetRectReportsOnlyWhatChanged) {
  Probe *c = new Probe(panel, Rect(10, 10, 29, 19));
  struct Case {
    Rect r;
    std::vector<uint32_t> events;
  } cases[] = {
      {Rect(10, 10, 29, 19), {}},
      {Rect(15, 12, 34, 21), {EV_MOVED}},
      {Rect(15, 12, 40, 21), {EV_RESIZED}},
      {Rect(0, 0, 9, 9), {EV_MOVED, EV_RESIZED}},
  };
  // The cases build on each other: each rectangle is compared with the one set before it, so their
  // order matters. From (15, 12, 34, 21) to (15, 12, 40, 21), for instance, only the width
  // changes.
  for (const Case &k : cases) {
    c->seen.clear();
    c->set_rect(k.r);
    EXPECT_EQ(c->types(), k.events);
    // The clip covers the whole control in its own coordinates, whatever its position.
    EXPECT_EQ(c->clip_rect(), Rect(0, 0, k.r.width() - 1, k.r.height() - 1));
  }
  Point p{3, 4};
  c->to_global_point(&p);
  // The last case left c at (0, 0), so local and global points are the same here.
  EXPECT_EQ(p.x, 3);
  c->set_rect(Rect(5, 6, 14, 15));
  Probe *child = new Probe(c, Rect(2, 3, 4, 5));
  Point q{1, 1};
  child->to_global_point(&q);
  // The child's origin is (5 + 2, 6 + 3) = (7, 9), so its local (1, 1) becomes (8, 10).
  EXPECT_EQ(q.x, 8);
  EXPECT_EQ(q.y, 10);
  child->to_local_point(&q);
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 1);
}

TEST_F(ControlTest, NotificationsClimbListenersAndUnhandledOnesGiveZero) {
  Probe *outer = new Probe(panel, Rect(0, 0, 99, 99));
  Probe *inner = new Probe(outer, Rect(0, 0, 9, 9));
  EventArg sender = reinterpret_cast<EventArg>(inner);
  // Ends the chain at the panel. The notice goes from inner to outer to the panel, and as none of
  // them handles it the result is 0.
  panel->set_listener(nullptr);
  EXPECT_EQ(inner->send_event(EV_NOTIFY, sender, NOTIFY_CLICKED), 0);
  EXPECT_EQ(inner->count(EV_NOTIFY), 1);
  EXPECT_EQ(outer->count(EV_NOTIFY), 1);
  ASSERT_EQ(panel->notices.size(), 1u);
  outer->on_any = [](Probe &, uint32_t, EventArg, EventArg) {};
  struct Taker : Probe {
    using Probe::Probe;
    // Still records the event through Probe, then adds 1 for a notification; a result other than 0
    // means handled and stops the climb.
    int32_t on_event(uint32_t type, EventArg a, EventArg b) override {
      return Probe::on_event(type, a, b) + (type == EV_NOTIFY ? 1 : 0);
    }
  };
  Taker *taker = new Taker(panel, Rect(0, 0, 1, 1));
  inner->set_listener(taker);
  EXPECT_EQ(inner->send_event(EV_NOTIFY, sender, NOTIFY_CLICKED), 1);
  // The count is still 1, from the first send: taker handled the second one before it reached the
  // panel.
  EXPECT_EQ(panel->notices.size(), 1u);
}

TEST_F(ControlTest, AKeyPressCallsBothKeyHooksOnceAndAReleaseNeither) {
  Probe *field = new Probe(panel, Rect(0, 0, 9, 9));
  field->set_focusable(1);
  run(key('a') + key(KEY_ENTER));
  EXPECT_EQ(field->key_hook_calls, 2);  // 'a' and Enter
  // This hook also runs on the press. The release of 'a' did arrive, as the next check shows, but
  // raised neither count.
  EXPECT_EQ(field->key_up_hook_calls, 2);
  EXPECT_EQ(field->count(EV_KEY_UP), 1) << "the Enter release came after the panel closed";
  EXPECT_EQ(without_notify(field->input_types()),
            std::vector<uint32_t>({EV_KEY, EV_KEY_UP, EV_KEY}));
}

}  // namespace
