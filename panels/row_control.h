// The base of the panel rows: a tree label that sits in the second column
// of a panel's sheet grid, shows one variable owned by the panel and edits
// it through an inner control.  CaptionCell is the plain text cell beside a
// group row.
#pragma once

#include "foundation/text_string.h"
#include "toolkit/tree_label.h"

class RowControl : public TreeLabel {
 public:
  explicit RowControl(Control *parent);
  // Clears the owner's pointer to this row (a group row's caption cell).
  ~RowControl() override;

  // Shows the bound value (a plain redraw here).
  void refresh() override;
  // The row's main inner control (none here).
  virtual Control *get_control();

  // Tells the grid at once that Enter was pressed in the row's field.
  void post_enter();

  // Where an owner keeps its pointer to this row; cleared when the row is
  // deleted first (a grid deletes its cells in its own order).
  void set_owner_slot(RowControl **slot) { owner_slot_ = slot; }

 protected:
  RowControl **owner_slot_ = nullptr;
  // EV_VALUE_CHANGED with the changed variable, at once, to the listener.
  void send_value_changed(const void *variable);
};

class CaptionCell : public RowControl {
 public:
  explicit CaptionCell(Control *parent);

  // Redraws when the label's text differs from the text last shown.
  void refresh() override;

 private:
  TextString shown_;
};

// The local rect of a part that takes a row of that size ({0, w-1, 0, h-1},
// edges clamped at 0).
Rect whole_row_rect(const Size &size);
