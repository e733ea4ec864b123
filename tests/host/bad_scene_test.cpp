// Truncated and corrupted scenes: every one is refused with a one-line
// reason, or read, and never crashes, hangs or allocates without bound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/module/standin_host.h"
#include "host/scene/scene.h"
#include "host_test_support.h"

namespace {

const std::string kExamples = OSMIRA_EXAMPLES_DIR;

// Reads a scene text from a folder that holds the example's objects (the
// small buoy stands in for the grid, so that each read is quick).
class SceneFolder {
 public:
  // The subfolder has to exist before anything is written into it. The pipe has no writer, so a
  // plain open for reading would block; a scene that names it must be refused without waiting on
  // it.
  SceneFolder() {
    mkdir(folder_.file("objects").c_str(), 0755);
    std::string buoy = read_file(kExamples + "/objects/buoy.lwo");
    write_file(folder_.file("objects/buoy.lwo"), buoy);
    write_file(folder_.file("objects/ocean_grid.lwo"), buoy);
    write_file(folder_.file("objects/cloud_shape.lwo"), buoy);
    mkfifo(folder_.file("objects/pipe.lwo").c_str(), 0644);
  }
  // True when read; otherwise the reason is one line naming the scene.
  bool read(const std::string &text, std::string &error, Scene &scene) {
    // Each call overwrites the same file, so a SceneFolder serves any number of reads, one after
    // another.
    write_file(folder_.file("s.lws"), text);
    error.clear();
    bool read = read_scene(folder_.file("s.lws"), scene, error);
    if (!read) {
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // reason begins with the scene's path and a colon. It is checked for every refusal in the
      // tests below.
      EXPECT_EQ(error.rfind(folder_.file("s.lws") + ":", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    return read;
  }
  // For callers that need only the outcome and the reason.
  bool read(const std::string &text, std::string &error) {
    Scene scene;
    return read(text, error, scene);
  }

 private:
  ScratchFolder folder_;
};

TEST(BadScene, EveryPrefixOfTheExampleSceneIsReadOrRefused) {
  SceneFolder folder;
  std::string text = read_file(kExamples + "/ocean.lws");
  ASSERT_GT(text.size(), 100u);
  size_t refused = 0;
  // A cut may fall where the text is still a valid scene, so either result is accepted for a
  // prefix. The checks after the loop ask only that some were refused and that the whole text is
  // read.
  for (size_t length = 0; length <= text.size(); ++length) {
    std::string error;
    if (!folder.read(text.substr(0, length), error)) ++refused;
  }
  EXPECT_GT(refused, 0u);
  std::string error;
  EXPECT_TRUE(folder.read(text, error)) << error;
}

TEST(BadScene, CorruptScenesAreReadOrRefusedWithAReason) {
  SceneFolder folder;
  // A valid start with one null object, so that what is appended decides the result.
  const std::string head = "LWSC\n3\nAddNullObject N\n";
  // 1 << 20 makes 1,048,576 characters, far beyond any sensible line buffer.
  const std::string long_number(1 << 20, '7');
  const std::string long_word(1 << 20, 'x');
  // The flag says whether the scene must be read: some odd input is tolerated, such as unknown
  // words or a huge channel number that still fits. ParentItem takes a hexadecimal id, and the
  // only null here is 10000000, so 10000001 names an item that isn't there. The text with zero
  // bytes is given its length of 11, as it would otherwise end at the first zero.
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {head + "NumChannels 1000000000\nChannel 1000000000\n{ Envelope\n  1000000000\n"
              "  Key 1 0 0 0 0 0 0 0 0\n}\n",
       true},
      {head + "Channel -1\n{ Envelope\n  -5\n}\n", true},
      {head + "Channel 99999999999999999999\n{ Envelope\n}\n", false},
      {head + "Channel 0\n{ Envelope\n  1\n  Key one 0\n}\n", false},
      {head + "Channel 0\n{ Envelope\n  1\n  Key 0 0\n", false},
      {head + "Plugin DisplacementHandler 1 KV_HalcyraOcean\nOsmira Ocean\nlattice_size 256\n",
       false},
      {head + "Plugin DisplacementHandler 1 KV_HalcyraOcean\nPlugin ShaderHandler 1 X\nEndPlugin\n",
       true},
      {head + "FirstFrame " + long_number + "\n", false},
      {head + "FramesPerSecond " + long_number + "\n", false},
      {head + "FramesPerSecond nan\n", false},
      {head + "Channel 0\n{ Envelope\n  2\n  Key 1 nan\n  Key inf 1e999\n}\n", false},
      {head + "FrameSize -640 -480\n", false},
      {head + "FrameSize 2147483647 2147483647\n", false},
      {head + "ZoomFactor -1\n", false},
      {head + long_word + " " + long_word + "\n", true},
      {"LWSC\n3\nAddNullObject " + long_word + "\n", true},
      {head + "ParentItem 1FFFFFFF\n", false},
      {head + "ParentItem -10000001\n", false},
      {head + "ParentItem 10000001\n", false},
      {head + "LoadObjectLayer 1 objects\n", false},
      {head + "LoadObjectLayer 1 objects/\n", false},
      {head + "LoadObjectLayer 1 .\n", false},
      {head + "LoadObjectLayer 1 objects/pipe.lwo\n", false},
      {head + "LoadObjectLayer 1\n", false},
      {std::string("LWSC\n3\n\0\0\0\n", 11), true},
      {"LWSC\n-3\n", false},
      {"LWSC\n2\nLoadObject objects/buoy.lwo\n", false},
      {"LWSC\n\n", false},
      // From version 5 the object line carries the item id.
      {"LWSC\n5\nLoadObjectLayer 1 objects/buoy.lwo\n", false},
      {"LWSC\n5\nLoadObjectLayer 1 1000000\n", false},
      {"LWSC\n5\nLoadObjectLayer 1 10000000 objects/buoy.lwo\n", true},
      {"LWSC\n4\nLoadObjectLayer 1 objects/buoy.lwo\n", true},
  };
  for (const auto &c : cases) {
    std::string error;
    // Only the first 120 characters go into the message, since some cases are a megabyte long.
    EXPECT_EQ(folder.read(c.text, error), c.read) << c.text.substr(0, 120) << ": " << error;
  }
}

TEST(BadScene, ParentChainsAreBoundedAndAnsweredWithoutDeepRecursion) {
  SceneFolder folder;
  // A chain of nulls, each the child of the one before and one unit along
  // x from it.
  auto chain = [](int nulls) {
    std::string text = "LWSC\n3\n";
    char line[128];
    for (int i = 0; i < nulls; ++i) {
      std::snprintf(line, sizeof line,
                    "AddNullObject N%d\nChannel 0\n{ Envelope\n  1\n  Key 1 0\n}\n", i);
      text += line;
      if (i > 0) {
        // Nulls are numbered from 0x10000000 in the order they appear, so i - 1 is the one just
        // before: null 5 gets parent 10000004.
        std::snprintf(line, sizeof line, "ParentItem %X\n", 0x10000000 + i - 1);
        text += line;
      }
    }
    return text;
  };
  std::string error;
  Scene scene;
  // The last of 1001 nulls has 1000 parents above it, exactly the limit. One null more makes 1001
  // parents and is refused below.
  ASSERT_TRUE(folder.read(chain(1001), error, scene)) << error;
  StandinHost host;
  host.scene = scene;
  double position[3];
  // Asks for the last item of the host's own copy of the scene. Each of the 1001 nulls adds 1
  // along x, its own step included, which gives 1001.
  host.item_param(host.scene.items.back(), HOST_PARAM_WORLD_POSITION, 0, position);
  EXPECT_DOUBLE_EQ(position[0], 1001);

  EXPECT_FALSE(folder.read(chain(1002), error));
  EXPECT_NE(error.find("'ParentItem' makes a chain of more than 1000 parents"), std::string::npos)
      << error;
  // Long enough that one nested call per parent could exhaust the stack.
  EXPECT_FALSE(folder.read(chain(20000), error));
}

TEST(BadScene, ManyKeysAreOrderedWithoutQuadraticWork) {
  SceneFolder folder;
  // Keys in falling time order, and two keys of one time, which keep
  // their order.
  const int keys = 200000;
  std::string text = "LWSC\n3\nAddNullObject N\nChannel 0\n{ Envelope\n  200001\n";
  char line[64];
  // Falling order is the worst case for inserting each key into a sorted list, as every key would
  // move all those before it.
  for (int i = keys; i > 0; --i) {
    // The value comes first and the time second; here both are i.
    std::snprintf(line, sizeof line, "  Key %d %d 0 0 0 0 0 0 0\n", i, i);
    text += line;
  }
  // Value -1 at time 5, a time already used. It brings the count to the 200001 announced above.
  text += "  Key -1 5\n}\n";
  std::string error;
  Scene scene;
  ASSERT_TRUE(folder.read(text, error, scene)) << error;
  const SceneChannel &channel = scene.items[0].channels[0];
  ASSERT_EQ(channel.keys.size(), static_cast<size_t>(keys) + 1);
  EXPECT_EQ(channel.keys.front(), std::make_pair(1.0, 1.0));
  // Stored pairs hold the time first. Times start at 1, so time 5 is at index 4; the later key
  // with the same time follows at index 5, as it did in the file.
  EXPECT_EQ(channel.keys[4], std::make_pair(5.0, 5.0));
  EXPECT_EQ(channel.keys[5], std::make_pair(5.0, -1.0));
  EXPECT_EQ(channel.keys.back(), std::make_pair(double(keys), double(keys)));
}

}  // namespace
