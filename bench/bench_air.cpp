// The air filter per pixel over a 1280 x 720 frame: haze and molecular air
// with the sun chosen, on surface pixels (a bounded ray to the depth) and on
// sky pixels (unbounded, with the sun disc test).
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/host_globals.h"
#include "host/standin_host.h"
#include "plugins/air/air_filter.h"
#include "sdk/host_access.h"

namespace {

const int kWidth = 1280, kHeight = 720;

struct Scene {
  Scene() {
    host.scene.frame_width = kWidth;
    host.scene.frame_height = kHeight;
    SceneItem camera;
    camera.kind = SceneItemKind::Camera;
    camera.name = "Camera";
    camera.id = scene_item_id(SceneItemKind::Camera, 0);
    camera.zoom_factor = 3.2;
    camera.channels[1].keys = {{0.0, 3.5}};
    host.scene.items.push_back(camera);
    SceneItem sun;
    sun.kind = SceneItemKind::Light;
    sun.name = "Sun";
    sun.id = scene_item_id(SceneItemKind::Light, 0);
    sun.channels[3].keys = {{0.0, 3.4}};
    sun.channels[4].keys = {{0.0, 0.09}};
    host.scene.items.push_back(sun);
    reset_host_globals();
    acquire_host_globals(StandinHost::global_func());
  }
  ~Scene() { reset_host_globals(); }
  StandinHost host;
};

struct Pixel {
  float depth;
  unsigned char rgba[4];
};

float get_float(const HostPixelAccess *a, int) {
  return static_cast<const Pixel *>(a->data)->depth;
}
void get_bytes(const HostPixelAccess *a, int, unsigned char rgba[4]) {
  const Pixel *p = static_cast<const Pixel *>(a->data);
  for (int k = 0; k < 4; ++k) rgba[k] = p->rgba[k];
}
void set_rgb(const HostPixelAccess *a, const unsigned char rgb[3]) {
  Pixel *p = static_cast<Pixel *>(a->data);
  for (int k = 0; k < 3; ++k) p->rgba[k] = rgb[k];
}

void run_frame(benchmark::State &state, float depth) {
  Scene scene;
  AirFilterInstance air;
  air.values[AIR_HAZE_FLAG]->set_constant(1);
  air.set_sun_light(scene.host.item_id(scene.host.scene.items[1]));
  air.init();
  air.new_time(1, 1.0 / 30);
  Pixel pixel{depth, {120, 140, 160, 255}};
  HostPixelAccess access{0, 0, &pixel, get_float, get_bytes, set_rgb, nullptr};
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        access.sx = x;
        access.sy = y;
        pixel.rgba[0] = 120;
        air.process(&access);
      }
    benchmark::DoNotOptimize(pixel.rgba);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_AirSurfacePixels(benchmark::State &state) { run_frame(state, 800.0f); }
void BM_AirSkyPixels(benchmark::State &state) { run_frame(state, 1e30f); }
BENCHMARK(BM_AirSurfacePixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirSkyPixels)->Unit(benchmark::kMillisecond);

}  // namespace
