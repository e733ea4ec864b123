// The layout-item tracker registry and the scene item-name list.
//
// A TrackedItem keeps, per layout item that a setting follows, the item's
// name, its current host id and a cache of its motion at one time, refreshed
// from the host on demand.  Host ids are not stable across scene loads, so
// the registry binds every record's name to an id again after a scene load
// and each time an option panel opens.
#pragma once

#include "foundation/geom_math.h"
#include "foundation/item_lists.h"

// Channels of a tracked item that a setting can follow; angles in degrees.
enum ItemChannel {
  ITEM_CHANNEL_POSITION_X = 0,           // position minus pivot: 0, 1, 2
  ITEM_CHANNEL_HEADING = 3,              // rotation: 3, 4, 5
  ITEM_CHANNEL_SCALE_X = 6,              // 6, 7, 8
  ITEM_CHANNEL_VELOCITY_X = 9,           // world velocity: 9, 10, 11
  ITEM_CHANNEL_ANGULAR_VELOCITY_X = 12,  // world angular velocity: 12, 13, 14
  ITEM_CHANNEL_ORIENTATION_W = 15,       // world orientation w, x, y, z: 15-18
  ITEM_CHANNEL_WORLD_POSITION_X = 19,    // 19, 20, 21
  ITEM_CHANNEL_WORLD_HEADING = 22,       // world heading, pitch, bank: 22-24
  ITEM_CHANNEL_WORLD_SCALE_X = 25,       // 25, 26, 27
  ITEM_CHANNEL_PIVOT_X = 28,             // 28, 29, 30
  ITEM_CHANNEL_COUNT = 31
};

class TrackedItem : public ItemNameEntry {
 public:
  explicit TrackedItem(const char *item_name);

  // Refreshes the cache from the host at the time. Nothing happens without
  // an item, or when the cache already holds that time (a request for time
  // 0 always refreshes).
  void update(double t);
  // A channel's value from the cache; 0 for an unknown channel.
  double channel(int channel) const;
  // Binds the record to a host id (none for no item). A new id drops the
  // cache back to its initial values, so that nothing of the old item is
  // read for the new one.
  void bind(HostItemID id);

  int ref_count = 0;
  double time = 0.0;
  GeomVector position;
  GeomVector pivot;
  GeomVector rotation;  // heading, pitch, bank in radians
  GeomVector scale{1, 1, 1};
  GeomVector world_position;
  double world_heading = 0.0, world_pitch = 0.0, world_bank = 0.0;
  GeomQuaternion world_orientation;
  GeomVector world_scale{1, 1, 1};
  GeomVector world_velocity;          // units per second
  GeomVector world_angular_velocity;  // radians per second
  double world_matrix[16];

 private:
  void reset_cache();
  bool cache_valid_ = false;
};

class ItemTrackerRegistry : public ItemNameList {
 public:
  ItemTrackerRegistry() = default;
  // Deletes every tracked record.
  ~ItemTrackerRegistry() override;

  // The record of that exact name, created (and bound) when there is none;
  // its reference count is raised.
  TrackedItem *acquire_by_name(const char *name);
  // Binds the record's name to a host id, ignoring case: every object, then
  // the name "(none)" (no item), then every camera, light and bone. When
  // nothing matches the record keeps its id.
  void resolve_item(TrackedItem *record);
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
