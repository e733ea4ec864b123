// One ocean shading sample through the stand-in's surface shading: the
// ocean shader with two bumps and one light, its reflected and refracted
// rays traced through the stand-in's ray trace over a wavy sea and a buoy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "foundation/host_globals.h"
#include "host/module/standin_host.h"
#include "host/render/renderer.h"
#include "host/render/surface_shading.h"
#include "plugins/ocean_shader/ocean_shader.h"

namespace {

// Times repeated shading of one fixed hit on a wavy sea. The setup fills a host scene, points the
// host globals at it, readies the ocean shader and then ties meshes, shaders and lights together
// by their position in the host's item list. The camera ray is traced once before the loop, so the
// timing covers only the shading and the rays it sends out itself.
RenderMesh wavy_sea() {
  const int n = 256;
  RenderMesh mesh;
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      float x = (col - n / 2) * 1.0f, z = row * 1.0f;
      mesh.points.push_back({x, 0.3f * std::sin(0.7f * x) * std::cos(0.5f * z), z});
    }
  for (int row = 0; row + 1 < n; ++row)
    for (int col = 0; col + 1 < n; ++col) {
      uint32_t a = row * n + col;
      mesh.triangles.insert(mesh.triangles.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
    }
  mesh.item = 0;
  return mesh;
}

RenderMesh buoy() {
  RenderMesh mesh;
  // An upright quad at z = 20. On flat water the camera ray would land near z = 3 / 0.35 * 0.94 =
  // 8.1, and its mirror image would rise to about y = 4.4 here, within the quad's -1 to 8.
  mesh.points = {{-2, -1, 20}, {2, -1, 20}, {2, 8, 20}, {-2, 8, 20}};
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  mesh.item = 1;
  return mesh;
}

unsigned int shader_flags(HostInstance instance) {
  return static_cast<OceanShaderInstance *>(instance)->flags();
}
// The table holds plain function pointers, so the shader travels as an opaque instance. The cast
// is unchecked: the instance must be the OceanShaderInstance stored beside the table.
void shader_evaluate(HostInstance instance, HostShaderAccess *access) {
  static_cast<OceanShaderInstance *>(instance)->evaluate(access);
}

std::unique_ptr<OceanBump> bump(const char *name, double shortest, double longest) {
  std::unique_ptr<OceanBump> b(new OceanBump());
  b->name = name;
  b->params.lattice_size = 256;
  b->shortest_wave->set_constant(shortest);
  b->longest_wave->set_constant(longest);
  return b;
}

void BM_OceanShadingSample(benchmark::State &state) {
  StandinHost host;
  // The index counts within one kind, not within the list: the sun is light 0 but sits at
  // items[2]. The order of the calls below matters, since later code picks items by position.
  auto add = [&](SceneItemKind kind, const char *name, int index) {
    SceneItem item;
    item.kind = kind;
    item.name = name;
    item.id = scene_item_id(kind, index);
    host.scene.items.push_back(item);
  };
  add(SceneItemKind::Object, "Sea", 0);
  add(SceneItemKind::Object, "Buoy", 1);
  add(SceneItemKind::Light, "Sun", 0);
  add(SceneItemKind::Camera, "Camera", 0);
  host.scene.items[3].channels[1].keys = {{0.0, 3.0}};
  reset_host_globals();
  acquire_host_globals(StandinHost::global_func());

  OceanShaderInstance shader;
  shader.settings.ray_depth_limit = 3;
  shader.settings.bumps.append(bump("Chop", 0.1, 4));
  shader.settings.bumps.append(bump("Ripples", 0.04, 0.6));
  shader.init();
  shader.new_time(1, 1.0 / 30);

  RenderScene scene;
  scene.build({wavy_sea(), buoy()});
  HostShaderHandler table{};
  table.flags = shader_flags;
  table.evaluate = shader_evaluate;
  SurfaceShading shading;
  for (const SceneItem &item : host.scene.items) shading.item_ids.push_back(host.item_id(item));
  shading.shaders.resize(host.scene.items.size());
  // Slot 0 is the sea, matching the item number of its mesh. Only addresses are stored, so the
  // table and the shader must outlive the shading.
  shading.shaders[0].push_back({&table, &shader});
  RenderLight sun;
  sun.direction = {0, -0.2, -1};
  shading.lights.push_back({host.item_id(host.scene.items[2]), sun});
  shading.render_lights = {sun};
  shading.ray_recursion_limit = 4;

  // A camera ray down at the sea whose reflection meets the buoy.
  float origin[3] = {0, 3, 0}, direction[3] = {0, -0.35f, 0.94f};
  // The x component is zero and can be left out of the length.
  float length = std::sqrt(direction[1] * direction[1] + direction[2] * direction[2]);
  for (float &d : direction) d /= length;
  BvhHit hit;
  if (!scene.trace(origin, direction, hit)) {
    state.SkipWithError("the camera ray misses the sea");
    return;
  }
  RenderHit h;
  describe_hit(scene, origin, direction, hit, h);
  float rgb[3];
  for (auto _ : state) {
    shading.shade(scene, h, 0.01, 0, rgb);
    benchmark::DoNotOptimize(rgb);
  }
  shader.cleanup();
  reset_host_globals();
}
BENCHMARK(BM_OceanShadingSample)->Unit(benchmark::kMicrosecond);

}  // namespace
