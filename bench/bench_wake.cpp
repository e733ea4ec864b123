// The wake's cost per frame: the surface resets its motion every frame. A
// frame that keeps the hull depth moves the grid only; a new depth rescales
// the whole pattern once.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/wake.h"

using namespace osmira;

namespace {

// The example scene's wake: 1536 x 1536 nodes 0.5 m apart.
struct Wake {
  Wake() {
    p.nx = p.ny = 1536;
    p.dx = p.dy = 0.5;
    p.boat_speed = 6.0;
    p.boat_length = 20.0;
    p.boat_width = 5.0;
    p.boat_depth = 3.0;
    p.damping = -0.03;
    p.reference_speed = 10.0;
    p.steady_wake = 1;
    p.hull_shape = 1;
    data.assign(size_t(p.nx + 2) * p.ny, 0.0f);
    p.data = data.data();
    wake = new PGOceanSurfaceElement_wake(p);
    wake->generate_kspace();
  }
  ~Wake() { delete wake; }
  WakeElementParams p;
  std::vector<float> data;
  PGOceanSurfaceElement_wake *wake;
};

void BM_WakeFrameSameDepth(benchmark::State &state) {
  Wake w;
  double depth = 3.0, dir = 0.25, x = 1.0, y = 2.0, t = 0.0;
  for (auto _ : state) {
    t += 1.0 / 30.0;
    w.wake->set_motion(&depth, &dir, &x, &y, &t);
    benchmark::DoNotOptimize(w.data.data());
  }
}
BENCHMARK(BM_WakeFrameSameDepth)->Unit(benchmark::kMicrosecond);

void BM_WakeFrameNewDepth(benchmark::State &state) {
  Wake w;
  double depth = 3.0, dir = 0.25, x = 1.0, y = 2.0, t = 0.0;
  for (auto _ : state) {
    depth = depth == 3.0 ? 2.5 : 3.0;
    w.wake->set_motion(&depth, &dir, &x, &y, &t);
    benchmark::DoNotOptimize(w.data.data());
  }
}
BENCHMARK(BM_WakeFrameNewDepth)->Unit(benchmark::kMicrosecond);

}  // namespace
