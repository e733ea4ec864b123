/*
 * Runs two separate sets of tree links through the same TreeLinks operations, so one object can
 * sit in a control tree and in an outline at once. No last-child link is kept, so adding at the
 * end walks the sibling chain.
 */
#include "toolkit/tree_node.h"

using Links = TreeLinks<TreeNode>;

TreeNode::~TreeNode() {
  // Detached first so that the parent's chain does not keep a pointer to a freed node.
  detach();
  // Each child's destructor detaches it, so the next one becomes first.
  while (first_child_) delete first_child_;
}

TreeNode *TreeNode::add_child(TreeNode *node) {
  Links::add_child(this, node);
  return this;
}

// insert_chain overwrites the next link, so it starts from the last sibling, where that link is
// null.
void TreeNode::append_sibling(TreeNode *node) { last_sibling()->insert_chain(node); }

TreeNode *TreeNode::insert_chain(TreeNode *node) { return Links::insert_chain(this, node); }
TreeNode *TreeNode::detach() { return Links::detach(this); }
TreeNode *TreeNode::last_child() const { return Links::last_child(this); }
TreeNode *TreeNode::previous_sibling() const { return Links::previous_sibling(this); }
TreeNode *TreeNode::last_sibling() { return Links::last_sibling(this); }

OutlineNode::~OutlineNode() {
  TreeLinks<OutlineNode>::detach(this);
  while (OutlineNode *child = first_child_) {
    // Moved on before the child's own link is cleared, or the rest of the chain would be lost.
    first_child_ = child->next_sibling_;
    child->parent_ = nullptr;
    child->next_sibling_ = nullptr;
  }
}

OutlineNode *OutlineNode::add_child(OutlineNode *node) {
  TreeLinks<OutlineNode>::add_child(this, node);
  return this;
}

OutlineNode *OutlineNode::detach() { return TreeLinks<OutlineNode>::detach(this); }

OutlineNode *OutlineNode::outline_last_child() const {
  return TreeLinks<OutlineNode>::last_child(this);
}
OutlineNode *OutlineNode::outline_previous_sibling() const {
  return TreeLinks<OutlineNode>::previous_sibling(this);
}
OutlineNode *OutlineNode::outline_last_sibling() {
  return TreeLinks<OutlineNode>::last_sibling(this);
}
OutlineNode *OutlineNode::outline_insert_chain(OutlineNode *node) {
  return TreeLinks<OutlineNode>::insert_chain(this, node);
}
void OutlineNode::outline_append_sibling(OutlineNode *node) {
  outline_last_sibling()->outline_insert_chain(node);
}
int OutlineNode::outline_child_count() const {
  // Counts direct children only, not theirs.
  int n = 0;
  for (OutlineNode *c = first_child_; c; c = c->next_sibling_) ++n;
  return n;
}
