// The collapsible header of a group of rows: a tree label with its own
// triangle icons, which carries a row control (its caption cell) into the
// grid cell right of itself while it sits in a cell.
#pragma once

#include "panels/row_control.h"

class GroupRow : public TreeLabel {
 public:
  explicit GroupRow(Control *parent);
  // Deletes the caption cell.
  ~GroupRow() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void draw_triangle(bool expanded) override;
  void refresh() override;

  virtual void refresh_caption();
  // Makes a CaptionCell in the grid when there is no caption cell yet.
  virtual void make_caption_cell();
  virtual void place_caption();
  virtual void remove_caption();

  RowControl *caption_cell() const { return caption_; }
  // Owners store their own row control here before the row is placed; the
  // group row takes it over.
  void set_caption_cell(RowControl *cell);

 protected:
  RowControl *caption_ = nullptr;
};

// The 16 x 16 RGB icons (black is not drawn).
const uint8_t *group_icon(bool expanded);
