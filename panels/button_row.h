// A row with one button whose click reports the row's target pointer as
// EV_VALUE_CHANGED.
#pragma once

#include "panels/row_control.h"
#include "toolkit/label_button.h"

class ButtonRow : public RowControl {
 public:
  explicit ButtonRow(Control *parent);
  ~ButtonRow() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void layout(const Size &size);
  virtual void set_target(void *target);

  LabelButton *button() const { return button_; }
  void *target() const { return target_; }

 private:
  void *target_ = nullptr;
  LabelButton *button_;
};
