/*
 * Tests the boat wake element on its own, with the caller owning the height array the element
 * writes to. generate_kspace computes the steady pattern, whose wedge angle and crest spacing are
 * measured against the Kelvin wake of deep water. set_motion then rescales that pattern by hull
 * depth and sets the path, from which get_position derives the boat's place at a given time. The
 * last test sets the wake beside the ripple and bump elements and checks that asking for a
 * velocity potential clears their heights.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bump_model.h"
#include "engine/ripple.h"
#include "engine/wake.h"

using namespace osmira;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 9.81;

// Owns both the height array and the element writing into it. The pointer goes into the record
// before the element is built, and h reads the heights packed with nx values per row even though
// the array reserves nx + 2.
struct WakeFixture {
  explicit WakeFixture(const WakeElementParams &base) : p(base) {
    data.assign(size_t(p.nx + 2) * p.ny, 0.0f);
    p.data = data.data();
    wake = new PGOceanSurfaceElement_wake(p);
  }
  ~WakeFixture() { delete wake; }
  float h(int i, int j) const { return data[size_t(i) + size_t(p.nx) * j]; }
  WakeElementParams p;
  std::vector<float> data;
  PGOceanSurfaceElement_wake *wake;
};

// The patch is 1536 * 0.5 = 768 units wide, and the transverse waves at speed 12 are 2 pi 144 /
// 9.81, about 92 units, so there is room for several behind the boat.
WakeElementParams default_wake() {
  WakeElementParams p;
  p.nx = p.ny = 1536;
  p.dx = p.dy = 0.5;
  p.boat_speed = 12.0;
  p.boat_length = 20.0;
  p.boat_width = 5.0;
  p.boat_depth = 1.0;
  p.damping = -0.03;
  return p;
}

// One steady wake of the default record, computed once for the tests below.
const WakeFixture &steady_wake() {
  // Built on first use and kept until the process ends. Callers get it as const because the
  // pattern is meant to be shared.
  static WakeFixture *f = [] {
    auto *w = new WakeFixture(default_wake());
    EXPECT_EQ(1, w->wake->generate_kspace());
    return w;
  }();
  return *f;
}

}  // namespace

TEST(Wake, KelvinPatternTrailsBehindTheStern) {
  const WakeFixture &f = steady_wake();
  const int n = f.p.nx;
  const double dx = f.p.dx;
  // The boat heads towards larger x, so the stern lies half a length, 10 units, below the hull
  // centre, and smaller x is behind it.
  double stern = f.wake->hull_x() - f.p.boat_length / 2.0;
  double behind = 0.0, total = 0.0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double e = double(f.h(i, j)) * f.h(i, j);
      total += e;
      if (i * dx < stern) behind += e;
    }
  ASSERT_GT(total, 0.0);
  std::printf("energy behind stern %.4f\n", behind / total);
  EXPECT_GT(behind / total, 0.8);

  // Wedge: for slices behind the boat, the cusp waves (largest |h| off the
  // centre line) lie on lines at the Kelvin half-angle asin(1/3).
  auto cusp_y = [&](double d, int side) {
    // For a distance d behind the hull, each row takes its largest |h| over 20 columns (10 units)
    // to either side, so the result does not depend on the wave phase at one column. Rows on the
    // other side or within 20 units of the centre line are skipped, as transverse waves could win
    // there.
    int ic = int((f.wake->hull_x() - d) / dx);
    double best = 0.0;
    int best_j = 0;
    for (int j = 0; j < n; ++j) {
      double y = j * dx - f.wake->hull_y();
      if (y * side < 20.0) continue;
      double m = 0.0;
      for (int i = ic - 20; i <= ic + 20; ++i) m = std::max(m, double(std::fabs(f.h(i, j))));
      if (m > best) {
        best = m;
        best_j = j;
      }
    }
    return std::fabs(best_j * dx - f.wake->hull_y());
  };
  for (int side : {1, -1}) {
    // Using the difference between two slices cancels the unknown position of the wedge's tip. At
    // asin(1/3), about 19.47 degrees, the cusps should move apart by about 88 units over the 250.
    double y1 = cusp_y(200.0, side), y2 = cusp_y(450.0, side);
    double angle = std::atan((y2 - y1) / 250.0) * 180.0 / kPi;
    std::printf("wedge half-angle %.3f deg\n", angle);
    EXPECT_NEAR(angle, std::asin(1.0 / 3.0) * 180.0 / kPi, 2.0) << "side " << side;
  }

  // Transverse waves on the centre line: crest spacing 2 pi U^2 / g.
  int jc = int(f.wake->hull_y() / dx);
  std::vector<double> crests;
  // The scan runs away from the boat, so front is the nearest crest and back the farthest. The
  // mixed > and >= count a crest of two equal samples once.
  for (int i = int((stern - 40.0) / dx); i > int((stern - 600.0) / dx); --i) {
    float a = f.h(i - 1, jc), b = f.h(i, jc), c = f.h(i + 1, jc);
    if (b > a && b >= c && b > 0.0f) crests.push_back(i * dx);
  }
  ASSERT_GE(crests.size(), 4u);
  // N crests enclose N - 1 gaps, and averaging over them reduces the error from placing crests on
  // whole columns.
  double spacing = (crests.front() - crests.back()) / double(crests.size() - 1);
  double u = f.p.boat_speed;
  std::printf("transverse spacing %.3f m (%.3f)\n", spacing, 2.0 * kPi * u * u / kG);
  EXPECT_NEAR(spacing, 2.0 * kPi * u * u / kG, 0.05 * 2.0 * kPi * u * u / kG);
}

TEST(Wake, MotionAlongThePathAndDepthScaling) {
  WakeElementParams p = default_wake();
  p.nx = p.ny = 128;
  p.dx = p.dy = 2.0;
  p.x_start = 5.0;
  p.y_start = -3.0;
  p.t_start = 1.0;
  WakeFixture f(p);
  ASSERT_EQ(1, f.wake->generate_kspace());
  // One time unit after t_start = 1 at speed 12 the boat has moved from x = 5 to 17, with bow and
  // stern 10 units either side.
  double t = 2.0, x, y, bx, by, sx, sy;
  f.wake->get_position(&x, &y, &t);
  EXPECT_DOUBLE_EQ(x, 5.0 + 12.0);
  EXPECT_DOUBLE_EQ(y, -3.0);
  f.wake->get_front_and_back(&bx, &by, &sx, &sy, &t);
  EXPECT_DOUBLE_EQ(bx, x + 10.0);
  EXPECT_DOUBLE_EQ(sx, x - 10.0);

  // The pattern scales with the hull depth, also through a depth of 0.
  std::vector<float> unit(f.data.begin(), f.data.begin() + 128 * 128);
  double dir = 0.0, x0 = 5.0, y0 = -3.0, t0 = 1.0;
  // Each depth must scale the original pattern and not the current heights, otherwise the pattern
  // could not come back at 2.0 after 0.0 had wiped it.
  for (double depth : {1.0, 0.0, 2.0, -0.5}) {
    f.wake->set_motion(&depth, &dir, &x0, &y0, &t0);
    for (int i = 0; i < 128 * 128; ++i) ASSERT_FLOAT_EQ(f.data[i], float(unit[i] * depth)) << depth;
  }
  // The speed stays the one of creation.
  f.wake->get_position(&x, &y, &t);
  // set_motion takes no speed, so the boat is still at 5 + 12 * 1 = 17.
  EXPECT_DOUBLE_EQ(x, 17.0);
}

// The surface resets the wake's motion every frame: the pattern is rescaled
// only when the depth factor (bit for bit) or the height array changes, and
// the heights are then exactly those of a fresh rescale.
TEST(Wake, RescalesOnlyForANewDepthOrArray) {
  WakeElementParams p = default_wake();
  p.nx = p.ny = 64;
  p.dx = p.dy = 2.0;
  WakeFixture f(p);
  ASSERT_EQ(1, f.wake->generate_kspace());
  const size_t n = 64 * 64;
  std::vector<float> unit(f.data.begin(), f.data.begin() + n);
  // Bit patterns tell 0.0 from -0.0, which compare equal as floats.
  auto bits = [](float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  // Written over one height before each reset: if it survives, the array was not rescaled.
  const float marker = 12345.0f;
  double dir = 0.3, x0 = 1.0, y0 = 2.0;
  const double nan = std::nan("");
  // The element starts at depth 1.0, so the first step changes nothing. Going from 0.0 to -0.0
  // does rescale, since the bits differ. NaN counts as a factor of 0.0, so it rescales after -0.0,
  // while the 0.0 after it does not.
  struct Step {
    double depth;
    bool rescaled;
  } steps[] = {{1.0, false},  {2.0, true}, {2.0, false}, {0.0, true},  {-0.0, true},
               {-0.0, false}, {nan, true}, {0.0, false}, {-0.5, true}, {-0.5, false}};
  double t0 = 0.0;
  for (const Step &s : steps) {
    f.data[7] = marker;
    t0 += 1.0;
    f.wake->set_motion(&s.depth, &dir, &x0, &y0, &t0);
    const float factor = std::isfinite(s.depth) ? float(s.depth) : 0.0f;
    EXPECT_EQ(f.data[7] != marker, s.rescaled) << s.depth;
    for (size_t i = 0; i < n; ++i) {
      if (i == 7 && !s.rescaled) continue;
      ASSERT_EQ(bits(f.data[i]), bits(unit[i] * factor)) << s.depth;
    }
    // The motion is taken whether or not the heights change.
    double x, y, t = t0 + 1.0;
    f.wake->get_position(&x, &y, &t);
    // The boat is sampled one time unit after its new start, so it stands one speed's length along
    // the heading: 1 + 12 cos 0.3, about 12.46.
    EXPECT_DOUBLE_EQ(x, x0 + std::cos(dir) * p.boat_speed);
  }
  // Heights moved to another array are written there at the next reset.
  std::vector<float> other(f.data.size(), 0.0f);
  // The depth stays at the -0.5 of the last step, so the change of array is the one reason left
  // for a rescale.
  f.wake->set_data(other.data());
  const double depth = -0.5;
  f.wake->set_motion(&depth, &dir, &x0, &y0, &t0);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(bits(other[i]), bits(unit[i] * -0.5f));
}

TEST(Wake, DegenerateHullsAndLatticesGiveFiniteHeights) {
  // A result of 1 means the lattice is accepted even with a degenerate hull, damping or speed. The
  // 0 rows are a zero spacing, an odd size, a size of 2, and 202 with its prime factor 101.
  struct Case {
    double length, width, depth, damping, speed, spacing;
    int n;
    int result;
  } cases[] = {
      {0.0, 5.0, 1.0, 0.03, 12.0, 2.0, 128, 1},  {20.0, 0.0, 1.0, 0.03, 12.0, 2.0, 128, 1},
      {20.0, 5.0, 0.0, 0.03, 12.0, 2.0, 128, 1}, {20.0, 5.0, 1.0, 0.0, 12.0, 2.0, 128, 1},
      {20.0, 5.0, 1.0, -0.2, 12.0, 2.0, 128, 1}, {20.0, 5.0, 1.0, 0.03, 0.0, 2.0, 128, 1},
      {20.0, 5.0, 1.0, 0.03, 12.0, 0.0, 128, 0}, {20.0, 5.0, 1.0, 0.03, 12.0, 2.0, 127, 0},
      {20.0, 5.0, 1.0, 0.03, 12.0, 2.0, 2, 0},   {20.0, 5.0, 1.0, 0.03, 12.0, 2.0, 2 * 101, 0}};
  for (auto c : cases) {
    WakeElementParams p = default_wake();
    p.nx = p.ny = c.n;
    p.dx = p.dy = c.spacing;
    p.boat_length = c.length;
    p.boat_width = c.width;
    p.boat_depth = c.depth;
    // The record carries damping as a negative number, so the table's 0.03 becomes -0.03 and its
    // -0.2 tests the opposite sign.
    p.damping = -c.damping;
    p.boat_speed = c.speed;
    WakeFixture f(p);
    EXPECT_EQ(c.result, f.wake->generate_kspace()) << c.n << " " << c.spacing;
    // Refused lattices are checked as well: their array started at zero and must not have received
    // anything non-finite.
    for (float v : f.data)
      ASSERT_TRUE(std::isfinite(v)) << c.length << " " << c.width << " " << c.damping;
  }
}

// The elements without a velocity potential of their own answer zero
// heights for it, whatever their heights were.
TEST(WaveElements, WithoutAPotentialTheHeightsAreZero) {
  WakeElementParams wp = default_wake();
  wp.nx = wp.ny = 64;
  wp.dx = wp.dy = 1.0;
  WakeFixture wake(wp);
  ASSERT_EQ(1, wake.wake->generate_kspace());

  RippleElementParams rp;
  std::vector<float> ripple_data(size_t(rp.nx + 2), 0.0f);
  rp.data = ripple_data.data();
  PGOceanSurfaceElement_ripple ripple(rp);
  ASSERT_EQ(1, ripple.generate_kspace());
  ASSERT_EQ(1, ripple.evolve_to_time(2.0));

  BumpElementParams bp;
  bp.nx = bp.ny = 32;
  bp.dx = bp.dy = 0.03;
  std::vector<float> bump_data(size_t(bp.nx + 2) * bp.ny, 0.0f);
  bp.data = bump_data.data();
  PGOceanSurfaceGridElement_bump bump(bp);
  ASSERT_EQ(1, bump.generate_kspace());
  ASSERT_EQ(1, bump.evolve_to_time(1.0));  // a spectrum awaiting its transform

  struct Case {
    const char *what;
    PGOceanSurfaceElement *e;
    float *data;
    int count;
  } cases[] = {{"wake", wake.wake, wake.data.data(), 64 * 64},
               {"ripple", &ripple, ripple_data.data(), rp.nx},
               {"bumps", &bump, bump_data.data(), 32 * 32}};
  for (const Case &c : cases) {
    // The ripple needs update_heights to fill its array. The wake's was filled by generate_kspace,
    // and the bumps' already holds their evolved spectrum.
    if (c.e == &ripple) ripple.update_heights();
    // Requiring a nonzero value first proves that the zeros found afterwards come from the call
    // and not from an array that was still empty.
    ASSERT_TRUE(std::any_of(c.data, c.data + c.count, [](float h) { return h != 0.0f; })) << c.what;
    double t = 2.0;
    c.e->get_velocity_potential(&t);
    EXPECT_TRUE(std::all_of(c.data, c.data + c.count, [](float h) { return h == 0.0f; })) << c.what;
  }
}
