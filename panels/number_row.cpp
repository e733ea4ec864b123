/*
 * Puts a spinner field on a row and carries its number to and from a bound variable. A change in
 * the field or its arrow runs commit(), which stores the value and announces the variable's
 * address; refresh() goes the other way through show_bound(). A row without a variable is disabled
 * and blank. The variable is held by pointer, so it must outlive the binding.
 */
#include "panels/number_row.h"

#include <cfloat>
#include <climits>
#include <cmath>

NumberRow::NumberRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 80;
  spinner_ = new SpinnerField(this, "");
  // The focus belongs to the number field inside, not to the spinner around it.
  spinner_->set_focusable(0);
  spinner_->number_field()->set_focusable(1);
}

int32_t NumberRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  UnitNumberField *f = spinner_->number_field();
  const bool from_field = a == reinterpret_cast<EventArg>(f);
  if (type == EV_NOTIFY && b == NOTIFY_NUMBER_CHANGED &&
      (from_field || a == reinterpret_cast<EventArg>(spinner_))) {
    commit();
    ++result;
  } else if (type == EV_NOTIFY && b == NOTIFY_TEXT_ENTER && from_field) {
    post_enter();
    ++result;
  } else if (type == EV_RESIZED) {
    layout(*reinterpret_cast<const Size *>(a));
    ++result;
  }
  return result;
}

Control *NumberRow::get_control() { return spinner_; }

void NumberRow::set_read_only(bool read_only) {
  spinner_->number_field()->set_read_only(read_only);
  spinner_->arrow_button()->set_enabled(read_only ? 0 : 1);
}

void NumberRow::layout(const Size &size) { spinner_->set_rect(whole_row_rect(size)); }

void NumberRow::commit() {}

void NumberRow::set_units(const char *text) { spinner_->number_field()->set_units(text); }

bool NumberRow::set_display_units(const char *text) {
  return spinner_->number_field()->set_display_units(text);
}

void NumberRow::set_range(const Range &range) {
  UnitNumberField *f = spinner_->number_field();
  f->set_range(range.low, range.high);
  // Both clamp bits are cleared first, so an end that does not clamp also loses a clamp left by an
  // earlier range.
  uint32_t flags = f->number_flags() & ~uint32_t(NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX);
  if (range.clamp_low) flags |= NUMBER_CLAMP_MIN;
  if (range.clamp_high) flags |= NUMBER_CLAMP_MAX;
  f->set_number_flags(flags);
}

void NumberRow::set_drag_steps(double horizontal, double vertical) {
  spinner_->horizontal_step = horizontal;
  spinner_->vertical_step = vertical;
}

void show_stored_number(UnitNumberField *field, double value) {
  const double low = field->minimum(), high = field->maximum();
  const uint32_t flags = field->number_flags();
  // The limits are opened for the one assignment and put back afterwards. With a range of 0 to
  // 1000, a stored 1500 is shown as 1500, and the field still has 0 and 1000 as its limits for the
  // next edit.
  field->set_range(-DBL_MAX, DBL_MAX);
  field->set_number_flags(flags | NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX);
  field->set_value(value);
  field->set_range(low, high);
  field->set_number_flags(flags);
}

void NumberRow::show_bound(bool bound, double value) {
  set_enabled(bound ? 1 : 0);
  UnitNumberField *f = spinner_->number_field();
  if (!bound) {
    f->set_number_flags(f->number_flags() | NUMBER_BLANK);
    f->set_value(0.0);
  } else {
    f->set_number_flags(f->number_flags() & ~uint32_t(NUMBER_BLANK));
    show_stored_number(f, value);
  }
  // The arrow needs this second step because an enabled row may still be read-only, and then its
  // arrow has to stay off.
  if (is_enabled()) spinner_->arrow_button()->set_enabled((f->flags() & EDIT_READ_ONLY) ? 0 : 1);
  f->invalidate();
}

void BoundDoubleRow::refresh() { show_bound(bound_ != nullptr, bound_ ? *bound_ : 0.0); }

void BoundDoubleRow::commit() {
  if (!bound_) return;
  *bound_ = field()->value();
  send_value_changed(bound_);
}

void BoundDoubleRow::bind(double *variable) {
  bound_ = variable;
  refresh();
}

BoundIntRow::BoundIntRow(Control *parent) : NumberRow(parent) { spinner()->whole_steps = true; }

void BoundIntRow::refresh() { show_bound(bound_ != nullptr, bound_ ? double(*bound_) : 0.0); }

void BoundIntRow::commit() {
  if (!bound_) return;
  // Truncated toward zero, and kept within an int.
  double v = std::trunc(field()->value());
  // Written as a negated comparison so that NaN, which fails every comparison, also ends at
  // INT_MIN and the cast below stays defined. Thus 2.9 gives 2, -2.9 gives -2 and 3e9 gives
  // 2147483647.
  if (!(v >= double(INT_MIN))) v = double(INT_MIN);
  if (v > double(INT_MAX)) v = double(INT_MAX);
  *bound_ = int(v);
  // The field shows the number stored, not the fraction typed.
  if (field()->value() != v) field()->set_value(v);
  send_value_changed(bound_);
}

void BoundIntRow::bind(int *variable) {
  bound_ = variable;
  refresh();
}
