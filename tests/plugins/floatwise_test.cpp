#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/envelope.h"
#include "plugins/floatwise/floatwise.h"
#include "plugins/ocean/ocean_displacement.h"
#include "sdk/host_access.h"
#include "tests/plugins/plugin_host.h"

namespace {

// The last item-motion access's changes. The host's functions take no
// item: they act on the item of the access being evaluated.
struct MotionLog {
  // Parameter codes in the order they were set. Nothing clears the list, so the exact comparisons
  // hold for one evaluate() per test.
  std::vector<int> codes;
  // Indexed by parameter code, not by call order: position lands in row 1 and rotation in row 5. A
  // code of 8 or more would not fit.
  double values[8][3];
};
// These pointers refer to members of the current fixture. GoogleTest builds a new fixture for each
// test, so SetUp() has to point them afresh.
MotionLog *motion_log = nullptr;
const StandinHost *motion_host = nullptr;
HostItemID motion_item = HOST_ITEM_NONE;

void get_param(int code, double time, double out[3]) {
  motion_host->item_param(*motion_host->item(motion_item), code, time, out);
}
void set_param(int code, const double value[3]) {
  for (int k = 0; k < 3; ++k) motion_log->values[code][k] = value[k];
  motion_log->codes.push_back(code);
}

std::vector<std::string> read_lines(const std::string &path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class FloatwiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.add(SceneItemKind::Camera, "Camera");
    buoy_ = scene.add(SceneItemKind::Object, "Buoy");
    SceneItem &b = scene.host.scene.items[buoy_];
    // The x channel rises from 0 to 10 over two seconds, so within that span x is 5 times the
    // time. The expected x values below rest on this.
    b.channels[0].keys = {{0.0, 0.0}, {2.0, 10.0}};
    scene.set(buoy_, 1, 1.5);
    scene.set(buoy_, 2, 5.0);
    scene.set(buoy_, 3, 0.25);  // its own heading
    // Frames 0 to 60 in steps of 2 give the 31 keys that the recording tests count.
    scene.host.scene.first_frame = 0;
    scene.host.scene.last_frame = 60;
    scene.host.scene.frame_step = 2;
    scene.host.scene.frames_per_second = 30;
    motion_host = &scene.host;
    motion_log = &log_;
    // One file per test: the tests may run side by side.
    path_ = testing::TempDir() + "floatwise_" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() + ".mot";
    // A leftover file would defeat the checks that a refused recording creates none.
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // The caller must hold the result for as long as Floatwise should find an ocean.
  std::unique_ptr<OceanDisplacementInstance> make_ocean() {
    std::unique_ptr<OceanDisplacementInstance> ocean(new OceanDisplacementInstance(HOST_ITEM_NONE));
    ocean->settings.primary.lattice_size = 32;
    ocean->settings.primary.small_lattice_spacing = 0.5;
    ocean->settings.primary.large_lattice_spacing = 4.0;
    return ocean;
  }
  // Call this before evaluate(), since it also selects the item that get_param() reads. The time
  // assumes the 30 frames per second set in SetUp().
  HostItemMotionAccess access(int frame) {
    motion_item = scene.id(buoy_);
    return HostItemMotionAccess{motion_item, frame, frame / 30.0, get_param, set_param};
  }

  PluginHost scene;
  size_t buoy_ = 0;
  MotionLog log_;
  std::string path_;
};

TEST_F(FloatwiseTest, WithoutAnOceanTheItemKeepsItsMotion) {
  FloatwiseInstance floatwise(scene.id(buoy_));
  HostItemMotionAccess a = access(3);
  floatwise.evaluate(&a);
  EXPECT_TRUE(log_.codes.empty());
  EXPECT_EQ(floatwise.record_motion_file(path_.c_str()), 0);
  EXPECT_FALSE(std::ifstream(path_).good());
  // Saying so: nothing was recorded because there is nothing to float on.
  ASSERT_EQ(scene.host.messages.size(), 1u);
  EXPECT_EQ(scene.host.messages[0].kind, "error");
  EXPECT_NE(scene.host.messages[0].text.find("no ocean"), std::string::npos)
      << scene.host.messages[0].text;
}

TEST_F(FloatwiseTest, OnAFlatSeaTheItemStaysAtHeightZero) {
  auto ocean = make_ocean();
  // A zero rescale flattens the waves, so any height or tilt left over would come from the item
  // itself.
  ocean->settings.linear_rescale->set_constant(0.0);
  FloatwiseInstance floatwise(scene.id(buoy_));
  floatwise.settings.basesize->set_constant(3.0);
  HostItemMotionAccess a = access(15);
  floatwise.evaluate(&a);
  ASSERT_EQ(log_.codes, (std::vector<int>{HOST_PARAM_POSITION, HOST_PARAM_ROTATION}));
  // Frame 15 is 0.5 s, where the keyed x is 2.5. The item's own height of 1.5 and heading of 0.25
  // must both give way to zero.
  EXPECT_NEAR(log_.values[1][0], 2.5, 1e-12);
  EXPECT_EQ(log_.values[1][1], 0.0);
  EXPECT_NEAR(log_.values[1][2], 5.0, 1e-12);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(log_.values[5][k], 0.0, 1e-9);
}

TEST_F(FloatwiseTest, EvaluateUsesTheFirstOceanAndSwitchesByItsValues) {
  auto first = make_ocean();
  auto second = make_ocean();
  // With the second ocean flat, picking it by mistake would give no turn, which the last check of
  // this test rules out.
  second->settings.linear_rescale->set_constant(0.0);
  FloatwiseInstance floatwise(scene.id(buoy_));
  floatwise.settings.basesize->set_constant(2.0);
  floatwise.settings.changeposition->set_constant(0.0);
  HostItemMotionAccess a = access(9);
  floatwise.evaluate(&a);
  ASSERT_EQ(log_.codes, std::vector<int>{HOST_PARAM_ROTATION});
  ASSERT_TRUE(first->ready());
  EXPECT_FALSE(second->ready());
  // Frame 9 is 0.3 s, so x is 1.5. Height and rotation go in as zero, not as the item's own 1.5
  // and 0.25. The ocean is still at the time evaluate() gave it, so the turns can be compared
  // exactly.
  double position[3] = {1.5, 0.0, 5.0}, zero[3] = {0, 0, 0}, pose[3], turn[3];
  first->float_pose(position, zero, 2.0, pose, turn);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(log_.values[5][k], turn[k]);
  EXPECT_NE(turn[1], 0.0);
}

// The motion file: the header, one key per frame with its frame number (as
// the host's motion loader reads it), and the envelope reader, turning the
// frames into seconds at the scene's rate, gives back the positions and
// rotations written at each frame's time.
TEST_F(FloatwiseTest, MotionFileReadsBackThroughTheEnvelopeReader) {
  scene.host.scene.frames_per_second = 24;
  auto ocean = make_ocean();
  FloatwiseInstance floatwise(scene.id(buoy_));
  floatwise.settings.basesize->set_constant(2.0);
  ASSERT_EQ(floatwise.record_motion_file(path_.c_str()), 1);
  std::vector<std::string> lines = read_lines(path_);
  ASSERT_EQ(lines.size(), 4u + 2 * 31);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"LWMO", "1", "9", "31"}));
  // After four header lines each key takes two: its values, then its frame. Key 3 has its values
  // in lines[10] and "6 0 0 0 0" in lines[11].
  for (int key = 0; key < 31; ++key)
    EXPECT_EQ(lines[5 + 2 * key], std::to_string(2 * key) + " 0 0 0 0");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 5), "1 1 1");
  EXPECT_EQ(scene.host.monitor_log.front(), "start 31 Record Floatwise");
  EXPECT_EQ(scene.host.monitor_log.back(), "finish");

  Envelope envelope(9, -DBL_MAX, DBL_MAX, 1.0);
  std::FILE *file = std::fopen(path_.c_str(), "r");
  ASSERT_EQ(envelope.read_file(file), 1);
  std::fclose(file);
  ASSERT_EQ(envelope.key_count(), 31);
  for (int frame = 0; frame <= 60; frame += 2) {
    double time = frame / 24.0;
    // float_pose() takes no time of its own, so the ocean must be moved to each key's time first.
    ocean->new_time(frame, time);
    double position[3] = {std::min(5.0 * time, 10.0), 0.0, 5.0}, zero[3] = {0, 0, 0}, pose[3],
           turn[3];  // keyed to x = 10 at 2 s
    ocean->float_pose(position, zero, 2.0, pose, turn);
    envelope.evaluate(time);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(envelope.current.values[k], pose[k], 1e-6) << frame;
      // The file holds degrees while float_pose() gives radians. The tolerance leaves room for the
      // six decimals written.
      EXPECT_NEAR(envelope.current.values[3 + k], turn[k] * 57.29577951471995, 1e-6) << frame;
      EXPECT_EQ(envelope.current.values[6 + k], 1.0);
    }
  }
}

TEST_F(FloatwiseTest, UnchangedPositionIsTheItemsOwnAndCancelKeepsTheKeysSoFar) {
  auto ocean = make_ocean();
  FloatwiseInstance floatwise(scene.id(buoy_));
  floatwise.settings.changeposition->set_constant(0.0);
  floatwise.settings.changerotation->set_constant(0.0);
  scene.host.cancel_monitor_after = 3;
  EXPECT_EQ(floatwise.record_motion_file(path_.c_str()), 0);
  std::vector<std::string> lines = read_lines(path_);
  ASSERT_EQ(lines.size(), 4u + 2 * 3);
  // The header keeps the planned count although only three keys follow it.
  EXPECT_EQ(lines[3], "31");
  // The third key is frame 4, or 0.133333 s, so x is 0.666667. The heading of 0.25 radians becomes
  // 14.323945 degrees.
  EXPECT_EQ(lines[8], "0.666667 1.500000 5.000000 14.323945 0.000000 0.000000 1 1 1");
}

// "Layout_Monitor" is no service every host has: without it the motion is
// recorded all the same, with no progress shown.
TEST_F(FloatwiseTest, WithoutTheHostsMonitorEveryKeyIsStillWritten) {
  auto ocean = make_ocean();
  FloatwiseInstance floatwise(scene.id(buoy_));
  scene.host.withheld.insert(HOST_SERVICE_MONITOR);
  EXPECT_EQ(floatwise.record_motion_file(path_.c_str()), 1);
  EXPECT_EQ(read_lines(path_).size(), 4u + 2 * 31);
  EXPECT_TRUE(scene.host.monitor_log.empty());
}

TEST_F(FloatwiseTest, RefusedFrameStepAndUnopenableFileAreReported) {
  auto ocean = make_ocean();
  FloatwiseInstance floatwise(scene.id(buoy_));
  // From frame 0, a step of 0 never advances and -2 moves away from frame 60. Both are refused
  // before the file is created.
  for (int step : {0, -2}) {
    scene.host.scene.frame_step = step;
    scene.host.messages.clear();
    EXPECT_EQ(floatwise.record_motion_file(path_.c_str()), 0);
    EXPECT_FALSE(std::ifstream(path_).good());
    ASSERT_EQ(scene.host.messages.size(), 1u);
    EXPECT_EQ(scene.host.messages[0].kind, "error");
  }
  // A valid step again, so that the only thing left to fail is opening the file.
  scene.host.scene.frame_step = 1;
  scene.host.messages.clear();
  std::string bad = testing::TempDir() + "no/such/folder/x.mot";
  EXPECT_EQ(floatwise.record_motion_file(bad.c_str()), 0);
  ASSERT_EQ(scene.host.messages.size(), 1u);
  EXPECT_EQ(scene.host.messages[0].second, bad);
}

TEST_F(FloatwiseTest, SettingsRoundTripWithAnEnvelope) {
  FloatwiseInstance floatwise(HOST_ITEM_NONE);
  floatwise.settings.basesize->set_constant(4.5);
  floatwise.settings.changerotation->set_source_type(PARAM_ENVELOPE);
  EnvelopeKey *key = new EnvelopeKey(1);
  key->time = 1.0;
  key->values[0] = -1.0;
  floatwise.settings.changerotation->envelope()->insert_key(key);
  TextStateBuffer text;
  floatwise.save(text.save_state());
  EXPECT_EQ(text.lines()[0], "Floatwise");
  EXPECT_EQ(text.lines()[1], "basesize2 0");
  for (bool binary : {false, true}) {
    FloatwiseInstance back(HOST_ITEM_NONE);
    round_trip(floatwise, back, binary);
    TextStateBuffer again;
    back.save(again.save_state());
    // Saving the loaded copy as text compares all that is written at once, for the binary pass
    // too.
    EXPECT_EQ(again.lines(), text.lines()) << binary;
    EXPECT_EQ(back.settings.changerotation->source_type(), PARAM_ENVELOPE);
  }
  // Saving writes the keyword "basesize2", but loading also takes "basesize" with its value on the
  // same line and makes it a constant.
  TextStateBuffer old({"Floatwise", "basesize 25.0 ;"});
  FloatwiseInstance back(HOST_ITEM_NONE);
  back.load(old.load_state());
  EXPECT_EQ(back.settings.basesize->constant(), 25.0);
  EXPECT_STREQ(back.describe(), "KV Floatwise");
}

}  // namespace
