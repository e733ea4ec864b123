// Rays a second on one core through the stand-in's ray queries, the same
// rays for each: Embree (where built with it), the own four-wide hierarchy,
// and the binary median-split hierarchy it replaced (kept here as the
// reference). The scene is like examples/ocean.lws to the renderer: a sea
// grid laid over what the camera sees out to a kilometre, under waves, and
// a buoy; the rays are the 1280 x 720 camera rays and the mirror rays off
// their hits (most of which meet nothing, as off the sea).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/render/renderer.h"

namespace {

// The hierarchy before: nodes of two children split at the median centroid
// of the longest axis, each node's box tested when pushed and again when
// taken.
class MedianSplitBvh {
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

namespace {
const uint32_t kLeafSize = 4;
}

void MedianSplitBvh::build(const std::vector<std::array<float, 3>> &points,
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

uint32_t MedianSplitBvh::build_node(uint32_t first, uint32_t count, std::vector<uint32_t> &order,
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

bool MedianSplitBvh::intersect(const float origin[3], const float direction[3], float t_min,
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

// The sea and the buoy in world space, as one point list and its
// triangles.
struct OceanLike {
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> triangles;
  std::vector<float> rays;  // origin, direction and t_min, seven floats a ray
  size_t camera_rays = 0;
};

const OceanLike &ocean_like() {
  static const OceanLike scene = [] {
    OceanLike s;
    // A grid of 136 x 136 points whose rows fan out from under the camera
    // to a kilometre away and whose columns span the view's width, as the
    // laid-over grid is; waves of a few tenths of a metre.
    const int n = 136;
    for (int row = 0; row < n; ++row) {
      double depth = 2.0 * std::pow(1000.0 / 2.0, row / double(n - 1));
      for (int col = 0; col < n; ++col) {
        double x = (col / double(n - 1) - 0.5) * 1.3 * (depth + 4);
        double z = depth - 5;
        double y = 0.25 * std::sin(0.35 * x + 0.8 * z) + 0.12 * std::sin(1.3 * x - 0.6 * z);
        s.points.push_back({float(x), float(y), float(z)});
      }
    }
    for (uint32_t row = 0; row + 1 < uint32_t(n); ++row)
      for (uint32_t col = 0; col + 1 < uint32_t(n); ++col) {
        uint32_t a = row * n + col;
        s.triangles.insert(s.triangles.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
      }
    // The buoy: a sphere of 32 x 16 quads at 12 m.
    uint32_t base = static_cast<uint32_t>(s.points.size());
    const int around = 32, up = 16;
    for (int j = 0; j <= up; ++j)
      for (int i = 0; i < around; ++i) {
        double theta = M_PI * j / up, phi = 2 * M_PI * i / around;
        s.points.push_back({float(0.8 + 0.6 * std::sin(theta) * std::cos(phi)),
                            float(0.2 + 0.6 * std::cos(theta)),
                            float(12 + 0.6 * std::sin(theta) * std::sin(phi))});
      }
    for (int j = 0; j < up; ++j)
      for (int i = 0; i < around; ++i) {
        uint32_t a = base + j * around + i, b = base + j * around + (i + 1) % around;
        s.triangles.insert(s.triangles.end(), {a, b, b + around, a, b + around, a + around});
      }
    // The camera rays of examples/ocean.lws's camera, then the mirror rays
    // off what they meet.
    RenderCamera camera;
    camera.position = {0, 3.5, -5};
    double pitch = 0.12;
    camera.up = {0, std::cos(pitch), std::sin(pitch)};
    camera.forward = {0, -std::sin(pitch), std::cos(pitch)};
    RenderScene scene;
    RenderMesh mesh;
    mesh.points = s.points;
    mesh.triangles = s.triangles;
    scene.build({mesh});
    std::vector<float> further;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) {
        float o[3], d[3];
        camera_ray(camera, 1280, 720, x + 0.5, y + 0.5, o, d);
        s.rays.insert(s.rays.end(), {o[0], o[1], o[2], d[0], d[1], d[2], 1e-4f});
        BvhHit hit;
        if (!scene.trace(o, d, hit)) continue;
        RenderHit h;
        describe_hit(scene, o, d, hit, h);
        float dn = d[0] * h.normal[0] + d[1] * h.normal[1] + d[2] * h.normal[2];
        float reach =
            std::max({std::fabs(h.point[0]), std::fabs(h.point[1]), std::fabs(h.point[2])});
        further.insert(further.end(), {h.point[0], h.point[1], h.point[2],
                                       d[0] - 2 * dn * h.normal[0], d[1] - 2 * dn * h.normal[1],
                                       d[2] - 2 * dn * h.normal[2], float(1e-3 + 2e-6 * reach)});
      }
    s.camera_rays = s.rays.size() / 7;
    s.rays.insert(s.rays.end(), further.begin(), further.end());
    return s;
  }();
  return scene;
}

// Traces the camera rays (range 0) or the further rays (range 1) on one
// thread, each through `intersect`.
template <class Trace>
void trace_rays(benchmark::State &state, const Trace &intersect) {
  const OceanLike &s = ocean_like();
  size_t first = state.range(0) == 0 ? 0 : s.camera_rays;
  size_t last = state.range(0) == 0 ? s.camera_rays : s.rays.size() / 7;
  size_t hits = 0;
  for (auto _ : state)
    for (size_t r = first; r < last; ++r) {
      const float *ray = &s.rays[7 * r];
      BvhHit hit;
      hits += intersect(ray, ray + 3, ray[6], hit);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(last - first));
  state.counters["hit_fraction"] =
      double(hits) / (double(state.iterations()) * double(last - first));
  state.SetLabel(state.range(0) == 0 ? "camera rays" : "further rays");
}

void BM_RaysEmbree(benchmark::State &state) {
  if (!embree_available()) {
    state.SkipWithError("this build has no Embree");
    return;
  }
  RayScene scene;
  scene.build(ocean_like().points, ocean_like().triangles, RayQueries::embree);
  trace_rays(state, [&](const float *o, const float *d, float t_min, BvhHit &hit) {
    return scene.intersect(o, d, t_min, 1e30f, hit);
  });
}
BENCHMARK(BM_RaysEmbree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RaysOwnFourWide(benchmark::State &state) {
  TriangleBvh bvh;
  bvh.build(ocean_like().points, ocean_like().triangles);
  trace_rays(state, [&](const float *o, const float *d, float t_min, BvhHit &hit) {
    return bvh.intersect(o, d, t_min, 1e30f, hit);
  });
}
BENCHMARK(BM_RaysOwnFourWide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RaysOldMedianSplit(benchmark::State &state) {
  MedianSplitBvh bvh;
  bvh.build(ocean_like().points, ocean_like().triangles);
  trace_rays(state, [&](const float *o, const float *d, float t_min, BvhHit &hit) {
    return bvh.intersect(o, d, t_min, 1e30f, hit);
  });
}
BENCHMARK(BM_RaysOldMedianSplit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Building over the ocean-like scene: the own hierarchy on one thread and
// on every core, the old one, and Embree.
void BM_BuildOceanLike(benchmark::State &state) {
  const OceanLike &s = ocean_like();
  for (auto _ : state) {
    if (state.range(0) == 2) {
      MedianSplitBvh bvh;
      bvh.build(s.points, s.triangles);
      benchmark::DoNotOptimize(bvh.node_count());
    } else if (state.range(0) == 3) {
      RayScene scene;
      scene.build(s.points, s.triangles, RayQueries::embree);
      benchmark::DoNotOptimize(scene.triangle_count());
    } else {
      TriangleBvh bvh;
      bvh.build(s.points, s.triangles, state.range(0) == 0 ? 1 : 0);
      benchmark::DoNotOptimize(bvh.node_count());
    }
  }
  const char *labels[] = {"own, one thread", "own, every core", "old", "Embree"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_BuildOceanLike)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building over a million-point grid: the own hierarchy on one thread and
// on every core (the same tree), the old one, and Embree.
std::vector<std::array<float, 3>> grid_points;
std::vector<uint32_t> grid_triangles;
void make_grid() {
  if (!grid_points.empty()) return;
  const uint32_t n = 1024;
  for (uint32_t row = 0; row < n; ++row)
    for (uint32_t col = 0; col < n; ++col) {
      float x = (float(col) - n / 2) * 0.5f, z = row * 0.5f;
      grid_points.push_back({x, 0.4f * std::sin(0.3f * x) * std::cos(0.2f * z), z});
    }
  for (uint32_t row = 0; row + 1 < n; ++row)
    for (uint32_t col = 0; col + 1 < n; ++col) {
      uint32_t a = row * n + col;
      grid_triangles.insert(grid_triangles.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
    }
}

void BM_BuildOwn(benchmark::State &state) {
  make_grid();
  for (auto _ : state) {
    TriangleBvh bvh;
    bvh.build(grid_points, grid_triangles, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(bvh.node_count());
  }
}
BENCHMARK(BM_BuildOwn)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildOldMedianSplit(benchmark::State &state) {
  make_grid();
  for (auto _ : state) {
    MedianSplitBvh bvh;
    bvh.build(grid_points, grid_triangles);
    benchmark::DoNotOptimize(bvh.node_count());
  }
}
BENCHMARK(BM_BuildOldMedianSplit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildEmbree(benchmark::State &state) {
  if (!embree_available()) {
    state.SkipWithError("this build has no Embree");
    return;
  }
  make_grid();
  for (auto _ : state) {
    RayScene scene;
    scene.build(grid_points, grid_triangles, RayQueries::embree);
    benchmark::DoNotOptimize(scene.triangle_count());
  }
}
BENCHMARK(BM_BuildEmbree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
