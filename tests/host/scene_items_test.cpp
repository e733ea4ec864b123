// The stand-in host's "LW Item Info 2" and "Directory Info" answered from a
// scene read from a file.
#include "host/module/standin_host.h"
#include "host/scene/scene.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string channel(int index, const std::string &keys, int count) {
  return "Channel " + std::to_string(index) + "\n{ Envelope\n  " + std::to_string(count) + "\n" +
         keys + "  Behaviors 1 1\n}\n";
}

// A rig turned a quarter turn about y at x = 10, carrying a boat that sails
// along its local x at 3 units per second from local (1, 0, 0); a light and
// the camera.
const std::string kScene = "LWSC\n3\n\nAddNullObject Rig\nObjectMotion\nNumChannels 9\n" +
                           channel(0, "  Key 10 0 0 0 0 0 0 0 0\n", 1) +
                           channel(3, "  Key 1.5707963267948966 0 0 0 0 0 0 0 0\n", 1) +
                           "PivotPosition 0 0 0\n\nAddNullObject Boat\nParentItem 10000000\n"
                           "ObjectMotion\nNumChannels 9\n" +
                           channel(0, "  Key 1 0 0 0 0 0 0 0 0\n  Key 31 10 0 0 0 0 0 0 0\n", 2) +
                           channel(6, "  Key 2 0 0 0 0 0 0 0 0\n", 1) +
                           "PivotPosition 0.5 0 0\n\nAddLight\nLightName Sun\n\nAddCamera\n";

const HostItemInfo *item_service() {
  return static_cast<const HostItemInfo *>(StandinHost::global_func()(HOST_SERVICE_ITEM_INFO, 0));
}

HostItemID find(const HostItemInfo *info, int type, const char *name) {
  for (HostItemID id = info->first(type, HOST_ITEM_NONE); id; id = info->next(id))
    if (std::string(info->name(id)) == name) return id;
  return HOST_ITEM_NONE;
}

void expect_param(const HostItemInfo *info, HostItemID id, int code, double t, double x, double y,
                  double z) {
  double v[3];
  info->param(id, code, t, v);
  EXPECT_NEAR(v[0], x, 1e-12) << "code " << code << " t " << t;
  EXPECT_NEAR(v[1], y, 1e-12) << "code " << code << " t " << t;
  EXPECT_NEAR(v[2], z, 1e-12) << "code " << code << " t " << t;
}

}  // namespace

TEST(SceneItems, ParametersFromKeyedChannelsThroughParents) {
  ScratchFolder dir;
  StandinHost host;
  std::string error;
  ASSERT_TRUE(
      read_scene((write_file(dir.file("rig.lws"), kScene), dir.file("rig.lws")), host.scene, error))
      << error;
  const HostItemInfo *info = item_service();
  ASSERT_NE(info, nullptr);

  HostItemID rig = find(info, HOST_ITEM_OBJECT, "Rig");
  HostItemID boat = find(info, HOST_ITEM_OBJECT, "Boat");
  ASSERT_TRUE(rig && boat);
  EXPECT_NE(find(info, HOST_ITEM_LIGHT, "Sun"), HOST_ITEM_NONE);
  EXPECT_NE(find(info, HOST_ITEM_CAMERA, "Camera"), HOST_ITEM_NONE);
  EXPECT_EQ(info->next(boat), HOST_ITEM_NONE);
  EXPECT_EQ(info->parent(boat), rig);
  EXPECT_EQ(info->parent(rig), HOST_ITEM_NONE);

  // Local values, at and between keys.
  expect_param(info, boat, HOST_PARAM_POSITION, 5, 16, 0, 0);
  expect_param(info, boat, HOST_PARAM_SCALE, 5, 2, 1, 1);
  expect_param(info, boat, HOST_PARAM_PIVOT, 5, 0.5, 0, 0);
  expect_param(info, rig, HOST_PARAM_ROTATION, 5, M_PI / 2, 0, 0);
  // The rig's right axis points along -z, its forward axis along +x.
  expect_param(info, rig, HOST_PARAM_RIGHT, 0, 0, 0, -1);
  expect_param(info, rig, HOST_PARAM_FORWARD, 0, 1, 0, 0);
  // The boat's axes carry its scale and the rig's turn; its pivot stands
  // at the rig's origin plus its position along the rig's axes.
  expect_param(info, boat, HOST_PARAM_RIGHT, 0, 0, 0, -2);
  expect_param(info, boat, HOST_PARAM_UP, 0, 0, 1, 0);
  expect_param(info, boat, HOST_PARAM_FORWARD, 0, 1, 0, 0);
  expect_param(info, boat, HOST_PARAM_WORLD_POSITION, 0, 10, 0, -1);
  expect_param(info, boat, HOST_PARAM_WORLD_POSITION, 10, 10, 0, -31);
  expect_param(info, boat, HOST_PARAM_WORLD_POSITION, 20, 10, 0, -31);  // after the last key
}

TEST(SceneItems, ParentErrors) {
  ScratchFolder dir;
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"no such item", "LWSC\n3\nAddNullObject A\nParentItem 10000005\n"},
      {"own ancestor",
       "LWSC\n3\nAddNullObject A\nParentItem 10000001\n"
       "AddNullObject B\nParentItem 10000000\n"},
      {"not an id", "LWSC\n3\nAddNullObject A\nParentItem x\n"},
      {"outside an item", "LWSC\n3\nParentItem 10000000\n"},
  };
  for (const Case &c : cases) {
    Scene scene;
    std::string error;
    EXPECT_FALSE(
        read_scene((write_file(dir.file("bad.lws"), c.text), dir.file("bad.lws")), scene, error))
        << c.name;
    EXPECT_NE(error.find("ParentItem"), std::string::npos) << c.name << ": " << error;
  }
}

TEST(SceneItems, DirectoryInfoAnswersTheFoldersItIsTold) {
  ScratchFolder content, install, temp, motions;
  StandinHost host;
  host.directories = {{"Content", content.path()},
                      {"Install", install.path()},
                      {"Temp", temp.path() + "/"},
                      {"Motions", motions.path()}};
  // The global hands out the function itself, not a record.
  HostDirectoryInfoFunc directory =
      global_function<HostDirectoryInfoFunc>(StandinHost::global_func(), HOST_SERVICE_DIRECTORY);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(std::string(directory("Content")), content.path());
  EXPECT_EQ(std::string(directory("Install")), install.path());
  EXPECT_EQ(std::string(directory("Temp")), temp.path() + "/");
  EXPECT_EQ(std::string(directory("Motions")), motions.path());
  EXPECT_EQ(directory("Plugins"), nullptr);
  EXPECT_EQ(directory(nullptr), nullptr);
}
