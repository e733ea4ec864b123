// The sheet grid of the panels: its first-column cells are tree labels
// whose outline child labels become rows while the label is expanded.
#pragma once

#include "toolkit/sheet_grid.h"
#include "toolkit/tree_label.h"

class TreeSheetGrid : public SheetGrid {
 public:
  explicit TreeSheetGrid(Control *parent = nullptr);

  int32_t on_key(int32_t key) override;
  bool highlight_all(uint8_t flag) override;
  Control *clear_cell(int32_t row, int32_t column) override;
  Control *set_cell(int32_t row, int32_t column, Control *control) override;
  void press(const Point &p) override;

  virtual void expand(TreeLabel *label);
  virtual void collapse(TreeLabel *label);
  // The outline of an expanded label gained or lost a child: its rows
  // follow.  The removed child, when known, is the one whose row goes.
  virtual void child_added(TreeLabel *label);
  virtual void child_removed(TreeLabel *label, TreeLabel *removed = nullptr);

  // Inserts rows a .. b - 1 when a < b, removes rows a - 1 down to b when
  // a > b.
  void change_rows(int32_t a, int32_t b);
  // Rows shown below the label for its expanded outline.
  int32_t visible_descendants(TreeLabel *label);

 private:
  bool highlight_outline(TreeLabel *label, uint8_t flag);
  void toggle(TreeLabel *label);
};
