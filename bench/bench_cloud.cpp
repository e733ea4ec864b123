// The clouds where their time goes: one covered pixel of a 128^3 cloud lit
// by one and by four lights, every pixel of a frame over a 64^3 cloud, the
// shadow-field refresh of a 128^3 cloud per light, and the mask of a
// 1,000-polygon object on a 128^3 grid.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "host/module/standin_host.h"
#include "host/scene/lwob.h"
#include "plugins/cloud/cloud_filter.h"
#include "sdk/host_access.h"

namespace {

struct Scene {
  explicit Scene(int lights) {
    host.scene.frame_width = 64;
    host.scene.frame_height = 64;
    SceneItem camera;
    camera.kind = SceneItemKind::Camera;
    camera.name = "Camera";
    camera.id = scene_item_id(SceneItemKind::Camera, 0);
    camera.zoom_factor = 3.2;
    camera.channels[2].keys = {{0.0, -300.0}};
    host.scene.items.push_back(camera);
    for (int k = 0; k < lights; ++k) {
      SceneItem light;
      light.kind = SceneItemKind::Light;
      light.name = "Light";
      light.id = scene_item_id(SceneItemKind::Light, k);
      // Each light gets its own pair of channel values: light 0 has 0.5 and 0.3, light 3 has 3.5
      // and 0.9.
      light.channels[3].keys = {{0.0, 0.5 + k}};
      light.channels[4].keys = {{0.0, 0.3 + 0.2 * k}};
      host.scene.items.push_back(light);
    }
    reset_host_globals();
    acquire_host_globals(StandinHost::global_func());
  }
  ~Scene() { reset_host_globals(); }
  StandinHost host;
};

std::unique_ptr<CloudLayer> cloud(Scene &scene, int lights) {
  std::unique_ptr<CloudLayer> layer(new CloudLayer);
  layer->density_dims = {128, 128, 128, 200.0, 200.0, 100.0};
  layer->optics_params.lx = layer->optics_params.ly = 200.0;
  layer->optics_params.lz = 100.0;
  layer->length_scale = 40.0;
  layer->average_density = 1.0;
  // Light k is item 1 + k, past the camera. The count must not exceed the one the Scene was built
  // with, or the index runs off the end of items.
  for (int k = 0; k < lights; ++k)
    layer->light_ids.push_back(scene.host.item_id(scene.host.scene.items[size_t(1 + k)]));
  return layer;
}

// Stateless callbacks that answer the same for any pixel: a depth of 1e30, so that no near surface
// cuts the ray, and a mid-grey colour with zero in the fourth byte. The written result is dropped,
// so no pixel affects the next.
struct OnePixel {
  static void depth(int, int count, float *out) {
    for (int i = 0; i < count; ++i) out[i] = 1e30f;
  }
  static void bytes(int, int count, unsigned char *out) {
    for (int i = 0; i < count; ++i) out[i] = i < 3 ? 128 : 0;
  }
  static void rgba(unsigned char *) {}
};

void BM_CoveredCloudPixel128(benchmark::State &state) {
  const int lights = static_cast<int>(state.range(0));
  Scene scene(lights);
  CloudFilterInstance filter;
  filter.layers.push_back(cloud(scene, lights));
  filter.init();
  filter.new_time(1, 0.0);
  HostPixelAccess access = {};
  // Pixel (31, 31) lies next to the middle of the 64 x 64 frame.
  access.sx = access.sy = 31;
  access.get_bytes = OnePixel::bytes;
  access.get_floats = OnePixel::depth;
  access.set_rgba = OnePixel::rgba;
  for (auto _ : state) filter.process(&access);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoveredCloudPixel128)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// Every pixel of a 64 x 64 frame over a 64^3 cloud lit by one light: rays
// that cross the box in every direction, as a frame's reflected rays do,
// rather than one ray whose grid lines stay in cache.
void BM_CloudFrame64(benchmark::State &state) {
  Scene scene(1);
  CloudFilterInstance filter;
  std::unique_ptr<CloudLayer> layer = cloud(scene, 1);
  // The grid size is changed before init sees the layer; the other three values of density_dims
  // stay as cloud() set them.
  layer->density_dims.nx = layer->density_dims.ny = layer->density_dims.nz = 64;
  filter.layers.push_back(std::move(layer));
  filter.init();
  filter.new_time(1, 0.0);
  HostPixelAccess access = {};
  access.get_bytes = OnePixel::bytes;
  access.get_floats = OnePixel::depth;
  access.set_rgba = OnePixel::rgba;
  for (auto _ : state)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        access.sx = x;
        access.sy = y;
        filter.process(&access);
      }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_CloudFrame64)->Unit(benchmark::kMillisecond);

void BM_ShadowFieldRefresh128(benchmark::State &state) {
  const int lights = static_cast<int>(state.range(0));
  Scene scene(lights);
  std::unique_ptr<CloudLayer> layer = cloud(scene, lights);
  // Preparation stays outside the loop, so that only refresh_cloud_for_render is timed. The loop
  // goes through layer->optics, which must exist by then.
  layer->init_render();
  layer->new_time(0.0, 1);
  for (auto _ : state) layer->optics->refresh_cloud_for_render();
  state.counters["lights"] = lights;
}
BENCHMARK(BM_ShadowFieldRefresh128)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// A closed lumpy sphere of 1,000 polygons (25 bands of 40).
ObjectMesh thousand_polygons() {
  ObjectMesh m;
  // The 24 inner rings of 40 points and two poles give 962 points. The faces are 40 triangles at
  // each pole and 23 * 40 = 920 quads between the rings, 1,000 in all.
  const int bands = 25, around = 40;
  m.points.push_back({0, -50, 0});
  for (int i = 1; i < bands; ++i)
    for (int j = 0; j < around; ++j) {
      const double th = M_PI * i / bands, ph = 2 * M_PI * j / around;
      // The radius swings by up to a tenth, about 45 to 55 near the equator, and sin(th) fades the
      // lumps out towards the poles. The height below uses the plain 50, so each ring stays flat.
      const double r = 50 * (1 + 0.1 * std::sin(3 * ph) * std::sin(th));
      m.points.push_back({float(r * std::sin(th) * std::cos(ph)), float(-50 * std::cos(th)),
                          float(r * std::sin(th) * std::sin(ph))});
    }
  m.points.push_back({0, 50, 0});
  // Index of point j on ring i, counted from 1 because point 0 is the bottom pole. The remainder
  // closes the ring: ring(1, 40) is ring(1, 0) = 1, and ring(2, 0) is 41.
  auto ring = [&](int i, int j) { return 1 + (i - 1) * around + (j % around); };
  // The corner order here is the reverse of the top fan's, so that two polygons sharing an edge
  // walk it in opposite directions and the whole surface faces one way.
  for (int j = 0; j < around; ++j) m.polygons.push_back({0, ring(1, j + 1), ring(1, j)});
  for (int i = 1; i < bands - 1; ++i)
    for (int j = 0; j < around; ++j)
      m.polygons.push_back({ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)});
  const int top = static_cast<int>(m.points.size()) - 1;
  for (int j = 0; j < around; ++j)
    m.polygons.push_back({top, ring(bands - 1, j), ring(bands - 1, j + 1)});
  return m;
}

void BM_ObjectMask1000Polygons128(benchmark::State &state) {
  Scene scene(0);
  // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
  // place.
  char folder[] = "/tmp/halcyra-bench-XXXXXX";
  if (!mkdtemp(folder)) return;
  const std::string file = std::string(folder) + "/blob.lwo";
  const ObjectMesh mesh = thousand_polygons();
  const std::vector<unsigned char> bytes = make_lwob(mesh);
  std::FILE *f = std::fopen(file.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  SceneItem object;
  object.kind = SceneItemKind::Object;
  object.name = "Blob";
  object.id = scene_item_id(SceneItemKind::Object, 0);
  object.file_path = file;
  object.mesh = mesh;
  scene.host.scene.items.push_back(object);
  CloudLayer layer;
  // Taken after the push_back, so that back() is the object and not the camera.
  layer.parent = scene.host.item_id(scene.host.scene.items.back());
  layer.density_dims = {128, 128, 128, 1, 1, 1};
  layer.create_density_model();
  // This name has to match the one build_object_mask uses for the same object and grid; otherwise
  // the removals here would miss the file.
  const std::string mask = file + ".128x128x128.msk";
  for (auto _ : state) {
    // Each pass starts with no mask file of that name, and the deletion is kept out of the
    // measured time.
    state.PauseTiming();
    std::remove(mask.c_str());
    state.ResumeTiming();
    layer.build_object_mask();
  }
  // Both files go first, since rmdir takes only an empty folder.
  std::remove(mask.c_str());
  std::remove(file.c_str());
  rmdir(folder);
  state.counters["polygons"] = double(mesh.polygons.size());
}
BENCHMARK(BM_ObjectMask1000Polygons128)->Unit(benchmark::kMillisecond);

}  // namespace
