#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/render/bvh.h"
#include "host/render/renderer.h"

namespace {

// The nearest hit by testing every triangle.
bool brute_force(const std::vector<std::array<float, 3>> &p, const std::vector<uint32_t> &t,
                 const float o[3], const float d[3], float &best) {
  bool found = false;
  best = 1e30f;
  for (size_t i = 0; i < t.size(); i += 3) {
    TriangleBvh one;
    one.build(p, {t[i], t[i + 1], t[i + 2]});
    BvhHit hit;
    if (one.intersect(o, d, 1e-4f, best, hit)) {
      best = hit.t;
      found = true;
    }
  }
  return found;
}

TEST(TriangleBvh, FindsTheSameNearestHitsAsTestingEveryTriangle) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(-10, 10);
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> triangles;
  for (int i = 0; i < 600; ++i) {
    std::array<float, 3> c = {u(random), u(random), u(random)};
    for (int k = 0; k < 3; ++k)
      points.push_back({c[0] + u(random) / 5, c[1] + u(random) / 5, c[2] + u(random) / 5});
    triangles.insert(triangles.end(), {uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2)});
  }
  triangles.insert(triangles.end(), {0, 1, 99999});  // an index beyond the points is dropped
  TriangleBvh bvh;
  bvh.build(points, triangles);
  EXPECT_EQ(bvh.triangle_count(), 600u);
  int hits = 0;
  for (int r = 0; r < 400; ++r) {
    float o[3] = {u(random) * 3, u(random) * 3, u(random) * 3};
    float target[3] = {u(random) / 2, u(random) / 2, u(random) / 2};
    float d[3] = {target[0] - o[0], target[1] - o[1], target[2] - o[2]};
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float &x : d) x /= length;
    if (r % 50 == 0) d[1] = 0, d[2] = 0, d[0] = 1;  // axis-parallel rays
    float expected;
    bool want = brute_force(points, triangles, o, d, expected);
    BvhHit hit;
    ASSERT_EQ(bvh.intersect(o, d, 1e-4f, 1e30f, hit), want) << r;
    if (!want) continue;
    ++hits;
    EXPECT_FLOAT_EQ(hit.t, expected) << r;
    const uint32_t *c = &triangles[3 * hit.triangle];
    for (int k = 0; k < 3; ++k) {
      float on =
          (1 - hit.u - hit.v) * points[c[0]][k] + hit.u * points[c[1]][k] + hit.v * points[c[2]][k];
      EXPECT_NEAR(on, o[k] + hit.t * d[k], 1e-3f);
    }
  }
  EXPECT_GT(hits, 50);
  TriangleBvh empty;
  empty.build({}, {});
  BvhHit hit;
  float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
  EXPECT_FALSE(empty.intersect(o, d, 0, 1e30f, hit));
}

// A camera at height 2 looking along +z over a floor quad at y = 0 whose
// near half is under the lower image half: depths along the forward axis,
// misses beyond 1.29e12, and lit pixels darker away from the light.
TEST(Renderer, BuffersHoldDepthsAlongTheCameraAxisAndMissesFarBeyondTheSky) {
  RenderMesh floor;
  floor.points = {{-100, 0, 1}, {100, 0, 1}, {100, 0, 300}, {-100, 0, 300}};
  floor.triangles = {0, 1, 2, 0, 2, 3};
  floor.colour = {1, 1, 1};
  RenderScene scene;
  scene.build({floor});
  RenderCamera camera;
  camera.position = {0, 2, 0};
  camera.zoom = 2.0;
  RenderLight sun;
  sun.direction = {0, -1, 0};
  RenderSettings settings;
  settings.ambient = {0, 0, 0};
  settings.backdrop = {0.25f, 0.5f, 1.0f};
  settings.threads = 3;
  FrameBuffers buffers;
  buffers.resize(40, 30);
  render_frame(scene, camera, {sun}, settings, buffers);
  // Top row: sky.
  EXPECT_GE(buffers.depth[5], 1.29e12f);
  EXPECT_EQ(buffers.colour[3 * 5 + 2], 1.0f);
  // A bottom-row pixel: the ray through its centre meets y = 0 at a depth
  // 2 × zoom / |image y| along the forward axis.
  int x = 20, y = 29;
  float o[3], d[3];
  camera_ray(camera, 40, 30, x + 0.5, y + 0.5, o, d);
  double image_y = 1.0 - 2.0 * (y + 0.5) / 30;
  EXPECT_NEAR(buffers.depth[y * 40 + x], 2.0 * camera.zoom / -image_y, 1e-3);
  EXPECT_NEAR(buffers.colour[3 * (y * 40 + x)], 1.0f, 1e-5);  // lit straight from above
  std::vector<unsigned char> bytes = buffers.bytes();
  EXPECT_EQ(bytes[3 * (y * 40 + x)], 255);
  EXPECT_EQ(bytes[3 * 5 + 0], 64);
}

// Pixel corners lie on (±aspect, ±1) at the zoom distance: the view that
// the ground-fitting plug-in lays its grid into.
TEST(Renderer, CameraRaysSpanTheAspectAndTwoUnitsAtTheZoomDistance) {
  RenderCamera camera;
  camera.zoom = 3.2;
  float o[3], d[3];
  camera_ray(camera, 640, 480, 0, 0, o, d);
  EXPECT_NEAR(d[0] / d[2] * 3.2, -640.0 / 480.0, 1e-6);
  EXPECT_NEAR(d[1] / d[2] * 3.2, 1.0, 1e-6);
  camera_ray(camera, 640, 480, 640, 480, o, d);
  EXPECT_NEAR(d[0] / d[2] * 3.2, 640.0 / 480.0, 1e-6);
  EXPECT_NEAR(d[1] / d[2] * 3.2, -1.0, 1e-6);
}

}  // namespace
