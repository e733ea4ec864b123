#include "foundation/item_tracker.h"

#include "foundation/host_globals.h"
#include "foundation/module_entry.h"

ItemNameList scene_item_names;

ItemTrackerRegistry::~ItemTrackerRegistry() {
  while (ItemNameEntry *entry = static_cast<ItemNameEntry *>(next(1))) {
    remove_current();
    delete entry;
  }
}

void ItemTrackerRegistry::resolve_all() {}

void build_item_name_list() {
  if (!host_item_info) return;
  const int types[] = {HOST_ITEM_OBJECT, HOST_ITEM_LIGHT, HOST_ITEM_CAMERA};
  for (int type : types) {
    for (HostItemID id = host_item_info->first(type, HOST_ITEM_NONE); id;
         id = host_item_info->next(id))
      scene_item_names.append(new ItemNameEntry(id, host_item_info->name(id)));
  }
  if (item_tracker_registry) item_tracker_registry->resolve_all();
}

void clear_item_name_list() {
  while (ItemNameEntry *entry =
             static_cast<ItemNameEntry *>(scene_item_names.next(1))) {
    scene_item_names.remove_current();
    delete entry;
  }
}

void refresh_tracked_items_if_loaded() {
  if (!scene_loaded_flag) return;
  scene_loaded_flag = 0;
  if (item_tracker_registry) item_tracker_registry->resolve_all();
}
