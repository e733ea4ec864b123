// The renderer's ray queries: the nearest hit of a ray among the scene's
// triangles, answered by Embree where the stand-in is built with it, or by
// the stand-in's own hierarchy (host/render/bvh.h), which every build has.
// Both report the same triangle, distance (to rounding) and barycentric
// coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/render/bvh.h"

enum class RayQueries { own, embree };

// Whether this build has Embree.
bool embree_available();
// What scenes built from now on use: Embree where available, unless set to
// the own hierarchy (the `--rays` option of the render command). Asking
// for Embree where it is missing gives the own hierarchy.
RayQueries default_ray_queries();
void set_default_ray_queries(RayQueries queries);

class EmbreeTriangles;

class RayScene {
 public:
  RayScene();
  ~RayScene();
  RayScene(const RayScene &) = delete;
  RayScene &operator=(const RayScene &) = delete;
  RayScene(RayScene &&) noexcept;
  RayScene &operator=(RayScene &&) noexcept;

  // Builds over the triangles (three point indices each) of the points;
  // triangles with an index outside the points or a corner that is not
  // finite are left out.
  void build(const std::vector<std::array<float, 3>> &points,
             const std::vector<uint32_t> &triangles, RayQueries queries = default_ray_queries());

  // The nearest hit with t in (t_min, t_max); false when there is none.
  bool intersect(const float origin[3], const float direction[3], float t_min, float t_max,
                 BvhHit &hit) const;

  size_t triangle_count() const { return triangles_; }
  RayQueries queries() const { return embree_ ? RayQueries::embree : RayQueries::own; }

 private:
  TriangleBvh own_;
  std::unique_ptr<EmbreeTriangles> embree_;
  size_t triangles_ = 0;
};
