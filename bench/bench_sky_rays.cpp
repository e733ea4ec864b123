// The sky along the shaders' rays, per ray: the air's haze (molecular air,
// haze and the sun) along reflected rays leaving the sea, bounded and
// unbounded, and the clouds along the same rays, through one cloud filter
// whose cloud lies ahead of them, with rays that pass it, cross it, or end
// before it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/host_globals.h"
#include "host/module/standin_host.h"
#include "plugins/air/air_filter.h"
#include "plugins/cloud/cloud_filter.h"
#include "plugins/sky_rays.h"

namespace {

struct Scene {
  Scene() {
    host.scene.frame_width = 64;
    host.scene.frame_height = 64;
    SceneItem camera;
    camera.kind = SceneItemKind::Camera;
    camera.name = "Camera";
    camera.id = scene_item_id(SceneItemKind::Camera, 0);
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
  HostItemID sun() { return host.item_id(host.scene.items[1]); }
  StandinHost host;
};

struct Ray {
  double origin[3], direction[3], length;
};

// Rays leaving the sea ahead of the camera as its reflections do: rising
// 4 to 40 degrees, spread over 60 degrees of azimuth about +z, every
// fourth one ending on something 20 to 200 metres away.
std::vector<Ray> reflected_rays() {
  std::vector<Ray> rays;
  const int n = 1024;
  for (int i = 0; i < n; ++i) {
    const double rise = (4.0 + 36.0 * ((i * 37) % n) / n) * M_PI / 180.0;
    const double turn = (-30.0 + 60.0 * ((i * 101) % n) / n) * M_PI / 180.0;
    Ray r;
    r.origin[0] = (i % 32) * 3.0 - 48.0;
    r.origin[1] = 0.2 * std::sin(i * 0.7);
    r.origin[2] = 40.0 + (i / 32) * 5.0;
    r.direction[0] = std::cos(rise) * std::sin(turn);
    r.direction[1] = std::sin(rise);
    r.direction[2] = std::cos(rise) * std::cos(turn);
    r.length = i % 4 == 0 ? 20.0 + (i % 10) * 20.0 : -1.0;
    rays.push_back(r);
  }
  return rays;
}

void air_settings(AirFilterInstance &air, Scene &scene) {
  air.settings.values[AIR_HAZE_FLAG]->set_constant(1);
  air.settings.values[AIR_HAZE_VISIBILITY]->set_constant(30000.0);
  air.settings.values[AIR_HAZE_HEIGHT]->set_constant(100.0);
  air.settings.values[AIR_SURFACE_HEIGHT]->set_constant(0.0);
  air.set_sun_light(scene.sun());
  air.init();
  air.new_time(1, 0.0);
}

void BM_HazeAlongReflectedRays(benchmark::State &state) {
  Scene scene;
  AirFilterInstance air;
  air_settings(air, scene);
  const std::vector<Ray> rays = reflected_rays();
  for (auto _ : state)
    for (const Ray &r : rays) {
      double in[3] = {0, 0, 0}, through[3];
      air_haze_along_ray(r.origin, r.direction, r.length, in, through);
      benchmark::DoNotOptimize(in);
      benchmark::DoNotOptimize(through);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}
BENCHMARK(BM_HazeAlongReflectedRays)->Unit(benchmark::kMicrosecond);

void BM_SunlightThroughAirAtTheSea(benchmark::State &state) {
  Scene scene;
  AirFilterInstance air;
  air_settings(air, scene);
  const std::vector<Ray> rays = reflected_rays();
  const double L[3] = {0.0, -0.09, -0.996};
  for (auto _ : state)
    for (const Ray &r : rays) {
      double C[3] = {1, 1, 1};
      sunlight_through_air(r.origin, L, C);
      benchmark::DoNotOptimize(C);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}
BENCHMARK(BM_SunlightThroughAirAtTheSea)->Unit(benchmark::kMicrosecond);

// One cloud of 64^3 nodes, 2 km wide and 400 m deep, 600 m up and 1.5 km
// ahead: some rays cross it, some pass below or beside it, and the bounded
// ones end long before it. With the air on, as in the examples.
void BM_CloudsAlongReflectedRays(benchmark::State &state) {
  Scene scene;
  AirFilterInstance air;
  air_settings(air, scene);
  CloudFilterInstance filter;
  std::unique_ptr<CloudLayer> layer(new CloudLayer);
  layer->density_dims = {64, 64, 64, 2000.0, 2000.0, 400.0};
  layer->optics_params.lx = layer->optics_params.ly = 2000.0;
  layer->optics_params.lz = 400.0;
  layer->length_scale = 200.0;
  layer->average_density = 0.5;
  layer->light_ids.push_back(scene.sun());
  filter.layers.push_back(std::move(layer));
  filter.init();
  filter.new_time(1, 0.0);
  filter.layers[0]->position[1] = 600.0;
  filter.layers[0]->position[2] = 1500.0;
  const std::vector<Ray> rays = reflected_rays();
  int64_t met = 0;
  for (auto _ : state)
    for (const Ray &r : rays) {
      double colour[3] = {0.2, 0.3, 0.5};
      met += clouds_along_ray(r.origin, r.direction, r.length, colour);
      benchmark::DoNotOptimize(colour);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
  state.counters["met"] =
      benchmark::Counter(static_cast<double>(met) / static_cast<double>(rays.size()),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CloudsAlongReflectedRays)->Unit(benchmark::kMicrosecond);

}  // namespace
