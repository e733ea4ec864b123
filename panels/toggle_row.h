// A row that switches bit 0 of an int with an "On"/"Off" toggle button.
// It stores into its variable and tells nobody.
#pragma once

#include "panels/row_control.h"
#include "toolkit/label_button.h"

class ToggleRow : public RowControl {
 public:
  explicit ToggleRow(Control *parent);
  ~ToggleRow() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void paint_text() override;

  virtual void bind(int *variable);
  void toggle();

  LabelButton *button() const { return button_; }

 private:
  void show_state(bool on);

  LabelButton *button_;
  int *bound_ = nullptr;
};
