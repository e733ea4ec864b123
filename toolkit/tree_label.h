// A grid label with an outline: an indent, a disclosure triangle, connector
// lines and outline child labels, which a tree grid shows as rows below it
// while it is expanded.
#pragma once

#include "toolkit/label_box.h"
#include "toolkit/tree_node.h"

class TreeLabel : public LabelBox, public OutlineNode {
 public:
  explicit TreeLabel(Control *parent = nullptr);
  // Unlinks the label from the outline.  Outline child labels that sit in
  // a control tree are left to it; those that sit in none are freed here,
  // so that no label is ever freed twice nor left behind.
  ~TreeLabel() override;

  void paint_text() override;
  void draw_frame() override;
  virtual void draw_triangle(bool expanded);
  virtual void mark_expanded();
  virtual void mark_collapsed();

  // The outline changes; a grid that shows this label adds or removes the
  // rows.
  OutlineNode *add_child(OutlineNode *node) override;
  OutlineNode *detach() override;

  bool is_expanded() const { return expanded_ != 0; }
  bool has_outline_children() const { return outline_first_child() != nullptr; }
  TreeLabel *first_outline_child() const;
  TreeLabel *next_outline_sibling() const;
  TreeLabel *parent_label() const;
  // True on the triangle: the label has outline child nodes and x lies
  // between the text offset and the offset plus the indent.
  bool triangle_hit(int32_t x) const;

  int32_t indent = 16;
  uint32_t triangle_colour = rgb_colour(255, 0, 0);
  uint32_t connector_colour = rgb_colour(100, 100, 100);

 protected:
  uint8_t expanded_ = 0;

 private:
  void draw_connectors();
};
