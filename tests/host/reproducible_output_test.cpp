// The same scene gives the same bytes: two runs of the program, and renders
// on any number of threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/frame_runner.h"
#include "host/module_loader.h"
#include "host/scene.h"
#include "host/standin_host.h"
#include "tests/host/host_test_support.h"

namespace {

const std::string kExample = std::string(OSMIRA_EXAMPLES_DIR) + "/ocean.lws";

int run_program(const std::string &args, const std::string &out) {
  const std::string command = std::string("'") + OSMIRA_HOST_PROGRAM + "' --module '" +
                              OSMIRA_MODULE_PATH + "' " + args + " > '" + out + "' 2> /dev/null";
  return std::system(command.c_str());
}

}  // namespace

// Each run is a fresh process (the transform's kept plans, the module's
// start-up and every cache are made anew): the picture and the points are
// the same bytes.
TEST(ReproducibleOutput, TwoRunsOfTheProgramWriteTheSameBytes) {
  ScratchFolder folder;
  for (int run : {1, 2}) {
    const std::string n = std::to_string(run);
    ASSERT_EQ(run_program("render '" + kExample + "' --frame 3 --size 480x270 -o '" +
                              folder.file("ocean" + n + ".png") + "'",
                          folder.file("render" + n + ".txt")),
              0);
    ASSERT_EQ(run_program("points '" + kExample + "' --object ocean_grid --frame 3",
                          folder.file("points" + n + ".txt")),
              0);
  }
  const std::string picture = read_file(folder.file("ocean1.png"));
  const std::string points = read_file(folder.file("points1.txt"));
  ASSERT_FALSE(picture.empty());
  ASSERT_GT(points.size(), 1000u);
  EXPECT_TRUE(picture == read_file(folder.file("ocean2.png")));
  EXPECT_TRUE(points == read_file(folder.file("points2.txt")));
}

TEST(ReproducibleOutput, ARenderIsTheSameOnAnyNumberOfThreads) {
  LoadedModule module;
  std::string error;
  ASSERT_TRUE(module.load(OSMIRA_MODULE_PATH, error)) << error;
  std::vector<float> first_colour, first_depth;
  for (int threads : {1, 3, 8}) {
    StandinHost host;
    ASSERT_TRUE(read_scene(kExample, host.scene, error)) << error;
    FrameRunner runner(host, module);
    ASSERT_TRUE(runner.start(error)) << error;
    runner.settings.threads = threads;
    FrameBuffers buffers;
    runner.render(2, 320, 180, buffers);
    runner.finish_render();
    if (first_colour.empty()) {
      first_colour = buffers.colour;
      first_depth = buffers.depth;
      ASSERT_FALSE(first_colour.empty());
      continue;
    }
    EXPECT_TRUE(buffers.colour == first_colour) << threads << " threads";
    EXPECT_TRUE(buffers.depth == first_depth) << threads << " threads";
  }
}
