#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/disturbance_grid.h"

using namespace osmira;

namespace {

struct Grid {
  explicit Grid(DisturbanceGridElementParams params) : p(params) {
    data.assign(size_t(p.nx + 2) * p.ny, 0.0f);
    p.data = data.data();
    e = new PGOceanSurfaceElement_disturbance_grid(p);
  }
  ~Grid() { delete e; }
  DisturbanceGridElementParams p;
  std::vector<float> data;
  PGOceanSurfaceElement_disturbance_grid *e;
};

DisturbanceGridElementParams grid_params(int n = 64, double d = 1.0, double dt = 0.1) {
  DisturbanceGridElementParams p;
  p.nx = p.ny = n;
  p.dx = p.dy = d;
  p.time_step = dt;
  p.start_time = 0.0;
  return p;
}

BoatTrack straight_track(std::vector<double> &keys) {
  keys = {0.0, 10.0, -20.0, 20.0, 0.0, 0.0};  // times, x, y
  BoatTrack t;
  t.length = 6.0;
  t.width = 2.0;
  t.strength = 0.1;
  t.balance = 1.0;
  t.start_time = 0.0;
  t.end_time = 10.0;
  t.key_count = 2;
  t.key_times = keys.data();
  t.x_positions = keys.data() + 2;
  t.y_positions = keys.data() + 4;
  return t;
}

}  // namespace

// A boat track stirs still water; the stepped field stays finite and
// bounded, restarts for an earlier time and never runs unbounded.
TEST(DisturbanceGrid, StableSchemeRestartsAndCatchesUp) {
  std::vector<double> keys;
  BoatTrack track = straight_track(keys);
  Grid a(grid_params());
  ASSERT_EQ(1, a.e->generate_kspace());
  ASSERT_EQ(1, a.e->add_track(track));
  ASSERT_EQ(1, a.e->evolve_to_time(4.0));
  std::vector<float> at4(a.data.begin(), a.data.begin() + 64 * 64);
  double peak = 0.0;
  for (float v : at4) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, double(std::fabs(v)));
  }
  EXPECT_GT(peak, 0.0);
  EXPECT_LT(peak, 10.0);
  // Asked for an earlier time, the grid starts again and arrives at the
  // same state as one stepped straight there.
  ASSERT_EQ(1, a.e->evolve_to_time(1.0));
  ASSERT_EQ(1, a.e->evolve_to_time(4.0));
  for (int i = 0; i < 64 * 64; ++i) ASSERT_FLOAT_EQ(a.data[i], at4[i]);
  // Less than one step further: interpolated, no step taken.
  double before = a.e->current_time();
  ASSERT_EQ(1, a.e->evolve_to_time(4.05));
  EXPECT_EQ(before, a.e->current_time());
  // A jump of more steps than one call may take is taken in part.
  EXPECT_EQ(0, a.e->evolve_to_time(
                   4.0 + 0.1 * (PGOceanSurfaceElement_disturbance_grid::kMaxStepsPerCall + 10)));
  EXPECT_NEAR(a.e->current_time(),
              4.0 + 0.1 * PGOceanSurfaceElement_disturbance_grid::kMaxStepsPerCall, 1e-6);
}

TEST(DisturbanceGrid, RefusesUnstableStepsAndBadLattices) {
  struct Case {
    int n;
    double d, dt;
  } bad[] = {{64, 1.0, 0.5}, {64, 0.1, 0.1}, {64, 1.0, 0.0}, {64, 1.0, -0.1},
             {63, 1.0, 0.1}, {2, 1.0, 0.1},  {64, 0.0, 0.1}};
  for (auto c : bad) {
    Grid g(grid_params(c.n, c.d, c.dt));
    EXPECT_EQ(0, g.e->generate_kspace()) << c.n << " " << c.d << " " << c.dt;
    EXPECT_EQ(0, g.e->evolve_to_time(1.0));
  }
  Grid ok(grid_params());
  ASSERT_EQ(1, ok.e->generate_kspace());
  double x = 0, y = 0, a = 0, t0 = 0, dt = 5.0;
  EXPECT_EQ(0, ok.e->set_placement(&x, &y, &a, &t0, &dt));
  EXPECT_TRUE(PGOceanSurfaceElement_disturbance_grid::time_step_stable(0.1, 1.0, 1.0));
}

TEST(DisturbanceGrid, TrackIdsAndActivity) {
  std::vector<double> keys;
  BoatTrack track = straight_track(keys);
  Grid g(grid_params());
  ASSERT_EQ(1, g.e->generate_kspace());
  EXPECT_EQ(1, g.e->add_track(track));
  EXPECT_EQ(2, g.e->add_track(track));
  EXPECT_EQ(3, g.e->add_track(track));
  EXPECT_EQ(2, g.e->delete_track(2));
  EXPECT_EQ(0, g.e->delete_track(2));
  EXPECT_EQ(4, g.e->add_track(track));
  EXPECT_EQ(3, g.e->change_track(3, track));
  BoatTrack broken = track;
  broken.key_count = 0;
  EXPECT_EQ(0, g.e->change_track(3, broken));  // the track is dropped
  EXPECT_EQ(2, g.e->track_count());
  EXPECT_EQ(0, g.e->add_track(broken));

  // A track outside its window, or one that does not move, adds nothing.
  Grid h(grid_params());
  ASSERT_EQ(1, h.e->generate_kspace());
  BoatTrack late = track;
  late.start_time = 50.0;
  late.end_time = 60.0;
  std::vector<double> still = {0.0, 10.0, 3.0, 3.0, 1.0, 1.0};
  BoatTrack parked = track;
  parked.key_times = still.data();
  parked.x_positions = still.data() + 2;
  parked.y_positions = still.data() + 4;
  ASSERT_GT(h.e->add_track(late), 0);
  ASSERT_GT(h.e->add_track(parked), 0);
  ASSERT_EQ(1, h.e->evolve_to_time(3.0));
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(0.0f, h.data[i]);
}

TEST(DisturbanceGrid, SourcesUseTheLookUpRotation) {
  // A Gaussian added at a surface point lands on the lattice node the
  // look-up maps that point to, whatever the angle.
  for (double angle : {0.0, 0.6, -2.2}) {
    DisturbanceGridElementParams p = grid_params();
    p.x = 30.0;
    p.y = -7.0;
    p.angle = angle;
    Grid g(p);
    ASSERT_EQ(1, g.e->generate_kspace());
    double t = 0, ox, oy;
    g.e->get_origin(&t, &ox, &oy);
    double px = 30.0 + 8.0 * std::cos(angle) - 5.0 * std::sin(angle);
    double py = -7.0 + 8.0 * std::sin(angle) + 5.0 * std::cos(angle);
    double u, v;
    surface_to_lattice(px, py, ox, oy, std::cos(angle), std::sin(angle), &u, &v);
    EXPECT_NEAR(u, 32.0 + 8.0, 1e-9);
    EXPECT_NEAR(v, 32.0 + 5.0, 1e-9);
    double w = 1.0, amp = 1.0;
    g.e->add_gaussian(&px, &py, &w, &amp);
    EXPECT_NEAR(g.e->get_height_at(40, 37), 1.0f, 1e-6);
  }
}
