/*
 * Tests how a LevelcastInstance spreads an object's points over the ground (y = 0) that a camera
 * sees, and how its settings are stored. The fixture makes one camera and one object and fills
 * points with (1, 2, 3), so a point that was not laid can be told from one that was. A test sets
 * camera channels (0 to 2 position, 3 heading, 4 pitch), calls new_time to fit the grid, then
 * calls evaluate once per point in order. Results are compared with the instance's corners or
 * projected back into the camera's image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/scene/lwob.h"
#include "plugins/levelcast/levelcast.h"
#include "sdk/host_access.h"
#include "tests/plugins/plugin_host.h"

namespace {

class LevelcastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 640 by 480 frame gives the aspect of 4 / 3 on which the expected widths in the tests are
    // built.
    scene.host.scene.frame_width = 640;
    scene.host.scene.frame_height = 480;
    camera_ = scene.add(SceneItemKind::Camera, "Camera");
    object_ = scene.add(SceneItemKind::Object, "Grid");
  }
  // The grid width comes from this count, so set it before new_time runs: 100 points give a width
  // of 10, 99 give 9.
  void set_points(int count) {
    scene.host.scene.items[object_].mesh.points.assign(static_cast<size_t>(count), {1, 2, 3});
  }
  // Lays every point and returns them.
  std::vector<std::array<double, 3>> lay(LevelcastInstance &l, int count) {
    // new_time has to come first, as it fits the grid and restarts the laying. The access built
    // below holds no point number, so the k-th evaluate after new_time receives the k-th grid
    // point; an extra or skipped call would shift the points after it.
    l.new_time(1, 0.0);
    std::vector<std::array<double, 3>> out;
    for (int k = 0; k < count; ++k) {
      HostDisplacementAccess a = {{0, 0, 0}, {1, 2, 3}};
      l.evaluate(&a);
      out.push_back({a.source[0], a.source[1], a.source[2]});
    }
    return out;
  }
  // The camera-frame image position (x / z, y / z) of a world point, for the
  // camera's unrotated axes moved by heading h and pitch p.
  std::array<double, 2> project(const std::array<double, 3> &p) {
    double right[3], up[3], forward[3], position[3];
    const SceneItem &c = scene.host.scene.items[camera_];
    scene.host.item_param(c, HOST_PARAM_RIGHT, 0, right);
    scene.host.item_param(c, HOST_PARAM_UP, 0, up);
    scene.host.item_param(c, HOST_PARAM_FORWARD, 0, forward);
    scene.host.item_param(c, HOST_PARAM_POSITION, 0, position);
    // The offset from the camera is resolved along its three axes, then divided by the depth z and
    // scaled by the zoom. A point in view gets y from -1 to 1 and x within plus or minus the
    // aspect.
    double d[3] = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
    double x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
    double y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    double z = d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2];
    return {x / z * zoom_, y / z * zoom_};
  }

  PluginHost scene;
  size_t camera_ = 0, object_ = 0;
  // Has to equal the camera's zoom_factor when project is used, so a test that changes one sets
  // both.
  double zoom_ = 1.0;
};

TEST_F(LevelcastTest, StraightDownCameraLaysTheRectangleItSeesWithFinitePoints) {
  scene.set(camera_, 1, 10.0);
  scene.set(camera_, 4, 1.5707963267948966);  // pitch: straight down
  scene.host.scene.items[camera_].zoom_factor = 1.0;
  set_points(100);
  LevelcastInstance l(scene.id(object_));
  std::vector<std::array<double, 3>> points = lay(l, 100);
  EXPECT_EQ(l.grid_width, 10);
  // From height 10 with zoom 1 the view reaches 10 units either way along its height and 10 * 4 /
  // 3 = 13.33 along its width.
  double half_x = 10 * 4.0 / 3.0, half_z = 10;
  for (const auto &p : points) {
    ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[2]));
    EXPECT_EQ(p[1], 0.0);
    EXPECT_LE(std::fabs(p[0]), half_x + 1e-9);
    EXPECT_LE(std::fabs(p[2]), half_z + 1e-9);
  }
  // Corners: point 0 on corner 0, n - 1 on 1, n (n - 1) on 3, n² - 1 on 2.
  const int corner_of[4] = {0, 9, 99, 90};
  // The corners run round the rectangle, not row by row, which is why index 99 comes before 90.
  // The size checks drop the signs and so hold whichever way each corner faces.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(points[corner_of[i]][0], l.corners[i][0], 1e-9);
    EXPECT_NEAR(points[corner_of[i]][2], l.corners[i][2], 1e-9);
    EXPECT_NEAR(std::fabs(l.corners[i][0]), half_x, 1e-6);
    EXPECT_NEAR(std::fabs(l.corners[i][2]), half_z, 1e-6);
  }
}

TEST_F(LevelcastTest, LowCameraLaysEveryPointOnTheGroundInsideTheView) {
  scene.set(camera_, 1, 4.0);
  scene.set(camera_, 3, 0.4);   // heading
  scene.set(camera_, 4, 0.15);  // pitch down
  zoom_ = scene.host.scene.items[camera_].zoom_factor = 3.2;
  set_points(64 * 64);
  LevelcastInstance l(scene.id(object_));
  l.settings.farclip->set_constant(3000.0);
  std::vector<std::array<double, 3>> points = lay(l, 64 * 64);
  double aspect = 640.0 / 480.0;
  for (const auto &p : points) {
    ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[2]));
    EXPECT_EQ(p[1], 0.0);
    std::array<double, 2> image = project(p);
    EXPECT_LE(std::fabs(image[0]), aspect + 1e-6);
    EXPECT_LE(std::fabs(image[1]), 1.0 + 1e-6);
  }
  // The lower corners are the view's lower corners; the upper ones lie on
  // the view's sides, on the far clip.
  std::array<double, 2> c3 = project(points[64 * 63]), c2 = project(points[64 * 64 - 1]);
  // Row 63 is the nearest one: index 64 * 63 = 4032 begins it and 4095 ends it.
  EXPECT_NEAR(c3[0], -aspect, 1e-6);
  EXPECT_NEAR(c3[1], -1.0, 1e-6);
  EXPECT_NEAR(c2[0], aspect, 1e-6);
  EXPECT_NEAR(c2[1], -1.0, 1e-6);
  // The view's top edge looks atan(1 / 3.2) = 0.30 above an axis pitched down by 0.15, so it
  // passes over the horizon and meets no ground. The far clip ends these corners instead, and only
  // their sideways position is known beforehand.
  EXPECT_NEAR(project(points[0])[0], -aspect, 1e-6);
  EXPECT_NEAR(project(points[63])[0], aspect, 1e-6);
  // Rows are denser near the camera.
  double near_gap = std::fabs(points[64 * 63][2] - points[64 * 62][2]);
  double far_gap = std::fabs(points[64][2] - points[0][2]);
  EXPECT_LT(near_gap, far_gap);
}

// The points are laid from the camera the host's item service gives at each
// frame: moving and turning the camera moves and turns the whole grid with
// it, about the camera.
TEST_F(LevelcastTest, PointsFollowTheCameraFromFrameToFrame) {
  scene.set(camera_, 1, 6.0);
  scene.set(camera_, 4, 0.5);  // pitched down
  set_points(25);
  LevelcastInstance l(scene.id(object_));
  l.settings.farclip->set_constant(200.0);
  // Both frames use the same instance, so a grid kept from frame 1 would fail the comparison.
  auto lay_at = [&](int frame) {
    l.new_time(frame, frame / 30.0);
    std::vector<std::array<double, 3>> out;
    for (int k = 0; k < 25; ++k) {
      HostDisplacementAccess a = {{0, 0, 0}, {1, 2, 3}};
      l.evaluate(&a);
      out.push_back({a.source[0], a.source[1], a.source[2]});
    }
    return out;
  };
  std::vector<std::array<double, 3>> before = lay_at(1);
  const double dx = 40, dz = -15, turn = 0.8;
  scene.set(camera_, 0, dx);
  scene.set(camera_, 2, dz);
  scene.set(camera_, 3, turn);  // heading
  std::vector<std::array<double, 3>> after = lay_at(2);
  // Expected is a turn about the vertical through the camera, which starts at x = z = 0, then a
  // shift by (dx, dz). A point at (0, 0, d) goes to (40 + 0.717 d, 0, -15 + 0.697 d).
  const double c = std::cos(turn), s = std::sin(turn);
  double moved = 0;
  for (size_t k = 0; k < before.size(); ++k) {
    const std::array<double, 3> &p = before[k];
    EXPECT_NEAR(after[k][0], dx + c * p[0] + s * p[2], 1e-6) << k;
    EXPECT_NEAR(after[k][1], 0.0, 1e-12) << k;
    EXPECT_NEAR(after[k][2], dz - s * p[0] + c * p[2], 1e-6) << k;
    moved += std::fabs(after[k][0] - p[0]);
  }
  EXPECT_GT(moved, 25 * 1.0);  // not left where they were
}

TEST_F(LevelcastTest, BeyondRangeScalesAboutTheCentreAndFewPointsStayFinite) {
  scene.set(camera_, 1, 10.0);
  scene.set(camera_, 4, 1.2);
  set_points(99);
  LevelcastInstance l(scene.id(object_));
  lay(l, 99);
  // The root of 99 is rounded down to 9, so 81 points form the square and 18 are left over.
  EXPECT_EQ(l.grid_width, 9);
  double normal[4][3];
  // The next new_time overwrites corners, so they are kept here. It gets the same frame and time
  // as before and still has to refit, or the changed setting would not show.
  std::memcpy(normal, l.corners, sizeof normal);
  l.settings.beyondrange->set_constant(200.0);
  lay(l, 99);
  double cx = 0, cz = 0;
  for (int i = 0; i < 4; ++i) cx += normal[i][0] / 4, cz += normal[i][2] / 4;
  for (int i = 0; i < 4; ++i) {
    // At 200 percent each corner lies twice as far from the mean of the four as it did at the
    // default.
    EXPECT_NEAR(l.corners[i][0] - cx, 2 * (normal[i][0] - cx), 1e-9);
    EXPECT_NEAR(l.corners[i][2] - cz, 2 * (normal[i][2] - cz), 1e-9);
  }
  // None of these counts fills a grid of 2 by 2, and evaluate runs twice more than there are
  // points. Neither case may move a point or yield a NaN.
  for (int count : {0, 1, 3}) {
    set_points(count);
    std::vector<std::array<double, 3>> points = lay(l, count + 2);
    for (const auto &p : points) {
      EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
      EXPECT_EQ(p[0], 1.0);  // left where it was
    }
  }
  LevelcastInstance never_fitted(scene.id(object_));
  never_fitted.settings.fittoview = 0;
  std::vector<std::array<double, 3>> points = lay(never_fitted, 4);
  EXPECT_EQ(points[3][2], 3.0);
}

// A banked camera's view box is wider than its view, but the far corners
// still lie at the far clip: no ground corner is farther from the camera.
TEST(Levelcast, BankedCameraKeepsTheGroundWithinTheFarClip) {
  // The camera stands 1 above the ground and looks level along z, so without bank only the lower
  // half of its view meets the ground.
  const double far = 100.0, position[3] = {0, 1, 0}, forward[3] = {0, 0, 1};
  for (double bank : {0.0, 0.6, -1.1}) {
    double right[3] = {std::cos(bank), -std::sin(bank), 0};
    double up[3] = {std::sin(bank), std::cos(bank), 0};
    double corners[4][3];
    LevelcastInstance::ground_corners(position, bank, right, up, forward, 1.0, 4.0 / 3.0, far,
                                      100.0, corners);
    double farthest = 0;
    for (const auto &c : corners) {
      // The 1.0 is the squared height of the camera over the ground, which makes d the full
      // distance and not the distance along the ground.
      double d = std::sqrt(c[0] * c[0] + 1.0 + c[2] * c[2]);
      farthest = d > farthest ? d : farthest;
    }
    EXPECT_LE(farthest, far + 1e-9) << bank;
    EXPECT_GT(farthest, 0.75 * far) << bank;  // the upper corners come from the far clip
  }
}

TEST_F(LevelcastTest, SettingsRoundTripAndOlderKeys) {
  LevelcastInstance l(HOST_ITEM_NONE);
  l.settings.fittoview = 0;
  l.settings.farclip->set_constant(1234.5);
  l.settings.beyondrange->set_constant(150.0);
  TextStateBuffer text;
  l.save(text.save_state());
  // The semicolon closes the list of keys, yet the value belonging to that last key still follows
  // on its own line.
  EXPECT_EQ(text.lines(),
            (std::vector<std::string>{"Levelcast", "fittoview 0", "beyondrange2 0", "C 150.000000",
                                      "farclip2 0 ;", "C 1234.500000"}));
  for (bool binary : {false, true}) {
    LevelcastInstance back(HOST_ITEM_NONE);
    round_trip(l, back, binary);
    EXPECT_EQ(back.settings.fittoview, 0);
    EXPECT_EQ(back.settings.farclip->constant(), 1234.5);
    EXPECT_EQ(back.settings.beyondrange->constant(), 150.0);
  }
  // Older keys carry their number on the key line. The final "C 9" comes after the semicolon and
  // must not end up in any setting.
  TextStateBuffer old({"Levelcast", "farclip 500.0", "beyondrange 120.0", "fittoview 1 ;", "C 9"});
  LevelcastInstance back(HOST_ITEM_NONE);
  back.settings.fittoview = 0;
  back.load(old.load_state());
  EXPECT_EQ(back.settings.farclip->constant(), 500.0);
  EXPECT_EQ(back.settings.beyondrange->constant(), 120.0);
  EXPECT_EQ(back.settings.fittoview, 1);
  EXPECT_STREQ(back.describe(), "KV Levelcast");
  EXPECT_EQ(back.flags(), 1);
}

}  // namespace
