/*
 * Shows an outline as grid rows: the visible descendants of an expanded label fill the rows right
 * below it, in outline order. Expanding and placing a label call each other, so nested expanded
 * branches open too; collapsing and clearing a cell do the same in reverse. Rows are found by
 * stepping over a child's block of 1 + visible_descendants rows, so the rows and the expanded
 * marks must change together.
 */
#include "toolkit/tree_sheet_grid.h"

TreeSheetGrid::TreeSheetGrid(Control *parent) : SheetGrid(parent) {}

int32_t TreeSheetGrid::visible_descendants(TreeLabel *label) {
  if (!label || !label->is_expanded()) return 0;
  int32_t n = 0;
  // An expanded label with one collapsed child and one expanded child that has two leaves gives 1
  // + (1 + 2) = 4.
  for (TreeLabel *c = label->first_outline_child(); c; c = c->next_outline_sibling())
    n += 1 + visible_descendants(c);
  return n;
}

Control *TreeSheetGrid::set_cell(int32_t r, int32_t c, Control *control) {
  Control *placed = SheetGrid::set_cell(r, c, control);
  TreeLabel *label = dynamic_cast<TreeLabel *>(control);
  if (placed && label && placed == control && label->is_expanded()) expand(label);
  return placed;
}

void TreeSheetGrid::expand(TreeLabel *label) {
  if (!label || label->owning_grid() != this) return;
  const int32_t r = label->grid_row(), c = label->grid_column();
  TreeLabel *first = label->first_outline_child();
  if (first && cell(r + 1, c) == first) return;
  const int32_t n = label->outline_child_count();
  // Makes rows for the direct children only; a child that is itself expanded inserts its own
  // through set_cell. With r = 4 and two children, the first expanded with three leaves, the first
  // goes to row 5 and the second to 5 + 1 + 3 = 9.
  for (int32_t i = 0; i < n; ++i) insert_row(r + 1);
  int32_t next = r + 1;
  TreeLabel *last = nullptr;
  for (TreeLabel *child = first; child; child = child->next_outline_sibling()) {
    child->text_x_offset = label->text_x_offset + 18;
    set_cell(next, c, child);
    next += 1 + visible_descendants(child);
    last = child;
  }
  label->mark_expanded();
  refresh();
  layout_from(r);
  if (last) scroll_to_cell(last);
}

void TreeSheetGrid::collapse(TreeLabel *label) {
  if (!label || label->owning_grid() != this) return;
  const int32_t r = label->grid_row(), c = label->grid_column();
  TreeLabel *first = label->first_outline_child();
  // No child row is showing, so only the mark changes.
  if (!first || cell(r + 1, c) != first) {
    label->mark_collapsed();
    return;
  }
  int32_t n = 0;
  for (TreeLabel *child = first; child; child = child->next_outline_sibling()) {
    // Clearing an expanded child collapses it and so removes its rows, which leaves one row per
    // child for the loop below. The row is asked for each time because rows above it may have
    // gone.
    if (child->owning_grid() == this) clear_cell(child->grid_row(), c);
    ++n;
  }
  for (int32_t i = 0; i < n && r + 1 < row_count(); ++i) remove_row(r + 1);
  label->mark_collapsed();
  refresh();
  layout_from(r);
}

void TreeSheetGrid::child_added(TreeLabel *label) {
  if (!label || !label->is_expanded() || label->owning_grid() != this) return;
  const int32_t r = label->grid_row(), c = label->grid_column();
  int32_t row = r + 1;
  for (TreeLabel *child = label->first_outline_child(); child;
       child = child->next_outline_sibling()) {
    // Children already shown are stepped over block by block, so a child linked in the middle also
    // lands in outline order.
    if (cell(row, c) == child) {
      row += 1 + visible_descendants(child);
      continue;
    }
    // The first child not shown gets its row where the outline puts it.
    insert_row(row);
    child->text_x_offset = label->text_x_offset + 18;
    set_cell(row, c, child);
    break;
  }
  refresh();
  layout_from(r);
}

void TreeSheetGrid::child_removed(TreeLabel *label, TreeLabel *removed) {
  if (!label || !label->is_expanded() || label->owning_grid() != this) return;
  const int32_t r = label->grid_row(), c = label->grid_column();
  int32_t row = -1;
  if (removed && removed->owning_grid() == this) {
    row = removed->grid_row();
  } else {
    // The links no longer hold the removed child, so the first row that does not match the
    // remaining children is taken as its row.
    int32_t at = r + 1;
    for (TreeLabel *child = label->first_outline_child(); child;
         child = child->next_outline_sibling()) {
      if (cell(at, c) != child) break;
      at += 1 + visible_descendants(child);
    }
    row = at;
  }
  if (row <= r || row >= row_count()) return;
  // Clearing first folds an expanded branch, so a single row is left to remove.
  clear_cell(row, c);
  remove_row(row);
  refresh();
  layout_from(r);
}

void TreeSheetGrid::change_rows(int32_t a, int32_t b) {
  // Removal runs from the bottom so that the rows still to go keep their numbers; equal arguments
  // do nothing.
  if (a < b)
    for (int32_t i = a; i < b; ++i) insert_row(i);
  else
    for (int32_t i = a - 1; i >= b; --i) remove_row(i);
}

Control *TreeSheetGrid::clear_cell(int32_t r, int32_t c) {
  TreeLabel *label = dynamic_cast<TreeLabel *>(cell(r, c));
  if (label && label->is_expanded()) {
    // Collapsed while the label is still in its cell, since collapse needs its grid and row.
    collapse(label);
    // Collapsing keeps the branch's own state: it shows again expanded
    // only when marked so.
  }
  return SheetGrid::clear_cell(r, c);
}

void TreeSheetGrid::toggle(TreeLabel *label) {
  if (label->is_expanded())
    collapse(label);
  else
    expand(label);
}

void TreeSheetGrid::press(const Point &p) {
  const int32_t r = row_at(p.y), c = column_at(p.x);
  TreeLabel *label = dynamic_cast<TreeLabel *>(cell(r, c));
  // The triangle is tested in the label's own coordinates, so its left edge is taken off.
  if (label && label->triangle_hit(p.x - label->rect().left)) {
    set_current(r);
    toggle(label);
    return;
  }
  SheetGrid::press(p);
}

int32_t TreeSheetGrid::on_key(int32_t key) {
  if (key == KEY_ENTER) {
    TreeLabel *label = dynamic_cast<TreeLabel *>(cell(current_row_, 0));
    if (label && label->has_outline_children()) {
      toggle(label);
      return 1;
    }
  }
  return SheetGrid::on_key(key);
}

bool TreeSheetGrid::highlight_outline(TreeLabel *label, uint8_t flag) {
  bool changed = false;
  for (TreeLabel *l = label; l; l = l->next_outline_sibling()) {
    // The |= makes the call in any case, where || would stop at the first change. Children of
    // collapsed labels are reached too.
    changed |= l->set_highlighted(flag);
    if (TreeLabel *child = l->first_outline_child()) changed |= highlight_outline(child, flag);
  }
  return changed;
}

bool TreeSheetGrid::highlight_all(uint8_t flag) {
  bool changed = false;
  for (int32_t r = first_body_row(); r < row_count(); ++r) {
    Control *c = cell(r, 0);
    // Tested before LabelBox, because a tree label is one too and its children would then be
    // passed over.
    if (TreeLabel *label = dynamic_cast<TreeLabel *>(c))
      changed |= highlight_outline(label, flag);
    else if (LabelBox *box = dynamic_cast<LabelBox *>(c))
      changed |= box->set_highlighted(flag);
  }
  return changed;
}
