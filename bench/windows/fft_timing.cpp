// The engine's 2-D real transforms, timed in the 32-bit Windows build (run
// under Wine), where neither Google Benchmark nor FFTW is at hand: the mean
// time of a call at each size and direction, as bench_fft measures it (the
// input copied into place, then the transform).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/fourier_transform.h"

namespace {

double microseconds_per_call(int nx, int ny, int direction) {
  std::vector<float> src(size_t(nx + 2) * ny, 0.0f);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      src[size_t(i) + size_t(nx) * j] = std::sin(0.37f * i) * std::cos(0.11f * j) + 0.01f * (i % 7);
  if (direction == -1) osmira::fft_real_2d(src.data(), nx, ny, 1);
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
  } while (elapsed < 0.5);
  return 1e6 * elapsed / double(calls);
}

}  // namespace

int main() {
  const int sizes[][2] = {{256, 256}, {512, 512}, {1024, 1024}, {1536, 768}};
  std::printf("%-12s %12s %12s\n", "size", "forward us", "inverse us");
  for (const auto &s : sizes) {
    char name[32];
    std::snprintf(name, sizeof name, "%dx%d", s[0], s[1]);
    std::printf("%-12s %12.0f %12.0f\n", name, microseconds_per_call(s[0], s[1], 1),
                microseconds_per_call(s[0], s[1], -1));
  }
  return 0;
}
