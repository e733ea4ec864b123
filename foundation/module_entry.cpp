/*
 * Defines the module-wide globals, creates the tracker registry at start-up and deletes it at
 * shutdown.
 */
#include "foundation/module_entry.h"

#include <new>

#include "foundation/item_tracker.h"

const char *product_name = nullptr;
const char *product_version = nullptr;
ItemTrackerRegistry *item_tracker_registry = nullptr;
int scene_loaded_flag = 1;

uintptr_t module_startup() {
  product_name = "Halcyra";
  product_version = "1.0";
  // A repeated start-up keeps the existing registry; a failed allocation gives null and a 0
  // result.
  if (!item_tracker_registry) item_tracker_registry = new (std::nothrow) ItemTrackerRegistry();
  return item_tracker_registry ? 1 : 0;
}

void module_shutdown() {
  delete item_tracker_registry;
  item_tracker_registry = nullptr;
}
