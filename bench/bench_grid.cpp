// Height and slope queries of a composite grid as the ocean surface builds
// it: a 1024 x 1024 primary grid and one aux grid, at points scattered over
// the surface (as the vertices and shaded pixels of a frame ask).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/pg_grid_multi.h"
#include "engine/random_generator.h"

namespace {

struct Scene {
  osmira::PGGridMulti grid{1024, 1024, 0.1, 0.1, 512, 512, 1.0, 1.0};
  std::vector<double> xs, ys;

  // rotated: the aux grid turned by 0.7 rad; coherent: the points walk a
  // mesh row by row (0.4 apart) instead of scattering over 400 x 400.
  Scene(bool rotated, bool coherent) {
    osmira::RandomGenerator g;
    g.seed(17);
    for (int k = 0; k < 1026 * 1024; ++k) grid.data[k] = static_cast<float>(g.gaussian() * 0.1);
    for (int k = 0; k < 514 * 512; ++k) grid.aux_data[0][k] = static_cast<float>(g.gaussian());
    if (rotated) {
      const int index = 0;
      const double angle = 0.7;
      grid.rotate_aux_grid(&index, &angle);
    }
    for (int k = 0; k < 4096; ++k) {
      if (coherent) {
        xs.push_back(-12.0 + 0.4 * (k % 64));
        ys.push_back(-12.0 + 0.4 * (k / 64));
      } else {
        xs.push_back((g.uniform() - 0.5) * 400.0);
        ys.push_back((g.uniform() - 0.5) * 400.0);
      }
    }
  }
};

void BM_HeightQuery(benchmark::State &state) {
  Scene s(state.range(0) != 0, state.range(1) != 0);
  const int32_t skip = 0;
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.grid.get_height(s.xs[k], s.ys[k], &skip));
    k = (k + 1) & 4095;
  }
}

void BM_GradientQuery(benchmark::State &state) {
  Scene s(state.range(0) != 0, state.range(1) != 0);
  const int32_t skip = 0;
  size_t k = 0;
  double gx, gy;
  for (auto _ : state) {
    s.grid.get_gradient(s.xs[k], s.ys[k], &gx, &gy, &skip);
    benchmark::DoNotOptimize(gx);
    benchmark::DoNotOptimize(gy);
    k = (k + 1) & 4095;
  }
}

}  // namespace

// Arguments: rotated (0/1), coherent (0 scattered points, 1 a mesh walk).
BENCHMARK(BM_HeightQuery)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(BM_GradientQuery)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
