// The stand-in's surface shading: at each hit of a ray, the shader
// instances of the hit object's surface evaluate a shader access record in
// order; the host then takes the fields each shader announced and lights
// the spot: colour x (luminous + diffuse x light) + specular highlights,
// mixed with the traced mirror and transparency rays. The record's ray
// trace, ray cast and ray shade cast further rays re-entrantly through the
// same shading, the trace and shade up to the scene's ray recursion limit.
// A pixel filter's access record gets the same four functions, served
// while a PixelRays lives on the filtering thread.
// Safe to call from many threads at once: a sample's state lives on its own
// thread, so the record's functions need no access argument and no lock.
#pragma once

#include <array>
#include <vector>

#include "host/render/renderer.h"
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

class SurfaceShading;

// What the records' functions serve on a thread: the sample being shaded
// (or the pixel being filtered), its footprint and the number of traced
// rays that led to it.
struct ShadingContext {
  const SurfaceShading *shading;
  const RenderScene *scene;
  const RenderHit *hit;
  double footprint;
  int depth;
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

// A pixel filter's rays on the calling thread, for as long as it lives:
// the ray functions of the pixel access records (attach_pixel_rays) trace,
// cast and shade through `shading` exactly as a shader's further rays do,
// and its illumination answers for the shading's lights. A filter's ray
// counts as the first of the ray recursion limit, as the first further ray
// off a camera ray's hit does: at a limit of 0 its trace and shade meet
// nothing. The footprint of what it meets grows from 0 at its start, as a
// camera ray's does. No heap and no lock: set the pixel with at() before
// each process call.
class PixelRays {
 public:
  PixelRays(const SurfaceShading &shading, const RenderScene &scene);
  ~PixelRays();
  PixelRays(const PixelRays &) = delete;
  PixelRays &operator=(const PixelRays &) = delete;

  // The pixel being processed: the screen position of the records its
  // rays shade.
  void at(int x, int y) {
    pixel_.pixel_x = x;
    pixel_.pixel_y = y;
  }

 private:
  RenderHit pixel_{};
  ShadingContext context_;
  const ShadingContext *outer_;
};

// Fills a pixel access record's illuminate, ray trace, ray cast and ray
// shade with the shader record's own functions.
void attach_pixel_rays(HostPixelAccess &access);
