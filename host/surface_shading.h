// The stand-in's surface shading: at each hit of a ray, the shader
// instances of the hit object's surface evaluate a shader access record in
// order; the host then takes the fields each shader announced and lights
// the spot: colour x (luminous + diffuse x light) + specular highlights,
// mixed with the traced mirror and transparency rays. The record's ray
// trace casts further rays re-entrantly through the same shading, up to the
// scene's ray recursion limit. Safe to call from many threads at once: a
// sample's state lives on its own thread.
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
  std::vector<ShadingLight> lights;
  std::vector<RenderLight> render_lights;
  RenderSettings settings;
  int ray_recursion_limit = 16;
  // The world size of a sample at unit distance from the camera.
  double sample_angle = 0.001;

  void shade(const RenderScene &scene, const RenderHit &hit, double footprint, int depth,
             float rgb[3]) const override;

  // The colour seen along a further ray from a spot (the record's ray
  // trace): the distance to the hit, or -1.0 with the backdrop.
  double trace(const RenderScene &scene, const double position[3], const double direction[3],
               double footprint, int depth, double colour[3]) const;
};
