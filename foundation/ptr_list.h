// A doubly linked list of untyped item pointers with a current-node cursor.
// The list owns its nodes, never its items.
#pragma once

struct PtrListNode {
  PtrListNode *next = nullptr;
  PtrListNode *previous = nullptr;
  void *item = nullptr;

  explicit PtrListNode(void *node_item) : item(node_item) {}
  virtual ~PtrListNode() = default;
};

class PtrList {
 public:
  PtrList() = default;
  PtrList(const PtrList &) = delete;
  PtrList &operator=(const PtrList &) = delete;
  virtual ~PtrList();

  // Every insertion makes the new node current.
  virtual void insert_before_current(void *item);
  virtual void clear();

  void prepend(void *item);
  void append(void *item);

  void *current() const { return current_ ? current_->item : nullptr; }
  // restart: the cursor goes to the head (tail); otherwise it moves one
  // node on (back), staying none when it is none.
  void *next(int restart);
  void *previous(int restart);
  // The item at a 0-based position, which becomes current; none (cursor
  // unchanged) when out of range.
  void *at(int index);
  // Position of the first node holding exactly this pointer, which becomes
  // current; -1 (cursor unchanged) when absent.
  int index_of(const void *item);
  // Unlinks the current node and returns its item; the cursor moves to the
  // successor, or to the predecessor when the tail was removed.
  void *remove_current();

  int count() const { return count_; }
  bool empty() const { return count_ == 0; }

 protected:
  int count_ = 0;
  PtrListNode *head_ = nullptr;
  PtrListNode *tail_ = nullptr;
  PtrListNode *current_ = nullptr;
};
