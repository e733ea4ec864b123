#include "toolkit/tree_node.h"

using Links = TreeLinks<TreeNode>;

TreeNode::~TreeNode() {
  detach();
  // Each child's destructor detaches it, so the next one becomes first.
  while (first_child_) delete first_child_;
}

TreeNode *TreeNode::add_child(TreeNode *node) {
  Links::add_child(this, node);
  return this;
}

void TreeNode::append_sibling(TreeNode *node) { last_sibling()->insert_chain(node); }

TreeNode *TreeNode::insert_chain(TreeNode *node) { return Links::insert_chain(this, node); }
TreeNode *TreeNode::detach() { return Links::detach(this); }
TreeNode *TreeNode::last_child() const { return Links::last_child(this); }
TreeNode *TreeNode::previous_sibling() const { return Links::previous_sibling(this); }
TreeNode *TreeNode::last_sibling() { return Links::last_sibling(this); }

OutlineNode::~OutlineNode() {
  TreeLinks<OutlineNode>::detach(this);
  while (OutlineNode *child = first_child_) {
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
