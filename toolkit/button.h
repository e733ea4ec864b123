// The press, release, capture, toggle and auto-repeat logic of every
// button.  A click is sent as EV_CLICKED to the button itself and posted as
// NOTIFY_CLICKED to its listener; an auto-repeat tick as EV_REPEAT_TICK and
// NOTIFY_REPEAT.
#pragma once

#include <cstdint>

#include "toolkit/control.h"

enum ButtonState : uint32_t {
  BUTTON_PUSH = 1,             // momentary; a toggle without it
  BUTTON_ON = 2,               // shown pressed, or toggled on
  BUTTON_HELD = 4,             // pressed and capturing the mouse
  BUTTON_NOTIFY_ON_PRESS = 8,  // a push button clicks on press as well
};

class Button : public Control {
 public:
  explicit Button(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;

  virtual void press(const Point &p);
  virtual void release(const Point &p);
  virtual void track(const Point &p);
  virtual void paint();
  virtual void on_timer(uint32_t id);

  void set_on(bool on);
  bool is_on() const { return (state & BUTTON_ON) != 0; }
  bool is_held() const { return (state & BUTTON_HELD) != 0; }
  void set_push_mode(bool push) {
    state = push ? (state | BUTTON_PUSH) : (state & ~uint32_t(BUTTON_PUSH));
  }
  bool push_mode() const { return (state & BUTTON_PUSH) != 0; }
  uint32_t repeat_timer() const { return timer_id_; }

  uint32_t state = BUTTON_PUSH;
  int16_t repeat_delay = -1;     // milliseconds; negative: no auto-repeat
  int16_t repeat_interval = -1;  // milliseconds

 protected:
  void click();
  void redraw();
  void stop_repeat();

  uint32_t timer_id_ = 0;
  uint8_t repeating_ = 0;
};
