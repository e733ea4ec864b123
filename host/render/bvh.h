// A bounding-volume hierarchy over triangles, for the stand-in's renderer:
// compact triangles (a corner and two edges), nodes of 32 bytes, leaves of a
// few triangles, built by splitting the centroids at the median of the
// longest axis.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct BvhHit {
  float t = 0;
  float u = 0, v = 0;     // barycentric coordinates of corners 1 and 2
  uint32_t triangle = 0;  // index into the triangles given to build
};

class TriangleBvh {
 public:
  // Builds over the triangles (three point indices each) of the points.
  // Triangles with an index outside the points are dropped.
  void build(const std::vector<std::array<float, 3>> &points,
             const std::vector<uint32_t> &triangles);

  // The nearest hit with t in (t_min, t_max); false when there is none.
  bool intersect(const float origin[3], const float direction[3], float t_min, float t_max,
                 BvhHit &hit) const;

  size_t triangle_count() const { return tris_.size(); }
  size_t node_count() const { return nodes_.size(); }

 private:
  struct Node {
    float lo[3];
    uint32_t first;  // leaf: first triangle; inner: the right child
    float hi[3];
    uint32_t count;  // leaf: triangle count (> 0); inner: 0
  };
  struct Tri {
    float p0[3], e1[3], e2[3];
  };
  uint32_t build_node(uint32_t first, uint32_t count, std::vector<uint32_t> &order,
                      const std::vector<std::array<float, 3>> &centroids,
                      const std::vector<std::array<float, 6>> &bounds);

  std::vector<Node> nodes_;
  std::vector<Tri> tris_;
  std::vector<uint32_t> ids_;  // the caller's index of each stored triangle
};
