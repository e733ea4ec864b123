// Both shaders as the stand-in's renderer runs them: activated through the
// module's server table, handed the host's shader access record, their
// colour taken from the record's colour field and their rays traced
// through the record's ray trace.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "host/render/renderer.h"
#include "host/render/surface_shading.h"
#include "module/servers.h"
#include "plugins/ocean_shader/ocean_shader.h"
#include "tests/plugins/plugin_host.h"

namespace {

// The roof's shader: a flat colour that the host shows as it is, and a
// count of the rays that reached it.
std::atomic<int> roof_calls{0};
double roof_colour[3] = {0, 0, 0};
unsigned int roof_flags(HostInstance) {
  return HOST_SHADE_COLOR | HOST_SHADE_LUMINOUS | HOST_SHADE_DIFFUSE;
}
void roof_evaluate(HostInstance, HostShaderAccess *a) {
  ++roof_calls;
  for (int k = 0; k < 3; ++k) a->color[k] = roof_colour[k];
  a->luminous = 1, a->diffuse = 0;
}

// A shader server of the module, activated as the host does.
struct ShaderServer {
  HostShaderHandler table{};
  HostInstance instance = nullptr;
  explicit ShaderServer(const char *name) {
    for (const HostServerRecord *r = halcyra_servers; r->class_name; ++r) {
      if (std::strcmp(r->class_name, "ShaderHandler") == 0 &&
          std::strcmp(r->server_name, name) == 0) {
        EXPECT_EQ(r->activate(3, StandinHost::global_func(), &table, nullptr), 0);
      }
    }
    const char *error = nullptr;
    if (table.create) instance = table.create(&error);
  }
  ~ShaderServer() {
    if (instance) table.destroy(instance);
  }
  ShaderServer(const ShaderServer &) = delete;
  ShaderServer &operator=(const ShaderServer &) = delete;
};

// Water at y = 0 (item 0) under a roof at y = 5 (item 1); the camera looks
// down at the water from above.
class ShadersInStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    size_t camera = host.add(SceneItemKind::Camera, "Camera");
    host.set(camera, 1, 2.0);
    size_t water = host.add(SceneItemKind::Object, "Water");
    size_t roof = host.add(SceneItemKind::Object, "Roof");
    RenderMesh water_mesh, roof_mesh;
    water_mesh.points = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    water_mesh.triangles = {0, 1, 2, 0, 2, 3};
    water_mesh.item = 0;
    roof_mesh.points = {{-50, 5, -50}, {50, 5, -50}, {50, 5, 50}, {-50, 5, 50}};
    roof_mesh.triangles = {0, 1, 2, 0, 2, 3};
    roof_mesh.item = 1;
    scene.build({water_mesh, roof_mesh});
    roof_table.flags = roof_flags;
    roof_table.evaluate = roof_evaluate;
    shading.item_ids = {host.id(water), host.id(roof)};
    shading.surfaces = {{0, 0, 1}, {0, 0, 1}};
    shading.settings.ambient = {0.2f, 0.2f, 0.2f};
  }

  // The camera ray's colour, with the roof in the colour given; counts the
  // rays that met the roof.
  void shade(const double roof_rgb[3], float rgb[3], int &rays_to_roof) {
    for (int k = 0; k < 3; ++k) roof_colour[k] = roof_rgb[k];
    roof_calls = 0;
    float origin[3] = {0, 2, -4}, direction[3] = {0, -0.4472136f, 0.8944272f};
    BvhHit hit;
    ASSERT_TRUE(scene.trace(origin, direction, hit));
    RenderHit h;
    describe_hit(scene, origin, direction, hit, h);
    shading.shade(scene, h, 0.01, 0, rgb);
    rays_to_roof = roof_calls;
  }

  PluginHost host;
  RenderScene scene;
  HostShaderHandler roof_table{};
  SurfaceShading shading;
};

const double kGreen[3] = {0, 1, 0}, kBlue[3] = {0, 0, 1};

TEST_F(ShadersInStandin, OceanShaderTracesItsReflectionAndWritesTheColour) {
  ShaderServer ocean("KV_HalcyraOceanShader");
  ASSERT_NE(ocean.instance, nullptr);
  // Deep enough that the traced colour is used rather than the fixed sky.
  static_cast<OceanShaderInstance *>(static_cast<ShaderInstance *>(ocean.instance))
      ->settings.ray_depth_limit = 4;
  shading.shaders = {{{&ocean.table, ocean.instance}}, {{&roof_table, nullptr}}};
  ocean.table.init(ocean.instance);
  ocean.table.new_time(ocean.instance, 1, 0.0);
  float green[3], blue[3];
  int green_rays = 0, blue_rays = 0;
  shade(kGreen, green, green_rays);
  shade(kBlue, blue, blue_rays);
  ocean.table.cleanup(ocean.instance);
  // One reflected ray met the roof (the refracted one went down and out).
  EXPECT_EQ(green_rays, 1);
  EXPECT_EQ(blue_rays, 1);
  // The roof's colour reaches the water weighted by the reflectance, 0..1.
  EXPECT_FLOAT_EQ(green[0], blue[0]);
  double reflectance = green[1] - blue[1];
  EXPECT_GT(reflectance, 0.0);
  EXPECT_LT(reflectance, 1.0);
  EXPECT_NEAR(blue[2] - green[2], reflectance, 1e-6);
}

TEST_F(ShadersInStandin, VolumeShaderTracesTheMirrorRayAndRebuildsTheColour) {
  ShaderServer volume("KV_HalcyraVolumeShader");
  ASSERT_NE(volume.instance, nullptr);
  shading.surfaces[0] = {1, 0, 1};  // a full mirror
  shading.shaders = {{{&volume.table, volume.instance}}, {{&roof_table, nullptr}}};
  volume.table.init(volume.instance);
  volume.table.new_time(volume.instance, 1, 0.0);
  float green[3], blue[3];
  int green_rays = 0, blue_rays = 0;
  shade(kGreen, green, green_rays);
  shade(kBlue, blue, blue_rays);
  volume.table.cleanup(volume.instance);
  EXPECT_EQ(green_rays, 1);
  EXPECT_EQ(blue_rays, 1);
  // Self-lit with the mirror cleared, so the host shows the record's
  // colour: the reflection in full over the lit surface.
  EXPECT_NEAR(green[0] - blue[0], 0.0, 1e-6);
  EXPECT_NEAR(green[1] - blue[1], 1.0, 1e-6);
  EXPECT_NEAR(green[2] - blue[2], -1.0, 1e-6);
}

}  // namespace
