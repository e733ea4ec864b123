/*
 * Turns mouse, key and timer events into a pressed look, clicks and repeat ticks. The bits in
 * state drive it all: a press sets the held bit and takes the capture, moves update the look while
 * held, and a release gives both back.
 */
#include "toolkit/button.h"

Button::Button(Control *parent) : Control(parent) {}

int32_t Button::on_event(uint32_t type, EventArg a, EventArg b) {
  // The base class goes first; a nonzero result from it ends the event here.
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  const Point *p = reinterpret_cast<const Point *>(b);
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_PRESS_A:
      press(*p);
      return 1;
    case EV_RELEASE_A:
      release(*p);
      return 1;
    case EV_MOUSE_MOVE:
      track(*p);
      return 1;
    case EV_TIMER:
      on_timer(uint32_t(a));
      return 1;
    default:
      return 0;
  }
}

void Button::redraw() {
  mark_for_redraw();
  invalidate();
}

// The event carries the on bit as it stands now: a toggle sends its new state, a push button 1 on
// press but 0 on release, which clears the bit first.
void Button::click() {
  send_event(EV_CLICKED, (state & BUTTON_ON) ? 1 : 0, 0);
  if (listener_) listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_CLICKED);
}

void Button::set_on(bool on) {
  const uint32_t old = state;
  state = on ? (state | BUTTON_ON) : (state & ~uint32_t(BUTTON_ON));
  if (state != old) redraw();
}

// Zeroing the id makes on_timer() ignore a tick of the old timer that arrives late.
void Button::stop_repeat() {
  if (timer_id_) kill_timer(timer_id_);
  timer_id_ = 0;
  repeating_ = 0;
}

void Button::press(const Point &) {
  state |= BUTTON_HELD;
  bool due;
  if (push_mode()) {
    state |= BUTTON_ON;
    due = (state & BUTTON_NOTIFY_ON_PRESS) != 0;
  } else {
    state ^= BUTTON_ON;
    due = true;
  }
  set_capture(this);
  redraw();
  if (due) click();
  if (repeat_delay >= 0) {
    stop_repeat();
    timer_id_ = start_timer(uint32_t(repeat_delay));
  }
}

// A push button clicks only if let go inside its bounds; a toggle has already clicked on press.
void Button::release(const Point &p) {
  stop_repeat();
  if (!is_held()) return;
  release_capture(this);
  state &= ~uint32_t(BUTTON_HELD);
  if (!push_mode()) return;
  state &= ~uint32_t(BUTTON_ON);
  const bool due = contains_point(p);
  redraw();
  if (due) click();
}

void Button::track(const Point &p) {
  if (!is_held() || !push_mode()) return;
  set_on(contains_point(p));
}

// The first tick ends the delay timer and starts the interval timer. A negative interval starts
// none, so a hold then gives a single tick.
void Button::on_timer(uint32_t id) {
  if (!id || id != timer_id_) return;
  if (!repeating_) {
    repeating_ = 1;
    kill_timer(timer_id_);
    timer_id_ = repeat_interval >= 0 ? start_timer(uint32_t(repeat_interval)) : 0;
  }
  send_event(EV_REPEAT_TICK, 0, 0);
  if (listener_) listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_REPEAT);
}

int32_t Button::on_key(int32_t key) {
  if (key != ' ') return Control::on_key(key);
  // The space bar ends a hold as a release would: no repeat goes on and
  // the mouse is not kept captured.
  if (is_held()) {
    stop_repeat();
    release_capture(this);
  }
  state &= ~uint32_t(BUTTON_HELD);
  if (push_mode()) {
    state |= BUTTON_ON;
    redraw();
    state &= ~uint32_t(BUTTON_ON);
  } else {
    state ^= BUTTON_ON;
  }
  redraw();
  click();
  return 1;
}

void Button::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  draw_border(Rect(0, 0, w - 1, h - 1), is_on() ? 1 : 0);
  if (!has_focus()) return;
  const uint32_t c = rgb_colour(11, 16, 0);
  for (int32_t x = 4; x <= w - 4; x += 3) {
    draw_rgb_pixel(Point{x, 3}, c);
    draw_rgb_pixel(Point{x, h - 4}, c);
  }
  for (int32_t y = 3; y <= h - 4; y += 2) {
    draw_rgb_pixel(Point{3, y}, c);
    draw_rgb_pixel(Point{w - 4, y}, c);
  }
}
