// Module start-up and shutdown and the module-wide globals they own.
#pragma once

#include <cstdint>

class ItemTrackerRegistry;

extern const char *product_name;     // "Halcyra" after start-up
extern const char *product_version;  // "1.0" after start-up
extern ItemTrackerRegistry *item_tracker_registry;
// 1 when the module loads; set by every load of a displacement, shader or
// pixel-filter instance; cleared when the tracked items are re-bound.
extern int scene_loaded_flag;

// Sets the product globals and creates the item tracker registry. Returns
// a non-zero value (success).
uintptr_t module_startup();
// Deletes the registry.
void module_shutdown();
