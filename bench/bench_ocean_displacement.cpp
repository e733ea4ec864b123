// Displacing a 1024 × 1024-point grid with the ocean displacement at its
// default settings: the per-point evaluate (cutoff test and height query),
// and the per-frame new_time that evolves the surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/host_globals.h"
#include "host/module/standin_host.h"
#include "plugins/ocean/ocean_displacement.h"
#include "sdk/host_access.h"

namespace {

// The camera is put in the scene before the globals are acquired, so it is there for whatever is
// looked up through them. The reset before that drops what an earlier benchmark may have left.
struct Scene {
  Scene() {
    SceneItem camera;
    camera.kind = SceneItemKind::Camera;
    camera.name = "Camera";
    camera.id = scene_item_id(SceneItemKind::Camera, 0);
    camera.channels[1].keys = {{0.0, 3.0}};
    host.scene.items.push_back(camera);
    reset_host_globals();
    acquire_host_globals(StandinHost::global_func());
  }
  // This body runs before the host member is destroyed, so the globals are reset while the host
  // still exists.
  ~Scene() { reset_host_globals(); }
  StandinHost host;
};

// The grid's points: 1024 × 1024 at 0.25 m about the camera.
std::vector<HostDisplacementAccess> grid_points() {
  const int n = 1024;
  std::vector<HostDisplacementAccess> points(static_cast<size_t>(n) * n);
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      HostDisplacementAccess &a = points[static_cast<size_t>(row) * n + col];
      // Column 0 lies at -128, column 512 at 0 and column 1023 at 127.75, so the grid reaches one
      // step less far on the positive side.
      a.object_position[0] = a.source[0] = (col - n / 2) * 0.25;
      a.object_position[1] = a.source[1] = 0.0;
      a.object_position[2] = a.source[2] = (row - n / 2) * 0.25;
    }
  return points;
}

void BM_EvaluateGridPoints(benchmark::State &state) {
  Scene scene;
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  ocean.new_time(1, 1.0 / 30);
  std::vector<HostDisplacementAccess> points = grid_points();
  for (auto _ : state) {
    for (HostDisplacementAccess &a : points) {
      // The height is set back to 0 before each call, so that displacements can't pile up from
      // pass to pass.
      a.source[1] = 0.0;
      ocean.evaluate(&a);
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  // Counts points, not passes: 1,048,576 for each iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_EvaluateGridPoints)->Unit(benchmark::kMillisecond);

void BM_NewTimePerFrame(benchmark::State &state) {
  Scene scene;
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  ocean.new_time(0, 0.0);
  // Frame 0 is done before the loop. Each iteration then passes a new frame and time, so no
  // evolution is asked for twice.
  int frame = 1;
  for (auto _ : state) {
    ocean.new_time(frame, frame / 30.0);
    ++frame;
  }
}
BENCHMARK(BM_NewTimePerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
