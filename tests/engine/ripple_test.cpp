#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/ripple.h"

using namespace osmira;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Ripple {
  explicit Ripple(RippleElementParams params) : p(params) {
    data.assign(size_t(p.nx + 2) * p.ny, 0.0f);
    p.data = data.data();
    e = new PGOceanSurfaceElement_ripple(p);
  }
  ~Ripple() { delete e; }
  RippleElementParams p;
  std::vector<float> data;
  PGOceanSurfaceElement_ripple *e;
};

RippleElementParams ripple(int n = 401, double dr = 0.2) {
  RippleElementParams p;
  p.nx = n;
  p.ny = 1;
  p.dx = p.dy = dr;
  return p;
}

}  // namespace

TEST(Ripple, BesselJ0MatchesItsSeries) {
  for (double x : {0.0, 0.5, 2.404825557695773, 5.0, 7.99, 8.0, 12.5, 40.0}) {
    // Power series for small x, the asymptotic form with two terms for large.
    double ref;
    if (x < 10.0) {
      ref = 0.0;
      double term = 1.0;
      for (int k = 0; k < 60; ++k) {
        ref += term;
        term *= -(x * x / 4.0) / ((k + 1.0) * (k + 1.0));
      }
    } else {
      double p = 1.0 - 9.0 / (128.0 * x * x), q = -1.0 / (8.0 * x) + 75.0 / (1024.0 * x * x * x);
      ref = std::sqrt(2.0 / (kPi * x)) * (p * std::cos(x - kPi / 4) - q * std::sin(x - kPi / 4));
    }
    EXPECT_NEAR(bessel_j0(x), ref, 2e-6) << x;
  }
}

// Deep-water rings from a point impact: at time t the local wavelength at
// radius r is 8 pi r^2 / (g t^2).
TEST(Ripple, LocalWavelengthFollowsDispersion) {
  Ripple r(ripple());
  ASSERT_EQ(1, r.e->generate_kspace());
  const double t = 20.0;
  ASSERT_EQ(1, r.e->evolve_to_time(t));
  // Upward zero crossings of the profile between 15 m and 60 m, placed by
  // linear interpolation between samples: one per wavelength.
  std::vector<double> crests;
  for (double x = 15.0; x < 60.0; x += 0.2) {
    double a = r.e->height_at_radius(x), b = r.e->height_at_radius(x + 0.2);
    if (a < 0.0 && b >= 0.0) crests.push_back(x + 0.2 * a / (a - b));
  }
  ASSERT_GE(crests.size(), 4u);
  double worst = 0.0;
  for (size_t i = 0; i + 1 < crests.size(); ++i) {
    double mid = 0.5 * (crests[i] + crests[i + 1]);
    double expect = 8.0 * kPi * mid * mid / (9.81 * t * t);
    double got = crests[i + 1] - crests[i];
    worst = std::max(worst, std::fabs(got / expect - 1.0));
    EXPECT_NEAR(got, expect, 0.1 * expect) << "ring at " << mid;
  }
  std::printf("ripple rings %zu, worst wavelength error %.2f%%\n", crests.size() - 1, 100 * worst);
}

TEST(Ripple, TimeAndPlacement) {
  RippleElementParams p = ripple(201, 0.1);
  p.impact_time = 2.0;
  p.x_impact_location = 10.0;
  p.y_impact_location = -5.0;
  Ripple a(p);
  ASSERT_EQ(1, a.e->generate_kspace());
  // Before the impact the surface is flat.
  ASSERT_EQ(1, a.e->evolve_to_time(1.5));
  a.e->update_heights();
  for (int i = 0; i < 201; ++i) ASSERT_EQ(0.0f, a.data[i]);
  // The grid reads the surface point minus the impact location.
  double t = 0.0, ox, oy;
  a.e->get_origin(&t, &ox, &oy);
  EXPECT_EQ(-10.0, ox);
  EXPECT_EQ(5.0, oy);
  // Rate 2 at time t is rate 1 at 2 (t - t0) + t0; beyond n dr nothing.
  RippleElementParams p2 = p;
  p2.expansion_rate = 2.0;
  Ripple b(p2);
  ASSERT_EQ(1, b.e->generate_kspace());
  ASSERT_EQ(1, a.e->evolve_to_time(2.0 + 2 * 1.3));
  ASSERT_EQ(1, b.e->evolve_to_time(2.0 + 1.3));
  for (double r : {0.0, 0.35, 3.0, 12.0, 19.5})
    EXPECT_FLOAT_EQ(a.e->height_at_radius(r), b.e->height_at_radius(r));
  EXPECT_EQ(0.0, a.e->height_at_radius(201 * 0.1 + 1e-9));
  EXPECT_EQ(0.0, a.e->height_at(30.0, 0.0));
}

TEST(Ripple, RefusesLatticesWithoutACentre) {
  struct Case {
    int n;
    double dr;
  } bad[] = {{2, 0.2}, {0, 0.2}, {-4, 0.2}, {100, 0.0}, {100, -1.0}, {100000, 0.1}, {401, NAN}};
  for (auto c : bad) {
    RippleElementParams p = ripple(3, 0.2);
    p.nx = c.n;
    p.dx = c.dr;
    std::vector<float> data(16);
    p.data = data.data();
    PGOceanSurfaceElement_ripple e(p);
    EXPECT_EQ(0, e.generate_kspace()) << c.n << " " << c.dr;
    EXPECT_EQ(0, e.evolve_to_time(1.0));
    e.update_heights();
    EXPECT_EQ(0.0, e.height_at_radius(0.1));
  }
}
