/*
 * Checks a bump map built from a lattice of waves: which wave numbers it holds, whether equal
 * parameters give equal surfaces, how its mirror line and time loop act, and what refused calls
 * return. A model is initialized first, then evolved to a time, and only then asked for heights or
 * tilted normals, which belong to that time. Failures come back as a result of 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/bump_model.h"
#include "tests/engine/diagnostic_capture.h"

using namespace osmira;

namespace {

BumpParams small_bumps() {
  BumpParams p;
  p.lattice_size = 64;
  p.lattice_spacing = 0.03;
  p.min_wave = 0.1;
  p.max_wave = 0.6;
  return p;
}

struct Normal {
  double x, y, z;
};

// The normal starts upright because one with z of 0 comes back unchanged, which would hide the
// slope.
Normal tilted(PGOceanBumpModel &m, double x, double y, double step = 0.01) {
  Normal n{0.0, 0.0, 1.0};
  m.tilt_normal_numeric(&step, &step, &x, &y, &n.x, &n.y, &n.z);
  return n;
}

}  // namespace

TEST(BumpModel, BandLimitsAndDeterminism) {
  PGOceanBumpModel a(small_bumps()), b(small_bumps());
  BumpParams other = small_bumps();
  other.random_seed = 7892;
  PGOceanBumpModel c(other);
  for (auto *m : {&a, &b, &c}) ASSERT_EQ(1, m->initialize_bump_map());
  EXPECT_DOUBLE_EQ(a.k_low(), 1.0 / 0.6);
  EXPECT_DOUBLE_EQ(a.k_high(), 1.0 / 0.1);

  // The element's components lie in the band 1/max wave .. 1/min wave.
  PGOceanSurfaceGridElement_bump *e = a.element();
  ASSERT_EQ(1, e->evolve_to_time(0.7));
  const float *d = e->get_data();
  int live = 0;
  // The data is half of a 64 x 64 spectrum, 33 columns of interleaved pairs per row, as a real
  // surface makes the other half redundant. One step is 1 / (64 x 0.03) = 0.52 cycles per unit
  // length, and rows past 32 hold negative wave numbers: row 63 is -1 step.
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 33; ++col) {
      const float *z = d + 2 * (col + 33 * row);
      if (z[0] == 0.0f && z[1] == 0.0f) continue;
      ++live;
      double kx = col / (64 * 0.03), ky = (row <= 32 ? row : row - 64) / (64 * 0.03);
      double k = std::sqrt(kx * kx + ky * ky);
      EXPECT_GE(k, 1.0 / 0.6 - 1e-9);
      EXPECT_LE(k, 1.0 / 0.1 + 1e-9);
    }
  // Without this count an all-zero spectrum would pass the loop above.
  EXPECT_GT(live, 20);

  double t = 1.5;
  for (auto *m : {&a, &b, &c}) ASSERT_EQ(1, m->evolve_to_time(&t));
  Normal na = tilted(a, 0.2, 0.3), nb = tilted(b, 0.2, 0.3), nc = tilted(c, 0.2, 0.3);
  EXPECT_EQ(na.x, nb.x);
  EXPECT_EQ(na.y, nb.y);
  EXPECT_NE(na.x, nc.x);
  EXPECT_NEAR(na.x * na.x + na.y * na.y + na.z * na.z, 1.0, 1e-12);

  // No band limits: the lattice's own.
  BumpParams open = small_bumps();
  open.min_wave = 0.0;
  open.max_wave = 0.0;
  PGOceanBumpModel o(open);
  EXPECT_EQ(0.0, o.k_low());
  EXPECT_EQ(99999999.0, o.k_high());
  ASSERT_EQ(1, o.initialize_bump_map());
  // The Nyquist limit 1 / 0.06 = 16.67 less one lattice step of 0.52 gives 16.15.
  EXPECT_DOUBLE_EQ(o.element()->cutoff(), 1.0 / (2 * 0.03) - 1.0 / (64 * 0.03));
}

TEST(BumpModel, MirrorLoopAndNormals) {
  BumpParams p = small_bumps();
  p.mirror = 1;
  p.looping = 1;
  p.looping_period = 4.0;
  PGOceanBumpModel m(p);
  ASSERT_EQ(1, m.initialize_bump_map());
  ASSERT_EQ(1, m.grid()->line_count);
  // The comparison allows only a few units in the last place, so this shortened half pi has to
  // match the model's own; the exact value is about 4.5e-11 away and would fail.
  EXPECT_DOUBLE_EQ(m.grid()->line_angle[0], 1.57079632675);
  EXPECT_EQ(0.0, m.grid()->line_x[0]);

  // The two times lie one looping period of 4.0 apart, so the surface has to repeat.
  double t1 = 0.9, t2 = 4.9;
  ASSERT_EQ(1, m.evolve_to_time(&t1));
  Normal a = tilted(m, 0.11, -0.23);
  // Mirror across the y axis: h(x, y) = h(-x, y).
  double x = 0.11, y = -0.23, mx = -0.11;
  EXPECT_NEAR(m.get_height(&x, &y), m.get_height(&mx, &y), 1e-7);
  ASSERT_EQ(1, m.evolve_to_time(&t2));
  Normal b = tilted(m, 0.11, -0.23);
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);

  // A new direction moves the line with it.
  double rt = 0.0, minw = 0.1, maxw = 0.6, dir = 0.5, scale = 1.0;
  EXPECT_EQ(1, m.reset_bump_parameters(&rt, &minw, &maxw, &dir, &scale));
  ASSERT_EQ(1, m.grid()->line_count);
  EXPECT_DOUBLE_EQ(m.grid()->line_angle[0], 0.5 + 1.57079632675);

  // Steps of 0 give no slope: a tilted normal is only normalised.
  double zero = 0.0, nx = 0.3, ny = -0.4, nz = 1.2;
  m.tilt_normal_numeric(&zero, &zero, &x, &y, &nx, &ny, &nz);
  double len = std::sqrt(0.09 + 0.16 + 1.44);
  EXPECT_NEAR(nx, 0.3 / len, 1e-12);
  EXPECT_NEAR(ny, -0.4 / len, 1e-12);
  EXPECT_NEAR(nz, 1.2 / len, 1e-12);
  // A normal in the plane stays as it is.
  double hx = 1.0, hy = 0.0, hz = 0.0, step = 0.01;
  m.tilt_normal_numeric(&step, &step, &x, &y, &hx, &hy, &hz);
  EXPECT_EQ(1.0, hx);
  EXPECT_EQ(0.0, hz);
}

TEST(BumpModel, FailuresAreResults) {
  osmira_test::DiagnosticCapture capture;
  PGOceanBumpModel m(small_bumps());
  double v = 1.0;
  EXPECT_EQ(0, m.reset_bump_parameters(&v, &v, &v, &v, &v));
  EXPECT_EQ(1u, capture.texts().size());
  EXPECT_EQ("PGOceanBumpModel::reset_bump_parameters  bump map not yet initialized ",
            capture.texts()[0]);
  EXPECT_EQ(0, m.evolve_to_time(&v));
  EXPECT_EQ(0.0, m.get_height(&v, &v));
  // Empty, odd, very large (32768) and even with a large prime factor (202 = 2 x 101). The good
  // parameters at the end go to the same object, so a refusal must leave it usable.
  for (int32_t size : {0, 63, 1 << 15, 2 * 101}) {
    BumpParams bad = small_bumps();
    bad.lattice_size = size;
    EXPECT_EQ(0, m.reallocate_bump_map(&bad)) << size;
  }
  BumpParams flat = small_bumps();
  flat.lattice_spacing = 0.0;
  EXPECT_EQ(0, m.reallocate_bump_map(&flat));
  BumpParams good = small_bumps();
  EXPECT_EQ(1, m.reallocate_bump_map(&good));
}
