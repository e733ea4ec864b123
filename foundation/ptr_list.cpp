/*
 * Implements the list by relinking nodes around one shared cursor, which insertion, traversal,
 * lookup and removal all move. Nested walks over the same list therefore disturb each other. Null
 * links mark the two ends, and head_, tail_ and count_ are updated with each change.
 */
#include "foundation/ptr_list.h"

PtrList::~PtrList() { PtrList::clear(); }

void PtrList::prepend(void *item) {
  PtrListNode *node = new PtrListNode(item);
  node->next = head_;
  if (head_)
    head_->previous = node;
  else
    tail_ = node;
  head_ = node;
  current_ = node;
  ++count_;
}

void PtrList::append(void *item) {
  PtrListNode *node = new PtrListNode(item);
  node->previous = tail_;
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  current_ = node;
  ++count_;
}

void PtrList::insert_before_current(void *item) {
  // With no current node, as after a walk past the end, the item goes to the head even when the
  // list has nodes.
  if (!current_ || current_ == head_) {
    prepend(item);
    return;
  }
  PtrListNode *node = new PtrListNode(item);
  node->previous = current_->previous;
  node->next = current_;
  current_->previous->next = node;
  current_->previous = node;
  current_ = node;
  ++count_;
}

void *PtrList::next(int restart) {
  if (restart)
    current_ = head_;
  else if (current_)
    current_ = current_->next;
  // Null ends a walk, but a stored null item looks the same to the caller.
  return current();
}

void *PtrList::previous(int restart) {
  if (restart)
    current_ = tail_;
  else if (current_)
    current_ = current_->previous;
  return current();
}

void *PtrList::at(int index) {
  if (index < 0 || index >= count_) return nullptr;
  PtrListNode *node = head_;
  for (int i = 0; i < index; ++i) node = node->next;
  current_ = node;
  return node->item;
}

int PtrList::index_of(const void *item) {
  int index = 0;
  for (PtrListNode *node = head_; node; node = node->next, ++index) {
    if (node->item == item) {
      current_ = node;
      return index;
    }
  }
  return -1;
}

void *PtrList::remove_current() {
  PtrListNode *node = current_;
  if (!node) return nullptr;
  if (node->previous)
    node->previous->next = node->next;
  else
    head_ = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    tail_ = node->previous;
  // The cursor is already on the successor: after removing B from A, B, C it stands on C, and
  // next(0) would step past it.
  current_ = node->next ? node->next : node->previous;
  void *item = node->item;
  delete node;
  --count_;
  return item;
}

void PtrList::clear() {
  PtrListNode *node = head_;
  while (node) {
    // The link must be read before its node is deleted.
    PtrListNode *following = node->next;
    delete node;
    node = following;
  }
  head_ = tail_ = current_ = nullptr;
  count_ = 0;
}
