// Rows with a number field and its arrow: NumberRow shows a number,
// BoundDoubleRow and BoundIntRow store it into a double or an int.
#pragma once

#include "panels/number_range.h"
#include "panels/row_control.h"
#include "toolkit/spinner_field.h"

// Shows a stored value in the field as it is: the field's range and clamps
// hold for what the user types or drags, not for what is shown (a number
// that is not finite, or that the field's flags refuse, is not shown).
void show_stored_number(UnitNumberField *field, double value);

class NumberRow : public RowControl {
 public:
  explicit NumberRow(Control *parent);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  Control *get_control() override;
  virtual void set_read_only(bool read_only);
  virtual void layout(const Size &size);
  // Takes the field's value (nothing here).
  virtual void commit();

  void set_units(const char *text);
  bool set_display_units(const char *text);
  // The ends in either order; a value beyond an end that does not clamp is
  // refused.
  void set_range(const Range &range);
  // Value change per pixel of horizontal and of vertical arrow drag.
  void set_drag_steps(double horizontal, double vertical);

  SpinnerField *spinner() const { return spinner_; }
  UnitNumberField *field() const { return spinner_->number_field(); }

 protected:
  // Shows a bound value, or the units alone when unbound.
  void show_bound(bool bound, double value);

  SpinnerField *spinner_;
};

class BoundDoubleRow : public NumberRow {
 public:
  explicit BoundDoubleRow(Control *parent) : NumberRow(parent) {}

  void refresh() override;
  void commit() override;
  virtual void bind(double *variable);

 private:
  double *bound_ = nullptr;
};

class BoundIntRow : public NumberRow {
 public:
  // Its field shows the whole number the row stores; its arrow steps by
  // whole numbers.
  explicit BoundIntRow(Control *parent);

  void refresh() override;
  // The field's value truncated toward zero.
  void commit() override;
  virtual void bind(int *variable);

 private:
  int *bound_ = nullptr;
};
