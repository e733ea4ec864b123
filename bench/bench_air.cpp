// The air filter per pixel over a 1280 x 720 frame: haze and molecular air
// with the sun chosen, on surface pixels (a bounded ray to the depth) and on
// sky pixels (unbounded, with the sun disc test).
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/host_globals.h"
#include "host/module/standin_host.h"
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
  // The body runs before the host member is destroyed, so the globals are reset while the host
  // still exists.
  ~Scene() { reset_host_globals(); }
  StandinHost host;
};

struct Pixel {
  float depth;
  unsigned char rgba[4];
};

// The pixel being processed: the host's functions take no record.
Pixel *current_pixel = nullptr;

void get_floats(int, int count, float *out) {
  for (int i = 0; i < count; ++i) out[i] = current_pixel->depth;
}
// Stops at four bytes, the size of rgba; a larger count leaves the rest of out untouched.
void get_bytes(int, int count, unsigned char *out) {
  for (int k = 0; k < count && k < 4; ++k) out[k] = current_pixel->rgba[k];
}
void set_rgba(unsigned char rgba[4]) {
  for (int k = 0; k < 4; ++k) current_pixel->rgba[k] = rgba[k];
}

void run_frame(benchmark::State &state, float depth) {
  Scene scene;
  AirFilterInstance air;
  air.settings.values[AIR_HAZE_FLAG]->set_constant(1);
  // items[1] is the sun because the Scene constructor adds the camera first.
  air.set_sun_light(scene.host.item_id(scene.host.scene.items[1]));
  air.init();
  air.new_time(1, 1.0 / 30);
  Pixel pixel{depth, {120, 140, 160, 255}};
  current_pixel = &pixel;
  HostPixelAccess access = {};
  access.get_bytes = get_bytes;
  access.get_floats = get_floats;
  access.set_rgba = set_rgba;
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
  // One iteration is a whole frame, 1280 * 720 = 921,600 pixels, so the rate reads as pixels per
  // second.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_AirSurfacePixels(benchmark::State &state) { run_frame(state, 800.0f); }
void BM_AirSkyPixels(benchmark::State &state) { run_frame(state, 1e30f); }
BENCHMARK(BM_AirSurfacePixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirSkyPixels)->Unit(benchmark::kMillisecond);

}  // namespace
