// The renderer's ray queries on Embree (where the stand-in is built with
// it): one scene of triangles, built robust (a ray grazing an edge or a
// corner is not lost between the triangles that share it) and without
// back-face culling, so that it finds the hits the own hierarchy finds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/render/bvh.h"

class EmbreeTriangles {
 public:
  EmbreeTriangles() = default;
  ~EmbreeTriangles();
  EmbreeTriangles(const EmbreeTriangles &) = delete;
  EmbreeTriangles &operator=(const EmbreeTriangles &) = delete;

  // Whether this build has Embree and its device works without culling
  // back faces (the device is made once, on first use).
  static bool available();

  // Builds over the kept triangles (indices into `triangles`, three point
  // indices each, all in range and finite); false when Embree fails.
  bool build(const std::vector<std::array<float, 3>> &points,
             const std::vector<uint32_t> &triangles, const std::vector<uint32_t> &kept);

  // The nearest hit with t in [t_min, t_max], with the caller's index of
  // its triangle. The distance and barycentric coordinates are the own
  // hierarchy's test of that triangle (Embree's where that test misses
  // it), so that wherever the two meet the same triangle they give the
  // same bytes.
  bool intersect(const float origin[3], const float direction[3], float t_min, float t_max,
                 BvhHit &hit) const;

 private:
  void *scene_ = nullptr;  // an RTCScene
  std::vector<uint32_t> ids_;
  std::vector<TriangleBvh::Tri> tris_;
};
