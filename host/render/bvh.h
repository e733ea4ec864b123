// A bounding-volume hierarchy over triangles, for the stand-in's renderer:
// compact triangles (a corner and two edges), nodes of four children whose
// boxes are tested together, leaves of a few triangles. The tree is split
// by the surface-area heuristic over binned centroids and built on several
// threads; the tree is the same whatever the thread count.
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
  // Builds over the triangles (three point indices each) of the points, on
  // up to `threads` threads (0: every core). Triangles with an index
  // outside the points or a corner that is not finite are dropped.
  void build(const std::vector<std::array<float, 3>> &points,
             const std::vector<uint32_t> &triangles, int threads = 0);

  // The nearest hit with t in (t_min, t_max); false when there is none.
  bool intersect(const float origin[3], const float direction[3], float t_min, float t_max,
                 BvhHit &hit) const;

  size_t triangle_count() const { return tris_.size(); }
  size_t node_count() const { return nodes_.size(); }

  // A reference to a child: a node's index, or (with kLeaf set) a leaf's
  // first triangle shifted by kCountBits and its triangle count less one.
  static constexpr uint32_t kLeaf = 0x80000000u;
  static constexpr int kCountBits = 3;
  static constexpr uint32_t kMaxLeaf = 1u << kCountBits;
  // The most triangles a tree holds (the leaf references' range).
  static constexpr uint32_t kMaxTriangles = 1u << (31 - kCountBits);
  // Deeper than any tree the builder makes (its depth is bounded).
  static constexpr int kStackSize = 256;

  // Four children's boxes, axis by axis; unused slots hold an empty box.
  // A triangle as the test takes it: a corner and the edges to the other
  // two.
  struct Tri {
    float p0[3], e1[3], e2[3];
  };
  static Tri make_triangle(const std::array<float, 3> &a, const std::array<float, 3> &b,
                           const std::array<float, 3> &c);
  // Where a ray meets the triangle's plane (its distance, and the
  // barycentric coordinates of corners 1 and 2), when that is inside the
  // triangle; false otherwise.
  static bool hit_triangle(const Tri &t, const float origin[3], const float direction[3],
                           float &distance, float &u, float &v);

  struct Node {
    float lo[3][4];
    float hi[3][4];
    uint32_t child[4];
    uint32_t count;  // children in use (1 to 4)
    uint32_t pad[3];
  };

 private:
  std::vector<Node> nodes_;
  std::vector<Tri> tris_;
  std::vector<uint32_t> ids_;                    // the caller's index of each stored triangle
  float lo_[3] = {0, 0, 0}, hi_[3] = {0, 0, 0};  // the whole tree's box
  uint32_t root_ = 0;                            // a reference, as a node's child
};
