/*
 * Fills a row with one push button and reports its click as a change of the row's target pointer,
 * by which a listener can tell what was clicked.
 */
#include "panels/button_row.h"

ButtonRow::ButtonRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 80;
  button_ = new LabelButton(this);
  button_->style = 4;
  button_->set_focusable(1);
}

ButtonRow::~ButtonRow() {
  LabelButton *b = button_;
  button_ = nullptr;
  delete b;
}

int32_t ButtonRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  // The sender is compared too, so a click notice from another control is left alone.
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED && button_ &&
      a == reinterpret_cast<EventArg>(button_)) {
    send_value_changed(target_);
    ++result;
  } else if (type == EV_RESIZED) {
    layout(*reinterpret_cast<const Size *>(a));
    ++result;
  }
  return result;
}

void ButtonRow::layout(const Size &size) {
  if (button_) button_->set_rect(whole_row_rect(size));
}

void ButtonRow::set_target(void *target) { target_ = target; }
