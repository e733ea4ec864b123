// A row that picks one entry of a popup choice and stores the entry's item
// data into an int.
#pragma once

#include "panels/row_control.h"
#include "toolkit/popup_choice.h"

class ChoiceRow : public RowControl {
 public:
  explicit ChoiceRow(Control *parent);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  // Enabled exactly when bound.
  void refresh() override;
  virtual void layout(const Size &size);
  // The panel fills it (add_item, set_item_data) before binding.
  virtual PopupChoice *popup();
  // Shows the first entry whose item data equals the int (the entry count
  // when none does).
  virtual void bind(int *variable);
  virtual void select_index(int32_t index);
  virtual void on_chosen();

  int32_t remembered_index() const { return index_; }

 private:
  int *bound_ = nullptr;
  int32_t index_ = 0;
  PopupChoice *popup_choice_;
};
