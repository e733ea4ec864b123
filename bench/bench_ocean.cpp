// Ocean surface figures: one frame of the default two-scale wind sea next to
// two frames of the usual FFTW ocean, a height query on a busy surface and a
// ripple frame.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engine/ocean_surface.h"
#include "engine/ripple.h"
#include "engine/wind_sea.h"

using namespace osmira;

namespace {

// The usual FFT ocean: h0 drawn once over the full lattice, per frame
// h(k) = h0(k) e^{iwt} + conj(h0(-k)) e^{-iwt} over the half spectrum and one
// single-precision complex-to-real transform.
class ReferenceOcean {
 public:
  // Only n / 2 + 1 columns of frequencies and spectrum are kept, since the output is real and the
  // other columns are conjugates of these. h0_ keeps all n columns, because frame() also reads the
  // amplitude at -k.
  ReferenceOcean(int n, double dx, double wind) : n_(n), nh_(n / 2 + 1) {
    h0_.resize(size_t(n) * n);
    omega_.resize(size_t(nh_) * n);
    spec_ = fftwf_alloc_complex(size_t(nh_) * n);
    out_ = fftwf_alloc_real(size_t(n) * n);
    // FFTW_MEASURE overwrites both arrays while it tries out transforms, so nothing may be stored
    // in them before the plan exists. frame() fills spec_ afterwards.
    plan_ = fftwf_plan_dft_c2r_2d(n, n, spec_, out_, FFTW_MEASURE);
    std::mt19937 rng(7);
    std::normal_distribution<float> g(0.0f, 1.0f);
    const double pi = 3.14159265358979323846, grav = 9.81;
    double L = wind * wind / grav;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        // Indices past n / 2 stand for negative wave numbers. With n = 128, i = 64 stays 64, i =
        // 65 becomes -63 and i = 127 becomes -1.
        int ki = i <= n / 2 ? i : i - n, kj = j <= n / 2 ? j : j - n;
        double kx = 2 * pi * ki / (n * dx), ky = 2 * pi * kj / (n * dx);
        double k2 = kx * kx + ky * ky;
        // The k2 test avoids dividing by zero at the mean, which gets no amplitude. The last
        // factor is the squared cosine of the angle to x, so waves along x keep full energy and
        // waves along y get none.
        double ph = k2 > 0 ? std::exp(-1.0 / (k2 * L * L)) / (k2 * k2) * (kx * kx / k2) : 0.0;
        float a = float(std::sqrt(ph * 0.5) * 1e-3);
        // A braced list is evaluated left to right, so the real part is drawn first and the fixed
        // seed gives the same sea on each run. Points of zero amplitude draw their two numbers
        // too.
        h0_[size_t(j) * n + i] = {g(rng) * a, g(rng) * a};
        // This is the deep-water relation w = sqrt(g k). It depends only on the length of k, so
        // the half spectrum is enough for both k and -k.
        if (i < nh_) omega_[size_t(j) * nh_ + i] = float(std::sqrt(grav * std::sqrt(k2)));
      }
    }
  }
  ~ReferenceOcean() {
    fftwf_destroy_plan(plan_);
    fftwf_free(spec_);
    fftwf_free(out_);
  }
  void frame(float t) {
    for (int j = 0; j < n_; ++j) {
      // The row of -k. The modulo keeps row 0 at 0 instead of n: with n = 128, row 1 pairs with
      // 127 and row 64 with itself.
      int jm = (n_ - j) % n_;
      for (int i = 0; i < nh_; ++i) {
        int im = (n_ - i) % n_;
        float w = omega_[size_t(j) * nh_ + i] * t;
        std::complex<float> e(std::cos(w), std::sin(w));
        // Adding the conjugate term makes h(-k) the conjugate of h(k), which is what a
        // complex-to-real transform assumes of the half it isn't given.
        std::complex<float> h =
            h0_[size_t(j) * n_ + i] * e + std::conj(h0_[size_t(jm) * n_ + im]) * std::conj(e);
        spec_[size_t(j) * nh_ + i][0] = h.real();
        spec_[size_t(j) * nh_ + i][1] = h.imag();
      }
    }
    // A multi-dimensional complex-to-real transform destroys its input, so the loop above has to
    // write the whole of spec_ again for each frame.
    fftwf_execute(plan_);
  }
  float sample() const { return out_[0]; }

 private:
  int n_, nh_;
  std::vector<std::complex<float>> h0_;
  std::vector<float> omega_;
  fftwf_complex *spec_;
  float *out_;
  fftwf_plan plan_;
};

void BM_FftwReferenceTwoFrames(benchmark::State &state) {
  int n = int(state.range(0));
  // With n = 128 the two grids span 9.6 and about 119 units, one for short waves and one for long.
  ReferenceOcean a(n, 0.075, 7.5), b(n, 0.93, 7.5);
  float t = 0.0f;
  for (auto _ : state) {
    a.frame(t);
    b.frame(t);
    t += 1.0f / 30.0f;
    benchmark::DoNotOptimize(a.sample() + b.sample());
  }
}
BENCHMARK(BM_FftwReferenceTwoFrames)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

struct WindSeaPair {
  explicit WindSeaPair(int n) {
    for (int k = 0; k < 2; ++k) {
      // n + 2 floats a row are room for n / 2 + 1 complex values: 130 floats, or 65 pairs, for n =
      // 128.
      data[k].assign(size_t(n + 2) * n, 0.0f);
      WindSeaElementParams p;
      p.nx = p.ny = n;
      p.dx = p.dy = k == 0 ? 0.075 : 0.93;
      p.data = data[k].data();
      p.random_seed = k == 0 ? 101 : 1011;
      // The band limits come from the other grid's spacing: its longest wave and its Nyquist
      // limit. For n = 128, element 0 gets about 0.0084 to 0.54 and element 1 about 0.104 to 6.67.
      p.band_low = 1.0 / (n * (k == 0 ? 0.93 : 0.075));
      p.band_high = 1.0 / (2 * (k == 0 ? 0.93 : 0.075));
      e[k] = new PGOceanSurfaceGridElement_primary(p);
      e[k]->generate_kspace();
    }
  }
  // The elements go before the data vectors whose storage they were given, as members are
  // destroyed after this body.
  ~WindSeaPair() {
    delete e[0];
    delete e[1];
  }
  void frame(double t) {
    for (auto *x : {e[1], e[0]}) {
      x->evolve_to_time(t);
      x->update_heights();
    }
  }
  std::vector<float> data[2];
  PGOceanSurfaceGridElement_primary *e[2];
};

void BM_WindSeaFrame(benchmark::State &state) {
  WindSeaPair sea(int(state.range(0)));
  double t = 0.0;
  // One frame is run before timing, so that any first-call work stays out of the figures.
  sea.frame(t);
  for (auto _ : state) {
    t += 1.0 / 30.0;
    sea.frame(t);
    benchmark::DoNotOptimize(sea.data[0][0]);
  }
}
BENCHMARK(BM_WindSeaFrame)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// The default ocean through the surface: both primary elements and the
// composite grid, one evolve_to_time per frame; with `resets`, as the
// plug-in drives it, the wind values are pushed before every evolution
// (unchanged from frame to frame).
void surface_frames(benchmark::State &state, bool resets) {
  // Braces are needed here: with parentheses this line would declare a function.
  PGOceanSurface surface{PGOceanEnvironment()};
  PrimaryWaveParams p;
  p.lattice_size = int32_t(state.range(0));
  if (!surface.allocate_primary_waves(&p)) {
    state.SkipWithError("allocation failed");
    return;
  }
  double t = 0.0;
  surface.evolve_to_time(&t);
  for (auto _ : state) {
    t += 1.0 / 30.0;
    if (resets)
      surface.reset_primary_wave_parameters(&p.wind_direction, &p.wind_speed, &p.glassy_scale,
                                            &p.linear_rescale, &p.reference_time);
    surface.evolve_to_time(&t);
  }
}
void BM_OceanSurfaceFrame(benchmark::State &state) { surface_frames(state, false); }
BENCHMARK(BM_OceanSurfaceFrame)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
void BM_OceanSurfaceFrameWithResets(benchmark::State &state) { surface_frames(state, true); }
BENCHMARK(BM_OceanSurfaceFrameWithResets)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// Height query with two wind-sea grids, a swell, a ripple, a wake and two
// reflecting lines, at points spread over the wake's lattice.
void BM_HeightQuery(benchmark::State &state) {
  PGOceanSurface surface{PGOceanEnvironment()};
  PrimaryWaveParams p;
  p.lattice_size = 256;
  surface.allocate_primary_waves(&p);
  SwellParams sw;
  RippleParams rp;
  WakeParams wk;
  wk.lattice_size = 512;
  surface.add_new_swell(&sw);
  surface.add_new_ripple(&rp);
  surface.add_new_wake(&wk);
  double a = 10.0, b = -5.0, c = 0.3, d = 40.0, e = 25.0, f = 2.0;
  surface.add_reflecting_line(&a, &b, &c);
  surface.add_reflecting_line(&d, &e, &f);
  double t = 3.0;
  surface.evolve_to_time(&t);
  // The points are drawn before the loop, so the random generator isn't timed. There are 1024 of
  // them, a power of two, so the mask below can wrap the index from 1023 to 0.
  std::vector<double> xs(1024), ys(1024);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-60.0, 60.0);
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] = u(rng);
    ys[i] = u(rng);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(surface.get_height(&xs[i], &ys[i]));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_HeightQuery);

void BM_RippleFrame(benchmark::State &state) {
  // One row of nx + 2 floats. The half spectrum of 401 reals is 201 complex values, or 402 floats,
  // which fits. It is declared before the element, so it outlives it.
  std::vector<float> data(403 * 1);
  RippleElementParams p;
  p.nx = 401;
  p.ny = 1;
  p.dx = p.dy = 0.2;
  p.data = data.data();
  PGOceanSurfaceElement_ripple r(p);
  r.generate_kspace();
  double t = 0.5;
  for (auto _ : state) {
    t += 1.0 / 30.0;
    r.evolve_to_time(t);
    r.update_heights();
    benchmark::DoNotOptimize(data[10]);
  }
}
BENCHMARK(BM_RippleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
