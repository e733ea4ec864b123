#include "host/render/bvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const uint32_t kLeafSize = 4;
}

void TriangleBvh::build(const std::vector<std::array<float, 3>> &points,
                        const std::vector<uint32_t> &triangles) {
  nodes_.clear();
  tris_.clear();
  ids_.clear();
  size_t count = triangles.size() / 3;
  std::vector<std::array<float, 3>> centroids;
  std::vector<std::array<float, 6>> bounds;
  std::vector<uint32_t> kept;
  centroids.reserve(count);
  bounds.reserve(count);
  kept.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t a = triangles[3 * i], b = triangles[3 * i + 1], c = triangles[3 * i + 2];
    if (a >= points.size() || b >= points.size() || c >= points.size()) continue;
    std::array<float, 6> box;
    std::array<float, 3> centre;
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      float x = points[a][k], y = points[b][k], z = points[c][k];
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) finite = false;
      box[k] = std::min(x, std::min(y, z));
      box[3 + k] = std::max(x, std::max(y, z));
      centre[k] = 0.5f * (box[k] + box[3 + k]);
    }
    if (!finite) continue;
    centroids.push_back(centre);
    bounds.push_back(box);
    kept.push_back(static_cast<uint32_t>(i));
  }
  if (kept.empty()) return;
  std::vector<uint32_t> order(kept.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  nodes_.reserve(2 * kept.size() / kLeafSize + 1);
  build_node(0, static_cast<uint32_t>(order.size()), order, centroids, bounds);
  tris_.resize(order.size());
  ids_.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    uint32_t source = kept[order[i]];
    const std::array<float, 3> &a = points[triangles[3 * source]];
    const std::array<float, 3> &b = points[triangles[3 * source + 1]];
    const std::array<float, 3> &c = points[triangles[3 * source + 2]];
    Tri &t = tris_[i];
    for (int k = 0; k < 3; ++k) {
      t.p0[k] = a[k];
      t.e1[k] = b[k] - a[k];
      t.e2[k] = c[k] - a[k];
    }
    ids_[i] = source;
  }
}

uint32_t TriangleBvh::build_node(uint32_t first, uint32_t count, std::vector<uint32_t> &order,
                                 const std::vector<std::array<float, 3>> &centroids,
                                 const std::vector<std::array<float, 6>> &bounds) {
  uint32_t index = static_cast<uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node node;
  float clo[3], chi[3];
  for (int k = 0; k < 3; ++k) {
    node.lo[k] = clo[k] = std::numeric_limits<float>::max();
    node.hi[k] = chi[k] = -std::numeric_limits<float>::max();
  }
  for (uint32_t i = first; i < first + count; ++i) {
    const std::array<float, 6> &b = bounds[order[i]];
    const std::array<float, 3> &c = centroids[order[i]];
    for (int k = 0; k < 3; ++k) {
      node.lo[k] = std::min(node.lo[k], b[k]);
      node.hi[k] = std::max(node.hi[k], b[3 + k]);
      clo[k] = std::min(clo[k], c[k]);
      chi[k] = std::max(chi[k], c[k]);
    }
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
  if (count <= kLeafSize || !(chi[axis] > clo[axis])) {
    node.first = first;
    node.count = count;
    nodes_[index] = node;
    return index;
  }
  uint32_t half = count / 2;
  std::nth_element(order.begin() + first, order.begin() + first + half,
                   order.begin() + first + count,
                   [&](uint32_t a, uint32_t b) { return centroids[a][axis] < centroids[b][axis]; });
  build_node(first, half, order, centroids, bounds);  // the left child follows its parent
  uint32_t right = build_node(first + half, count - half, order, centroids, bounds);
  node.first = right;
  node.count = 0;
  nodes_[index] = node;
  return index;
}

bool TriangleBvh::intersect(const float origin[3], const float direction[3], float t_min,
                            float t_max, BvhHit &hit) const {
  if (nodes_.empty()) return false;
  float inverse[3];
  for (int k = 0; k < 3; ++k)
    inverse[k] = direction[k] != 0
                     ? 1.0f / direction[k]
                     : std::copysign(std::numeric_limits<float>::infinity(), direction[k]);
  auto box_entry = [&](const Node &n, float limit) {
    float t0 = t_min, t1 = limit;
    for (int k = 0; k < 3; ++k) {
      float a = (n.lo[k] - origin[k]) * inverse[k];
      float b = (n.hi[k] - origin[k]) * inverse[k];
      if (a > b) std::swap(a, b);
      // A NaN (zero direction on a face) keeps the interval as it is.
      t0 = a > t0 ? a : t0;
      t1 = b < t1 ? b : t1;
    }
    return t0 <= t1 ? t0 : std::numeric_limits<float>::infinity();
  };
  bool found = false;
  float best = t_max;
  uint32_t stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node &n = nodes_[stack[--top]];
    if (box_entry(n, best) == std::numeric_limits<float>::infinity()) continue;
    if (n.count > 0) {
      for (uint32_t i = n.first; i < n.first + n.count; ++i) {
        const Tri &t = tris_[i];
        float p[3] = {direction[1] * t.e2[2] - direction[2] * t.e2[1],
                      direction[2] * t.e2[0] - direction[0] * t.e2[2],
                      direction[0] * t.e2[1] - direction[1] * t.e2[0]};
        float det = t.e1[0] * p[0] + t.e1[1] * p[1] + t.e1[2] * p[2];
        if (std::fabs(det) < 1e-20f) continue;
        float inv = 1.0f / det;
        float s[3] = {origin[0] - t.p0[0], origin[1] - t.p0[1], origin[2] - t.p0[2]};
        float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
        if (u < 0 || u > 1) continue;
        float q[3] = {s[1] * t.e1[2] - s[2] * t.e1[1], s[2] * t.e1[0] - s[0] * t.e1[2],
                      s[0] * t.e1[1] - s[1] * t.e1[0]};
        float v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * inv;
        if (v < 0 || u + v > 1) continue;
        float d = (t.e2[0] * q[0] + t.e2[1] * q[1] + t.e2[2] * q[2]) * inv;
        if (d > t_min && d < best) {
          best = d;
          hit.t = d;
          hit.u = u;
          hit.v = v;
          hit.triangle = ids_[i];
          found = true;
        }
      }
      continue;
    }
    uint32_t left = static_cast<uint32_t>(&n - nodes_.data()) + 1, right = n.first;
    float tl = box_entry(nodes_[left], best), tr = box_entry(nodes_[right], best);
    if (top + 2 > 64) continue;  // deeper than any tree this builder makes
    // The nearer child is visited first.
    if (tl <= tr) {
      if (tr != std::numeric_limits<float>::infinity()) stack[top++] = right;
      if (tl != std::numeric_limits<float>::infinity()) stack[top++] = left;
    } else {
      if (tl != std::numeric_limits<float>::infinity()) stack[top++] = left;
      if (tr != std::numeric_limits<float>::infinity()) stack[top++] = right;
    }
  }
  return found;
}
