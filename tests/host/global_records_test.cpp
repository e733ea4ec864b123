// The stand-in's global services as the host lays them out: the entries
// past the ones the module reads, the scene record's every field, and the
// services handed out as functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/module/standin_host.h"
#include "host/scene/scene.h"
#include "sdk/host_file_request.h"
#include "sdk/host_scene_services.h"
#include "sdk/host_services.h"
#include "tests/host/host_test_support.h"

namespace {

// Writes one motion channel whose envelope has a single key, so the value holds at every time. In
// the scene below, index 0 is x, 3 and 4 are the turn and the pitch, and 6 is the stretch along x.
std::string channel(int index, double value) {
  return "Channel " + std::to_string(index) + "\n{ Envelope\n  1\n  Key " + std::to_string(value) +
         " 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
}

// A rig turned and pitched at x = 10, carrying a boat stretched along its
// x, and a second child; a light at 1.5 times its colour; the camera.
const std::string kScene =
    "LWSC\n3\n\nFirstFrame 4\nLastFrame 40\nFrameStep 2\nFramesPerSecond 24\n"
    "FrameSize 320 200\nAntialiasing 3\nRayRecursionLimit 5\n\n"
    "AddNullObject Rig\nObjectMotion\nNumChannels 9\n" +
    channel(0, 10) + channel(3, 0.7) + channel(4, -0.3) +
    "\nAddNullObject Boat\nParentItem 10000000\nObjectMotion\nNumChannels 9\n" + channel(5, 0.2) +
    channel(6, 2) +
    "\nAddNullObject Mast\nParentItem 10000000\n"
    "\nAddLight\nLightName Sun\nLightColor 1 0.5 0.25\nLightIntensity 1.5\n\nAddCamera\n";

template <class Record>
const Record *service(const char *name) {
  return static_cast<const Record *>(StandinHost::global_func()(name, 0));
}

// Walks the items of one type and returns the first with the name, so a later item of the same
// name is never found. The loop relies on the 'none' value being zero, which also serves as the
// answer when nothing matches.
HostItemID find(const HostItemInfo *items, int type, const char *name) {
  for (HostItemID id = items->first(type, HOST_ITEM_NONE); id; id = items->next(id))
    if (std::string(items->name(id)) == name) return id;
  return HOST_ITEM_NONE;
}

// Gives each test a new host with a freshly read scene, so changes such as withholding a service
// do not carry over to the next test.
class GlobalRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("harbour.lws");
    write_file(path_, kScene);
    std::string error;
    // A scene that fails to load ends the setup with a fatal failure, and the test body is then
    // not run.
    ASSERT_TRUE(read_scene(path_, host_.scene, error)) << error;
  }
  ScratchFolder folder_;
  std::string path_;
  StandinHost host_;
};

TEST_F(GlobalRecords, ItemInfoWalksChildrenAndGivesTheWorldAxesInItemCoordinates) {
  const HostItemInfo *items = service<HostItemInfo>(HOST_SERVICE_ITEM_INFO);
  HostItemID rig = find(items, HOST_ITEM_OBJECT, "Rig"),
             boat = find(items, HOST_ITEM_OBJECT, "Boat");
  HostItemID mast = find(items, HOST_ITEM_OBJECT, "Mast");
  ASSERT_TRUE(rig && boat && mast);
  // Boat and Mast both name 10000000, the first object, as their parent. They must come back in
  // the order of the file, and the walk must end after Mast.
  EXPECT_EQ(items->first_child(rig), boat);
  EXPECT_EQ(items->next_child(rig, boat), mast);
  EXPECT_EQ(items->next_child(rig, mast), HOST_ITEM_NONE);
  EXPECT_EQ(items->first_child(boat), HOST_ITEM_NONE);
  EXPECT_EQ(items->parent(mast), rig);
  EXPECT_EQ(items->type(boat), HOST_ITEM_OBJECT);
  EXPECT_EQ(items->target(boat), HOST_ITEM_NONE);
  double low[3], high[3];
  EXPECT_EQ(items->limits(boat, HOST_PARAM_POSITION, low, high), 0u);
  EXPECT_EQ(items->get_tag(boat, 1), nullptr);

  // Each world axis, carried back through the item's own (rotated, scaled)
  // axes, is the world's unit axis again.
  double axes[3][3];
  // Row k holds one of the boat's own axes in world coordinates. Adding k to the first code works
  // only while the right, up and forward codes follow one another.
  for (int k = 0; k < 3; ++k) items->param(boat, HOST_PARAM_RIGHT + k, 0, axes[k]);
  for (int code = HOST_PARAM_WORLD_RIGHT; code <= HOST_PARAM_WORLD_FORWARD; ++code) {
    double w[3];
    items->param(boat, code, 0, w);
    for (int c = 0; c < 3; ++c) {
      // The three numbers in w are amounts of the boat's right, up and forward axes, so the world
      // axis is their weighted sum. As the boat is turned and stretched to twice its length, plain
      // dot products with unit axes would not give it back.
      double world = w[0] * axes[0][c] + w[1] * axes[1][c] + w[2] * axes[2][c];
      // The position of the 1 follows the code: for the second world axis only c = 1 expects 1,
      // the other two expect 0.
      EXPECT_NEAR(world, c == code - HOST_PARAM_WORLD_RIGHT ? 1 : 0, 1e-12) << code << " " << c;
    }
  }
}

TEST_F(GlobalRecords, LightAndCameraEntriesSitWhereTheHostHasThem) {
  const HostItemInfo *items = service<HostItemInfo>(HOST_SERVICE_ITEM_INFO);
  const HostLightInfo *lights = service<HostLightInfo>(HOST_SERVICE_LIGHT_INFO);
  HostItemID sun = items->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE);
  // The colour comes at the light's intensity: there is no intensity entry.
  double rgb[3];
  lights->color(sun, 0, rgb);
  // The light's 1, 0.5 and 0.25 times 1.5 give 1.5, 0.75 and 0.375.
  EXPECT_DOUBLE_EQ(rgb[0], 1.5);
  EXPECT_DOUBLE_EQ(rgb[1], 0.75);
  EXPECT_DOUBLE_EQ(rgb[2], 0.375);
  EXPECT_EQ(lights->type(sun), HOST_LIGHT_DISTANT);
  EXPECT_EQ(lights->shadow_type(sun), HOST_SHADOW_OFF);
  lights->ambient(0, rgb);
  // The scene text sets no ambient light, so this is the value used when it is absent.
  EXPECT_DOUBLE_EQ(rgb[0], 0.1);

  const HostCameraInfo *cameras = service<HostCameraInfo>(HOST_SERVICE_CAMERA_INFO);
  HostItemID camera = items->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
  double horizontal = 0, vertical = 0;
  cameras->fov_angles(camera, 0, &horizontal, &vertical);
  const double zoom = cameras->zoom_factor(camera, 0);
  // The zoom factor relates to half the frame's height, so the tangent of half the vertical angle
  // is 1 / zoom. The horizontal one is wider by the frame's shape, 320 / 200 = 1.6.
  EXPECT_NEAR(std::tan(vertical / 2) * zoom, 1.0, 1e-12);
  EXPECT_NEAR(std::tan(horizontal / 2) * zoom, 320.0 / 200.0, 1e-12);
  EXPECT_EQ(cameras->blur_length(camera, 0), 0.0);
}

TEST_F(GlobalRecords, SceneInfoFillsEveryFieldFromTheScene) {
  const HostSceneInfo *scene = service<HostSceneInfo>(HOST_SERVICE_SCENE_INFO);
  ASSERT_NE(scene, nullptr);
  EXPECT_STREQ(scene->name, "harbour.lws");
  EXPECT_EQ(std::string(scene->filename), path_);
  // The objects of this scene are all nulls, which have no geometry to count.
  EXPECT_EQ(scene->num_points, 0);
  EXPECT_EQ(scene->num_polygons, 0);
  EXPECT_EQ(scene->render_type, HOST_RENDER_REALISTIC);
  // The scene text sets no such options. Equality also means that no further flag is set.
  EXPECT_EQ(scene->render_options, HOST_RENDER_REFLECT_TRACE | HOST_RENDER_REFRACT_TRACE);
  EXPECT_EQ(scene->frame_start, 4);
  EXPECT_EQ(scene->frame_end, 40);
  EXPECT_EQ(scene->frame_step, 2);
  EXPECT_EQ(scene->frames_per_second, 24.0);
  EXPECT_EQ(scene->frame_width, 320);
  EXPECT_EQ(scene->frame_height, 200);
  EXPECT_EQ(scene->pixel_aspect, 1.0);
  // The record gives a number of samples, not the scene's antialiasing level of 3, and the lowest
  // and highest are the same.
  EXPECT_EQ(scene->min_samples_per_pixel, 9);
  EXPECT_EQ(scene->max_samples_per_pixel, 9);
  EXPECT_EQ(scene->limited_region[0], 0);
  EXPECT_EQ(scene->limited_region[1], 0);
  // The last column and row are included, so a width of 320 ends at 319 and a height of 200 at
  // 199.
  EXPECT_EQ(scene->limited_region[2], 319);
  EXPECT_EQ(scene->limited_region[3], 199);
  EXPECT_EQ(scene->recursion_depth, 5);
}

// "File Request" and "Directory Info" hand out the functions themselves.
TEST_F(GlobalRecords, FileRequestIsTheFunctionItself) {
  HostFileRequestFunc request =
      global_function<HostFileRequestFunc>(StandinHost::global_func(), HOST_SERVICE_FILE_REQUEST);
  ASSERT_NE(request, nullptr);
  // Each request takes the next answer in turn, and an empty answer stands for a cancel.
  host_.file_answers = {"/data/sea/waves.dat", ""};
  char name[64] = "*.dat", path[64] = "", full[64] = "";
  // The name goes in as a pattern and comes out as the chosen file name. The length of 63 leaves
  // one byte of each 64-byte buffer for the ending zero.
  EXPECT_NE(request("Save", name, path, full, 63), 0);
  EXPECT_STREQ(name, "waves.dat");
  EXPECT_STREQ(path, "/data/sea");
  EXPECT_STREQ(full, "/data/sea/waves.dat");
  EXPECT_EQ(request("Again", name, path, full, 63), 0);  // cancelled
  EXPECT_EQ(host_.file_requests, (std::vector<std::string>{"Save", "Again"}));
  // A withheld service is answered with null, so a caller must test the function before using it.
  host_.withheld = {HOST_SERVICE_FILE_REQUEST};
  EXPECT_EQ(
      global_function<HostFileRequestFunc>(StandinHost::global_func(), HOST_SERVICE_FILE_REQUEST),
      nullptr);
}

}  // namespace
