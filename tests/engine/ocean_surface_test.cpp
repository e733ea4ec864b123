/*
 * Drives PGOceanSurface through its pointer-argument interface and checks ids, return codes and
 * sampled heights. The usual path is to build a surface, allocate the primary waves, add elements
 * from parameter records, evolve to a time, and then sample with get_height, get_gradient or
 * fit_object. Adding an element returns a positive id that later resets and removals take, and 0
 * reports a refusal. Elements live on the grid of the primary waves, so the waves have to be
 * allocated first and freeing them drops the elements. Tests that study one element alone set the
 * wind to 0, which makes the primary sea flat, so the sampled height comes from that element.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/disturbance_grid.h"
#include "engine/ocean_surface.h"
#include "engine/wake.h"
#include "engine/wind_sea.h"
#include "tests/engine/diagnostic_capture.h"

using namespace osmira;

namespace {

// Two 64-node lattices cover patches of 64 * 0.5 = 32 and 64 * 4.0 = 256 units, small enough to
// generate quickly in every test. A wind of 0 gives exactly zero heights.
PrimaryWaveParams small_sea(double wind = 7.5) {
  PrimaryWaveParams p;
  p.lattice_size = 64;
  p.small_lattice_spacing = 0.5;
  p.large_lattice_spacing = 4.0;
  p.wind_speed = wind;
  return p;
}

// The patch is 64 * 5.0 = 320 units wide, so a little over five wavelengths of 60 fit across it.
SwellParams small_swell() {
  SwellParams s;
  s.lattice_size = 64;
  s.lattice_spacing = 5.0;
  s.wave_length = 60.0;
  s.direction = 0.3;
  s.height = 1.5;
  return s;
}

// The environment goes in through the constructor, before the waves are made. The check in here is
// an EXPECT, so a failed allocation is reported but the calling test carries on with the surface
// it gets.
std::unique_ptr<PGOceanSurface> make_surface(const PGOceanEnvironment &env = PGOceanEnvironment(),
                                             double wind = 7.5) {
  auto s = std::make_unique<PGOceanSurface>(env);
  PrimaryWaveParams p = small_sea(wind);
  EXPECT_EQ(1, s->allocate_primary_waves(&p));
  return s;
}

// get_height takes addresses, so the by-value parameters give literals and expressions somewhere
// to live during the call.
double height(PGOceanSurface &s, double x, double y) { return s.get_height(&x, &y); }

}  // namespace

// Pins the id rule: a counter that only moves forward, so an id held by a caller can't come to
// mean a different element after a removal.
TEST(OceanSurface, IdsCountUpAndAreNeverReused) {
  auto s = make_surface();
  SwellParams sw = small_swell();
  EXPECT_EQ(1, s->add_new_swell(&sw));
  EXPECT_EQ(2, s->add_new_swell(&sw));
  EXPECT_EQ(3, s->add_new_swell(&sw));
  // missing holds the same value as id: the first removal of 2 succeeds and returns the id, the
  // second finds nothing and returns 0.
  int32_t id = 2, missing = 2, first = 1, last = 3;
  EXPECT_EQ(2, s->remove_swell(&id));
  EXPECT_EQ(0, s->remove_swell(&missing));
  EXPECT_EQ(4, s->add_new_swell(&sw));
  // First and last removed: the neighbours are relinked.
  EXPECT_EQ(1, s->remove_swell(&first));
  // With 2, 1 and 4 gone, the list must hold 3 alone, as both its first and its last entry.
  int32_t four = 4;
  EXPECT_EQ(4, s->remove_swell(&four));
  ASSERT_EQ(1, s->disturbances().count());
  EXPECT_EQ(3, s->disturbances().first()->id);
  EXPECT_EQ(nullptr, s->disturbances().first()->next);
  EXPECT_EQ(last, s->remove_swell(&last));
  EXPECT_EQ(nullptr, s->disturbances().first());
  // An emptied list does not restart the counter, so the next id is 5 and not 1.
  EXPECT_EQ(5, s->add_new_swell(&sw));
}

// Walks a surface from no waves to allocated, freed and allocated again. Without waves a height
// query answers kUndefined, and freeing returns 0 because there is nothing to free.
TEST(OceanSurface, PrimaryWaveLifecycle) {
  PGOceanEnvironment env;
  PGOceanSurface s(env);
  double x = 1.0, y = 2.0;
  EXPECT_EQ(PGOceanSurface::kUndefined, s.get_height(&x, &y));
  EXPECT_EQ(0, s.free_primary_waves());
  PrimaryWaveParams p = small_sea();
  EXPECT_EQ(1, s.reallocate_primary_waves(&p));  // allocates
  {
    // The capture is confined to this block, so the count of one message belongs to the refused
    // second allocation alone.
    osmira_test::DiagnosticCapture capture;
    EXPECT_EQ(0, s.allocate_primary_waves(&p));  // already there
    ASSERT_EQ(1u, capture.texts().size());
    EXPECT_EQ(" PGOceanSurface::allocate_primary_waves  waves already allocated",
              capture.texts()[0]);
  }
  double t = 3.0;
  s.evolve_to_time(&t);
  // The bounds are a plausibility check: not exactly zero, which would mean no sea was generated,
  // and under 10 in magnitude for a wind of 7.5.
  double h = s.get_height(&x, &y);
  EXPECT_NE(0.0, h);
  EXPECT_LT(std::fabs(h), 10.0);
  SwellParams sw = small_swell();
  int32_t id = s.add_new_swell(&sw);
  ASSERT_EQ(1, id);
  // Freeing the waves takes the elements on their grid with them.
  EXPECT_EQ(1, s.free_primary_waves());
  EXPECT_EQ(0, s.disturbances().count());
  EXPECT_EQ(0, s.remove_swell(&id));
  // Evolving with no waves has to be harmless, and the height query must go back to kUndefined
  // instead of returning the last sea.
  s.evolve_to_time(&t);
  EXPECT_EQ(PGOceanSurface::kUndefined, s.get_height(&x, &y));
  EXPECT_EQ(1, s.allocate_primary_waves(&p));
  // The id counter belongs to the surface and not to the waves: the swell freed above had id 1, so
  // this one gets 2.
  EXPECT_EQ(2, s.add_new_swell(&sw));
}

// The surface's two wind seas are the elements its record describes: the
// small one on the primary grid from the small seed, the large one on
// auxiliary grid 0 from the large seed, each halving the band the other
// lattice resolves, looping with the environment.
TEST(OceanSurface, PrimaryWavesAreTheRecordsWindSeas) {
  PGOceanEnvironment env;
  env.time_periodic_flag = 1;
  env.time_period = 20.0;
  PGOceanSurface s(env);
  PrimaryWaveParams p = small_sea();
  p.wind_direction = 0.4;
  p.glassy_scale = 1.2;
  p.linear_rescale = 1.5;
  ASSERT_EQ(1, s.allocate_primary_waves(&p));
  double t = 7.25;
  s.evolve_to_time(&t);
  // The grid carries both seas: data holds the heights of the small-spacing lattice and
  // aux_data[0] those of the large-spacing one.
  PGGridMulti *grid = nullptr;
  s.get_grid(&grid);
  ASSERT_NE(nullptr, grid);

  const int n = p.lattice_size;
  // Each case pairs a lattice with the spacing of the other one, which is needed to work out the
  // shared band, and with the surface's heights to compare against.
  struct Case {
    double dx, other_dx;
    int32_t seed;
    const float *got;
  } cases[] = {
      {p.small_lattice_spacing, p.large_lattice_spacing, p.random_seed_small, grid->data},
      {p.large_lattice_spacing, p.small_lattice_spacing, p.random_seed_large, grid->aux_data[0]}};
  for (const Case &c : cases) {
    // The array reserves n + 2 floats per row, but the finished heights are compared as n * n
    // values packed without gaps.
    std::vector<float> data(size_t(n + 2) * n, 0.0f);
    WindSeaElementParams e;
    e.nx = e.ny = n;
    e.dx = e.dy = c.dx;
    e.data = data.data();
    e.random_seed = c.seed;
    // An element built directly gets nothing from an environment, so the loop settings are
    // repeated here to match env.
    e.loop_flag = 1;
    e.loop_period = 20.0;
    e.spectrum_kind = 104;
    e.wind_speed = p.wind_speed;
    e.wind_direction = p.wind_direction;
    e.glassy_scale = p.glassy_scale;
    e.linear_rescale = p.linear_rescale;
    // The band runs from one wave across the other patch to two samples per wave on it. For the
    // small lattice the other spacing is 4.0, giving 1/256 to 1/8; for the large one it is 0.5,
    // giving 1/32 to 1. Both seas cover these wavelengths, which is why each is told the band.
    e.band_low = 1.0 / (n * c.other_dx);
    e.band_high = 1.0 / (2.0 * c.other_dx);
    PGOceanSurfaceGridElement_primary sea(e);
    // The order matters: the spectrum is generated once, evolved to the time, and then turned into
    // heights by update_heights.
    ASSERT_EQ(1, sea.generate_kspace());
    ASSERT_EQ(1, sea.evolve_to_time(t));
    sea.update_heights();
    // The comparison is exact. Both sides should run the same computation on the same inputs, so
    // any difference means the surface passed on a different record.
    for (int i = 0; i < n * n; ++i)
      ASSERT_EQ(data[i], c.got[i]) << "seed " << c.seed << " at " << i;
  }
}

// A refused or failed re-allocation leaves the old waves, the listed
// elements and the lines in place; a good one keeps the elements.
TEST(OceanSurface, ReallocationKeepsAConsistentSurface) {
  auto s = make_surface();
  SwellParams sw = small_swell();
  int32_t id = s->add_new_swell(&sw);
  ASSERT_EQ(1, id);
  double lx = 0.0, ly = 0.0, la = 0.25;
  s->add_reflecting_line(&lx, &ly, &la);
  double t = 2.0;
  s->evolve_to_time(&t);
  double before = height(*s, 3.0, 4.0);
  // Refused sizes: zero, the odd 3 and 63, 2 * 101 = 202 with its large prime factor, 32768 and a
  // negative number.
  for (int32_t bad : {0, 3, 63, 2 * 101, 1 << 15, -64}) {
    PrimaryWaveParams p = small_sea();
    p.lattice_size = bad;
    EXPECT_EQ(0, s->reallocate_primary_waves(&p)) << bad;
    // Evolving after the refusal shows that the old waves still work and are not just left in the
    // buffer. Same time, same sea, so the height must match exactly.
    s->evolve_to_time(&t);
    EXPECT_EQ(before, height(*s, 3.0, 4.0)) << bad;
  }
  PrimaryWaveParams nan_spacing = small_sea();
  // NaN makes every ordered comparison false, so a plain test for spacing <= 0 would let it
  // through.
  nan_spacing.small_lattice_spacing = NAN;
  EXPECT_EQ(0, s->reallocate_primary_waves(&nan_spacing));

  // Same record: the same sea; the swell and the line stay.
  PrimaryWaveParams same = small_sea();
  EXPECT_EQ(1, s->reallocate_primary_waves(&same));
  s->evolve_to_time(&t);
  // The earlier sample included the swell and the mirrored part from the reflecting line, so a
  // match shows that both survived the exchange of the primary waves.
  EXPECT_NEAR(before, height(*s, 3.0, 4.0), 1e-6);
  EXPECT_EQ(1, s->remove_reflecting_line(&lx, &ly, &la));
  EXPECT_EQ(id, s->remove_swell(&id));

  // A failed element re-allocation keeps the old element.
  id = s->add_new_swell(&sw);
  s->evolve_to_time(&t);
  double with_swell = height(*s, 3.0, 4.0);
  SwellParams bad = sw;
  // 65 is odd, so the new swell can't be built. The exact height match below shows that the old
  // one was not given up before that was known.
  bad.lattice_size = 65;
  EXPECT_EQ(0, s->reallocate_swell(&id, &bad));
  s->evolve_to_time(&t);
  EXPECT_EQ(with_swell, height(*s, 3.0, 4.0));
  SwellParams taller = sw;
  taller.height = 3.0;
  // Re-allocation replaces the element under its old id, so the count stays at 1 instead of
  // growing.
  EXPECT_EQ(id, s->reallocate_swell(&id, &taller));
  EXPECT_EQ(1, s->disturbances().count());
}

// Every operation refuses what it cannot do: no crash, no NaN, result 0.
TEST(OceanSurface, FailurePathsTable) {
  // This capture covers the whole test, because the messages are searched near its end.
  osmira_test::DiagnosticCapture capture;
  // Nothing allocated yet: no element can be added.
  PGOceanSurface bare{PGOceanEnvironment()};
  SwellParams sw = small_swell();
  EXPECT_EQ(0, bare.add_new_swell(&sw));
  double zero = 0.0;
  // Adding a line returns nothing. The removal on the next line shows through its 0 that no line
  // was stored on a surface without waves.
  bare.add_reflecting_line(&zero, &zero, &zero);
  EXPECT_EQ(0, bare.remove_reflecting_line(&zero, &zero, &zero));
  bare.evolve_to_time(&zero);
  double lo = -1.0, hi = 1.0, step = 1.0;
  int32_t count = 8;
  EXPECT_EQ(0, bare.write_height_image("unused.sgi", &lo, &hi, &zero, &zero, &count, &count, &step,
                                       &step));

  auto s = make_surface();
  int32_t swell_id = s->add_new_swell(&sw);
  ASSERT_GT(swell_id, 0);

  // Each copy breaks one field of a record that was accepted above, so an unexpected result points
  // at a single cause.
  std::vector<SwellParams> bad_swells(6, sw);
  bad_swells[0].lattice_size = 0;
  bad_swells[1].lattice_size = 63;
  bad_swells[2].lattice_size = 2 * 103;
  bad_swells[3].lattice_size = 1 << 14;
  bad_swells[4].lattice_spacing = 0.0;
  bad_swells[5].lattice_spacing = -5.0;
  for (auto &b : bad_swells) EXPECT_EQ(0, s->add_new_swell(&b)) << b.lattice_size;

  // Two samples are too few for a ripple. Further down a ripple with three is accepted, which
  // fixes the lower limit between them.
  std::vector<RippleParams> bad_ripples(4);
  bad_ripples[0].lattice_size = 2;
  bad_ripples[1].lattice_size = -1;
  bad_ripples[2].lattice_spacing = 0.0;
  bad_ripples[3].lattice_size = 1 << 20;
  for (auto &b : bad_ripples) EXPECT_EQ(0, s->add_new_ripple(&b));

  // All four start from an even size of 64, so the first two fail for the odd size and the zero
  // spacing set next.
  std::vector<WakeParams> bad_wakes(4);
  for (auto &w : bad_wakes) w.lattice_size = 64;
  bad_wakes[0].lattice_size = 65;
  bad_wakes[1].lattice_spacing = 0.0;
  bad_wakes[2].lattice_size = 0;
  bad_wakes[3].lattice_size = 1 << 15;
  for (auto &b : bad_wakes) EXPECT_EQ(0, s->add_new_wake(&b));

  DisturbanceGridParams dg;
  dg.nx = dg.ny = 32;
  dg.time_step = 5.0;  // unstable
  EXPECT_EQ(0, s->add_new_disturbance_grid(&dg));
  DisplacementGridParams disp;
  disp.nx = disp.ny = 8;  // no heights
  EXPECT_EQ(0, s->add_new_displacement_grid(&disp));

  // Ids that are not there, or of another kind.
  double v = 1.0;
  int32_t none = 99, tid = 1;
  double d[5];
  // The ids are 0, one that was not handed out, and one that exists but names a swell. The swell
  // calls skip the last, since they would succeed there and remove the element that the other
  // calls need as a wrong-kind target.
  for (int32_t id : {int32_t(0), none, swell_id}) {
    bool is_swell = id == swell_id;
    if (!is_swell) {
      EXPECT_EQ(0, s->reset_swell_parameters(&id, &v, &v, &v, &v, &v, &v));
      EXPECT_EQ(0, s->remove_swell(&id));
      EXPECT_EQ(0, s->reallocate_swell(&id, &sw));
      EXPECT_EQ(0, s->evolve_disturbance_to_time(&id, &v));
      PGOceanSurfaceElement *e = nullptr;
      EXPECT_EQ(0, s->get_bare_pointer(&id, &e));
    }
    EXPECT_EQ(0, s->reset_ripple_parameters(&id, &v, &v, &v, &v, &v));
    EXPECT_EQ(0, s->remove_ripple(&id));
    RippleParams rp;
    EXPECT_EQ(0, s->reallocate_ripple(&id, &rp));
    EXPECT_EQ(0, s->reset_wake_parameters(&id, &v, &v, &v, &v, &v));
    EXPECT_EQ(0, s->remove_wake(&id));
    EXPECT_EQ(0, s->get_wake_front_and_back(&id, d, d + 1, d + 2, d + 3, d + 4));
    EXPECT_EQ(0, s->reset_disturbance_grid_parameters(&id, &v, &v, &v, &v, &v));
    EXPECT_EQ(0, s->remove_disturbance_grid(&id));
    BoatTrack track;
    EXPECT_EQ(0, s->add_boat_disturbance(&id, &track));
    EXPECT_EQ(0, s->delete_boat_disturbance(&id, &tid));
    EXPECT_EQ(0, s->change_boat_disturbance(&id, &tid, &track));
    EXPECT_EQ(0, s->reset_displacment_grid_parameters(&id, nullptr, &v, &v, &v));
    EXPECT_EQ(0, s->remove_displacement_grid(&id));
  }
  // The swell is still the one listed element: none of the refused additions left a half-built
  // entry and none of the wrong-kind calls removed it.
  EXPECT_EQ(1, s->disturbances().count());
  EXPECT_EQ(0, s->write_height_and_slope_image("/nonexistent-dir/x.sgi", &lo, &hi, &lo, &hi, &zero,
                                               &zero, &count, &count, &step, &step));
  EXPECT_FALSE(capture.texts().empty());
  // The search compares whole texts, so the trailing space is part of the expected message.
  EXPECT_NE(std::find(capture.texts().begin(), capture.texts().end(),
                      "PGOceanSurface::reset_swell_parameters invalid id "),
            capture.texts().end());

  // Degenerate values that are accepted give finite heights.
  PGOceanEnvironment env;
  // A curved surface drops by r^2 / (2 R), so a radius of 0 would divide by zero if it were used
  // as it stands.
  env.surface_type_flag = 1;
  env.radius_of_surface = 0.0;
  s->set_environment(&env);
  double h0 = 0.0, wl0 = 0.0, w0 = 0.0, dir = 0.0, rt = 0.0;
  // Zeros here are accepted, not refused: the call returns the id, and the element has to cope
  // with zero height, wavelength and depth without producing NaN.
  EXPECT_EQ(swell_id, s->reset_swell_parameters(&swell_id, &h0, &wl0, &w0, &w0, &dir, &rt));
  WakeParams wk;
  wk.lattice_size = 64;
  wk.lattice_spacing = 2.0;
  wk.damping = 0.0;
  wk.boat_length = 0.0;
  int32_t wake_id = s->add_new_wake(&wk);
  EXPECT_GT(wake_id, 0);
  double depth = 0.0;
  EXPECT_EQ(wake_id, s->reset_wake_parameters(&wake_id, &zero, &zero, &zero, &zero, &depth));
  RippleParams rp;
  rp.lattice_size = 3;
  EXPECT_GT(s->add_new_ripple(&rp), 0);
  double t = 4.0, not_a_time = NAN;
  s->evolve_to_time(&t);
  // The NaN time follows a valid one, so the loops below sample whatever state it leaves behind
  // and require that to be finite.
  s->evolve_to_time(&not_a_time);
  for (double x : {-50.0, 0.0, 13.0}) {
    for (double y : {-7.0, 0.0, 22.0}) {
      EXPECT_TRUE(std::isfinite(height(*s, x, y)));
      double gx, gy;
      s->get_gradient(&x, &y, &gx, &gy);
      EXPECT_TRUE(std::isfinite(gx) && std::isfinite(gy));
      // A size of 0 gives the plane fit no extent to measure a slope over, which is where a
      // least-squares solution could divide by zero.
      double size = 0.0, z = 1.0, o[6];
      s->fit_object(&x, &y, &z, &zero, &zero, &zero, &size, o, o + 1, o + 2, o + 3, o + 4, o + 5);
      for (double q : o) EXPECT_TRUE(std::isfinite(q));
    }
  }
}

// With no wind the sea is flat, so the sampled height is the curvature drop alone.
TEST(OceanSurface, CurvedSurfaceDropsWithDistance) {
  PGOceanEnvironment env;
  env.surface_type_flag = 1;
  env.radius_of_surface = 6.4e6;
  auto s = make_surface(env, 0.0);
  double t = 1.0;
  s->evolve_to_time(&t);
  // (0.6, -0.8) has length 1, so the sample lies exactly r from the origin. At r = 10000 the drop
  // is 1e8 / 1.28e7 = 7.8125, and the tolerance grows with r^2 to allow for rounding.
  for (double r : {0.0, 100.0, 2500.0, 10000.0})
    EXPECT_NEAR(height(*s, r * 0.6, -r * 0.8), -r * r / (2 * 6.4e6), 1e-9 * (1 + r * r / 1e6)) << r;
  // A radius that is not positive leaves the surface flat.
  for (double bad : {0.0, -10.0}) {
    // The new radius shows in the next height query without another evolve, so the curvature is
    // applied when sampling.
    env.radius_of_surface = bad;
    s->set_environment(&env);
    EXPECT_EQ(0.0, height(*s, 300.0, 40.0));
  }
}

TEST(OceanSurface, ReflectingLineMirrorsTheSurface) {
  auto s = make_surface();
  SwellParams sw = small_swell();
  ASSERT_GT(s->add_new_swell(&sw), 0);
  double t = 5.5;
  s->evolve_to_time(&t);
  const double lx = 3.0, ly = -2.0, la = 0.4;
  // Reflects a point by projecting it on the line, where e is the distance along it, and going as
  // far again past the foot. For a line through the origin at angle 0, (3, 2) has its foot at (3,
  // 0) and its image at (3, -2).
  auto mirror = [&](double x, double y, double *mx, double *my) {
    double e = (x - lx) * std::cos(la) + (y - ly) * std::sin(la);
    *mx = 2 * (lx + e * std::cos(la)) - x;
    *my = 2 * (ly + e * std::sin(la)) - y;
  };
  struct P {
    double x, y;
  } pts[] = {{0, 0}, {10, 4}, {-7, 13}, {25, -30}};
  // The expected value with a line is the height at the point plus the height at its image. It
  // must be gathered before the line is added, because afterwards each query already includes
  // both.
  std::vector<double> plain;
  for (auto p : pts) {
    double mx, my;
    mirror(p.x, p.y, &mx, &my);
    plain.push_back(height(*s, p.x, p.y) + height(*s, mx, my));
  }
  double x = lx, y = ly, a = la;
  s->add_reflecting_line(&x, &y, &a);
  for (size_t k = 0; k < std::size(pts); ++k) {
    double mx, my;
    mirror(pts[k].x, pts[k].y, &mx, &my);
    EXPECT_NEAR(height(*s, pts[k].x, pts[k].y), plain[k], 1e-9);
    EXPECT_NEAR(height(*s, pts[k].x, pts[k].y), height(*s, mx, my), 1e-9);
  }
  // The next representable double after la must not match, so a line is found by exact comparison
  // and callers have to pass back the values they added it with.
  double off = std::nextafter(la, 1.0);
  EXPECT_EQ(0, s->remove_reflecting_line(&x, &y, &off));
  EXPECT_EQ(1, s->remove_reflecting_line(&x, &y, &a));
}

TEST(OceanSurface, LoopingSurfaceRepeats) {
  PGOceanEnvironment env;
  env.time_periodic_flag = 1;
  env.time_period = 12.0;
  // The loop set before any waves exist reaches them when they are made.
  PGOceanSurface s{PGOceanEnvironment()};
  s.set_environment(&env);
  PrimaryWaveParams p = small_sea();
  ASSERT_EQ(1, s.allocate_primary_waves(&p));
  SwellParams sw = small_swell();
  ASSERT_GT(s.add_new_swell(&sw), 0);
  // Exactly one period later, so both the primary seas and the swell must be back at the same
  // phase.
  double t1 = 3.25, t2 = 3.25 + 12.0;
  s.evolve_to_time(&t1);
  std::vector<double> a;
  // The steps 3.7 and 1.3 are not multiples of the lattice spacings, so the samples mostly fall
  // between nodes.
  for (int i = 0; i < 20; ++i) a.push_back(height(s, i * 3.7, -i * 1.3));
  s.evolve_to_time(&t2);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(height(s, i * 3.7, -i * 1.3), a[i], 1e-4) << i;
  // Looping off again: the same times differ.
  PGOceanEnvironment off;
  // Clearing the loop must also reach elements that already exist; otherwise the heights one
  // period apart would still agree.
  s.set_environment(&off);
  s.evolve_to_time(&t1);
  double h1 = height(s, 3.7, -1.3);
  s.evolve_to_time(&t2);
  EXPECT_GT(std::fabs(height(s, 3.7, -1.3) - h1), 1e-4);
}

// A rotated wake and a rotated displacement grid lie where their position
// and angle put them, and their slopes agree with their heights.
TEST(OceanSurface, RotatedElementsLieWhereTheyArePlaced) {
  auto s = make_surface(PGOceanEnvironment(), 0.0);
  WakeParams wk;
  wk.lattice_size = 128;
  wk.lattice_spacing = 2.0;
  wk.boat_direction = 0.7;
  wk.x_start = 20.0;
  wk.y_start = -10.0;
  int32_t id = s->add_new_wake(&wk);
  ASSERT_GT(id, 0);
  PGOceanSurfaceElement *bare = nullptr;
  ASSERT_EQ(1, s->get_bare_pointer(&id, &bare));
  // The concrete type is needed for the hull position on the lattice and the boat position, from
  // which the test places lattice nodes on the surface itself.
  auto *wake = dynamic_cast<PGOceanSurfaceElement_wake *>(bare);
  ASSERT_NE(nullptr, wake);
  // 0.7 is the heading of creation, and -2.0 checks that a reset turns the pattern that is already
  // there.
  for (double dir : {0.7, -2.0}) {
    double zero = 0.0, x0 = 20.0, y0 = -10.0, depth = 1.0;
    ASSERT_EQ(id, s->reset_wake_parameters(&id, &x0, &y0, &zero, &dir, &depth));
    double t = 2.0;
    s->evolve_to_time(&t);
    double px, py;
    wake->get_position(&px, &py, &t);
    double c = std::cos(dir), sn = std::sin(dir);
    const float *data = wake->get_data();
    double peak = 0.0;
    for (int j = 30; j < 100; j += 7) {
      for (int i = 10; i < 120; i += 9) {
        // Offsets are measured from the hull's place on the lattice, in units of the spacing 2.0.
        // Turned by the heading and moved to the boat position, they give the surface point where
        // that node must appear.
        double gx = i * 2.0 - wake->hull_x(), gy = j * 2.0 - wake->hull_y();
        double x = px + c * gx - sn * gy, y = py + sn * gx + c * gy;
        float expect = data[i + 128 * j];
        peak = std::max(peak, double(std::fabs(expect)));
        EXPECT_NEAR(height(*s, x, y), expect, 1e-6) << dir << " " << i << " " << j;
      }
    }
    // Without this check a wake of all zeros would pass every comparison above.
    EXPECT_GT(peak, 1e-3);
    // Behind the boat: the bow points along the heading.
    double b[5];
    ASSERT_EQ(id, s->get_wake_front_and_back(&id, b, b + 1, b + 2, b + 3, &t));
    EXPECT_NEAR(b[0] - b[2], 20.0 * c, 1e-9);
    EXPECT_NEAR(b[1] - b[3], 20.0 * sn, 1e-9);
  }

  // The wake has to go, or its heights would add to those of the displacement grid sampled next.
  ASSERT_EQ(id, s->remove_wake(&id));

  // Displacement grid: a tilted plane of heights 0.01 * column, placed at
  // (x, y) and turned; its analytic slope points along the turned columns.
  const int n = 32;
  std::vector<float> heights(n * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) heights[i + n * j] = 0.01f * i;
  DisplacementGridParams dp;
  dp.nx = dp.ny = n;
  dp.dx = dp.dy = 1.0;
  dp.x = -40.0;
  dp.y = 30.0;
  dp.angle = 1.1;
  dp.heights = heights.data();
  int32_t did = s->add_new_displacement_grid(&dp);
  ASSERT_GT(did, 0);
  for (double angle : {1.1, -0.5}) {
    double x = -40.0, y = 30.0;
    // Null in place of the heights keeps the earlier ones, as the checks below still find 0.01 *
    // i.
    ASSERT_EQ(did, s->reset_displacment_grid_parameters(&did, nullptr, &x, &y, &angle));
    double t = 0.0;
    s->evolve_to_time(&t);
    double c = std::cos(angle), sn = std::sin(angle);
    for (int j = 4; j < 28; j += 5) {
      for (int i = 4; i < 28; i += 5) {
        // The grid is placed by its centre, node (16, 16). Column 4 is therefore 12 units back
        // along the turned x axis and has height 0.04.
        double gx = i - n / 2.0, gy = j - n / 2.0;
        double px = x + c * gx - sn * gy, py = y + sn * gx + c * gy;
        EXPECT_NEAR(height(*s, px, py), 0.01 * i, 1e-6);
        double sx, sy;
        // The gradient comes back in surface axes, so a slope of 0.01 along the turned columns
        // splits into 0.01 cos and 0.01 sin of the angle.
        s->get_gradient(&px, &py, &sx, &sy);
        EXPECT_NEAR(sx, 0.01 * c, 1e-6);
        EXPECT_NEAR(sy, 0.01 * sn, 1e-6);
      }
    }
  }
}

TEST(OceanSurface, FloatingPoseFollowsTheLeastSquaresPlane) {
  auto flat = make_surface(PGOceanEnvironment(), 0.0);
  double zero = 0.0, t = 1.0;
  flat->evolve_to_time(&t);
  double x = 3.0, y = -4.0, z = 2.0, a = 0.3, b = 0.2, c = -0.1, size = 5.0, o[6];
  // On flat water the fitted plane is level at height 0, so the pose must come back unchanged.
  flat->fit_object(&x, &y, &z, &a, &b, &c, &size, o, o + 1, o + 2, o + 3, o + 4, o + 5);
  EXPECT_DOUBLE_EQ(o[0], x);
  EXPECT_DOUBLE_EQ(o[1], y);
  EXPECT_DOUBLE_EQ(o[2], z);
  EXPECT_DOUBLE_EQ(o[3], a);
  EXPECT_DOUBLE_EQ(o[4], b);
  EXPECT_DOUBLE_EQ(o[5], c);

  // A plane h = 0.1 u from a displacement grid around the object.
  const int n = 64;
  std::vector<float> heights(n * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) heights[i + n * j] = float(0.1 * (i - n / 2.0));
  DisplacementGridParams dp;
  dp.nx = dp.ny = n;
  dp.dx = dp.dy = 1.0;
  dp.x = x;
  dp.y = y;
  dp.heights = heights.data();
  ASSERT_GT(flat->add_new_displacement_grid(&dp), 0);
  flat->evolve_to_time(&zero);
  flat->fit_object(&x, &y, &z, &a, &b, &c, &size, o, o + 1, o + 2, o + 3, o + 4, o + 5);
  // The slope is 0.1 and the plane passes through 0 at the object. Its height offset z = 2 leans
  // with the plane and shifts x by 0.2, while the first angle drops by atan(0.1), from 0.3 to
  // about 0.2003.
  EXPECT_NEAR(o[0], x + 0.1 * z, 1e-6);
  EXPECT_NEAR(o[1], y, 1e-6);
  EXPECT_NEAR(o[2], z, 1e-6);
  EXPECT_NEAR(o[3], a - std::atan(0.1), 1e-6);
  EXPECT_DOUBLE_EQ(o[4], b);
  EXPECT_NEAR(o[5], c, 1e-6);

  // On a curved field the fit averages over the whole pattern, and a
  // negative size samples the same points as its magnitude.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) heights[i + n * j] = float(0.01 * (i - n / 2.0) * (i - n / 2.0));
  // The same record is used with its array refilled: the bowl is 0 along the centre line and 0.01
  // * 25 = 0.25 five units to either side, so points away from the centre raise the fit.
  ASSERT_GT(flat->add_new_displacement_grid(&dp), 0);
  flat->evolve_to_time(&zero);
  double pos[6], neg[6], minus_size = -size;
  flat->fit_object(&x, &y, &z, &a, &b, &c, &size, pos, pos + 1, pos + 2, pos + 3, pos + 4, pos + 5);
  flat->fit_object(&x, &y, &z, &a, &b, &c, &minus_size, neg, neg + 1, neg + 2, neg + 3, neg + 4,
                   neg + 5);
  EXPECT_GT(pos[2] - z, 0.015);  // the mean of 0.01 u^2 over the pattern, not its centre value
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(neg[k], pos[k], 1e-9) << k;
}

TEST(OceanSurface, DisturbanceGridThroughTheSurface) {
  auto s = make_surface(PGOceanEnvironment(), 0.0);
  DisturbanceGridParams dg;
  dg.nx = dg.ny = 32;
  dg.dx = dg.dy = 1.0;
  dg.x = 5.0;
  dg.y = 5.0;
  dg.angle = 0.4;
  int32_t id = s->add_new_disturbance_grid(&dg);
  ASSERT_GT(id, 0);
  // One array holds three pairs: times 0 and 5, x from 0 to 10, y constant at 5. The track stores
  // pointers into it at offsets 0, 2 and 4, so the vector must stay alive and keep its storage
  // while the track is in use.
  std::vector<double> keys = {0.0, 5.0, 0.0, 10.0, 5.0, 5.0};
  BoatTrack track;
  track.length = 4.0;
  track.width = 1.5;
  track.strength = 0.05;
  track.start_time = 0.0;
  track.end_time = 5.0;
  track.key_count = 2;
  track.key_times = keys.data();
  track.x_positions = keys.data() + 2;
  track.y_positions = keys.data() + 4;
  // These results are track ids counted from 1 within the grid, separate from the element ids.
  // Adding the same track twice gives two entries.
  EXPECT_EQ(1, s->add_boat_disturbance(&id, &track));
  EXPECT_EQ(2, s->add_boat_disturbance(&id, &track));
  int32_t one = 1;
  // Deleting the first track leaves the second, so the grid still has a boat to disturb it.
  EXPECT_EQ(1, s->delete_boat_disturbance(&id, &one));
  double t = 2.0;
  s->evolve_to_time(&t);
  double peak = 0.0;
  for (double x = -10; x < 20; x += 0.7)
    for (double y = -10; y < 20; y += 0.7) {
      double h = height(*s, x, y);
      ASSERT_TRUE(std::isfinite(h));
      peak = std::max(peak, std::fabs(h));
    }
  EXPECT_GT(peak, 0.0);
  // A source pressed in at a surface point shows at that point, on a
  // second, turned grid of still water.
  DisturbanceGridParams still = dg;
  still.x = -40.0;
  still.y = 40.0;
  still.angle = 2.1;
  int32_t id2 = s->add_new_disturbance_grid(&still);
  ASSERT_GT(id2, 0);
  PGOceanSurfaceElement *bare = nullptr;
  ASSERT_EQ(1, s->get_bare_pointer(&id2, &bare));
  auto *grid = dynamic_cast<PGOceanSurfaceElement_disturbance_grid *>(bare);
  ASSERT_NE(nullptr, grid);
  // Node (10, 20) of the lattice centred on (16, 16), turned by the angle.
  double c = std::cos(2.1), sn = std::sin(2.1);
  // The node is (-6, +4) from the centre. Turning that offset by 2.1 gives the surface point, so
  // the test depends on the grid undoing the same turn.
  double sx = -40.0 + c * (10 - 16) - sn * (20 - 16), sy = 40.0 + sn * (10 - 16) + c * (20 - 16);
  // The bump falls off as amp * exp(-(r / w)^2). At 3 units that is (3 / 1.5)^2 = 4, hence the
  // exp(-4) expected below, about 0.018.
  double w = 1.5, amp = 1.0;
  grid->add_gaussian(&sx, &sy, &w, &amp);
  // The time advances by just under 0.1, and the height at the source must still be the full
  // amplitude 1.0 there.
  double almost = grid->current_time() + 0.1 * (1.0 - 1e-9);
  ASSERT_EQ(1, s->evolve_disturbance_to_time(&id2, &almost));
  EXPECT_NEAR(height(*s, sx, sy), 1.0, 1e-6);
  // Three lattice steps along the grid's turned x axis.
  EXPECT_NEAR(height(*s, sx + 3.0 * c, sy + 3.0 * sn), std::exp(-4.0), 1e-6);

  double x = 5.0, y = 5.0, a = 0.4, t0 = 0.0, dt = 0.05;
  EXPECT_EQ(id, s->reset_disturbance_grid_parameters(&id, &x, &y, &a, &t0, &dt));
  double unstable = 10.0;
  // A refused reset must leave the grid listed, as the removal by the same id then shows.
  EXPECT_EQ(0, s->reset_disturbance_grid_parameters(&id, &x, &y, &a, &t0, &unstable));
  EXPECT_EQ(id, s->remove_disturbance_grid(&id));
}

TEST(OceanSurface, RippleSitsOnItsImpactPoint) {
  auto s = make_surface(PGOceanEnvironment(), 0.0);
  RippleParams rp;
  rp.x_impact_location = 10.0;
  rp.y_impact_location = -5.0;
  int32_t id = s->add_new_ripple(&rp);
  ASSERT_GT(id, 0);
  double t = 1.5;
  s->evolve_to_time(&t);
  PGOceanSurfaceElement *e = nullptr;
  ASSERT_EQ(1, s->get_bare_pointer(&id, &e));
  // The ripple's data is a radial profile, not a map: sample 0 is the height at the impact point.
  const float *profile = e->get_data();
  ASSERT_NE(0.0f, profile[0]);
  EXPECT_NEAR(height(*s, 10.0, -5.0), profile[0], 1e-7);
  // Rings: the same height at the same distance in any direction.
  EXPECT_NEAR(height(*s, 13.0, -5.0), height(*s, 10.0, -2.0), 1e-7);
  // Moved by a reset: the centre follows.
  double x = -3.0, y = 4.0, t0 = 0.0, rate = 1.0, scale = 1.0;
  // Only the place changes in a way the check can see: both sides of the comparison below are read
  // after the new evolve, at the new centre.
  ASSERT_EQ(id, s->reset_ripple_parameters(&id, &x, &y, &t0, &rate, &scale));
  s->evolve_to_time(&t);
  EXPECT_NEAR(height(*s, -3.0, 4.0), profile[0], 1e-7);
}
