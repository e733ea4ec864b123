/*
 * Sets up rows as unfocusable labels and passes their events on: Enter goes to the parent, a
 * changed variable to the listener.
 */
#include "panels/row_control.h"

RowControl::RowControl(Control *parent) : TreeLabel(parent) {
  focusable_ = 0;
  hidden_ = 1;
  selectable_ = 0;
}

RowControl::~RowControl() {
  // The owner may already point to another row, and that pointer must stay.
  if (owner_slot_ && *owner_slot_ == this) *owner_slot_ = nullptr;
}

void RowControl::refresh() { LabelBox::refresh(); }

Control *RowControl::get_control() { return nullptr; }

void RowControl::post_enter() {
  if (Control *grid = parent()) grid->send_event(EV_ROW_ENTER, reinterpret_cast<EventArg>(this), 0);
}

void RowControl::send_value_changed(const void *variable) {
  if (listener_)
    listener_->send_event(EV_VALUE_CHANGED,
                          reinterpret_cast<EventArg>(const_cast<void *>(variable)), 0);
}

CaptionCell::CaptionCell(Control *parent) : RowControl(parent) {
  text_x_offset = 2;
  indent = 0;
  minimum_height = 18;
  selectable_ = 0;
}

void CaptionCell::refresh() {
  // An unchanged caption stops here and costs no redraw.
  if (shown_.compare(text_.text()) == 0) return;
  shown_.assign(text_);
  mark_for_redraw();
  invalidate();
}

Rect whole_row_rect(const Size &size) {
  // A width of 80 gives 79, and 0 gives 0 rather than -1.
  const int32_t w = size.width - 1 > 0 ? size.width - 1 : 0;
  const int32_t h = size.height - 1 > 0 ? size.height - 1 : 0;
  return Rect(0, 0, w, h);
}
