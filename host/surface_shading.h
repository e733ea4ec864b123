// The stand-in's surface shading: at each hit of a ray, the shader
// instances of the hit object's surface evaluate a shader access record in
// order; the host then takes the fields each shader announced and lights
// the spot: colour x (luminous + diffuse x light) + specular highlights,
// mixed with the traced mirror and transparency rays. The record's ray
// trace, ray cast and ray shade cast further rays re-entrantly through the
// same shading, the trace and shade up to the scene's ray recursion limit.
// Safe to call from many threads at once: a sample's state lives on its own
// thread, so the record's functions need no access argument and no lock.
#pragma once

#include <array>
#include <vector>

#include "host/renderer.h"
#include "sdk/host_access.h"
#include "sdk/host_handlers.h"

struct ShadingLight {
  HostItemID id = HOST_ITEM_NONE;
  RenderLight light;
};

// Where an object sits in the world: its axes (carrying its scale) and the
// world position of its pivot.
struct ShadingFrame {
  std::array<double, 3> right = {1, 0, 0}, up = {0, 1, 0}, forward = {0, 0, 1};
  std::array<double, 3> origin = {0, 0, 0}, pivot = {0, 0, 0};
};

struct SurfaceShaderCall {
  const HostShaderHandler *table = nullptr;
  HostInstance instance = nullptr;
};

class SurfaceShading : public SampleShader {
 public:
  // One entry per scene item: the item's id and its surface's shaders.
  std::vector<HostItemID> item_ids;
  std::vector<std::vector<SurfaceShaderCall>> shaders;
  // Per item: the surface's mirror, transparency and refractive index.
  std::vector<std::array<double, 3>> surfaces;
  // Per item: where it sits (the object coordinates and transforms of the
  // record); an item without one sits at the origin, unrotated.
  std::vector<ShadingFrame> frames;
  std::vector<ShadingLight> lights;
  std::vector<RenderLight> render_lights;
  RenderSettings settings;
  int ray_recursion_limit = 16;
  // The world size of a sample at unit distance from the camera.
  double sample_angle = 0.001;

  void shade(const RenderScene &scene, const RenderHit &hit, double footprint, int depth,
             float rgb[3]) const override;

  // The colour seen along a further ray from a spot of the hit `from` (the
  // record's ray trace): the distance to the hit, or -1.0 with the backdrop.
  double trace(const RenderScene &scene, const RenderHit &from, const double position[3],
               const double direction[3], double footprint, int depth, double colour[3]) const;

  // The distance a further ray goes before it meets a surface, or -1.0
  // (the record's ray cast). It shades nothing, so no recursion limit
  // applies.
  double cast(const RenderScene &scene, const RenderHit &from, const double position[3],
              const double direction[3]) const;

  // The record of the spot a further ray meets, as the shaders of its
  // surface leave it (the record's ray shade): the distance, or -1.0 with
  // out unchanged.
  double shade_along(const RenderScene &scene, const RenderHit &from, const double position[3],
                     const double direction[3], double footprint, int depth,
                     HostShaderAccess *out) const;

  // The host's description of a hit before any shader: the spot, its
  // object and the surface's own values.
  void describe(const RenderHit &hit, int item, double footprint, HostShaderAccess &a) const;

 private:
  // The nearest hit of a further ray off a surface; false when it meets
  // nothing.
  static bool further_hit(const RenderScene &scene, const RenderHit &from, const double position[3],
                          const double direction[3], RenderHit &out);
  // Each shader of the item's surface evaluates the record in turn; only
  // the fields it announced are kept.
  void run_shaders(int item, HostShaderAccess &a) const;
};
