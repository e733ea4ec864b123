// The engine's 2-D real transforms beside FFTW's single-precision
// out-of-place real transforms of the same size (the usual choice of FFT
// ocean libraries), forward and inverse, in one run.  FFTW's plans are
// estimated, as the engine's FFTW option makes them (measured plans differ
// from run to run, and so would the results), and measured (FFTW at its
// best on one thread).  Every iteration first copies
// the input into place (the engine's transform works in place, FFTW's
// inverse destroys its input), for both; BM_Copy measures that copy alone.
// BM_Engine_* run fft_real_2d on the build's backend, BM_EngineOwn_* the
// engine's own transform whatever the build.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/fourier_transform.h"

namespace {

struct Sizes {
  int nx, ny;
};

// A short warm-up first, so that the first size measured (and the first
// benchmark of the run) does not pay for the clock's ramp or fresh pages.
void set_sizes(benchmark::internal::Benchmark *b) {
  b->Args({256, 256})->Args({512, 512})->Args({1024, 1024})->Args({1536, 768});
  b->MinWarmUpTime(0.1);
}

std::vector<float> heights(int nx, int ny) {
  std::vector<float> v(size_t(nx + 2) * ny, 0.0f);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      v[size_t(i) + size_t(nx) * j] = std::sin(0.37f * i) * std::cos(0.11f * j) + 0.01f * (i % 7);
  return v;
}

// Half spectrum of the heights in the engine's layout.
std::vector<float> spectrum(int nx, int ny) {
  std::vector<float> v = heights(nx, ny);
  osmira::fft_real_2d(v.data(), nx, ny, 1);
  return v;
}

float *aligned_copy(const std::vector<float> &v) {
  float *p = fftwf_alloc_real(v.size());
  std::memcpy(p, v.data(), sizeof(float) * v.size());
  return p;
}

void BM_Engine_Forward(benchmark::State &state) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = heights(nx, ny);
  float *data = aligned_copy(src);
  osmira::fft_real_2d(data, nx, ny, 1);  // plan outside the timing
  for (auto _ : state) {
    std::memcpy(data, src.data(), sizeof(float) * size_t(nx) * ny);
    osmira::fft_real_2d(data, nx, ny, 1);
    benchmark::DoNotOptimize(data[0]);
  }
  fftwf_free(data);
}

void BM_Engine_Inverse(benchmark::State &state) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = spectrum(nx, ny);
  float *data = aligned_copy(src);
  osmira::fft_real_2d(data, nx, ny, -1);
  for (auto _ : state) {
    std::memcpy(data, src.data(), sizeof(float) * src.size());
    osmira::fft_real_2d(data, nx, ny, -1);
    benchmark::DoNotOptimize(data[0]);
  }
  fftwf_free(data);
}

// The engine's own transform (the build without FFTW), same contract.
void BM_EngineOwn_Forward(benchmark::State &state) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = heights(nx, ny);
  float *data = aligned_copy(src);
  float work[200];
  const int dims[2] = {nx, ny};
  for (auto _ : state) {
    std::memcpy(data, src.data(), sizeof(float) * size_t(nx) * ny);
    osmira::fourier_transform(data, dims, 2, -1, 0, work, 100);
    benchmark::DoNotOptimize(data[0]);
  }
  fftwf_free(data);
}

// The engine's own transform on its four-lane copy (where the processor
// also has the eight-lane one, which the two above run on).
void BM_EngineFourLanes_Forward(benchmark::State &state) {
  osmira::fft_use_four_lane_kernels(true);
  BM_EngineOwn_Forward(state);
  osmira::fft_use_four_lane_kernels(false);
}

void BM_EngineOwn_Inverse(benchmark::State &state) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = spectrum(nx, ny);
  float *data = aligned_copy(src);
  float work[200];
  const int dims[2] = {nx, ny};
  for (auto _ : state) {
    std::memcpy(data, src.data(), sizeof(float) * src.size());
    osmira::fourier_transform(data, dims, 2, 1, -1, work, 100);
    benchmark::DoNotOptimize(data[0]);
  }
  fftwf_free(data);
}

void fftw_forward(benchmark::State &state, unsigned flags) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = heights(nx, ny);
  float *in = fftwf_alloc_real(size_t(nx) * ny);
  fftwf_complex *out = fftwf_alloc_complex(size_t(nx / 2 + 1) * ny);
  fftwf_plan p = fftwf_plan_dft_r2c_2d(ny, nx, in, out, flags);
  for (auto _ : state) {
    std::memcpy(in, src.data(), sizeof(float) * size_t(nx) * ny);
    fftwf_execute(p);
    benchmark::DoNotOptimize(out[0][0]);
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
}

void fftw_inverse(benchmark::State &state, unsigned flags) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = spectrum(nx, ny);
  fftwf_complex *in = fftwf_alloc_complex(size_t(nx / 2 + 1) * ny);
  float *out = fftwf_alloc_real(size_t(nx) * ny);
  fftwf_plan p = fftwf_plan_dft_c2r_2d(ny, nx, in, out, flags);
  for (auto _ : state) {
    std::memcpy(in, src.data(), sizeof(float) * src.size());
    fftwf_execute(p);
    benchmark::DoNotOptimize(out[0]);
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
}

void BM_EngineFourLanes_Inverse(benchmark::State &state) {
  osmira::fft_use_four_lane_kernels(true);
  BM_EngineOwn_Inverse(state);
  osmira::fft_use_four_lane_kernels(false);
}

void BM_Fftw_Forward(benchmark::State &state) { fftw_forward(state, FFTW_ESTIMATE); }
void BM_Fftw_Inverse(benchmark::State &state) { fftw_inverse(state, FFTW_ESTIMATE); }
// FFTW's measured plans: the planner times candidate plans on this machine
// and keeps the fastest, FFTW at its best for one thread.
void BM_FftwMeasured_Forward(benchmark::State &state) { fftw_forward(state, FFTW_MEASURE); }
void BM_FftwMeasured_Inverse(benchmark::State &state) { fftw_inverse(state, FFTW_MEASURE); }

void BM_Copy(benchmark::State &state) {
  const int nx = int(state.range(0)), ny = int(state.range(1));
  const std::vector<float> src = spectrum(nx, ny);
  float *data = aligned_copy(src);
  for (auto _ : state) {
    std::memcpy(data, src.data(), sizeof(float) * src.size());
    benchmark::ClobberMemory();
  }
  fftwf_free(data);
}

}  // namespace

BENCHMARK(BM_EngineOwn_Forward)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFourLanes_Forward)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fftw_Forward)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwMeasured_Forward)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineOwn_Inverse)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFourLanes_Inverse)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fftw_Inverse)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwMeasured_Inverse)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Forward)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Inverse)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy)->Apply(set_sizes)->Unit(benchmark::kMicrosecond);
