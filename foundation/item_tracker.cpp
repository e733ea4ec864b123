/*
 * Follows scene items by name and turns their host parameters into numbered channels. The registry
 * hands out one shared record per name and resolve_item binds it to a host id; update then samples
 * the host at a time, and channel reads only what update stored. Ids are looked up again by
 * resolve_all, after the name list is built or once a scene load has been flagged. The registry
 * and scene_item_names own their entries, although the underlying lists do not delete them.
 */
#include "foundation/item_tracker.h"

#include <algorithm>

#include "foundation/host_globals.h"
#include "foundation/module_entry.h"

// Owns the entries that build_item_name_list creates; clear_item_name_list has to free them.
ItemNameList scene_item_names;

ItemTrackerRegistry::~ItemTrackerRegistry() {
  // Restarting at the head each time is needed because the current node is removed before its item
  // is deleted.
  while (ItemNameEntry *entry = static_cast<ItemNameEntry *>(next(1))) {
    remove_current();
    delete entry;
  }
}

namespace {

// The tracker's degrees use pi to eleven decimals (not the plug-ins' ten):
// the channels it hands out, and the settings driven by them, rely on it.
const double kDegreesPerRadian = 180.0 / 3.14159265359;
// Half the sampling window in time units of the host: rates are taken between t - 1/60 and t +
// 1/60.
const double kVelocityStep = 1.0 / 60.0;

// Needs host_item_info to be set; update checks it before any read. The zeros stand if the host
// writes nothing.
GeomVector read_param(HostItemID id, int code, double t) {
  double v[3] = {0.0, 0.0, 0.0};
  host_item_info->param(id, code, t, v);
  return GeomVector(v[0], v[1], v[2]);
}

// Normalises the three axes into the rows of a rotation matrix. A zero axis
// (an item scaled to nothing along it) is rebuilt from the other two; with
// fewer than two usable axes the rotation is the identity.
void axes_to_rotation(GeomVector r, GeomVector u, GeomVector f, double m[9]) {
  // The lengths are tested before normalising, so a collapsed axis is known by its original
  // length.
  const bool has_r = r.length() > 0.0, has_u = u.length() > 0.0, has_f = f.length() > 0.0;
  r.normalize();
  u.normalize();
  f.normalize();
  if (has_r + has_u + has_f < 2) {
    identity3(m);
    return;
  }
  // At most one axis is missing here, so each cross product has two real inputs. With r = (1,0,0)
  // and u = (0,1,0), the rebuilt f is (0,0,1).
  if (!has_f) f = r.cross(u);
  if (!has_u) u = f.cross(r);
  if (!has_r) r = u.cross(f);
  const GeomVector rows[3] = {r, u, f};
  for (int i = 0; i < 3; ++i) {
    m[3 * i] = rows[i].x;
    m[3 * i + 1] = rows[i].y;
    m[3 * i + 2] = rows[i].z;
  }
}

GeomQuaternion orientation_at(HostItemID id, double t) {
  double m[9];
  axes_to_rotation(read_param(id, HOST_PARAM_RIGHT, t), read_param(id, HOST_PARAM_UP, t),
                   read_param(id, HOST_PARAM_FORWARD, t), m);
  GeomQuaternion q;
  matrix_to_quaternion(m, q);
  return q;
}

bool names_match(const TextString &name, const char *host_name) {
  return host_name && name.compare_nocase(host_name) == 0;
}

}  // namespace

TrackedItem::TrackedItem(const char *item_name) : ItemNameEntry(HOST_ITEM_NONE, item_name) {
  reset_cache();
}

// Gives neutral values, zero vectors and unit scales, which channel goes on reporting for an
// unbound item because update leaves early.
void TrackedItem::reset_cache() {
  time = 0.0;
  position = pivot = rotation = world_position = GeomVector();
  scale = world_scale = GeomVector(1, 1, 1);
  world_heading = world_pitch = world_bank = 0.0;
  world_orientation = GeomQuaternion();
  world_velocity = world_angular_velocity = GeomVector();
  identity4(world_matrix);
  cache_valid_ = false;
}

void TrackedItem::bind(HostItemID id) {
  // Binding to the same id keeps the cache, so resolving all records again costs nothing for
  // unchanged items.
  if (id == item_id) return;
  item_id = id;
  reset_cache();
}

void TrackedItem::update(double t) {
  if (!item_id || !host_item_info) return;
  // A repeated time is served from the cache, except time 0, which is sampled afresh on every
  // call.
  if (cache_valid_ && t == time && t != 0.0) return;
  cache_valid_ = true;
  time = t;

  const HostItemID id = item_id;
  position = read_param(id, HOST_PARAM_POSITION, t);
  pivot = read_param(id, HOST_PARAM_PIVOT, t);
  scale = read_param(id, HOST_PARAM_SCALE, t);
  world_position = read_param(id, HOST_PARAM_WORLD_POSITION, t);
  rotation = read_param(id, HOST_PARAM_ROTATION, t);
  const GeomVector r = read_param(id, HOST_PARAM_RIGHT, t);
  const GeomVector u = read_param(id, HOST_PARAM_UP, t);
  const GeomVector f = read_param(id, HOST_PARAM_FORWARD, t);

  // The axes carry the scale in their lengths, so this reads the raw vectors. A length has no
  // sign, so mirroring does not show here.
  world_scale = GeomVector(r.length(), u.length(), f.length());

  // A point p of the item maps to (p - pivot) x [R; U; F] + world position.
  double to_pivot[16], axes[16];
  make_translation(to_pivot, -pivot.x, -pivot.y, -pivot.z);
  const double rows[16] = {r.x,
                           r.y,
                           r.z,
                           0.0,
                           u.x,
                           u.y,
                           u.z,
                           0.0,
                           f.x,
                           f.y,
                           f.z,
                           0.0,
                           world_position.x,
                           world_position.y,
                           world_position.z,
                           1.0};
  std::copy(rows, rows + 16, axes);
  // Points are row vectors, so the left factor applies first: the pivot moves to the origin before
  // the axes scale and turn it.
  multiply4(to_pivot, axes, world_matrix);

  double m[9];
  axes_to_rotation(r, u, f, m);
  matrix_to_euler(m, world_heading, world_pitch, world_bank);
  matrix_to_quaternion(m, world_orientation);

  // Replaces the host's position by the image of the item's own origin. With unit axes, pivot
  // (1,0,0) and host position (5,0,0) it becomes (4,0,0). It must follow the matrix, which is
  // built from the host's value.
  transform_point(world_position, GeomVector(0, 0, 0), world_matrix);

  const double dt = kVelocityStep;
  const GeomVector ahead = read_param(id, HOST_PARAM_WORLD_POSITION, t + dt);
  const GeomVector behind = read_param(id, HOST_PARAM_WORLD_POSITION, t - dt);
  // Central difference over 2 dt; it uses the host's positions directly, without the pivot shift
  // made above.
  world_velocity = ahead.minus(behind).divided(2.0 * dt);

  const GeomQuaternion q1 = orientation_at(id, t - dt);
  const GeomQuaternion q2 = orientation_at(id, t + dt);
  // For a small turn the vector part is about half the angle, and dt is half the window, so the
  // quotient is the rate: 0.02 radians across the window gives 0.01 / (1/60) = 0.6 per time unit.
  world_angular_velocity = q2.product(q1.inverse()).vector_part().divided(dt);
  // q and -q are the same rotation; a negative dot means the product describes the long way round,
  // so the sign is turned.
  if (q1.dot(q2) < 0.0) world_angular_velocity = world_angular_velocity.negated();
}

double TrackedItem::channel(int c) const {
  if (c < 0 || c >= ITEM_CHANNEL_COUNT) return 0.0;
  // Up to channel 14 the channels come in x, y, z triples: channel 4 has k = 1 and yields
  // rotation.y in degrees.
  const int k = c % 3;
  auto pick = [k](const GeomVector &v) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
  if (c <= 2) return pick(position.minus(pivot));
  if (c <= 5) return pick(rotation) * kDegreesPerRadian;
  if (c <= 8) return pick(scale);
  if (c <= 11) return pick(world_velocity);
  if (c <= 14) return pick(world_angular_velocity);
  switch (c) {
    case 15:
      return world_orientation.w;
    case 16:
      return world_orientation.x;
    case 17:
      return world_orientation.y;
    case 18:
      return world_orientation.z;
    case 19:
      return world_position.x;
    case 20:
      return world_position.y;
    case 21:
      return world_position.z;
    case 22:
      return world_heading * kDegreesPerRadian;
    case 23:
      return world_pitch * kDegreesPerRadian;
    case 24:
      return world_bank * kDegreesPerRadian;
    case 25:
      return world_scale.x;
    case 26:
      return world_scale.y;
    case 27:
      return world_scale.z;
    case 28:
      return pivot.x;
    case 29:
      return pivot.y;
    default:
      return pivot.z;
  }
}

TrackedItem *ItemTrackerRegistry::acquire_by_name(const char *name) {
  const TextString wanted(name ? name : "");
  // This search is case-sensitive while binding ignores case, so "Lamp" and "lamp" get separate
  // records that may share one item.
  TrackedItem *record = static_cast<TrackedItem *>(find_by_name(wanted));
  if (!record) {
    record = new TrackedItem(wanted.text());
    resolve_item(record);
    append(record);
  }
  // Counts each acquisition, including the one that created the record.
  ++record->ref_count;
  return record;
}

void ItemTrackerRegistry::resolve_item(TrackedItem *record) {
  if (!record) return;
  if (!host_item_info) {
    if (names_match(record->name, "(none)")) record->bind(HOST_ITEM_NONE);
    return;
  }
  const auto find_in = [&](int type) -> HostItemID {
    for (HostItemID id = host_item_info->first(type, HOST_ITEM_NONE); id;
         id = host_item_info->next(id))
      if (names_match(record->name, host_item_info->name(id))) return id;
    return HOST_ITEM_NONE;
  };
  // Objects are searched before the "(none)" test, so an object really named that wins over the
  // unbound meaning. When nothing matches at all, the previous binding is left in place.
  HostItemID id = find_in(HOST_ITEM_OBJECT);
  if (!id && names_match(record->name, "(none)")) {
    record->bind(HOST_ITEM_NONE);
    return;
  }
  if (!id) id = find_in(HOST_ITEM_CAMERA);
  if (!id) id = find_in(HOST_ITEM_LIGHT);
  if (!id) id = find_in(HOST_ITEM_BONE);
  if (id) record->bind(id);
}

void ItemTrackerRegistry::resolve_all() {
  for (void *p = next(1); p; p = next(0)) resolve_item(static_cast<TrackedItem *>(p));
}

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
  while (ItemNameEntry *entry = static_cast<ItemNameEntry *>(scene_item_names.next(1))) {
    scene_item_names.remove_current();
    delete entry;
  }
}

void refresh_tracked_items_if_loaded() {
  if (!scene_loaded_flag) return;
  // Lowered before resolving, so one raised flag leads to one pass, even when there is no registry
  // yet.
  scene_loaded_flag = 0;
  if (item_tracker_registry) item_tracker_registry->resolve_all();
}
