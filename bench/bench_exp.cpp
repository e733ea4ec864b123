// The engine's exponential beside the C library's, over the arguments of
// the cloud and air attenuation (mostly -50..0) and over the wider -800..50,
// 4,096 arguments a pass; and in a chain, each argument made from the last
// result, where the time is the latency of one call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/exp_fast.h"

namespace {

std::vector<double> arguments(double low, double high) {
  std::vector<double> xs(4096);
  // A fixed scatter over the interval (a Weyl sequence), so that neighbours
  // do not follow one another.
  double u = 0.0;
  for (double &x : xs) {
    u += 0.6180339887498949;
    u -= std::floor(u);
    x = low + (high - low) * u;
  }
  return xs;
}

template <double (*Exp)(double)>
void run(benchmark::State &state, double low, double high) {
  const std::vector<double> xs = arguments(low, high);
  for (auto _ : state) {
    double sum = 0.0;
    for (const double x : xs) sum += Exp(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}

template <double (*Exp)(double)>
void chain(benchmark::State &state) {
  double x = -1.0;
  for (auto _ : state) {
    for (int i = 0; i < 4096; ++i) x = -1.0 - 0.5 * Exp(x);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}

double library_exp(double x) { return std::exp(x); }

void BM_LibraryExpMarch(benchmark::State &state) { run<library_exp>(state, -50.0, 0.0); }
void BM_ExpFastMarch(benchmark::State &state) { run<osmira::exp_fast>(state, -50.0, 0.0); }
void BM_LibraryExpWide(benchmark::State &state) { run<library_exp>(state, -800.0, 50.0); }
void BM_ExpFastWide(benchmark::State &state) { run<osmira::exp_fast>(state, -800.0, 50.0); }
void BM_LibraryExpChain(benchmark::State &state) { chain<library_exp>(state); }
void BM_ExpFastChain(benchmark::State &state) { chain<osmira::exp_fast>(state); }
BENCHMARK(BM_LibraryExpMarch);
BENCHMARK(BM_ExpFastMarch);
BENCHMARK(BM_LibraryExpWide);
BENCHMARK(BM_ExpFastWide);
BENCHMARK(BM_LibraryExpChain);
BENCHMARK(BM_ExpFastChain);

}  // namespace
