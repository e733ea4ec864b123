#include "toolkit/spinner_field.h"

#include <cmath>

SpinnerField::SpinnerField(Control *parent, const char *units)
    : Control(parent), field_(this, units), arrow_(this) {
  arrow_.set_kind(0);
  arrow_.set_focusable(0);
}

// The field and the arrow are members: they leave the tree as they are
// destroyed, before the control's own child nodes are deleted.
SpinnerField::~SpinnerField() = default;

void SpinnerField::layout(const Size &size) {
  const int32_t w = size.width, h = size.height;
  // The width of the arrow's image: 10 for left-right, 7 for the others.
  const int32_t a = arrow_.kind() == 1 ? 10 : 7;
  if (w - 1 - a - 15 >= 0) {
    const int32_t left = w - 1 - a - 5;
    arrow_.set_rect(Rect(left, 0, w - 1, h - 1));
    arrow_.set_hidden(0);
    field_.set_rect(Rect(0, 0, left - 1, h - 1));
  } else {
    arrow_.set_hidden(1);
    field_.set_rect(Rect(0, 0, w - 2, h - 1));
  }
}

void SpinnerField::step(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) {
    // A press or a repeat tick: the half of the arrow it was pressed in.
    const Rect &r = arrow_.rect();
    const int32_t kind = arrow_.kind();
    if (kind == 0 || kind == 2) dy = arrow_press_.y < r.height() / 2 ? -1 : 1;
    if (kind == 1 || kind == 2) dx = arrow_press_.x >= r.width() / 2 ? 1 : -1;
  }
  double delta = dx * horizontal_step - dy * vertical_step;
  if (delta == 0.0) return;
  if (whole_steps || (field_.number_flags() & NUMBER_INTEGER)) {
    // Whole steps: the fraction of a slow drag is kept for the next step
    // (and dropped when the drag turns back).
    if ((step_rest_ < 0) != (delta < 0)) step_rest_ = 0;
    const double total = step_rest_ + delta;
    delta = std::trunc(total);
    step_rest_ = total - delta;
    if (delta == 0.0) return;
  }
  const double old = field_.value();
  if (field_.set_value(old + delta) != old) {
    post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_NUMBER_CHANGED);
    field_.invalidate();
  } else {
    step_rest_ = 0;
  }
}

void SpinnerField::focus_field() { field_.set_focus(); }

void SpinnerField::set_read_only(bool read_only) {
  field_.set_read_only(read_only);
  arrow_.set_enabled(read_only ? 0 : 1);
}

int32_t SpinnerField::handle_event(uint32_t type, EventArg a, EventArg b) {
  // Note where a press lands on the arrow: its steps go up or down by
  // the half it was pressed in.
  if (type == EV_MOUSE_BUTTON && (a & MOUSE_DOWN) && b && capture_control() != this) {
    const Point p = *reinterpret_cast<const Point *>(b);
    const Rect &r = arrow_.rect();
    const Point local{p.x - rect_.left - r.left, p.y - rect_.top - r.top};
    if (local.x >= 0 && local.x < r.width() && local.y >= 0 && local.y < r.height())
      arrow_press_ = local;
  }
  return Control::handle_event(type, a, b);
}

int32_t SpinnerField::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  switch (type) {
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return result + 1;
    case EV_ARROW_DRAG: {
      const Point d = *reinterpret_cast<const Point *>(a);
      step(d.x, d.y);
      return result + 1;
    }
    case EV_FOCUS_GAINED:
      focus_field();
      return result + 1;
    default:
      return result;
  }
}
