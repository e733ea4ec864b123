/*
 * Linear searches over PtrList plus reference counting kept in the items themselves. Each search
 * walks with the list's own cursor, so it loses the caller's position and must not run inside
 * another walk of the same list.
 */
#include "foundation/item_lists.h"

NamedItem *NamedItemList::find_by_name(const TextString &name) {
  for (void *item = next(1); item; item = next(0)) {
    NamedItem *named = static_cast<NamedItem *>(item);
    if (named->name.equals(name)) return named;
  }
  return nullptr;
}

NamedItem *NamedItemList::find_by_name(const char *name) { return find_by_name(TextString(name)); }

NamedItem *NamedItemList::find_by_name_nocase(const TextString &name) {
  for (void *item = next(1); item; item = next(0)) {
    NamedItem *named = static_cast<NamedItem *>(item);
    if (named->name.compare_nocase(name.text()) == 0) return named;
  }
  return nullptr;
}

NamedItem *NamedItemList::find_by_name_nocase(const char *name) {
  return find_by_name_nocase(TextString(name));
}

ItemNameEntry *ItemNameList::find_by_id(HostItemID id) {
  for (void *item = next(1); item; item = next(0)) {
    ItemNameEntry *entry = static_cast<ItemNameEntry *>(item);
    if (entry->item_id == id) return entry;
  }
  return nullptr;
}

ItemNameEntry *ItemNameList::find_by_name(const TextString &name) {
  for (void *item = next(1); item; item = next(0)) {
    ItemNameEntry *entry = static_cast<ItemNameEntry *>(item);
    if (entry->name.equals(name)) return entry;
  }
  return nullptr;
}

void RefCountedList::clear() {
  // The counts are reset while the nodes still lead to the items; clearing first would leave stale
  // counts behind.
  for (PtrListNode *node = head_; node; node = node->next)
    static_cast<RefCountedItem *>(node->item)->ref_count = 0;
  PtrList::clear();
}

int RefCountedList::add_ref_indexed(RefCountedItem *item) {
  ++item->ref_count;
  int index = index_of(item);
  if (index >= 0) return index;
  insert_before_current(item);
  return index;
}

void RefCountedList::add_ref(RefCountedItem *item) {
  ++item->ref_count;
  // A repeated add raises only the count, so an item has one node however often it is added.
  if (index_of(item) == -1) append(item);
}

RefCountedItem *RefCountedList::release_current() {
  RefCountedItem *item = static_cast<RefCountedItem *>(current());
  if (!item) return nullptr;
  // A count of 2 drops to 1 and the node stays; a count of 1 drops to 0 and the node goes. The
  // item itself is not deleted.
  int before = item->ref_count--;
  if (before <= 1) remove_current();
  return item;
}
