// A number field with an arrow beside it: clicking, holding or dragging
// the arrow steps the value.
#pragma once

#include <cstdint>

#include "toolkit/image_button.h"
#include "toolkit/unit_number_field.h"

class SpinnerField : public Control {
 public:
  SpinnerField(Control *parent, const char *units);
  ~SpinnerField() override;

  int32_t handle_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void focus_field();

  UnitNumberField *number_field() { return &field_; }
  ArrowDragButton *arrow_button() { return &arrow_; }
  void set_read_only(bool read_only);

  // Value change per pixel of vertical and horizontal arrow drag, and per
  // step of a click or repeat.
  double vertical_step = 0.0;
  double horizontal_step = 0.0;
  // Steps change the value by whole numbers only (for a field that holds
  // an integer); so does a field that takes integers only.
  bool whole_steps = false;

 private:
  void layout(const Size &size);
  void step(int32_t dx, int32_t dy);

  UnitNumberField field_;
  ArrowDragButton arrow_;
  Point arrow_press_{0, 0};  // where the arrow was last pressed, in its own coordinates
  double step_rest_ = 0;     // the fraction of a whole-number step not yet applied
};
