#include "plugins/volume/volume_shader.h"

#include <climits>
#include <cmath>

#include "foundation/host_globals.h"
#include "plugins/sky_rays.h"
#include "sdk/host_scene_services.h"

namespace {

// The object id the host gives samples that belong to no object.
const uintptr_t kNoObject = 0x10007fff;

// Each thread's recursion depth per instance: evaluate re-enters itself
// through the host's ray trace, on the thread that shades the sample.  A
// fixed table of plain values, so that the thread-local state needs no
// destructor when a host thread ends.  Only instances inside an evaluate on
// this thread hold a depth above 0, so a slot at 0 may be given to another
// instance; with every slot busy the instance is treated as at the limit.
struct DepthSlot {
  const VolumeShaderInstance *instance;
  int depth;
};
constexpr int kDepthSlots = 32;
thread_local DepthSlot depths[kDepthSlots];
thread_local int depth_overflow;

int &depth_of(const VolumeShaderInstance *instance) {
  DepthSlot *free_slot = nullptr;
  for (DepthSlot &slot : depths) {
    if (slot.instance == instance) return slot.depth;
    if (!free_slot && (!slot.instance || slot.depth == 0)) free_slot = &slot;
  }
  if (!free_slot) {
    depth_overflow = INT_MAX;
    return depth_overflow;
  }
  *free_slot = DepthSlot{instance, 0};
  return free_slot->depth;
}

double dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The traced ray's colour, continued through the clouds and the haze.
void trace_through_sky(HostShaderAccess *a, const double direction[3], double colour[3]) {
  const double *p = a->world_position;
  double distance = a->ray_trace ? a->ray_trace(p, direction, colour) : -1.0;
  int hits = clouds_along_ray(p, direction, distance, colour);
  if (hits != 0 || !air_present()) return;
  double in_scatter[3] = {0, 0, 0}, transmittance[3] = {0, 0, 0};
  if (air_haze_along_ray(p, direction, distance, in_scatter, transmittance))
    for (int k = 0; k < 3; ++k) colour[k] = colour[k] * transmittance[k] + in_scatter[k];
}

}  // namespace

VolumeShaderInstance::~VolumeShaderInstance() {
  for (DepthSlot &slot : depths)
    if (slot.instance == this) slot = DepthSlot{nullptr, 0};
}

int VolumeShaderInstance::recursion_depth() const { return depth_of(this); }

const HostItemID *VolumeShaderInstance::use_items() {
  static const HostItemID none[1] = {HOST_ITEM_NONE};
  return none;
}

void VolumeShaderInstance::init() {
  if (!host_global_func) return;
  const HostSceneInfo *scene =
      host_service<const HostSceneInfo>(HOST_SERVICE_SCENE_INFO, HOST_GLOBAL_ACQUIRE);
  if (scene) recursion_limit = scene->recursion_depth;
  host_global_func(HOST_SERVICE_SCENE_INFO, 2);
}

void VolumeShaderInstance::new_time(int, double time) {
  if (host_light_info && host_light_info->ambient) host_light_info->ambient(time, ambient);
  depth_of(this) = 0;
}

void VolumeShaderInstance::evaluate(HostShaderAccess *a) {
  int &depth = depth_of(this);
  if (reinterpret_cast<uintptr_t>(a->object) == kNoObject || depth >= recursion_limit) return;
  ++depth;
  double reflected[3] = {0, 0, 0}, refracted[3] = {0, 0, 0};
  const double *n = a->normal;
  double v[3], r[3], t[3];
  for (int k = 0; k < 3; ++k)
    v[k] = a->ray_length != 0 ? (a->world_position[k] - a->ray_source[k]) / a->ray_length : 0;
  double vn = dot3(v, n);
  for (int k = 0; k < 3; ++k) r[k] = v[k] - 2 * vn * n[k];
  double index = a->eta, b = vn;
  if (b > 0) {
    double d = 1 - (1 - b * b) * index * index;
    for (int k = 0; k < 3; ++k)
      t[k] = d > 0 ? index * (v[k] - b * n[k]) + std::sqrt(d) * n[k] : -n[k];
  } else {
    double d = index != 0 ? 1 - (1 - b * b) / (index * index) : -1;
    for (int k = 0; k < 3; ++k)
      t[k] = d > 0 ? (v[k] - b * n[k]) / index - std::sqrt(d) * n[k] : n[k];
  }
  if (a->mirror != 0) trace_through_sky(a, r, reflected);
  if (a->transparency != 0) trace_through_sky(a, t, refracted);
  double light[3] = {ambient[0], ambient[1], ambient[2]};
  if (host_item_info && a->illuminate) {
    HostItemID sun = air_present() ? air_sun_light() : HOST_ITEM_NONE;
    for (HostItemID item = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE); item;
         item = host_item_info->next(item)) {
      double D[3], C[3];
      if (!a->illuminate(item, a->world_position, D, C)) continue;
      unsigned int flags =
          host_light_info && host_light_info->flags ? host_light_info->flags(item) : 0u;
      if (flags & HOST_LIGHT_FLAG_NO_DIFFUSE) continue;
      if (sun && item == sun) sunlight_through_air(a->world_position, D, C);
      double c = -dot3(D, n);
      if (c < 0) c = 0;
      for (int k = 0; k < 3; ++k) light[k] += C[k] * c;
    }
  }
  for (int i = 0; i < 3; ++i) {
    double k = a->color[i];
    double s = a->diffuse * light[i] * k + k * a->luminous;
    a->color[i] =
        refracted[i] * a->transparency + reflected[i] * a->mirror + (1 - a->transparency) * s;
  }
  a->luminous = 1.0;
  a->diffuse = 0.0;
  a->mirror = 0.0;
  a->transparency = 0.0;
  --depth;
}
