// The stand-in host's renderer on a million-point ocean: building the
// hierarchy over a 1024 × 1024-point wavy grid, and rendering it at
// 1280 × 720 from a low camera.
#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

#include "host/render/renderer.h"

namespace {

// Builds a sine-wave height field and times two things on it: the hierarchy build, with a fresh
// scene in each iteration, and a whole frame, with the scene built once beforehand. Making the
// mesh stays outside both timed loops.
RenderMesh wavy_grid() {
  const int n = 1024;
  RenderMesh mesh;
  mesh.points.reserve(static_cast<size_t>(n) * n);
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      float x = (col - n / 2) * 0.5f, z = row * 0.5f;
      mesh.points.push_back({x, 0.4f * std::sin(0.3f * x) * std::cos(0.2f * z), z});
    }
  for (int row = 0; row + 1 < n; ++row)
    for (int col = 0; col + 1 < n; ++col) {
      // Points are stored row by row, so a + n lies one row further in z. Row 1, column 2 gives a
      // = 1026 and the triangles 1026, 1027, 2051 and 1026, 2051, 2050.
      uint32_t a = row * n + col;
      mesh.triangles.insert(mesh.triangles.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
    }
  return mesh;
}

void BM_BuildHierarchy(benchmark::State &state) {
  std::vector<RenderMesh> meshes = {wavy_grid()};
  for (auto _ : state) {
    RenderScene scene;
    scene.build(meshes);
    benchmark::DoNotOptimize(scene.triangle_count());
  }
}
BENCHMARK(BM_BuildHierarchy)->Unit(benchmark::kMillisecond);

void BM_RenderFrame(benchmark::State &state) {
  RenderScene scene;
  scene.build({wavy_grid()});
  RenderCamera camera;
  camera.position = {0, 3, -2};
  double pitch = 0.08;
  camera.up = {0, std::cos(pitch), std::sin(pitch)};
  camera.forward = {0, -std::sin(pitch), std::cos(pitch)};
  RenderLight sun;
  sun.direction = {0.3, -0.5, 0.8};
  RenderSettings settings;
  settings.threads = static_cast<int>(state.range(0));
  FrameBuffers buffers;
  buffers.resize(1280, 720);
  for (auto _ : state) render_frame(scene, camera, {sun}, settings, buffers);
  state.SetItemsProcessed(state.iterations() * 1280 * 720);
}
// The argument is the thread count. Wall time is measured because the calling thread's CPU time
// would leave out work done on other threads.
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
