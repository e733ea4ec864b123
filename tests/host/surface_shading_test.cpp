#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "host/module/standin_host.h"
#include "host/render/image_list.h"
#include "host/render/renderer.h"
#include "host/render/surface_shading.h"
#include "tests/host/host_test_support.h"

namespace {

// A floor (y = 0) and a ceiling (y = 5) facing it: two quads.
RenderScene floor_and_wall() {
  RenderMesh floor, wall;
  floor.points = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
  floor.triangles = {0, 1, 2, 0, 2, 3};
  floor.item = 0;
  wall.points = {{-50, 5, -50}, {50, 5, -50}, {50, 5, 50}, {-50, 5, 50}};
  wall.triangles = {0, 1, 2, 0, 2, 3};
  wall.item = 1;
  wall.colour = {1, 0, 0};
  RenderScene scene;
  scene.build({floor, wall});
  return scene;
}

struct Recorded {
  int calls = 0, deepest = 0;
  double last_length = 0;
};
Recorded recorded;
thread_local int nesting = 0;

// A mirror shader: announces colour only, tries to change the diffuse
// (which the host must ignore) and traces one ray up the reflection.
unsigned int mirror_flags(HostInstance) { return HOST_SHADE_COLOR | HOST_SHADE_RAYTRACE; }
void mirror_evaluate(HostInstance, HostShaderAccess *a) {
  ++recorded.calls;
  recorded.deepest = std::max(recorded.deepest, ++nesting);
  double v[3], r[3], c[3];
  for (int k = 0; k < 3; ++k) v[k] = (a->world_position[k] - a->ray_source[k]) / a->ray_length;
  double vn = v[0] * a->normal[0] + v[1] * a->normal[1] + v[2] * a->normal[2];
  for (int k = 0; k < 3; ++k) r[k] = v[k] - 2 * vn * a->normal[k];
  double t = a->ray_trace(a->world_position, r, c);
  recorded.last_length = t;
  for (int k = 0; k < 3; ++k) a->color[k] = c[k];
  a->diffuse = 0.0;  // not announced
  --nesting;
}

// The floor and the ceiling both under the mirror shader, over a backdrop
// of (0.1, 0.2, 0.3).
SurfaceShading mirrors_on_both(HostShaderHandler &table) {
  table.flags = mirror_flags;
  table.evaluate = mirror_evaluate;
  SurfaceShading shading;
  shading.item_ids = {reinterpret_cast<HostItemID>(uintptr_t(1)),
                      reinterpret_cast<HostItemID>(uintptr_t(2))};
  shading.shaders = {{{&table, nullptr}}, {{&table, nullptr}}};
  shading.settings.backdrop = {0.1f, 0.2f, 0.3f};
  return shading;
}

TEST(SurfaceShading, FurtherRaysReEnterUpToTheLimitAndUnannouncedFieldsStay) {
  RenderScene scene = floor_and_wall();
  HostShaderHandler table{};
  SurfaceShading shading = mirrors_on_both(table);
  shading.settings.ambient = {1, 1, 1};
  for (int limit : {0, 1, 3}) {
    recorded = Recorded();
    shading.ray_recursion_limit = limit;
    // Down at the floor: the floor mirrors the ceiling, the ceiling the
    // floor, and so on.
    float origin[3] = {0, 2, 0}, direction[3] = {0, -0.6f, 0.8f};
    BvhHit hit;
    ASSERT_TRUE(scene.trace(origin, direction, hit));
    RenderHit h;
    describe_hit(scene, origin, direction, hit, h);
    float rgb[3];
    shading.shade(scene, h, 0.01, 0, rgb);
    EXPECT_EQ(recorded.deepest, limit + 1) << limit;
    if (limit == 0) {
      // The trace was refused: the backdrop, -1.
      EXPECT_EQ(recorded.last_length, -1.0);
      EXPECT_FLOAT_EQ(rgb[2], 0.3f);
    }
  }
}

// A pixel filter's ray is the first of the limit's rays: at a limit of L
// the mirror shaders nest L deep (one less than under a camera ray's hit),
// at 0 the trace gets the backdrop. Its ray shade's record carries the
// filter's pixel, a shader's sample inside a filter's ray puts the
// filter's rays back, and once the filter's rays end, the functions meet
// nothing.
TEST(PixelRays, AFiltersRayIsTheFirstOfTheLimitAndShadesAtItsPixel) {
  RenderScene scene = floor_and_wall();
  HostShaderHandler table{};
  SurfaceShading shading = mirrors_on_both(table);
  HostPixelAccess access{};
  attach_pixel_rays(access);
  ASSERT_NE(access.ray_trace, nullptr);
  const double origin[3] = {0, 2, 0}, direction[3] = {0, -0.6, 0.8};
  for (int limit : {0, 1, 3}) {
    recorded = Recorded();
    shading.ray_recursion_limit = limit;
    PixelRays rays(shading, scene);
    rays.at(12, 34);
    double colour[3];
    double t = access.ray_trace(origin, direction, colour);
    EXPECT_EQ(recorded.deepest, limit);
    if (limit == 0) {
      EXPECT_EQ(t, -1.0);
      EXPECT_DOUBLE_EQ(colour[2], double(0.3f));
      continue;
    }
    EXPECT_NEAR(t, 2 / 0.6, 1e-5);
    HostShaderAccess hit{};
    EXPECT_NEAR(access.ray_shade(origin, direction, &hit), 2 / 0.6, 1e-5);
    EXPECT_EQ(hit.screen_x, 12);
    EXPECT_EQ(hit.screen_y, 34);
    EXPECT_EQ(hit.object, shading.item_ids[0]);
    // The shade ran the floor's mirror; the filter's own rays are back.
    recorded = Recorded();
    access.ray_trace(origin, direction, colour);
    EXPECT_EQ(recorded.deepest, limit) << limit;
  }
  double colour[3];
  EXPECT_EQ(access.ray_trace(origin, direction, colour), -1.0);
  EXPECT_EQ(access.ray_cast(origin, direction), -1.0);
}

// What the floor's probe saw and got back, per thread.
struct Probe {
  HostShaderAccess seen;
  double cast_up, shade_up, shade_down;
  HostShaderAccess up, down;
};
thread_local Probe probe;
const double kUp[3] = {0, 1, 0}, kDown[3] = {0, -1, 0};

unsigned int probe_flags(HostInstance) { return 0; }
void probe_evaluate(HostInstance, HostShaderAccess *a) {
  probe.seen = *a;
  probe.cast_up = a->ray_cast(a->world_position, kUp);
  probe.shade_up = a->ray_shade(a->world_position, kUp, &probe.up);
  probe.down.polygon = -7;  // must stay: the ray meets nothing
  probe.shade_down = a->ray_shade(a->world_position, kDown, &probe.down);
}
// The ceiling's shader: announces its colour only.
unsigned int green_flags(HostInstance) { return HOST_SHADE_COLOR; }
void green_evaluate(HostInstance, HostShaderAccess *a) {
  a->color[0] = 0, a->color[1] = 1, a->color[2] = 0;
  a->diffuse = 0;  // not announced
}

TEST(SurfaceShading, RecordDescribesTheSpotAndRayCastAndShadeServeEachThread) {
  // The floor of two polygons, 3 and 4; its object turned a quarter about
  // the vertical, scaled by 2, its pivot at x 0.5 placed at x 1.
  RenderMesh floor, ceiling;
  floor.points = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
  floor.triangles = {0, 1, 2, 0, 2, 3};
  floor.triangle_polygons = {3, 4};
  floor.item = 0;
  ceiling.points = {{-50, 5, -50}, {50, 5, -50}, {50, 5, 50}, {-50, 5, 50}};
  ceiling.triangles = {0, 1, 2, 0, 2, 3};
  ceiling.item = 1;
  RenderScene scene;
  scene.build({floor, ceiling});
  HostShaderHandler probe_table{}, green_table{};
  probe_table.flags = probe_flags;
  probe_table.evaluate = probe_evaluate;
  green_table.flags = green_flags;
  green_table.evaluate = green_evaluate;
  SurfaceShading shading;
  HostItemID floor_id = reinterpret_cast<HostItemID>(uintptr_t(1));
  HostItemID ceiling_id = reinterpret_cast<HostItemID>(uintptr_t(2));
  shading.item_ids = {floor_id, ceiling_id};
  shading.shaders = {{{&probe_table, nullptr}}, {{&green_table, nullptr}}};
  ShadingFrame turned;
  turned.right = {0, 0, -2}, turned.up = {0, 1, 0}, turned.forward = {2, 0, 0};
  turned.origin = {1, 0, 0}, turned.pivot = {0.5, 0, 0};
  shading.frames = {turned};

  // The camera ray meets the floor at (-10, 0, 0), in polygon 4.
  auto shade_pixel = [&](int x, Probe &out) {
    float origin[3] = {-10, 2, -4}, direction[3] = {0, -0.4472136f, 0.8944272f};
    BvhHit hit;
    ASSERT_TRUE(scene.trace(origin, direction, hit));
    RenderHit h;
    describe_hit(scene, origin, direction, hit, h);
    h.pixel_x = x, h.pixel_y = 9;
    float rgb[3];
    shading.shade(scene, h, 0.01, 0, rgb);
    out = probe;
  };
  for (int limit : {16, 0}) {
    shading.ray_recursion_limit = limit;
    Probe got[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(shade_pixel, 100 + t, std::ref(got[t]));
    for (std::thread &t : threads) t.join();
    for (int t = 0; t < 4; ++t) {
      const HostShaderAccess &a = got[t].seen;
      EXPECT_EQ(a.screen_x, 100 + t);
      EXPECT_EQ(a.screen_y, 9);
      EXPECT_EQ(a.object, floor_id);
      EXPECT_EQ(a.polygon, 4);
      const double world[3] = {-10, 0, 0}, object[3] = {0.5, 0, -5.5};
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.world_position[k], world[k], 1e-5) << k;
        EXPECT_NEAR(a.object_position[k], object[k], 1e-5) << k;
        EXPECT_NEAR(a.geometric_normal[k], kUp[k], 1e-6) << k;
      }
      EXPECT_DOUBLE_EQ(a.footprint, 0.01);
      EXPECT_NEAR(a.ray_length, std::sqrt(20.0), 1e-5);
      EXPECT_NEAR(a.cosine, 0.4472136, 1e-6);
      // The object's forward axis in the world, and the two transforms
      // each other's inverse.
      for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(a.object_transform[3 * r + 2], turned.forward[r]);
        for (int c = 0; c < 3; ++c) {
          double product = 0;
          for (int k = 0; k < 3; ++k)
            product += a.object_transform[3 * r + k] * a.world_transform[3 * k + c];
          EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-12) << r << " " << c;
        }
      }
      // A cast is not a traced ray: the limit does not stop it.
      EXPECT_NEAR(got[t].cast_up, 5.0, 1e-5);
      EXPECT_EQ(got[t].shade_down, -1.0);
      EXPECT_EQ(got[t].down.polygon, -7);
      if (limit == 0) {
        EXPECT_EQ(got[t].shade_up, -1.0);
        continue;
      }
      // The ceiling's record, as its shader left it: the colour it
      // announced, the diffuse it did not announce the host's.
      const HostShaderAccess &up = got[t].up;
      EXPECT_NEAR(got[t].shade_up, 5.0, 1e-5);
      EXPECT_EQ(up.object, ceiling_id);
      EXPECT_EQ(up.screen_x, 100 + t);
      EXPECT_NEAR(up.world_position[1], 5.0, 1e-5);
      EXPECT_NEAR(up.ray_length, 5.0, 1e-5);
      EXPECT_EQ(up.color[1], 1.0);
      EXPECT_EQ(up.diffuse, 1.0);
      EXPECT_NE(up.ray_trace, nullptr);
    }
  }
  // Outside a sample the record's functions meet nothing.
  Probe last;
  shade_pixel(1, last);
  double colour[3] = {1, 1, 1};
  ASSERT_NE(last.seen.ray_trace, nullptr);
  EXPECT_EQ(last.seen.ray_trace(last.seen.world_position, kUp, colour), -1.0);
  EXPECT_EQ(last.seen.ray_cast(last.seen.world_position, kUp), -1.0);
  EXPECT_EQ(last.seen.ray_shade(last.seen.world_position, kUp, &last.up), -1.0);
}

// Every number of a record, in field order, and where each shader-written
// field starts among them.
std::vector<double> numbers(const HostShaderAccess &a) {
  std::vector<double> out = {double(a.screen_x), double(a.screen_y)};
  auto add = [&](const double *v, int n) { out.insert(out.end(), v, v + n); };
  add(a.object_position, 3), add(a.world_position, 3), add(a.geometric_normal, 3);
  out.push_back(a.footprint), add(a.ray_source, 3), out.push_back(a.ray_length);
  out.push_back(a.cosine), add(a.object_transform, 9), add(a.world_transform, 9);
  out.push_back(double(reinterpret_cast<uintptr_t>(a.object))), out.push_back(a.polygon);
  add(a.normal, 3), add(a.color, 3);
  for (double v : {a.luminous, a.diffuse, a.specular, a.mirror, a.transparency, a.eta, a.roughness})
    out.push_back(v);
  return out;
}
const size_t kFirstWritten = 37;  // the shading normal

// Writes every field of the record, the spot's description and functions
// too.
unsigned writer_flags = 0;
unsigned int writer_flags_of(HostInstance) { return writer_flags; }
void write_everything(HostInstance, HostShaderAccess *a) {
  HostShaderAccess before = *a;
  std::memset(a, 0, sizeof *a);
  a->screen_x = a->screen_y = a->polygon = 99;
  for (double *v : {a->object_position, a->world_position, a->geometric_normal, a->ray_source,
                    a->normal, a->color})
    v[0] = v[1] = v[2] = 0.25;
  a->footprint = a->ray_length = a->cosine = 0.25;
  for (int k = 0; k < 9; ++k) a->object_transform[k] = a->world_transform[k] = 0.25;
  a->luminous = a->diffuse = a->specular = a->mirror = a->transparency = a->eta = a->roughness =
      0.25;
  EXPECT_NE(numbers(before), numbers(*a));
}

TEST(SurfaceShading, OnlyTheAnnouncedFieldsAreTaken) {
  RenderScene scene = floor_and_wall();
  HostShaderHandler table{};
  table.flags = writer_flags_of;
  table.evaluate = write_everything;
  SurfaceShading shading;
  shading.item_ids = {reinterpret_cast<HostItemID>(uintptr_t(1)),
                      reinterpret_cast<HostItemID>(uintptr_t(2))};
  shading.shaders = {{}, {{&table, nullptr}}};
  // Off the floor straight up to the ceiling.
  float origin[3] = {0, 2, 0}, direction[3] = {0, -1, 0};
  BvhHit hit;
  ASSERT_TRUE(scene.trace(origin, direction, hit));
  RenderHit floor;
  describe_hit(scene, origin, direction, hit, floor);
  const double up[3] = {0, 1, 0}, spot[3] = {0, 0, 0};
  writer_flags = 0;
  HostShaderAccess host;
  ASSERT_GT(shading.shade_along(scene, floor, spot, up, 0.01, 0, &host), 0.0);
  const std::vector<double> untouched = numbers(host);
  // Bit n announces the n-th written field: the normal and colour take
  // three numbers, the others one.
  const size_t starts[] = {0, 3, 6, 7, 8, 9, 10, 11, 12}, widths[] = {3, 3, 1, 1, 1, 1, 1, 1, 1};
  for (int bit = 0; bit <= 8; ++bit) {
    writer_flags = 1u << bit;
    HostShaderAccess a;
    ASSERT_GT(shading.shade_along(scene, floor, spot, up, 0.01, 0, &a), 0.0);
    std::vector<double> got = numbers(a);
    ASSERT_EQ(got.size(), untouched.size());
    for (size_t i = 0; i < got.size(); ++i) {
      size_t from = kFirstWritten + starts[bit];
      bool taken = i >= from && i < from + widths[bit];
      EXPECT_EQ(got[i], taken ? 0.25 : untouched[i]) << "bit " << bit << " number " << i;
    }
    EXPECT_EQ(a.ray_trace, host.ray_trace);
    EXPECT_EQ(a.ray_shade, host.ray_shade);
  }
}

TEST(ImageList, LoadsPngsInsideTheSceneFolderAndSamplesSpots) {
  ScratchFolder folder;
  std::string error;
  // 2 x 1: red, blue.
  ASSERT_TRUE(write_png(folder.file("two.png"), 2, 1, {255, 0, 0, 0, 0, 255}, error));
  StandinHost host;
  host.scene.folder = folder.path();
  const HostImageList *images = standin_image_list();
  EXPECT_EQ(images->load("../outside.png"), nullptr);
  EXPECT_EQ(images->load("absent.png"), nullptr);
  HostImageID image = images->load("two.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(images->load("two.png"), image);
  EXPECT_EQ(images->first(), image);
  EXPECT_EQ(images->next(image), nullptr);
  int w = 0, h = 0;
  images->size(image, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  double rgb[3];
  images->rgb_spot(image, 0.5, 0.5, 1, 1, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 1.0);
  images->rgb_spot(image, 1.0, 0.5, 1, 1, rgb);  // halfway between the two
  EXPECT_DOUBLE_EQ(rgb[0], 0.5);
  EXPECT_DOUBLE_EQ(rgb[2], 0.5);
  images->rgb_spot(image, 1e9, -1e9, 1, 0, rgb);  // the edge, not beyond it
  EXPECT_DOUBLE_EQ(rgb[2], 1.0);
}

}  // namespace
