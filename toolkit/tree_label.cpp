/*
 * Paints an outline label inside a grid cell and keeps the grid in step with the outline links.
 * Adding or detaching a child changes the links first and then calls the TreeSheetGrid that holds
 * the parent, which moves the rows; a collapsed parent is just refreshed. Triangle, text and
 * connectors are all placed from text_x_offset and indent.
 */
#include "toolkit/tree_label.h"

#include "toolkit/tree_sheet_grid.h"

TreeLabel::TreeLabel(Control *parent) : LabelBox(parent) {
  minimum_height = 16;
  minimum_width = 20;
}

TreeLabel::~TreeLabel() {
  // The qualified calls bypass the virtual detach, so the unlinking itself asks no grid to change
  // rows during destruction. Each pass unlinks the first child, which ends the loop.
  OutlineNode::detach();
  while (OutlineNode *child = outline_first_child()) {
    child->OutlineNode::detach();
    TreeLabel *label = dynamic_cast<TreeLabel *>(child);
    if (label && !label->TreeNode::parent()) delete label;
  }
}

TreeLabel *TreeLabel::first_outline_child() const {
  return dynamic_cast<TreeLabel *>(outline_first_child());
}
TreeLabel *TreeLabel::next_outline_sibling() const {
  return dynamic_cast<TreeLabel *>(outline_next_sibling());
}
TreeLabel *TreeLabel::parent_label() const { return dynamic_cast<TreeLabel *>(outline_parent()); }

void TreeLabel::mark_expanded() { expanded_ = 1; }
void TreeLabel::mark_collapsed() { expanded_ = 0; }

bool TreeLabel::triangle_hit(int32_t x) const {
  return has_outline_children() && text_x_offset < x && x < text_x_offset + indent;
}

OutlineNode *TreeLabel::add_child(OutlineNode *node) {
  OutlineNode *result = OutlineNode::add_child(node);
  if (in_grid_cell()) {
    TreeSheetGrid *tree = dynamic_cast<TreeSheetGrid *>(grid_);
    if (tree && expanded_)
      tree->child_added(this);
    else
      refresh();
  }
  return result;
}

OutlineNode *TreeLabel::detach() {
  // Unlinked before the grid is told, because child_removed walks the children that remain. The
  // result is null when there was no parent, and then no grid is called.
  OutlineNode *former = OutlineNode::detach();
  TreeLabel *parent = dynamic_cast<TreeLabel *>(former);
  if (parent && parent->in_grid_cell()) {
    TreeSheetGrid *tree = dynamic_cast<TreeSheetGrid *>(parent->grid_);
    if (tree && parent->is_expanded())
      tree->child_removed(parent, this);
    else
      parent->refresh();
  }
  return former;
}

void TreeLabel::draw_triangle(bool expanded) {
  const int32_t left = text_x_offset + 3, top = (rect_.height() - 7) / 2;
  // Five lines of 9, 7, 5, 3 and 1 pixels: stacked downwards they point down for an expanded
  // label, side by side they point right for a collapsed one.
  for (int32_t k = 0; k < 5; ++k) {
    for (int32_t j = k; j <= 8 - k; ++j) {
      if (expanded)
        draw_rgb_pixel(Point{left + j, top + 2 + k}, triangle_colour);
      else
        draw_rgb_pixel(Point{left + k, top + j}, triangle_colour);
    }
  }
}

void TreeLabel::draw_frame() {
  if ((frame_style == 2 || frame_style == 4) && frame_mode == 0) {
    const int32_t th = text_height(), mid = rect_.height() / 2;
    const int32_t x = indent + text_x_offset;
    draw_box(Rect(x - 1, mid - th / 2, text_width(text_.text()) + x, mid - th / 2 + th - 1),
             highlight_colour);
    return;
  }
  LabelBox::draw_frame();
}

void TreeLabel::draw_connectors() {
  const int32_t h = rect_.height(), mid = h / 2;
  // Each outline level's line runs half an indent left of that level's
  // text column, through the rows of the labels that follow on that level.
  int32_t level_x = text_x_offset;
  const TreeLabel *level = this;
  bool own = true;
  // The outermost label gets no line, as it has no parent. With an offset of 36 and an indent of
  // 16, the label's own line is at 36 + 8 - 18 = 26 and its parent's at 8.
  while (level && level->parent_label()) {
    const int32_t x = level_x + indent / 2 - 18;
    const bool continues = level->outline_next_sibling() != nullptr;
    if (own) {
      for (int32_t y = 0; y <= (continues ? h - 1 : mid); y += 2)
        draw_rgb_pixel(Point{x, y}, connector_colour);
      for (int32_t sx = x; sx < text_x_offset + 2; sx += 2)
        draw_rgb_pixel(Point{sx, mid}, connector_colour);
    } else if (continues) {
      for (int32_t y = 0; y < h; y += 2) draw_rgb_pixel(Point{x, y}, connector_colour);
    }
    own = false;
    level = level->parent_label();
    // The same 18 pixels that TreeSheetGrid adds per level.
    level_x -= 18;
  }
}

void TreeLabel::paint_text() {
  if (!in_grid_cell()) return;
  draw();
  if (has_outline_children()) draw_triangle(expanded_ != 0);
  const int32_t w = rect_.width();
  // The text keeps two pixels clear of the label's right edge, so that a
  // long caption never runs into the next column.
  TextString shown = fit_text_with_ellipsis(this, text_.text(), 0, w - text_x_offset - indent - 1);
  // A column too narrow even for the shortened text shows none.
  if (w >= text_width(shown.text()) + indent + text_x_offset && shown.length() > 0)
    draw_text(indent + text_x_offset, rect_.height() / 2 - text_height() / 2, text_colour,
              shown.text());
  if (frame_style == 2 || frame_style == 4) draw_connectors();
}
