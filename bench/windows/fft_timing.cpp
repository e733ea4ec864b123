// The engine's 2-D real transforms, timed in the 32-bit Windows build (run
// under Wine), where neither Google Benchmark nor FFTW is at hand: the mean
// time of a call at each size and direction, as bench_fft measures it (the
// input copied into place, then the transform), on the plain (x87) kernels
// and on the SSE2 ones where the processor has SSE2.  It also checks that
// the two copies agree to single-precision rounding, and fails when the
// processor has SSE2 but the SSE2 copy is not the one in use.
//   fft_timing [--quick]    (--quick: short timings, for CI)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/fourier_transform.h"

namespace {

double g_seconds = 0.5;

std::vector<float> input(int nx, int ny, int direction) {
  std::vector<float> src(size_t(nx + 2) * ny, 0.0f);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      src[size_t(i) + size_t(nx) * j] = std::sin(0.37f * i) * std::cos(0.11f * j) + 0.01f * (i % 7);
  if (direction == -1) osmira::fft_real_2d(src.data(), nx, ny, 1);
  return src;
}

double microseconds_per_call(int nx, int ny, int direction) {
  const std::vector<float> src = input(nx, ny, direction);
  std::vector<float> data = src;
  osmira::fft_real_2d(data.data(), nx, ny, direction);  // plans outside the timing
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0.0;
  do {
    for (int i = 0; i < 8; ++i, ++calls) {
      std::memcpy(data.data(), src.data(), sizeof(float) * src.size());
      osmira::fft_real_2d(data.data(), nx, ny, direction);
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < g_seconds);
  return 1e6 * elapsed / double(calls);
}

// Largest difference of the two copies' results, relative to the largest
// value.
double copies_apart(int nx, int ny, int direction) {
  std::vector<float> vector_result = input(nx, ny, direction), plain_result = vector_result;
  osmira::fft_real_2d(vector_result.data(), nx, ny, direction);
  osmira::fft_use_plain_kernels(true);
  osmira::fft_real_2d(plain_result.data(), nx, ny, direction);
  osmira::fft_use_plain_kernels(false);
  double largest = 0.0, apart = 0.0;
  for (size_t i = 0; i < plain_result.size(); ++i) {
    largest = std::fmax(largest, std::fabs(double(vector_result[i])));
    apart = std::fmax(apart, std::fabs(double(vector_result[i]) - double(plain_result[i])));
  }
  return largest > 0.0 ? apart / largest : apart;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--quick") == 0) g_seconds = 0.05;
  const bool vectors = osmira::fft_vector_kernels_in_use();
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2") && !vectors) {
    std::printf("the processor has SSE2, but the transform runs on its plain kernels\n");
    return 1;
  }
#endif
  const int sizes[][2] = {{256, 256}, {512, 512}, {1024, 1024}, {1536, 768}};
  std::printf("kernels in use: %s\n", vectors ? "SSE2 (CPUID reports SSE2)" : "plain");
  std::printf("%-12s %12s %12s %12s %12s %9s\n", "size", "x87 fwd us", "x87 inv us", "SSE2 fwd us",
              "SSE2 inv us", "apart");
  int status = 0;
  for (const auto &s : sizes) {
    char name[32];
    std::snprintf(name, sizeof name, "%dx%d", s[0], s[1]);
    osmira::fft_use_plain_kernels(true);
    const double pf = microseconds_per_call(s[0], s[1], 1),
                 pi = microseconds_per_call(s[0], s[1], -1);
    osmira::fft_use_plain_kernels(false);
    if (!vectors) {
      std::printf("%-12s %12.0f %12.0f %12s %12s %9s\n", name, pf, pi, "-", "-", "-");
      continue;
    }
    const double vf = microseconds_per_call(s[0], s[1], 1),
                 vi = microseconds_per_call(s[0], s[1], -1);
    const double apart = std::fmax(copies_apart(s[0], s[1], 1), copies_apart(s[0], s[1], -1));
    std::printf("%-12s %12.0f %12.0f %12.0f %12.0f %9.1e\n", name, pf, pi, vf, vi, apart);
    if (!(apart < 1e-5)) status = 1;
  }
  if (status) std::printf("the plain and SSE2 kernels disagree beyond rounding\n");
  return status;
}
