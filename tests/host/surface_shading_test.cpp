#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/image_list.h"
#include "host/renderer.h"
#include "host/standin_host.h"
#include "host/surface_shading.h"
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

TEST(SurfaceShading, FurtherRaysReEnterUpToTheLimitAndUnannouncedFieldsStay) {
  RenderScene scene = floor_and_wall();
  HostShaderHandler table{};
  table.flags = mirror_flags;
  table.evaluate = mirror_evaluate;
  SurfaceShading shading;
  shading.item_ids = {reinterpret_cast<HostItemID>(uintptr_t(1)),
                      reinterpret_cast<HostItemID>(uintptr_t(2))};
  shading.shaders = {{{&table, nullptr}}, {{&table, nullptr}}};
  shading.settings.backdrop = {0.1f, 0.2f, 0.3f};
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
  images->spot(image, 0.5, 0.5, 1, 1, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 1.0);
  images->spot(image, 1.0, 0.5, 1, 1, rgb);  // halfway between the two
  EXPECT_DOUBLE_EQ(rgb[0], 0.5);
  EXPECT_DOUBLE_EQ(rgb[2], 0.5);
  images->spot(image, 1e9, -1e9, 1, 0, rgb);  // the edge, not beyond it
  EXPECT_DOUBLE_EQ(rgb[2], 1.0);
}

}  // namespace
