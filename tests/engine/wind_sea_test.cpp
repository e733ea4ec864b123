#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/bump_model.h"
#include "engine/random_generator.h"
#include "engine/swell.h"
#include "engine/wind_sea.h"
#include "tests/engine/diagnostic_capture.h"

using namespace osmira;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A spectral element over a lattice array of its own.
template <class E, class P>
struct Lattice {
  explicit Lattice(P params) : p(params) {
    data.assign(size_t(p.nx + 2) * p.ny, 0.0f);
    p.data = data.data();
    e = new E(p);
  }
  ~Lattice() { delete e; }
  std::complex<double> mode(int col, int row) const {
    size_t i = size_t(col) + size_t(p.nx / 2 + 1) * row;
    return {data[2 * i], data[2 * i + 1]};
  }
  double mean_square() const {
    double s = 0.0;
    for (int i = 0; i < p.nx * p.ny; ++i) s += double(data[i]) * data[i];
    return s / (double(p.nx) * p.ny);
  }
  void frame(double t) {
    ASSERT_EQ(1, e->evolve_to_time(t));
    e->update_heights();
  }
  P p;
  std::vector<float> data;
  E *e;
};

WindSeaElementParams sea(int n, double dx, double wind, int seed = 5) {
  WindSeaElementParams p;
  p.nx = p.ny = n;
  p.dx = p.dy = dx;
  p.wind_speed = wind;
  p.random_seed = seed;
  return p;
}

using Sea = Lattice<PGOceanSurfaceGridElement_primary, WindSeaElementParams>;
using Swell = Lattice<PGOceanSurfaceGridElement_swell, SwellElementParams>;

}  // namespace

// Between two times every mode turns by omega = 3.132 |K|^(1/2), in the
// sense that makes it travel with a positive component along the wind.
TEST(WindSea, ModePhaseAdvancesByDeepWaterFrequency) {
  WindSeaElementParams p = sea(64, 1.0, 7.0);
  p.wind_direction = kPi / 2;  // along +y
  Sea s(p);
  ASSERT_EQ(1, s.e->generate_kspace());
  const double t1 = 1.25, t2 = 4.0;
  struct Case {
    int col, row;
  } cases[] = {{3, 5}, {3, 64 - 5}, {10, 2}, {1, 30}, {7, 20}};
  ASSERT_EQ(1, s.e->evolve_to_time(t1));
  std::vector<std::complex<double>> a;
  for (auto c : cases) a.push_back(s.mode(c.col, c.row));
  ASSERT_EQ(1, s.e->evolve_to_time(t2));
  for (size_t k = 0; k < std::size(cases); ++k) {
    int row = cases[k].row <= 32 ? cases[k].row : cases[k].row - 64;
    double Kx = 2 * kPi * cases[k].col / 64.0, Ky = 2 * kPi * row / 64.0;
    double omega = 3.132 * std::pow(Kx * Kx + Ky * Ky, 0.25);
    double s_sign = Ky >= 0.0 ? 1.0 : -1.0;  // K . wind
    std::complex<double> b = s.mode(cases[k].col, cases[k].row);
    ASSERT_GT(std::abs(a[k]), 0.0);
    std::complex<double> turn = b / a[k];
    EXPECT_NEAR(std::abs(turn), 1.0, 1e-4);
    double expect = -s_sign * omega * (t2 - t1);
    double diff = std::remainder(std::arg(turn) - expect, 2 * kPi);
    EXPECT_NEAR(diff, 0.0, 1e-4) << "mode " << cases[k].col << "," << cases[k].row;
  }
}

// The mean square height of the lattice is, on average over seeds, the
// integral of A S over the band the lattice resolves, and does not change
// with time.
TEST(WindSea, VarianceMatchesSpectrumIntegralAndStaysConstant) {
  const int n = 128;
  const double dx = 0.5, wind = 3.0;
  // The spectrum, written out: A S(k) with S = 2.6e-5 cos^2 exp(-k0^2/k^2)/k^4.
  const double k0 = 6.5727 / (2 * kPi * wind * wind);
  const double A = (0.003 + 0.00508 * wind) / (std::log(100.0 / k0) * 2.6e-5 * 4 * kPi * kPi * kPi);
  const double dk = 1.0 / (n * dx);
  const double kmax = 1.0 / (2 * dx) - dk;
  // Integral over dk <= |k| <= kmax in polar form; the cos^2 averages to
  // 1/2 over the angle, so the angular integral is pi.
  double integral = 0.0;
  const int steps = 200000;
  for (int i = 0; i < steps; ++i) {
    double k = dk + (kmax - dk) * (i + 0.5) / steps;
    integral += A * 2.6e-5 * std::exp(-k0 * k0 / (k * k)) / std::pow(k, 4) * kPi * k;
  }
  integral *= (kmax - dk) / steps;

  double mean = 0.0;
  const int seeds = 40;
  for (int seed = 1; seed <= seeds; ++seed) {
    Sea s(sea(n, dx, wind, seed * 17));
    ASSERT_EQ(1, s.e->generate_kspace());
    s.frame(0.0);
    double v0 = s.mean_square();
    s.frame(37.3);
    EXPECT_NEAR(s.mean_square(), v0, 1e-4 * v0);
    mean += v0 / seeds;
  }
  std::printf("wind-sea variance %.6g, spectrum integral %.6g\n", mean, integral);
  EXPECT_NEAR(mean, integral, 0.05 * integral);
}

TEST(WindSea, LoopingRepeatsAfterThePeriod) {
  WindSeaElementParams p = sea(64, 0.5, 6.0);
  p.loop_flag = 1;
  p.loop_period = 7.5;
  Sea s(p);
  ASSERT_EQ(1, s.e->generate_kspace());
  s.frame(2.0);
  std::vector<float> a(s.data.begin(), s.data.begin() + 64 * 64);
  s.frame(2.0 + 7.5);
  float peak = 0.0f;
  for (float v : a) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.0f);
  for (int i = 0; i < 64 * 64; ++i) ASSERT_NEAR(s.data[i], a[i], 1e-4 * peak);
}

TEST(WindSea, ParametersScaleAndCutTheSpectrum) {
  Sea base(sea(64, 0.5, 6.0));
  ASSERT_EQ(1, base.e->generate_kspace());
  base.frame(1.0);

  // Linear rescale doubles every height.
  WindSeaElementParams p2 = sea(64, 0.5, 6.0);
  p2.linear_rescale = 2.0;
  Sea twice(p2);
  ASSERT_EQ(1, twice.e->generate_kspace());
  twice.frame(1.0);
  for (int i = 0; i < 64 * 64; ++i) ASSERT_NEAR(twice.data[i], 2.0f * base.data[i], 1e-5);

  // No wind: a flat sea.
  Sea calm(sea(64, 0.5, 0.0));
  ASSERT_EQ(1, calm.e->generate_kspace());
  calm.frame(1.0);
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(0.0f, calm.data[i]);

  // Glassy scale 2 m: nothing shorter than 2 m survives.
  WindSeaElementParams pg = sea(64, 0.5, 6.0);
  pg.glassy_scale = 2.0;
  Sea glassy(pg);
  ASSERT_EQ(1, glassy.e->generate_kspace());
  ASSERT_EQ(1, glassy.e->evolve_to_time(1.0));
  int live = 0;
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 33; ++col) {
      double kx = col / 32.0, ky = (row <= 32 ? row : row - 64) / 32.0;
      if (std::abs(glassy.mode(col, row)) == 0.0) continue;
      ++live;
      EXPECT_LE(kx * kx + ky * ky, 0.25 + 1e-12);
    }
  EXPECT_GT(live, 10);

  // The band the other primary lattice also resolves carries half the
  // spectrum, so that the two lattices together carry it once.
  WindSeaElementParams pb = sea(64, 0.5, 6.0);
  pb.band_low = 0.1;
  pb.band_high = 0.3;
  Sea banded(pb);
  for (double k : {0.05, 0.2, 0.29, 0.35}) {
    double full = base.e->spectrum(k * 0.6, k * 0.8), part = banded.e->spectrum(k * 0.6, k * 0.8);
    ASSERT_GT(full, 0.0);
    EXPECT_DOUBLE_EQ(part, (k > 0.1 && k < 0.3) ? 0.5 * full : full) << k;
  }

  // A spectrum kind without a formula is reported and stays flat.
  osmira_test::DiagnosticCapture cap;
  WindSeaElementParams pk = sea(64, 0.5, 6.0);
  pk.spectrum_kind = 0;
  Sea flat(pk);
  EXPECT_EQ(2, std::count(cap.texts().begin(), cap.texts().end(), "DP not yet implemented "));
  ASSERT_EQ(1, flat.e->generate_kspace());
  flat.frame(1.0);
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(0.0f, flat.data[i]);
}

TEST(WindSea, SameSeedSameSeaNewSeedNewSea) {
  Sea a(sea(32, 1.0, 8.0, 11)), b(sea(32, 1.0, 8.0, 11)), c(sea(32, 1.0, 8.0, 12));
  for (Sea *s : {&a, &b, &c}) {
    ASSERT_EQ(1, s->e->generate_kspace());
    s->frame(3.0);
  }
  EXPECT_EQ(a.data, b.data);
  EXPECT_NE(a.data, c.data);
  // Heights are transformed once per evolution: a second update without a
  // new evolution leaves them as they are.
  std::vector<float> heights = a.data;
  a.e->update_heights();
  EXPECT_EQ(heights, a.data);
}

// ---------------------------------------------------------------------------

namespace {
SwellElementParams swell(int n, double dx) {
  SwellElementParams p;
  p.nx = p.ny = n;
  p.dx = p.dy = dx;
  return p;
}
}  // namespace

TEST(Swell, MeanSquareHeightIsHeightSquaredAtEveryTime) {
  struct Case {
    double height, length, direction, lw, tw;
  } cases[] = {{5.0, 100.0, 0.0, 0.25, 0.25},
               {2.0, 60.0, 0.7, 0.1, 0.4},
               {1.0, 150.0, -2.0, 0.3, 0.05},
               // A zero (or vanishingly small) width off the axes: a c - b^2 is then
               // rounding noise, not a width the lattice can carry.
               {2.0, 100.0, 0.6108652, 0.0, 0.3},
               {2.0, 100.0, 0.6108652, 0.3, 0.0},
               {2.0, 100.0, 0.6108652, 1e-12, 0.3}};
  for (auto c : cases) {
    SwellElementParams p = swell(512, 5.0);
    p.height = c.height;
    p.wave_length = c.length;
    p.direction = c.direction;
    p.long_width = c.lw;
    p.trans_width = c.tw;
    Swell s(p);
    ASSERT_EQ(1, s.e->generate_kspace());
    for (double t : {0.0, 3.5, 41.0}) {
      s.frame(t);
      if (t == 3.5)
        std::printf("swell mean square %.5f (H^2 %.5f)\n", s.mean_square(), c.height * c.height);
      EXPECT_NEAR(s.mean_square(), c.height * c.height, 0.01 * c.height * c.height)
          << "height " << c.height << " t " << t;
    }
  }
}

TEST(Swell, PeakIsSnappedDownOntoTheLattice) {
  const double dk = 1.0 / 2560.0;  // 512 points at 5 m
  struct Case {
    double direction, kx_steps, ky_steps;
  } cases[] = {
      {0.0, 25, 0},                    // 0.01 cycles/m = 25.6 steps
      {3.14159265358979, -26, 0},      // -25.6 steps, down is away from 0
      {std::atan2(0.6, 0.8), 20, 15},  // 20.48 and 15.36 steps
  };
  for (const Case &c : cases) {
    SwellElementParams p = swell(512, 5.0);
    p.wave_length = 100.0;
    p.direction = c.direction;
    Swell s(p);
    EXPECT_DOUBLE_EQ(s.e->peak_kx(), c.kx_steps * dk) << c.direction;
    EXPECT_NEAR(s.e->peak_ky(), c.ky_steps * dk, 1e-18) << c.direction;
  }
}

// Only a degenerate spectrum (a zero width here) raises the widths below
// the lattice step to it; a positive width narrower than the step is the
// Gaussian the record asks for, so the peak value is
// H^2 / (2 pi sigma_long sigma_trans) with the record's widths.
TEST(Swell, OnlyADegenerateSpectrumTakesTheLatticeStep) {
  const double dk = 1.0 / 2560.0, k0 = 0.01;
  struct Case {
    double lw, tw, sigma_long, sigma_trans;
  } cases[] = {
      {0.25, 0.25, 0.25 * k0, 0.25 * k0},
      {0.01, 0.02, 0.01 * k0, 0.02 * k0},  // both below one step (0.039)
      {0.0, 0.3, dk, 0.3 * k0},
      {0.0, 0.0, dk, dk},
  };
  for (const Case &c : cases) {
    SwellElementParams p = swell(512, 5.0);
    p.height = 2.0;
    p.wave_length = 100.0;
    p.long_width = c.lw;
    p.trans_width = c.tw;
    Swell s(p);
    double peak = 4.0 / (6.283185307 * c.sigma_long * c.sigma_trans);
    // The mirror Gaussian adds nothing measurable at the peak.
    EXPECT_NEAR(s.e->spectrum(s.e->peak_kx(), 0.0), peak / 2, 1e-9 * peak) << c.lw << " " << c.tw;
  }
}

TEST(Swell, DegenerateWidthsAndLengthsGiveFiniteHeights) {
  struct Case {
    double length, lw, tw;
    bool flat;
  } cases[] = {{100.0, 0.0, 0.0, false},     {100.0, 0.0, 0.3, false},
               {100.0, 1e-80, 1e-80, false},  // the determinant underflows
               {100.0, NAN, 0.25, false},    {0.0, 0.25, 0.25, true},
               {-5.0, 0.25, 0.25, true},     {1.0, 0.25, 0.25, false}};
  for (auto c : cases) {
    SwellElementParams p = swell(64, 5.0);
    p.wave_length = c.length;
    p.long_width = c.lw;
    p.trans_width = c.tw;
    Swell s(p);
    ASSERT_EQ(1, s.e->generate_kspace());
    s.frame(2.0);
    double ms = s.mean_square();
    ASSERT_TRUE(std::isfinite(ms)) << c.length << " " << c.lw;
    for (int i = 0; i < 64 * 64; ++i) {
      ASSERT_TRUE(std::isfinite(s.data[i]));
    }
    if (c.flat) {
      EXPECT_EQ(0.0, ms);
    }
  }
}

// A saved scene must render the same waves: the random phases are the
// seeded generator's draws in storage order (real then imaginary part,
// column fastest).  The wind sea and the bumps take one Gaussian per float
// of deviation sqrt(dkx dky / 2); the swell one uniform phase per complex
// value on the modulus sqrt(dkx dky).  The interior columns keep the draws
// untouched by the conjugate symmetry.
TEST(SpectralElements, InitialStateIsTheSeededDrawSequence) {
  const int n = 16, nkx = n / 2 + 1;
  const double dx = 2.0, dk = 1.0 / (n * dx);
  WindSeaElementParams wp = sea(n, dx, 8.0, 101);
  SwellElementParams sp = swell(n, dx);
  sp.swell_seed = 3345;
  BumpElementParams bp;
  bp.nx = bp.ny = n;
  bp.dx = bp.dy = dx;
  bp.random_seed = 7891;
  Sea w(wp);
  Swell sw(sp);
  Lattice<PGOceanSurfaceGridElement_bump, BumpElementParams> b(bp);
  struct Case {
    const char *what;
    PGOceanSpectralElement *e;
    int seed;
    bool gaussian;
  } cases[] = {
      {"wind sea", w.e, 101, true}, {"swell", sw.e, 3345, false}, {"bumps", b.e, 7891, true}};
  for (const Case &c : cases) {
    ASSERT_EQ(1, c.e->generate_kspace()) << c.what;
    RandomGenerator rng;
    rng.seed(c.seed);
    std::vector<float> expect(size_t(2 * nkx * n));
    for (size_t i = 0; i < expect.size(); i += 2) {
      if (c.gaussian) {
        double g = std::sqrt(dk * dk * 0.5);
        expect[i] = float(rng.gaussian() * g);
        expect[i + 1] = float(rng.gaussian() * g);
      } else {
        double phi = 6.283185307 * rng.uniform();
        expect[i] = float(dk * std::cos(phi));
        expect[i + 1] = float(dk * std::sin(phi));
      }
    }
    const float *got = c.e->initial_state();
    for (int row = 0; row < n; ++row)
      for (int col = 1; col < nkx - 1; ++col) {
        size_t i = 2 * (size_t(col) + size_t(nkx) * row);
        ASSERT_EQ(expect[i], got[i]) << c.what << " col " << col << " row " << row;
        ASSERT_EQ(expect[i + 1], got[i + 1]) << c.what << " col " << col << " row " << row;
      }
  }
}

// Parameters pushed every frame: unchanged values leave the sea as it was,
// a changed value gives the sea a fresh element with that value would give.
TEST(SpectralElements, ResetsActOnlyThroughTheirValues) {
  const int n = 32;
  auto wind = [&](double speed) {
    WindSeaElementParams p = sea(n, 0.5, speed, 9);
    p.wind_direction = 0.3;
    return p;
  };
  auto swell_of = [&](double height) {
    SwellElementParams p = swell(n, 5.0);
    p.wave_length = 40.0;
    p.height = height;
    return p;
  };
  auto bumps = [&](double k_low) {
    BumpElementParams p;
    p.nx = p.ny = n;
    p.dx = p.dy = 0.03;
    p.random_seed = 4;
    p.k_low = k_low;
    return p;
  };
  using Bumps = Lattice<PGOceanSurfaceGridElement_bump, BumpElementParams>;
  Sea sea_a(wind(6.0)), sea_b(wind(9.0));
  Swell swell_a(swell_of(1.0)), swell_b(swell_of(2.5));
  Bumps bump_a(bumps(2.0)), bump_b(bumps(5.0));
  const double zero = 0.0, one = 1.0, dir = 0.3, glassy = 0.0, speed_b = 9.0;
  const double height_a = 1.0, height_b = 2.5, length = 40.0, width = 0.25, swell_dir = 0.0;
  const double k_low_a = 2.0, k_low_b = 5.0, k_high = 99999999.0;
  struct Case {
    const char *what;
    std::vector<float> *a;
    std::vector<float> *b;
    std::function<void(bool changed)> reset;
    std::function<void(double t)> frame_a, frame_b;
  } cases[] = {
      {"wind sea", &sea_a.data, &sea_b.data,
       [&](bool c) {
         sea_a.e->set_spectrum_parameters(&dir, c ? &speed_b : &sea_a.p.wind_speed, &glassy, &one,
                                          &zero);
       },
       [&](double t) { sea_a.frame(t); }, [&](double t) { sea_b.frame(t); }},
      {"swell", &swell_a.data, &swell_b.data,
       [&](bool c) {
         swell_a.e->set_parameters(c ? &height_b : &height_a, &length, &width, &width, &swell_dir,
                                   &one);
       },
       [&](double t) { swell_a.frame(t); }, [&](double t) { swell_b.frame(t); }},
      {"bumps", &bump_a.data, &bump_b.data,
       [&](bool c) {
         bump_a.e->set_spectrum_parameters(&one, c ? &k_low_b : &k_low_a, &k_high, &zero, &one);
       },
       [&](double t) { bump_a.frame(t); }, [&](double t) { bump_b.frame(t); }},
  };
  for (Sea *s : {&sea_a, &sea_b}) ASSERT_EQ(1, s->e->generate_kspace());
  for (Swell *s : {&swell_a, &swell_b}) ASSERT_EQ(1, s->e->generate_kspace());
  for (Bumps *s : {&bump_a, &bump_b}) ASSERT_EQ(1, s->e->generate_kspace());
  for (Case &c : cases) {
    c.frame_a(2.0);
    std::vector<float> before = *c.a;
    c.reset(false);
    c.frame_a(2.0);
    EXPECT_EQ(before, *c.a) << c.what;
    c.reset(true);
    c.frame_a(2.5);
    c.frame_b(2.5);
    EXPECT_EQ(*c.b, *c.a) << c.what;
  }
}
