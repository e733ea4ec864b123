// The layout-item tracker registry and the scene item-name list.
//
// This file holds the small part that the module entry needs: the registry
// type (created at start-up, deleted at shutdown), the scene item-name list
// that option panels read, and the re-binding of tracked items after a
// scene load. The tracked-item records and their motion cache are completed
// here by the item tracker's own code.
#ifndef FOUNDATION_ITEM_TRACKER_H
#define FOUNDATION_ITEM_TRACKER_H

#include "foundation/item_lists.h"

class ItemTrackerRegistry : public ItemNameList {
 public:
  ItemTrackerRegistry() = default;
  // Deletes every tracked record.
  ~ItemTrackerRegistry() override;

  // Binds every record's name to a host id again.
  void resolve_all();
};

// Filled only while an option panel is open.
extern ItemNameList scene_item_names;

// Appends an entry (id and host name) for every object, then every light,
// then every camera, then re-binds the tracked items. Does nothing without
// the host's item service.
void build_item_name_list();
// Removes and deletes every entry.
void clear_item_name_list();
// When the scene-loaded flag is set: clears it and re-binds every tracked
// item by name.
void refresh_tracked_items_if_loaded();

#endif
