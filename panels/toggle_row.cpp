/*
 * Drives an int from a button that keeps its own on/off state. Binding shows bit 0 of the
 * variable; a click makes toggle read the button's state and store 1 or 0. The button stays hidden
 * until paint_text finds enough room for it.
 */
#include "panels/toggle_row.h"

ToggleRow::ToggleRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 60;
  button_ = new LabelButton(this);
  button_->set_hidden(1);
  button_->set_push_mode(false);
  button_->style = 4;
  button_->set_focusable(1);
}

ToggleRow::~ToggleRow() {
  // The member is cleared before the delete because on_event and paint_text test it: a call during
  // destruction finds no button.
  LabelButton *b = button_;
  button_ = nullptr;
  delete b;
}

int32_t ToggleRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED && button_ &&
      a == reinterpret_cast<EventArg>(button_)) {
    toggle();
    ++result;
  }
  return result;
}

void ToggleRow::paint_text() {
  LabelBox::draw();
  const int32_t w = rect_.width(), h = rect_.height();
  if (!button_) return;
  if (h < minimum_height || w < minimum_width) {
    // No room: the button waits hidden for a row of the size it needs.
    button_->set_rect(Rect(0, 0, 0, 0));
    button_->set_hidden(1);
    return;
  }
  button_->set_rect(Rect(1, 1, w - 2, h - 2));
  button_->set_hidden(0);
}

void ToggleRow::show_state(bool on) {
  button_->set_on(on);
  button_->label1.assign(on ? "On" : "Off");
}

void ToggleRow::bind(int *variable) {
  bound_ = variable;
  // An even value such as 2 shows as off, an odd one such as 3 as on.
  if (bound_ && button_) show_state((*bound_ & 1) != 0);
}

void ToggleRow::toggle() {
  if (!bound_ || !button_) return;
  const bool on = button_->is_on();
  *bound_ = on ? 1 : 0;
  button_->label1.assign(on ? "On" : "Off");
  button_->mark_for_redraw();
  button_->invalidate();
}
