#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "host/render/ray_queries.h"

namespace {

// OSMIRA_TEST_RAYS=own runs every render of these tests on the own
// hierarchy (the second registration of the tests does).
const bool kRaysChosen = [] {
  const char *rays = std::getenv("OSMIRA_TEST_RAYS");
  if (rays && std::string(rays) == "own") set_default_ray_queries(RayQueries::own);
  return true;
}();

using Points = std::vector<std::array<float, 3>>;

// A 4 x 4 grid of unit quads at y = 0 (two triangles each, cut along the
// diagonal from (x, z) to (x + 1, z + 1)), a second such grid at y = 1, and
// two degenerate triangles beside them at x = 10: one with its corners on a
// line, one with all three on a point.
struct Fixture {
  Points points;
  std::vector<uint32_t> triangles;
  Fixture() {
    for (float y : {0.0f, 1.0f}) {
      uint32_t base = static_cast<uint32_t>(points.size());
      for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x) points.push_back({float(x), y, float(z)});
      for (uint32_t z = 0; z < 4; ++z)
        for (uint32_t x = 0; x < 4; ++x) {
          uint32_t a = base + z * 5 + x;
          triangles.insert(triangles.end(), {a, a + 1, a + 6, a, a + 6, a + 5});
        }
    }
    uint32_t line = static_cast<uint32_t>(points.size());
    points.insert(points.end(), {{10, 0, 0}, {11, 0, 1}, {12, 0, 2}, {10, 0, 3}});
    triangles.insert(triangles.end(), {line, line + 1, line + 2, line + 3, line + 3, line + 3});
  }
  // The point of a hit, from its triangle and barycentric coordinates.
  void point_of(const BvhHit &hit, float out[3]) const {
    const uint32_t *c = &triangles[3 * hit.triangle];
    for (int k = 0; k < 3; ++k)
      out[k] =
          (1 - hit.u - hit.v) * points[c[0]][k] + hit.u * points[c[1]][k] + hit.v * points[c[2]][k];
  }
};

struct RayCase {
  const char *what;
  float origin[3], direction[3];
  float t_min;
  bool hits;
  float t;       // expected distance
  int triangle;  // expected triangle, or -1 where two or more share the spot
};

// Normalises the direction of a case.
void unit(const float in[3], float out[3]) {
  float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  for (int k = 0; k < 3; ++k) out[k] = in[k] / length;
}

const RayCase kCases[] = {
    {"inside a triangle, from above", {0.7f, 3, 0.2f}, {0, -1, 0}, 1e-4f, true, 2, 32},
    {"the lower grid from below (no back-face culling)",
     {0.2f, -2, 0.7f},
     {0, 1, 0},
     1e-4f,
     true,
     2,
     1},
    {"along the diagonal two triangles share", {0.5f, 3, 0.5f}, {0, -1, 0}, 1e-4f, true, 2, -1},
    {"on the edge between two quads", {1, 3, 0.3f}, {0, -1, 0}, 1e-4f, true, 2, -1},
    {"on a corner six triangles share", {2, 3, 2}, {0, -1, 0}, 1e-4f, true, 2, -1},
    {"slanted onto a shared corner", {0, 4, 0}, {1, -1, 1}, 1e-4f, true, 3 * std::sqrt(3.0f), -1},
    {"parallel to the grids, between them", {-1, 0.5f, 0.5f}, {1, 0, 0}, 1e-4f, false, 0, 0},
    {"parallel to the grids, within the lower one", {-1, 0, 0.3f}, {1, 0, 0}, 1e-4f, false, 0, 0},
    {"beside the grids", {5, 3, 2}, {0, -1, 0}, 1e-4f, false, 0, 0},
    {"onto the degenerate triangles", {11, 3, 1}, {0, -1, 0}, 1e-4f, false, 0, 0},
    {"off the lower grid with the usual offset: the upper one",
     {0.3f, 0, 0.6f},
     {0, 1, 0},
     1e-3f,
     true,
     1,
     33},
    {"off the lower grid, slanted",
     {0.3f, 0, 0.6f},
     {0.3f, 1, 0.2f},
     1e-3f,
     true,
     std::sqrt(0.09f + 1 + 0.04f),
     33},
    {"off the lower grid downwards: nothing", {0.3f, 0, 0.6f}, {0, -1, 0}, 1e-3f, false, 0, 0},
    {"off the upper grid back down onto the lower",
     {2.6f, 1, 3.3f},
     {0, -1, 0},
     1e-3f,
     true,
     1,
     2 * 14},
};

void check_cases(const Fixture &f, const RayScene &scene, const char *name) {
  for (const RayCase &c : kCases) {
    SCOPED_TRACE(std::string(name) + ": " + c.what);
    float d[3];
    unit(c.direction, d);
    BvhHit hit;
    bool found = scene.intersect(c.origin, d, c.t_min, 1e30f, hit);
    ASSERT_EQ(found, c.hits);
    if (!found) continue;
    EXPECT_NEAR(hit.t, c.t, 1e-5f * c.t);
    if (c.triangle >= 0) {
      EXPECT_EQ(hit.triangle, static_cast<uint32_t>(c.triangle));
    }
    float on[3];
    f.point_of(hit, on);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(on[k], c.origin[k] + hit.t * d[k], 1e-5f);
    EXPECT_GE(hit.u, -1e-5f);
    EXPECT_GE(hit.v, -1e-5f);
    EXPECT_LE(hit.u + hit.v, 1 + 1e-5f);
  }
}

TEST(RayQueries, BothFindTheHitsOfEdgesCornersParallelAndDegenerateCases) {
  Fixture f;
  RayScene own;
  own.build(f.points, f.triangles, RayQueries::own);
  EXPECT_EQ(own.queries(), RayQueries::own);
  EXPECT_EQ(own.triangle_count(), 66u);
  check_cases(f, own, "own");
  if (!embree_available()) GTEST_SKIP() << "this build has no Embree";
  RayScene embree;
  embree.build(f.points, f.triangles, RayQueries::embree);
  EXPECT_EQ(embree.queries(), RayQueries::embree);
  EXPECT_EQ(embree.triangle_count(), 66u);
  check_cases(f, embree, "embree");
}

// A wavy sea of 2 x 96 x 96 triangles with a few hundred random ones
// above it, as the ocean examples look to the renderer; triangles out of
// range or with a corner that is not finite among them.
struct Sea {
  Points points;
  std::vector<uint32_t> triangles;
  Sea() {
    const int n = 97;
    for (int row = 0; row < n; ++row)
      for (int col = 0; col < n; ++col) {
        float x = (col - n / 2) * 0.5f, z = row * 0.5f;
        points.push_back({x, 0.4f * std::sin(0.9f * x) * std::cos(0.7f * z), z});
      }
    for (uint32_t row = 0; row + 1 < n; ++row)
      for (uint32_t col = 0; col + 1 < n; ++col) {
        uint32_t a = row * n + col;
        triangles.insert(triangles.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
      }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-20, 20);
    for (int i = 0; i < 400; ++i) {
      uint32_t first = static_cast<uint32_t>(points.size());
      std::array<float, 3> c = {u(random), 2 + u(random) / 8, 24 + u(random)};
      for (int k = 0; k < 3; ++k)
        points.push_back({c[0] + u(random) / 10, c[1] + u(random) / 10, c[2] + u(random) / 10});
      triangles.insert(triangles.end(), {first, first + 1, first + 2});
    }
    points.push_back({std::nanf(""), 0, 0});
    triangles.insert(triangles.end(), {0, 1, static_cast<uint32_t>(points.size() - 1)});
    triangles.insert(triangles.end(), {0, 1, 1u << 30});
  }
};

// Camera rays from above the sea, and rays off the sea's hits.
std::vector<std::array<float, 7>> sea_rays(const RayScene &scene) {
  std::vector<std::array<float, 7>> rays;  // origin, direction, t_min
  std::mt19937 random(5);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 3000; ++i) {
    float o[3] = {0, 3, -4}, d[3] = {0.6f * u(random), -0.3f + 0.3f * u(random), 1};
    unit(d, d);
    rays.push_back({o[0], o[1], o[2], d[0], d[1], d[2], 1e-4f});
    BvhHit hit;
    if (!scene.intersect(o, d, 1e-4f, 1e30f, hit)) continue;
    float p[3], r[3] = {d[0] + 0.2f * u(random), -d[1], d[2]};
    for (int k = 0; k < 3; ++k) p[k] = o[k] + hit.t * d[k];
    unit(r, r);
    rays.push_back({p[0], p[1], p[2], r[0], r[1], r[2], 1e-3f});
  }
  return rays;
}

TEST(RayQueries, TheOwnTreeIsTheSameOnAnyThreadCountAndAgreesWithEmbree) {
  Sea sea;
  const size_t kept = sea.triangles.size() / 3 - 2;
  TriangleBvh one, many;
  one.build(sea.points, sea.triangles, 1);
  many.build(sea.points, sea.triangles, 7);
  EXPECT_EQ(one.triangle_count(), kept);
  ASSERT_EQ(one.node_count(), many.node_count());
  RayScene own;
  own.build(sea.points, sea.triangles, RayQueries::own);
  EXPECT_EQ(own.triangle_count(), kept);
  std::vector<std::array<float, 7>> rays = sea_rays(own);
  int hits = 0;
  for (const auto &r : rays) {
    BvhHit a, b;
    bool found = one.intersect(&r[0], &r[3], r[6], 1e30f, a);
    ASSERT_EQ(found, many.intersect(&r[0], &r[3], r[6], 1e30f, b));
    if (!found) continue;
    ++hits;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
  EXPECT_GT(hits, 3000);

  if (!embree_available()) GTEST_SKIP() << "this build has no Embree";
  RayScene embree, again;
  embree.build(sea.points, sea.triangles, RayQueries::embree);
  again.build(sea.points, sea.triangles, RayQueries::embree);
  EXPECT_EQ(embree.triangle_count(), kept);
  int other_triangle = 0;
  for (const auto &r : rays) {
    BvhHit a, b, c;
    bool found = own.intersect(&r[0], &r[3], r[6], 1e30f, a);
    ASSERT_EQ(found, embree.intersect(&r[0], &r[3], r[6], 1e30f, b));
    if (!found) continue;
    // Embree's own threads build the same scene each time.
    ASSERT_TRUE(again.intersect(&r[0], &r[3], r[6], 1e30f, c));
    EXPECT_EQ(std::memcmp(&b, &c, sizeof b), 0);
    // To the rounding of the distance and of the origin's coordinates.
    EXPECT_NEAR(a.t, b.t, 1e-5f * a.t + 4e-6f);
    if (a.triangle != b.triangle) {
      // Only where the ray meets an edge the two share.
      ++other_triangle;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k] + a.t * r[3 + k], r[k] + b.t * r[3 + k], 1e-4f);
      continue;
    }
    // The same triangle: the same bytes.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
  EXPECT_LT(other_triangle, 10);
}

// Rays aimed steeply from above at every corner of the sea and the middle
// of every edge: each meets the sea (none slips between the triangles that share
// the spot), on either kind of query.
TEST(RayQueries, NoRayAimedAtASharedEdgeOrCornerIsLost) {
  Sea sea;
  std::vector<RayQueries> kinds = {RayQueries::own};
  if (embree_available()) kinds.push_back(RayQueries::embree);
  const int n = 97;
  for (RayQueries kind : kinds) {
    RayScene scene;
    scene.build(sea.points, sea.triangles, kind);
    int lost = 0, aimed = 0;
    for (int row = 1; row + 1 < n; ++row)
      for (int col = 1; col + 1 < n; ++col) {
        const std::array<float, 3> &a = sea.points[row * n + col];
        const std::array<float, 3> *others[] = {&a, &sea.points[row * n + col + 1],
                                                &sea.points[(row + 1) * n + col],
                                                &sea.points[(row + 1) * n + col + 1]};
        for (const std::array<float, 3> *b : others) {
          // Steeper than the waves, so that no ray only grazes a crest.
          float at[3], o[3], d[3] = {-0.3f, -3, -0.2f};
          for (int k = 0; k < 3; ++k) {
            at[k] = 0.5f * (a[k] + (*b)[k]);
            o[k] = at[k] - d[k];
          }
          unit(d, d);
          BvhHit hit;
          ++aimed;
          if (!scene.intersect(o, d, 1e-4f, 1e30f, hit)) ++lost;
        }
      }
    EXPECT_EQ(lost, 0) << (kind == RayQueries::own ? "own" : "embree") << ", of " << aimed;
  }
}

TEST(TriangleBvh, StaysShallowOnCoincidentAndGeometricallySpacedTriangles) {
  Points points;
  std::vector<uint32_t> triangles;
  // Ten thousand copies of one triangle, and triangles whose positions
  // grow by a tenth each, which a split by area alone would peel off one
  // by one.
  points.insert(points.end(), {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
  for (int i = 0; i < 10000; ++i) triangles.insert(triangles.end(), {0, 1, 2});
  std::vector<float> spaced;
  float x = 1;
  for (uint32_t i = 0; i < 600; ++i, x *= 1.1f) {
    uint32_t first = static_cast<uint32_t>(points.size());
    points.insert(points.end(), {{x, -1, 7}, {1.05f * x, -1, 7}, {x, 1, 7}});
    triangles.insert(triangles.end(), {first, first + 1, first + 2});
    spaced.push_back(x);
  }
  TriangleBvh bvh;
  bvh.build(points, triangles);
  EXPECT_EQ(bvh.triangle_count(), 10600u);
  float o[3] = {0.2f, 0.2f, 0}, d[3] = {0, 0, 1};
  BvhHit hit;
  ASSERT_TRUE(bvh.intersect(o, d, 1e-4f, 1e30f, hit));
  EXPECT_FLOAT_EQ(hit.t, 5);
  // Each of the spaced ones is met where it lies.
  for (size_t i : {size_t(0), size_t(3), size_t(300), size_t(599)}) {
    float start[3] = {1.01f * spaced[i], -0.9f, 0};
    ASSERT_TRUE(bvh.intersect(start, d, 1e-4f, 1e30f, hit)) << i;
    EXPECT_FLOAT_EQ(hit.t, 7);
    EXPECT_EQ(hit.triangle, 10000 + i);
  }
}

}  // namespace
