/*
 * Each hit becomes a record that describe fills, run_shaders changes and shade lights, while
 * further rays re-enter shade or shade_along one level deeper. The record's four functions take no
 * context, so they read the thread-local current_context, which must point at the running sample
 * before a shader or illuminate is called. ContextScope and PixelRays set that pointer and put the
 * outer one back, so they have to end in the reverse order of their start. Further rays leave
 * through further_hit, and the depth passed along with them is what ends mirrors facing mirrors.
 */
#include "host/render/surface_shading.h"

#include <algorithm>
#include <cmath>

namespace {

// The sample being shaded (or the pixel being filtered) on this thread: the
// records' functions find it here. A further ray shades its own sample and
// puts the outer one back.
thread_local const ShadingContext *current_context = nullptr;

// Makes a context current for as long as it lives.
class ContextScope {
 public:
  // The outer context is saved before the new one replaces it, which lets scopes nest when a
  // shader's ray runs other shaders.
  explicit ContextScope(const ShadingContext *context) : outer_(current_context) {
    current_context = context;
  }
  ~ContextScope() { current_context = outer_; }
  ContextScope(const ContextScope &) = delete;
  ContextScope &operator=(const ContextScope &) = delete;

 private:
  const ShadingContext *outer_;
};

double dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Looks the light up by id in the current shading and gives the unit direction from the light
// towards the position, with colour times intensity and no falloff by distance. Returns 0 without
// a context, for an unknown id or when no direction exists; colour is then untouched.
int illuminate(HostItemID id, const double position[3], double direction[3], double colour[3]) {
  const ShadingContext *context = current_context;
  if (!context) return 0;
  for (const ShadingLight &entry : context->shading->lights) {
    if (entry.id != id) continue;
    const RenderLight &l = entry.light;
    double length = 0;
    for (int k = 0; k < 3; ++k) {
      // A point source at height 5 above a spot at height 0 gives (0, -5, 0), which becomes (0,
      // -1, 0) below. Callers negate it to look towards the light.
      direction[k] = l.type == 0 ? l.direction[k] : position[k] - l.position[k];
      length += direction[k] * direction[k];
    }
    length = std::sqrt(length);
    // A point source exactly at the spot has no direction to normalise. Written as a negation, the
    // test also turns away a NaN length.
    if (!(length > 0)) return 0;
    for (int k = 0; k < 3; ++k) {
      direction[k] /= length;
      colour[k] = l.colour[k] * l.intensity;
    }
    return 1;
  }
  return 0;
}

// Outside any shading the colour is black and the distance -1.0; with a context, a ray that meets
// nothing gets the backdrop from SurfaceShading::trace instead.
double ray_trace(const double position[3], const double direction[3], double colour[3]) {
  const ShadingContext *context = current_context;
  if (!context) {
    colour[0] = colour[1] = colour[2] = 0;
    return -1.0;
  }
  return context->shading->trace(*context->scene, *context->hit, position, direction,
                                 context->footprint, context->depth, colour);
}

double ray_cast(const double position[3], const double direction[3]) {
  const ShadingContext *context = current_context;
  if (!context) return -1.0;
  return context->shading->cast(*context->scene, *context->hit, position, direction);
}

double ray_shade(const double position[3], const double direction[3], HostShaderAccess *out) {
  const ShadingContext *context = current_context;
  // Both failures return before anything is written, so the caller's record keeps its contents.
  if (!context || !out) return -1.0;
  return context->shading->shade_along(*context->scene, *context->hit, position, direction,
                                       context->footprint, context->depth, out);
}

// The record's functions, as the host hands them out.
void attach_functions(HostShaderAccess &a) {
  a.illuminate = illuminate;
  a.ray_trace = ray_trace;
  a.ray_cast = ray_cast;
  a.ray_shade = ray_shade;
}

}  // namespace

// The context points at this object's own pixel_, so the object must stay where it was built,
// which the deleted copy operations ensure. Footprint and depth start at 0.
PixelRays::PixelRays(const SurfaceShading &shading, const RenderScene &scene)
    : context_{&shading, &scene, &pixel_, 0.0, 0}, outer_(current_context) {
  current_context = &context_;
}

// This has to run on the thread that built the object, because current_context is separate for
// each thread.
PixelRays::~PixelRays() { current_context = outer_; }

void attach_pixel_rays(HostPixelAccess &access) {
  access.illuminate = illuminate;
  access.ray_trace = ray_trace;
  access.ray_cast = ray_cast;
  access.ray_shade = ray_shade;
}

bool SurfaceShading::further_hit(const RenderScene &scene, const RenderHit &from,
                                 const double position[3], const double direction[3],
                                 RenderHit &out) {
  double length = std::sqrt(dot3(direction, direction));
  // A zero or NaN direction counts as a ray that meets nothing, before the division below.
  if (!(length > 0)) return false;
  float origin[3], d[3];
  // The largest coordinate sets the offset, since float steps grow with distance from the origin:
  // at 1000 units t_min is 0.001 + 0.002 = 0.003, where neighbouring floats are about 0.00006
  // apart.
  double reach = 0;
  for (int k = 0; k < 3; ++k) {
    origin[k] = static_cast<float>(position[k]);
    d[k] = static_cast<float>(direction[k] / length);
    reach = std::max(reach, std::fabs(position[k]));
  }
  // Off the surface the ray leaves, by more than a float's step there.
  float t_min = static_cast<float>(1e-3 + 2e-6 * reach);
  BvhHit hit;
  if (!scene.trace(origin, d, t_min, hit)) return false;
  describe_hit(scene, origin, d, hit, out);
  // The pixel is inherited from the hit the ray left, so records deep in a chain of rays still
  // name the screen position it began at.
  out.pixel_x = from.pixel_x, out.pixel_y = from.pixel_y;
  return true;
}

double SurfaceShading::trace(const RenderScene &scene, const RenderHit &from,
                             const double position[3], const double direction[3], double footprint,
                             int depth, double colour[3]) const {
  // The backdrop goes in first, so a miss and a reached recursion limit both leave a usable colour
  // behind.
  for (int k = 0; k < 3; ++k) colour[k] = settings.backdrop[k];
  RenderHit h;
  // The depth is tested first, so no ray is spent at the limit. With a limit of 16, hits at depths
  // 0 to 15 may send rays on and the deepest shaded hit has depth 16.
  if (depth >= ray_recursion_limit || !further_hit(scene, from, position, direction, h))
    return -1.0;
  float rgb[3];
  // The footprint grows with the distance travelled: 0.01 at the start, 5 units and a sample_angle
  // of 0.001 give 0.015.
  shade(scene, h, footprint + h.hit.t * sample_angle, depth + 1, rgb);
  for (int k = 0; k < 3; ++k) colour[k] = rgb[k];
  return h.hit.t;
}

double SurfaceShading::cast(const RenderScene &scene, const RenderHit &from,
                            const double position[3], const double direction[3]) const {
  RenderHit h;
  return further_hit(scene, from, position, direction, h) ? h.hit.t : -1.0;
}

// Runs the shaders of the surface met but does no lighting, so the record holds surface values
// rather than a finished colour.
double SurfaceShading::shade_along(const RenderScene &scene, const RenderHit &from,
                                   const double position[3], const double direction[3],
                                   double footprint, int depth, HostShaderAccess *out) const {
  RenderHit h;
  if (depth >= ray_recursion_limit || !further_hit(scene, from, position, direction, h))
    return -1.0;
  int item = scene.item_of_mesh(h.mesh);
  double spot = footprint + h.hit.t * sample_angle;
  HostShaderAccess a{};
  describe(h, item, spot, a);
  ShadingContext context{this, &scene, &h, spot, depth + 1};
  {
    // The inner scope ends before h and context do, so current_context is back on the outer sample
    // and does not point at dead locals.
    ContextScope scope(&context);
    run_shaders(item, a);
  }
  *out = a;
  return h.hit.t;
}

void SurfaceShading::describe(const RenderHit &hit, int item, double footprint,
                              HostShaderAccess &a) const {
  a = HostShaderAccess{};
  // An item outside a table is allowed: each table is checked by its own size, and the record then
  // keeps HOST_ITEM_NONE, an unrotated frame or the default surface values.
  bool known = item >= 0 && static_cast<size_t>(item) < item_ids.size();
  a.screen_x = hit.pixel_x;
  a.screen_y = hit.pixel_y;
  for (int k = 0; k < 3; ++k) {
    a.world_position[k] = hit.point[k];
    a.geometric_normal[k] = hit.face[k];
    a.ray_source[k] = hit.origin[k];
    a.normal[k] = hit.normal[k];
    a.color[k] = hit.colour[k];
  }
  a.footprint = footprint;
  a.ray_length = hit.hit.t;
  // The direction runs into the surface, hence the minus sign: a ray going straight down onto an
  // upward normal gives 1, a grazing one about 0.
  a.cosine = -(hit.direction[0] * hit.normal[0] + hit.direction[1] * hit.normal[1] +
               hit.direction[2] * hit.normal[2]);
  // Object coordinates: the spot taken back along the object's axes.
  ShadingFrame placed;
  if (item >= 0 && static_cast<size_t>(item) < frames.size()) placed = frames[item];
  const std::array<double, 3> *axes[3] = {&placed.right, &placed.up, &placed.forward};
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = a.world_position[k] - placed.origin[k];
  for (int c = 0; c < 3; ++c) {
    const double *axis = axes[c]->data();
    double length2 = dot3(axis, axis);
    // Dividing by the squared length removes the axis's scale as well as its length in the dot
    // product. With axis (2, 0, 0) and an offset of 4 along x, 8 / 4 gives 2 object units, to
    // which the pivot is added. A zero axis contributes only the pivot.
    a.object_position[c] = (length2 > 0 ? dot3(d, axis) / length2 : 0.0) + placed.pivot[c];
    for (int r = 0; r < 3; ++r) {
      // The axes form the columns of object_transform, and divided by their squared lengths they
      // form the rows of world_transform. The two are inverses as long as the axes are nonzero and
      // at right angles.
      a.object_transform[3 * r + c] = axis[r];
      a.world_transform[3 * c + r] = length2 > 0 ? axis[r] / length2 : 0.0;
    }
  }
  a.object = known ? item_ids[item] : HOST_ITEM_NONE;
  a.polygon = hit.polygon;
  a.luminous = 0, a.diffuse = 1, a.specular = 0, a.mirror = 0, a.transparency = 0, a.eta = 1;
  a.roughness = 0.5;  // the stand-in's lighting keeps one highlight size
  if (item >= 0 && static_cast<size_t>(item) < surfaces.size())
    a.mirror = surfaces[item][0], a.transparency = surfaces[item][1], a.eta = surfaces[item][2];
  attach_functions(a);
}

// The caller must have made the sample's context current, since evaluate may call the record's
// functions.
void SurfaceShading::run_shaders(int item, HostShaderAccess &a) const {
  if (item < 0 || static_cast<size_t>(item) >= shaders.size()) return;
  for (const SurfaceShaderCall &call : shaders[item]) {
    if (!call.table->evaluate) continue;
    // A handler without a flags function still gets evaluated, but announces nothing and so
    // changes nothing.
    unsigned flags = call.table->flags ? call.table->flags(call.instance) : 0u;
    // Each shader works on a fresh copy of the record so far, so it sees what earlier ones
    // changed, and the order of the list matters.
    HostShaderAccess changed = a;
    call.table->evaluate(call.instance, &changed);
    // Only the fields the shader announced are taken; the spot's
    // description and the functions stay the host's.
    if (flags & HOST_SHADE_NORMAL)
      for (int k = 0; k < 3; ++k) a.normal[k] = changed.normal[k];
    if (flags & HOST_SHADE_COLOR)
      for (int k = 0; k < 3; ++k) a.color[k] = changed.color[k];
    if (flags & HOST_SHADE_LUMINOUS) a.luminous = changed.luminous;
    if (flags & HOST_SHADE_DIFFUSE) a.diffuse = changed.diffuse;
    if (flags & HOST_SHADE_SPECULAR) a.specular = changed.specular;
    if (flags & HOST_SHADE_MIRROR) a.mirror = changed.mirror;
    if (flags & HOST_SHADE_TRANSPARENCY) a.transparency = changed.transparency;
    if (flags & HOST_SHADE_ETA) a.eta = changed.eta;
    if (flags & HOST_SHADE_ROUGHNESS) a.roughness = changed.roughness;
  }
}

void SurfaceShading::shade(const RenderScene &scene, const RenderHit &hit, double footprint,
                           int depth, float rgb[3]) const {
  int item = scene.item_of_mesh(hit.mesh);
  // Items without shaders skip the record altogether and use the plain diffuse path, with
  // render_lights rather than lights.
  if (item < 0 || static_cast<size_t>(item) >= shaders.size() || shaders[item].empty()) {
    plain_shade(hit, render_lights, settings, rgb);
    return;
  }
  HostShaderAccess a;
  describe(hit, item, footprint, a);
  ShadingContext context{this, &scene, &hit, footprint, depth};
  // The scope stays open to the end of the method because the light loop below calls illuminate,
  // which finds the lights through the current context.
  ContextScope scope(&context);
  run_shaders(item, a);
  // The host's lighting of the record.
  double n[3] = {a.normal[0], a.normal[1], a.normal[2]};
  // A shader may leave a normal of any length, so it is made unit again here. A zero normal stays
  // zero, and the lights then add no diffuse part.
  double n_length = std::sqrt(dot3(n, n));
  if (n_length > 0)
    for (double &c : n) c /= n_length;
  double v[3];
  for (int k = 0; k < 3; ++k) v[k] = hit.direction[k];
  double reflected[3], vn = dot3(v, n);
  // Mirrors the view direction about the normal: v = (0, -1, 0) and n = (0, 1, 0) give vn = -1 and
  // a reflected direction of (0, 1, 0).
  for (int k = 0; k < 3; ++k) reflected[k] = v[k] - 2 * vn * n[k];
  double light[3] = {settings.ambient[0], settings.ambient[1], settings.ambient[2]};
  double highlight[3] = {0, 0, 0};
  for (const ShadingLight &entry : lights) {
    double L[3], C[3];
    if (!illuminate(entry.id, a.world_position, L, C)) continue;
    double cosine = -dot3(L, n);
    if (cosine > 0)
      for (int k = 0; k < 3; ++k) light[k] += C[k] * cosine;
    // Compares the mirrored view with the direction towards the light. The 40th power keeps the
    // highlight tight: 0.99 still gives about 0.67, but 0.9 only about 0.015.
    double along = -dot3(L, reflected);
    if (a.specular != 0 && along > 0) {
      double p = std::pow(along, 40.0);
      for (int k = 0; k < 3; ++k) highlight[k] += C[k] * p;
    }
  }
  // Highlights are added outside the product with the surface colour, so they keep the colour of
  // the light.
  double out[3];
  for (int k = 0; k < 3; ++k)
    out[k] = a.color[k] * (a.luminous + a.diffuse * light[k]) + a.specular * highlight[k];
  // Both shares are clamped to 0 to 1 so that the mixes below cannot give either side a negative
  // weight.
  double mirror = std::min(std::max(a.mirror, 0.0), 1.0);
  double transparency = std::min(std::max(a.transparency, 0.0), 1.0);
  if (mirror > 0) {
    double seen[3];
    // The returned distance can be ignored, since seen holds the backdrop when nothing is met or
    // the recursion limit is reached.
    trace(scene, hit, a.world_position, reflected, footprint, depth, seen);
    for (int k = 0; k < 3; ++k) out[k] = (1 - mirror) * out[k] + mirror * seen[k];
  }
  // Transparency is mixed over the mirrored result. With both at 0.5 the surface and the
  // reflection end at 0.25 each and the view through at 0.5.
  if (transparency > 0) {
    // An index of zero or less is read as 1, which leaves the ray unbent and avoids dividing by
    // zero.
    double eta = a.eta > 0 ? a.eta : 1.0, t[3], b = dot3(v, n);
    // v meets the surface from the side n faces away from: into the index.
    double d = 1 - (1 - b * b) / (eta * eta);
    // d is the squared cosine of the bent ray. An eta of 1.5 and b = -0.5 give 1 - 0.75 / 2.25,
    // about 0.67; an eta of 0.5 gives -2, where no bent ray exists and the mirrored direction is
    // followed instead.
    if (d > 0)
      for (int k = 0; k < 3; ++k) t[k] = (v[k] - b * n[k]) / eta - std::sqrt(d) * n[k];
    else
      for (int k = 0; k < 3; ++k) t[k] = reflected[k];
    double seen[3];
    trace(scene, hit, a.world_position, t, footprint, depth, seen);
    for (int k = 0; k < 3; ++k) out[k] = (1 - transparency) * out[k] + transparency * seen[k];
  }
  // A channel that is infinite or NaN becomes 0 here, so a further ray's bad value does not spread
  // into the mix of the hit that sent it.
  for (int k = 0; k < 3; ++k) rgb[k] = std::isfinite(out[k]) ? static_cast<float>(out[k]) : 0.0f;
}
