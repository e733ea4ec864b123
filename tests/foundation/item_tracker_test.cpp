#include "foundation/item_tracker.h"

#include "host/module/standin_host.h"
#include "tests/foundation/fake_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Moves along x at 3 units per second and spins about the up axis at
// 1 radian per second; its axes carry a scale of 2.
void moving_spinning(int code, double t, double out[3]) {
  const double c = std::cos(t), s = std::sin(t);
  switch (code) {
    case HOST_PARAM_POSITION:
    case HOST_PARAM_WORLD_POSITION:
      out[0] = 3.0 * t;
      out[1] = out[2] = 0.0;
      break;
    case HOST_PARAM_RIGHT:
      out[0] = 2 * c, out[1] = 0, out[2] = -2 * s;
      break;
    case HOST_PARAM_UP:
      out[0] = 0, out[1] = 2, out[2] = 0;
      break;
    case HOST_PARAM_FORWARD:
      out[0] = 2 * s, out[1] = 0, out[2] = 2 * c;
      break;
    case HOST_PARAM_ROTATION:
      out[0] = t, out[1] = out[2] = 0.0;
      break;
    case HOST_PARAM_SCALE:
      out[0] = out[1] = out[2] = 2.0;
      break;
  }
}

}  // namespace

TEST(ItemTracker, VelocityAngularVelocityAndChannels) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Boat", moving_spinning}};
  TrackedItem *boat = item_tracker_registry->acquire_by_name("Boat");
  ASSERT_EQ(boat->item_id, host.id_of(0));
  boat->update(1.0);

  EXPECT_NEAR(boat->world_velocity.x, 3.0, 1e-9);
  EXPECT_NEAR(boat->world_velocity.y, 0.0, 1e-12);
  EXPECT_NEAR(boat->world_velocity.z, 0.0, 1e-12);
  const double spin = 60.0 * std::sin(1.0 / 60.0);
  EXPECT_NEAR(std::fabs(boat->world_angular_velocity.y), spin, 1e-9);
  EXPECT_LT(spin, 1.0);
  EXPECT_NEAR(boat->world_angular_velocity.x, 0.0, 1e-12);
  EXPECT_NEAR(boat->world_angular_velocity.z, 0.0, 1e-12);

  // The axes' lengths are the world scale; the orientation is a unit
  // rotation of 1 radian about y.
  EXPECT_NEAR(boat->world_scale.x, 2.0, 1e-12);
  EXPECT_NEAR(boat->world_orientation.w, std::cos(0.5), 1e-12);
  EXPECT_NEAR(std::fabs(boat->world_orientation.y), std::sin(0.5), 1e-12);
  EXPECT_NEAR(std::fabs(boat->world_heading), 1.0, 1e-12);

  const double deg = 180.0 / 3.14159265359;
  struct Case {
    int channel;
    double value;
  } cases[] = {{0, 3.0},  {3, deg},  {6, 2.0},  {9, 3.0},  {15, std::cos(0.5)}, {19, 3.0},
               {20, 0.0}, {25, 2.0}, {27, 2.0}, {28, 0.0}, {31, 0.0},           {-1, 0.0}};
  for (const Case &c : cases) EXPECT_NEAR(boat->channel(c.channel), c.value, 1e-9) << c.channel;
  EXPECT_NEAR(std::fabs(boat->channel(22)), deg, 1e-9);
  EXPECT_NEAR(std::fabs(boat->channel(13)), spin, 1e-9);
}

TEST(ItemTracker, PivotAndWorldMatrix) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Buoy", [](int code, double, double out[3]) {
                   if (code == HOST_PARAM_PIVOT) out[0] = 1, out[1] = 2, out[2] = 0;
                   if (code == HOST_PARAM_POSITION) out[0] = 10, out[1] = 0, out[2] = 0;
                   if (code == HOST_PARAM_WORLD_POSITION) out[0] = 5, out[1] = 5, out[2] = 5;
                   if (code == HOST_PARAM_RIGHT) out[0] = 3;  // scaled 3 along x
                 }}};
  TrackedItem *buoy = item_tracker_registry->acquire_by_name("Buoy");
  buoy->update(0.5);
  // A point p maps to (p - pivot) x [R; U; F] + world position.
  GeomVector p;
  transform_point(p, GeomVector(2, 2, 1), buoy->world_matrix);
  EXPECT_NEAR(p.x, 8, 1e-12);
  EXPECT_NEAR(p.y, 5, 1e-12);
  EXPECT_NEAR(p.z, 6, 1e-12);
  EXPECT_NEAR(buoy->world_position.x, 2, 1e-12);  // the origin mapped
  EXPECT_NEAR(buoy->world_position.y, 3, 1e-12);
  EXPECT_NEAR(buoy->channel(0), 9, 1e-12);  // position minus pivot
  EXPECT_NEAR(buoy->channel(29), 2, 1e-12);
}

TEST(ItemTracker, ZeroLengthAxesGiveSoundValues) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Flat",
                 [](int code, double, double out[3]) {
                   if (code == HOST_PARAM_UP) out[1] = 0.0;  // scaled to nothing along y
                 }},
                {HOST_ITEM_OBJECT, "Gone", [](int code, double, double out[3]) {
                   if (code >= HOST_PARAM_RIGHT && code <= HOST_PARAM_FORWARD)
                     out[0] = out[1] = out[2] = 0;
                 }}};
  for (const char *name : {"Flat", "Gone"}) {
    TrackedItem *item = item_tracker_registry->acquire_by_name(name);
    item->update(1.0);
    for (int c = 0; c < ITEM_CHANNEL_COUNT; ++c)
      EXPECT_TRUE(std::isfinite(item->channel(c))) << name << " " << c;
    // The missing axis is rebuilt (or the identity taken): no rotation.
    EXPECT_NEAR(item->world_orientation.w, 1.0, 1e-12) << name;
    EXPECT_NEAR(item->world_angular_velocity.length(), 0.0, 1e-12) << name;
  }
}

TEST(ItemTracker, UpdateCachesByTimeExceptAtZero) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Boat", moving_spinning}};
  TrackedItem *boat = item_tracker_registry->acquire_by_name("Boat");
  boat->update(2.5);
  const int one = host.param_queries;
  EXPECT_GT(one, 0);
  boat->update(2.5);
  EXPECT_EQ(host.param_queries, one);
  boat->update(0.0);
  boat->update(0.0);
  EXPECT_EQ(host.param_queries, 3 * one);

  // An unbound record never queries and reads its initial cache.
  TrackedItem *none = item_tracker_registry->acquire_by_name("(none)");
  EXPECT_EQ(none->item_id, HOST_ITEM_NONE);
  none->update(1.0);
  EXPECT_EQ(host.param_queries, 3 * one);
  EXPECT_EQ(none->channel(19), 0.0);
  EXPECT_EQ(none->channel(6), 1.0);
  EXPECT_EQ(none->channel(15), 1.0);
}

TEST(ItemTracker, ResolvingByName) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_LIGHT, "Sea", nullptr},
                {HOST_ITEM_CAMERA, "Sea", nullptr},
                {HOST_ITEM_OBJECT, "SEA", nullptr},
                {HOST_ITEM_LIGHT, "Sun", nullptr},
                {HOST_ITEM_CAMERA, "(NONE)", nullptr}};
  ItemTrackerRegistry &reg = *item_tracker_registry;
  TrackedItem *sea = reg.acquire_by_name("sea");
  EXPECT_EQ(sea->item_id, host.id_of(2));  // objects first, case ignored
  EXPECT_EQ(reg.acquire_by_name("Sun")->item_id, host.id_of(3));
  EXPECT_EQ(reg.acquire_by_name("(none)")->item_id, HOST_ITEM_NONE);  // before cameras
  EXPECT_EQ(reg.acquire_by_name("sea"), sea);  // the same record, counted twice
  EXPECT_EQ(sea->ref_count, 2);
  EXPECT_NE(reg.acquire_by_name("Sea"), sea);  // acquire matches names exactly

  // The host renames the object: no match, the record keeps its id.
  host.items[2].name = "Ocean";
  host.items[0].name = "Lamp";
  host.items[1].name = "Cam";
  reg.resolve_all();
  EXPECT_EQ(sea->item_id, host.id_of(2));
}

// After a scene load ids change: the re-bind happens once before the next
// frame, and nothing cached for the old id is read for the new one.
TEST(ItemTracker, SceneLoadRebindsOnceAndDropsTheCache) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Boat", moving_spinning}};
  TrackedItem *boat = item_tracker_registry->acquire_by_name("Boat");
  boat->update(2.5);
  EXPECT_NEAR(boat->channel(0), 7.5, 1e-12);

  // The scene is loaded again: the boat is now the second object, standing
  // at x = 100.
  host.items = {{HOST_ITEM_OBJECT, "Dock", nullptr},
                {HOST_ITEM_OBJECT, "Boat", [](int code, double, double out[3]) {
                   if (code == HOST_PARAM_POSITION) out[0] = 100;
                 }}};
  scene_loaded_flag = 1;
  const int before = host.first_calls;
  refresh_tracked_items_if_loaded();
  const int one_bind = host.first_calls - before;
  EXPECT_GT(one_bind, 0);
  refresh_tracked_items_if_loaded();
  EXPECT_EQ(host.first_calls - before, one_bind);
  EXPECT_EQ(scene_loaded_flag, 0);
  EXPECT_EQ(boat->item_id, host.id_of(1));

  boat->update(2.5);  // same time, new id: queried again
  EXPECT_NEAR(boat->channel(0), 100.0, 1e-12);
}

TEST(ItemTracker, SceneItemNameListOrder) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_CAMERA, "Camera", nullptr},
                {HOST_ITEM_LIGHT, "Sun", nullptr},
                {HOST_ITEM_OBJECT, "Sea", nullptr},
                {HOST_ITEM_OBJECT, "Boat", nullptr}};
  TrackedItem *rec = item_tracker_registry->acquire_by_name("Sun");
  host.items[1].name = "Key";
  host.items.push_back({HOST_ITEM_LIGHT, "Sun", nullptr});
  build_item_name_list();
  std::vector<std::string> names;
  for (void *p = scene_item_names.next(1); p; p = scene_item_names.next(0))
    names.push_back(static_cast<ItemNameEntry *>(p)->name.text());
  EXPECT_EQ(names, (std::vector<std::string>{"Sea", "Boat", "Key", "Sun", "Camera"}));
  EXPECT_EQ(rec->item_id, host.id_of(4));  // opening a panel re-binds
  clear_item_name_list();
  EXPECT_EQ(scene_item_names.count(), 0);
}

// The tracker over the stand-in host's scene: a boat sailing at 3 units per
// second along the local x of a parent turned a quarter turn.
TEST(ItemTracker, OverTheStandinHostScene) {
  StandinHost standin;
  SceneItem rig, boat;
  rig.name = "Rig";
  rig.id = scene_item_id(SceneItemKind::Object, 0);
  rig.channels[3].keys = {{0.0, M_PI / 2}};
  boat.name = "Boat";
  boat.id = scene_item_id(SceneItemKind::Object, 1);
  boat.parent = rig.id;
  boat.channels[0].keys = {{0.0, 0.0}, {10.0, 30.0}};
  standin.scene.items = {rig, boat};

  const HostItemInfo *saved = host_item_info;
  host_item_info =
      static_cast<const HostItemInfo *>(StandinHost::global_func()(HOST_SERVICE_ITEM_INFO, 0));
  ItemTrackerRegistry registry;
  TrackedItem *tracked = registry.acquire_by_name("boat");
  tracked->update(5.0);
  EXPECT_NEAR(tracked->world_velocity.x, 0.0, 1e-9);
  EXPECT_NEAR(tracked->world_velocity.z, -3.0, 1e-9);
  EXPECT_NEAR(tracked->channel(19), 0.0, 1e-9);
  EXPECT_NEAR(tracked->channel(21), -15.0, 1e-9);
  EXPECT_NEAR(std::fabs(tracked->channel(22)), 90.0, 1e-6);
  EXPECT_NEAR(tracked->world_angular_velocity.length(), 0.0, 1e-12);
  host_item_info = saved;
}
