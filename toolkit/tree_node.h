// Intrusive tree nodes: a parent link, a first-child link and a
// next-sibling link.  The child nodes of a node form a singly linked chain.
#pragma once

// The link operations, shared by TreeNode and OutlineNode.  Node is the
// class that holds the three links (parent_, first_child_, next_sibling_).
template <class Node>
struct TreeLinks {
  static void add_child(Node *self, Node *node) {
    node->parent_ = self;
    node->next_sibling_ = nullptr;
    if (!self->first_child_) {
      self->first_child_ = node;
      return;
    }
    Node *last = self->first_child_;
    while (last->next_sibling_) last = last->next_sibling_;
    last->next_sibling_ = node;
  }

  static Node *insert_chain(Node *self, Node *node) {
    self->next_sibling_ = node;
    node->parent_ = self->parent_;
    node->next_sibling_ = nullptr;
    return self->parent_;
  }

  static Node *detach(Node *self) {
    Node *parent = self->parent_;
    Node *found = nullptr;
    if (parent) {
      if (parent->first_child_ == self) {
        parent->first_child_ = self->next_sibling_;
        found = parent;
      } else {
        for (Node *n = parent->first_child_; n; n = n->next_sibling_) {
          if (n->next_sibling_ == self) {
            n->next_sibling_ = self->next_sibling_;
            found = parent;
            break;
          }
        }
      }
    }
    self->parent_ = nullptr;
    self->next_sibling_ = nullptr;
    return found;
  }

  static Node *last_child(const Node *self) {
    Node *n = self->first_child_;
    while (n && n->next_sibling_) n = n->next_sibling_;
    return n;
  }

  static Node *previous_sibling(const Node *self) {
    if (!self->parent_) return nullptr;
    for (Node *n = self->parent_->first_child_; n; n = n->next_sibling_)
      if (n->next_sibling_ == self) return n;
    return nullptr;
  }

  static Node *last_sibling(Node *self) {
    Node *n = self;
    while (n->next_sibling_) n = n->next_sibling_;
    return n;
  }
};

class TreeNode {
 public:
  TreeNode() = default;
  TreeNode(const TreeNode &) = delete;
  TreeNode &operator=(const TreeNode &) = delete;
  // Detaches the node, then deletes its child nodes one by one.
  virtual ~TreeNode();

  // Makes a detached node the last child of this node; returns this node.
  TreeNode *add_child(TreeNode *node);
  // Inserts a detached node after the last sibling of this node.
  void append_sibling(TreeNode *node);
  // Links a detached node directly after this node; returns the parent.
  TreeNode *insert_chain(TreeNode *node);
  // Unlinks this node; returns the former parent, or none when the
  // parent's chain does not hold this node.
  TreeNode *detach();

  TreeNode *parent() const { return parent_; }
  TreeNode *first_child() const { return first_child_; }
  TreeNode *next_sibling() const { return next_sibling_; }
  TreeNode *last_child() const;
  TreeNode *previous_sibling() const;
  TreeNode *last_sibling();

 private:
  friend struct TreeLinks<TreeNode>;
  TreeNode *parent_ = nullptr;
  TreeNode *first_child_ = nullptr;
  TreeNode *next_sibling_ = nullptr;
};

// The same links with virtual tree operations, so that a subclass can see
// nodes being added and removed.  An outline only links nodes that another
// tree owns: destroying an outline node detaches it and releases its child
// nodes without deleting them.
class OutlineNode {
 public:
  OutlineNode() = default;
  OutlineNode(const OutlineNode &) = delete;
  OutlineNode &operator=(const OutlineNode &) = delete;
  virtual ~OutlineNode();
  virtual OutlineNode *add_child(OutlineNode *node);
  virtual OutlineNode *detach();

  OutlineNode *outline_parent() const { return parent_; }
  OutlineNode *outline_first_child() const { return first_child_; }
  OutlineNode *outline_next_sibling() const { return next_sibling_; }
  OutlineNode *outline_last_child() const;
  OutlineNode *outline_previous_sibling() const;
  OutlineNode *outline_last_sibling();
  // Links a detached node directly after this node; returns the parent.
  OutlineNode *outline_insert_chain(OutlineNode *node);
  // Inserts a detached node after the last sibling of this node.
  void outline_append_sibling(OutlineNode *node);
  // Number of outline child nodes.
  int outline_child_count() const;

 private:
  friend struct TreeLinks<OutlineNode>;
  OutlineNode *parent_ = nullptr;
  OutlineNode *first_child_ = nullptr;
  OutlineNode *next_sibling_ = nullptr;
};
