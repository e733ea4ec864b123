/*
 * Tests an OceanDisplacementInstance against the engine surface it drives: displacement, queries,
 * copying, and options applied before and after the first build. new_time builds or updates the
 * surface from the settings, and evaluate then lifts points by its height; before the first
 * new_time there is no surface to read. Host and engine use different axes, so host (x, z) is
 * engine (z, -x) and host y is engine z, and much of the arithmetic here is that mapping. Records
 * such as wakes and swells are known to the engine by element_id, where 0 means it does not hold
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plugins/ocean/ocean_displacement.h"
#include "sdk/host_access.h"
#include "tests/plugins/plugin_host.h"

using osmira::PGOceanSurface;

namespace {

// A scene with a camera at (1, 2, 3) and an ocean of small lattices.
class OceanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_ = scene.add(SceneItemKind::Camera, "Camera");
    scene.set(camera_, 0, 1.0);
    scene.set(camera_, 1, 2.0);
    scene.set(camera_, 2, 3.0);
    object_ = scene.add(SceneItemKind::Object, "Grid");
  }

  std::unique_ptr<OceanDisplacementInstance> make_ocean() {
    std::unique_ptr<OceanDisplacementInstance> ocean(
        new OceanDisplacementInstance(scene.id(object_)));
    // A small lattice; each test that adds swells, wakes or ripples and cares about cost sets
    // theirs apart, as this covers the primary sea alone.
    ocean->settings.primary.lattice_size = 32;
    return ocean;
  }

  // The height the engine gives at host (x, z).
  static double engine_height(const OceanDisplacementInstance &ocean, double x, double z) {
    double ex = z, ey = -x;
    return const_cast<PGOceanSurface *>(ocean.surface())->get_height(&ex, &ey);
  }

  PluginHost scene;
  size_t camera_ = 0, object_ = 0;
};

TEST_F(OceanTest, EvaluateLiftsPointsInsideTheCutoffByTheEngineHeightAtZMinusX) {
  auto ocean = make_ocean();
  ocean->settings.distance_cutoff->set_constant(50.0);
  HostDisplacementAccess access = {};
  // A point away from the origin and inside the cutoff, so that only the missing surface can
  // explain why it stays put.
  access.source[0] = 4;
  ocean->evaluate(&access);  // not built yet: nothing moves
  EXPECT_EQ(access.source[1], 0.0);
  ocean->new_time(1, 1.0 / 30);
  ASSERT_TRUE(ocean->ready());
  EXPECT_EQ(ocean->camera_position()[1], 2.0);
  struct Case {
    double x, y, z;
    bool lifted;
  } cases[] = {
      {4.5, 0.0, -7.25, true},
      {1.0 + 50.0, 2.0, 3.0, false},       // exactly at the cutoff
      {1.0 + 49.999999, 2.0, 3.0, true},   // just inside
      {1.0, 2.0, 3.0 - 50.000001, false},  // just beyond
  };
  for (const Case &c : cases) {
    HostDisplacementAccess a = {{9, 9, 9}, {c.x, c.y, c.z}};
    ocean->evaluate(&a);
    // The height is added to the y the point already has and does not replace it: a point at y = 2
    // ends at 2 plus the height.
    double expected = c.lifted ? c.y + engine_height(*ocean, c.x, c.z) : c.y;
    EXPECT_EQ(a.source[1], expected) << c.x << " " << c.z;
    EXPECT_EQ(a.source[0], c.x);
    EXPECT_EQ(a.source[2], c.z);
    EXPECT_EQ(a.object_position[0], 9);
  }
  // With a flat sea the lifted and the unlifted cases would look alike, so the height has to be
  // something other than zero.
  EXPECT_NE(engine_height(*ocean, 4.5, -7.25), 0.0);
}

TEST_F(OceanTest, NewTimeRunsOnceForAFrameAndTimeAndAgainAfterOptions) {
  auto ocean = make_ocean();
  ocean->new_time(3, 0.1);
  double first = engine_height(*ocean, 2, 5);
  // Set directly on the settings, which does not tell the instance that anything changed; the next
  // new_time therefore still skips its work.
  ocean->settings.linear_rescale->set_constant(3.0);
  ocean->new_time(3, 0.1);  // same frame and time: nothing is recomputed
  EXPECT_EQ(engine_height(*ocean, 2, 5), first);
  ocean->new_time(4, 0.1);  // another frame at the same time recomputes
  // The time stays at 0.1, so the waves have the same phase and the height grows in proportion to
  // the rescale, from 1 to 3.
  EXPECT_NEAR(engine_height(*ocean, 2, 5), 3.0 * first, 1e-6 * std::fabs(first) + 1e-12);

  OceanSettings edited = ocean->settings;
  edited.linear_rescale->set_constant(1.0);
  // Besides handing over the settings, this makes the instance forget that frame 4 at 0.1 was
  // done. Without that the new rescale would wait for the next frame.
  ocean->apply_options(std::move(edited));
  ocean->new_time(4, 0.1);  // unchanged frame and time, but after options
  EXPECT_NEAR(engine_height(*ocean, 2, 5), first, 1e-6 * std::fabs(first) + 1e-12);
}

TEST_F(OceanTest, DisabledInstanceNeitherUpdatesNorDisplacesButStillAnswersQueries) {
  auto ocean = make_ocean();
  double normal[3], pose[3], turn[3];
  const double p[3] = {1, 5, 2}, r[3] = {0.1, 0.2, 0.3};
  // Without a surface the queries answer as for still water: the normal points straight up and
  // float_pose returns the pose it was given.
  ocean->surface_normal(3, 4, normal);
  EXPECT_EQ(normal[0], 0.0);
  EXPECT_EQ(normal[1], 1.0);
  ocean->float_pose(p, r, 10, pose, turn);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pose[k], p[k]);
    EXPECT_EQ(turn[k], r[k]);
  }

  ocean->new_time(1, 0.5);
  double height = engine_height(*ocean, 3, 4);
  ocean->settings.disabled = 1;
  // A later time would change the waves, so an equal height shows that the surface was left as
  // frame 1 made it.
  ocean->new_time(2, 0.9);
  EXPECT_EQ(engine_height(*ocean, 3, 4), height);
  HostDisplacementAccess a = {{0, 0, 0}, {3, 0, 4}};
  ocean->evaluate(&a);
  EXPECT_EQ(a.source[1], 0.0);

  ocean->surface_normal(3, 4, normal);
  // Host (3, 4) is engine (4, -3). As engine y is -x, the slope along host x is -gy and along host
  // z it is gx, so the upward normal (-slope x, 1, -slope z) becomes (gy, 1, -gx) before division
  // by its length.
  double ex = 4, ey = -3, gx, gy;
  const_cast<PGOceanSurface *>(ocean->surface())->get_gradient(&ex, &ey, &gx, &gy);
  double length = std::sqrt(gx * gx + gy * gy + 1);
  EXPECT_DOUBLE_EQ(normal[0], gy / length);
  EXPECT_DOUBLE_EQ(normal[1], 1 / length);
  EXPECT_DOUBLE_EQ(normal[2], -gx / length);

  // The pose in host axes from the engine's fit at (z, -x).
  ocean->float_pose(p, r, 10, pose, turn);
  // Host (1, 5, 2) becomes engine (2, -1, 5). The heading 0.2 gains a quarter turn, and the other
  // two angles, 0.1 and 0.3, change sign. The quarter turn is cut to the digits shown; a fuller
  // value differs by about 4e-11, far more than the few last-place units EXPECT_DOUBLE_EQ allows.
  double x = 2, y = -1, z = 5, aa = 0.2 + 1.57079632675, b = -0.1, c = -0.3, size = 10;
  double o[6];
  const_cast<PGOceanSurface *>(ocean->surface())
      ->fit_object(&x, &y, &z, &aa, &b, &c, &size, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
  // The results go back the opposite way: host x is minus engine y, and the quarter turn comes off
  // the heading again.
  EXPECT_DOUBLE_EQ(pose[0], -o[1]);
  EXPECT_DOUBLE_EQ(pose[1], o[2]);
  EXPECT_DOUBLE_EQ(pose[2], o[0]);
  EXPECT_DOUBLE_EQ(turn[0], -o[4]);
  EXPECT_DOUBLE_EQ(turn[1], o[3] - 1.57079632675);
  EXPECT_DOUBLE_EQ(turn[2], -o[5]);
}

TEST_F(OceanTest, RipplePlacedAtHostXZPeaksThere) {
  auto ocean = make_ocean();
  ocean->settings.linear_rescale->set_constant(0.0);  // no wind sea
  OceanRipple *ripple = ocean->settings.ripples.push_back(std::make_unique<OceanRipple>());
  ripple->x_impact_location->set_constant(-6.0);
  ripple->y_impact_location->set_constant(12.0);
  ocean->new_time(1, 0.05);
  // A nonzero id shows that the engine accepted the ripple; otherwise the flat sea would leave
  // nothing to measure.
  ASSERT_NE(ripple->element_id, 0);
  EXPECT_EQ(ripple->params.x_impact_location, -6.0);  // the update form keeps host axes
  double centre = engine_height(*ocean, -6.0, 12.0);
  EXPECT_GT(std::fabs(centre), 0.0);
  // Samples 32 points on four rings. Had an axis been swapped or a sign lost, the peak would lie
  // elsewhere and some ring point could exceed the centre.
  for (double radius : {1.0, 2.0, 4.0, 8.0})
    for (int k = 0; k < 8; ++k) {
      double a = k * 3.14159265 / 4;
      double h = engine_height(*ocean, -6.0 + radius * std::cos(a), 12.0 + radius * std::sin(a));
      EXPECT_LT(std::fabs(h), std::fabs(centre)) << radius << " " << k;
    }
}

TEST_F(OceanTest, ReflectorUpdatesReplaceTheirLineAndSwellsKeepDegreesInTheUpdateForm) {
  auto ocean = make_ocean();
  OceanReflector *reflector =
      ocean->settings.reflectors.push_back(std::make_unique<OceanReflector>());
  reflector->xpos->set_constant(2.0);
  reflector->ypos->set_constant(7.0);
  reflector->angle->set_constant(90.0);
  OceanSwell *swell = ocean->settings.swells.push_back(std::make_unique<OceanSwell>());
  swell->params.lattice_size = 32;
  swell->direction->set_constant(90.0);
  ocean->new_time(1, 0.0);
  // A second frame updates the reflector again. If it added a line each time instead of replacing
  // its own, the count below would be 2.
  ocean->new_time(2, 0.0);
  osmira::PGGridMulti *grid = nullptr;
  const_cast<PGOceanSurface *>(ocean->surface())->get_grid(&grid);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->line_count, 1);
  // Host (2, 7) in x and z is engine (7, -2), and 90 degrees is stored in radians with the same
  // shortened pi, so exact comparison works.
  EXPECT_EQ(reflector->line[0], 7.0);
  EXPECT_EQ(reflector->line[1], -2.0);
  EXPECT_EQ(reflector->line[2], 90 * 3.1415926535 / 180);
  EXPECT_EQ(swell->params.direction, 90.0);
  // Overwrites the degrees in params with radians, so params holds one unit or the other depending
  // on which form was written last.
  swell->write_engine_form();
  EXPECT_EQ(swell->params.direction, 1.570796326750);
}

TEST_F(OceanTest, CopyGivesNewRecordsAndItsOwnSurface) {
  auto source = make_ocean();
  source->settings.wind_speed->set_constant(11.0);
  source->settings.world_coordinates = 0;
  source->settings.swells.push_back(std::make_unique<OceanSwell>());
  source->settings.swells.back()->params.lattice_size = 32;
  source->settings.swells.back()->set_name("Swell");
  source->settings.wakes.push_back(std::make_unique<OceanWake>());
  source->settings.wakes.back()->params.lattice_size = 32;
  source->new_time(1, 0.0);
  // Set after new_time, so that the flags are still pending when the copy is taken.
  source->settings.swells.back()->change_flags = 3;
  ASSERT_NE(source->settings.swells.back()->element_id, 0);

  auto copy = make_ocean();
  copy->copy(*source);
  EXPECT_EQ(copy->settings.wind_speed->constant(), 11.0);
  EXPECT_NE(copy->settings.wind_speed.get(), source->settings.wind_speed.get());
  EXPECT_EQ(copy->flags(), 0);
  ASSERT_EQ(copy->settings.swells.size(), 1u);
  EXPECT_NE(copy->settings.swells[0], source->settings.swells[0]);
  EXPECT_STREQ(copy->settings.swells[0]->name(), "Swell");
  // Ids and flags refer to the source's surface and mean nothing to another instance, so they
  // start at 0. This differs from copying OceanSettings alone, which keeps the ids for
  // apply_options to match.
  EXPECT_EQ(copy->settings.swells[0]->element_id, 0);
  EXPECT_EQ(copy->settings.swells[0]->change_flags, 0);
  EXPECT_FALSE(copy->ready());
  copy->new_time(1, 0.0);
  EXPECT_TRUE(copy->ready());
  EXPECT_NE(copy->surface(), source->surface());
  EXPECT_NE(copy->settings.swells[0]->element_id, 0);
  EXPECT_EQ(source->settings.swells[0]->change_flags, 3);  // the source is not touched
}

TEST_F(OceanTest, RegistryListsLiveInstancesInCreationOrder) {
  // The registry is global and may already hold instances, so counts and positions are taken
  // relative to this one.
  int before = ocean_displacement_instances.count();
  auto a = make_ocean();
  auto b = make_ocean();
  EXPECT_EQ(ocean_displacement_instances.count(), before + 2);
  EXPECT_EQ(ocean_displacement_instances.at(before), a.get());
  a.reset();
  EXPECT_EQ(ocean_displacement_instances.count(), before + 1);
  // Removal closes the gap: b moves down to the index a had.
  EXPECT_EQ(ocean_displacement_instances.at(before), b.get());
}

// Options applied to a built ocean: the edited copy's new records are
// added, known ones are rebuilt or reset by their flags, and the records the
// copy no longer holds leave the engine.
TEST_F(OceanTest, OptionsOnABuiltOceanPushRecordsByTheirFlags) {
  auto ocean = make_ocean();
  // A reference to the live settings, so after apply_options it shows the result and not the state
  // before.
  OceanSettings &mine = ocean->settings;
  for (int i = 0; i < 2; ++i)
    mine.wakes.push_back(std::make_unique<OceanWake>())->params.lattice_size = 32;
  mine.swells.push_back(std::make_unique<OceanSwell>())->params.lattice_size = 0;  // refused
  // Two reflecting lines in one place, and one elsewhere.
  for (double x : {3.0, 3.0, 9.0})
    mine.reflectors.push_back(std::make_unique<OceanReflector>())->xpos->set_constant(x);
  ocean->new_time(1, 0.0);
  const int kept_id = mine.wakes[0]->element_id, gone_id = mine.wakes[1]->element_id;
  ASSERT_NE(kept_id, 0);
  ASSERT_NE(gone_id, 0);
  ASSERT_EQ(mine.swells[0]->element_id, 0);
  osmira::PGGridMulti *grid = nullptr;
  // The grid is fetched once and read again after options and after another frame, which relies on
  // the surface keeping the same grid.
  const_cast<PGOceanSurface *>(ocean->surface())->get_grid(&grid);
  ASSERT_EQ(grid->line_count, 3);

  OceanSettings edited = ocean->settings;
  OceanWake *kept = edited.wakes[0];
  EXPECT_EQ(kept->element_id, kept_id) << "the copy carries what the engine knows";
  // A changed value reaches the engine through the record's flag: this one asks for new parameters
  // on the existing element, so its id has to survive.
  kept->boat_direction->set_constant(45.0);
  kept->change_flags = OCEAN_RESET_PARAMETERS;
  edited.wakes.erase(edited.wakes[1]);
  OceanRipple *added = edited.ripples.push_back(std::make_unique<OceanRipple>());
  added->params.lattice_size = 33;
  added->x_impact_location->set_constant(1.0);
  added->y_impact_location->set_constant(2.0);
  OceanSwell *failed = edited.swells[0];
  failed->params.lattice_size = 32;  // a rebuild made it valid
  edited.reflectors.erase(edited.reflectors[1]);
  // After the erase, index 1 is the former third line, the one at 9, and it moves to 5. The engine
  // has to drop one of the twin lines at 3 and keep the other.
  edited.reflectors[1]->xpos->set_constant(5.0);
  edited.reflectors[1]->change_flags = OCEAN_REBUILD;
  ocean->apply_options(std::move(edited));

  ASSERT_EQ(mine.wakes.size(), 1u);
  EXPECT_EQ(mine.wakes[0], kept);
  EXPECT_EQ(kept->element_id, kept_id);
  EXPECT_EQ(kept->change_flags, 0);
  // Options leave params in engine form, 45 degrees as 0.785 radians, while new_time leaves them
  // in host form.
  EXPECT_EQ(kept->params.boat_direction, 45 * 3.1415926535 / 180);  // engine form
  ASSERT_EQ(mine.ripples.size(), 1u);
  EXPECT_GT(added->element_id, kept_id);
  // Host (1, 2) in engine axes is (2, -1).
  EXPECT_EQ(added->params.x_impact_location, 2.0);
  EXPECT_EQ(added->params.y_impact_location, -1.0);
  // The swell had id 0, so it is added as if new although it carries no flag.
  ASSERT_EQ(mine.swells.size(), 1u);  // listed once, now known to the engine
  EXPECT_NE(failed->element_id, 0);
  osmira::PGOceanSurfaceElement *element = nullptr;
  int32_t id = gone_id;
  EXPECT_EQ(const_cast<PGOceanSurface *>(ocean->surface())->get_bare_pointer(&id, &element), 0);
  // One of the two lines in one place left; the moved one is where it went.
  ASSERT_EQ(grid->line_count, 2);
  EXPECT_EQ(mine.reflectors[1]->line[1], -5.0);
  ocean->new_time(2, 0.0);
  EXPECT_EQ(grid->line_count, 2);
}

TEST_F(OceanTest, OptionsBeforeTheFirstBuildReplaceTheSettings) {
  // Nothing has been built, so there is no engine element to match and the edited settings take
  // over whole.
  auto ocean = make_ocean();
  ocean->settings.swells.push_back(std::make_unique<OceanSwell>());
  OceanSettings edited = ocean->settings;
  edited.swells.clear();
  edited.primary.random_seed_small = 77;
  edited.environment.time_periodic_flag = 1;
  edited.environment.time_period = 40.0;
  edited.distance_cutoff->set_constant(123.0);
  edited.disabled = 1;
  OceanReflector *line = edited.reflectors.push_back(std::make_unique<OceanReflector>());
  ocean->apply_options(std::move(edited));
  EXPECT_TRUE(ocean->settings.swells.empty());
  ASSERT_EQ(ocean->settings.reflectors.size(), 1u);
  EXPECT_EQ(ocean->settings.reflectors[0], line);
  EXPECT_EQ(ocean->settings.primary.random_seed_small, 77);
  EXPECT_EQ(ocean->settings.environment.time_periodic_flag, 1);  // kept for the first build
  EXPECT_EQ(ocean->settings.environment.time_period, 40.0);
  EXPECT_EQ(ocean->settings.distance_cutoff->constant(), 123.0);
  EXPECT_EQ(ocean->settings.disabled, 1);
}

TEST_F(OceanTest, UseItemsAndChangeId) {
  auto ocean = make_ocean();
  const HostItemID *items = ocean->use_items();
  EXPECT_EQ(items[0], scene.id(object_));
  // HOST_ITEM_NONE ends the list.
  EXPECT_EQ(items[1], HOST_ITEM_NONE);
  HostItemID a = reinterpret_cast<HostItemID>(uintptr_t(7));
  // Old and new ids alternate and a pair of HOST_ITEM_NONE ends them. The object is listed twice,
  // first to a and then to none, and the first pair has to win.
  HostItemID pairs[] = {a,
                        a,
                        scene.id(object_),
                        a,
                        scene.id(object_),
                        HOST_ITEM_NONE,
                        HOST_ITEM_NONE,
                        HOST_ITEM_NONE};
  ocean->change_id(pairs);
  EXPECT_EQ(ocean->item_id, a);
  EXPECT_STREQ(ocean->describe(), "KV Halcyra Ocean Displacement");
}

}  // namespace
