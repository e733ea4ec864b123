// PtrList variants with look-ups: by name, by host item id, and with
// per-item reference counts. None of them deletes its items.
#pragma once

#include "foundation/ptr_list.h"
#include "foundation/text_string.h"
#include "sdk/host_services.h"

// An item of a NamedItemList: a polymorphic object whose first field is its
// name.
struct NamedItem {
  TextString name;

  NamedItem() = default;
  explicit NamedItem(const char *item_name) : name(item_name) {}
  virtual ~NamedItem() = default;
};

class NamedItemList : public PtrList {
 public:
  // The first item whose name equals the given one, else none; the cursor
  // stays on the match (or past the end).
  virtual NamedItem *find_by_name(const TextString &name);
  virtual NamedItem *find_by_name(const char *name);
  virtual NamedItem *find_by_name_nocase(const TextString &name);
  virtual NamedItem *find_by_name_nocase(const char *name);
};

// A host item id and its name.
struct ItemNameEntry {
  HostItemID item_id = HOST_ITEM_NONE;
  TextString name;

  ItemNameEntry() = default;
  ItemNameEntry(HostItemID id, const char *item_name) : item_id(id), name(item_name) {}
  virtual ~ItemNameEntry() = default;
};

class ItemNameList : public PtrList {
 public:
  virtual ItemNameEntry *find_by_id(HostItemID id);
  // Exact, case-sensitive.
  virtual ItemNameEntry *find_by_name(const TextString &name);
};

// An item of a RefCountedList: a polymorphic object whose first field is its
// reference count.
struct RefCountedItem {
  int ref_count = 0;

  virtual ~RefCountedItem() = default;
};

class RefCountedList : public PtrList {
 public:
  // Sets every count to 0, then frees the nodes.
  void clear() override;
  // Raises the count; inserts the item before the current node when it is
  // not yet listed. Returns the item's index when it was listed already
  // (otherwise the value is no index).
  virtual int add_ref_indexed(RefCountedItem *item);

  // Raises the count; appends the item when it is not yet listed.
  void add_ref(RefCountedItem *item);
  // Lowers the current item's count; removes its node when the count was 1
  // or less. Returns the item, or none without a current item.
  RefCountedItem *release_current();
};
