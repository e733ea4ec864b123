// A row that edits a record's name; the text is stored when the edit
// loses the focus after a change. An empty name is refused.
#pragma once

#include "foundation/text_string.h"
#include "panels/row_control.h"
#include "toolkit/text_edit.h"

class TextRow : public RowControl {
 public:
  explicit TextRow(Control *parent);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  // The edit shows the bound text; enabled exactly when bound.
  void refresh() override;
  virtual void layout(const Size &size);
  virtual void bind(TextString *variable);
  void commit();

  TextEdit *edit() const { return edit_; }

 private:
  TextEdit *edit_;
  TextString *bound_ = nullptr;
  uint8_t modified_ = 0;
};
