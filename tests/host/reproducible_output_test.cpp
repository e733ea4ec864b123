// The program's runs: every example runs cleanly, and the same scene gives
// the same bytes in two runs of the program and on any number of threads.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/module/module_loader.h"
#include "host/module/standin_host.h"
#include "host/render/frame_runner.h"
#include "host/scene/scene.h"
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

// The program as a user runs it on every example: load the module, run the
// scene's plug-ins, unload the module and exit 0.  Under the sanitizer
// builds this also shows that nothing is left allocated behind, FFTW's
// planner state included.
TEST(ProgramRuns, EveryExampleRendersAndGivesPointsAndMotionWithExitZero) {
  ScratchFolder folder;
  DIR *examples = opendir(OSMIRA_EXAMPLES_DIR);
  ASSERT_NE(examples, nullptr);
  std::vector<std::string> scenes;
  while (dirent *entry = readdir(examples)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lws") == 0)
      scenes.push_back(std::string(OSMIRA_EXAMPLES_DIR) + "/" + name);
  }
  closedir(examples);
  ASSERT_FALSE(scenes.empty());
  for (const std::string &scene : scenes) {
    StandinHost host;
    std::string error;
    ASSERT_TRUE(read_scene(scene, host.scene, error)) << error;
    const std::string quoted = "'" + scene + "'";
    EXPECT_EQ(
        run_program("render " + quoted + " --size 160x90 -o '" + folder.file("frame.png") + "'",
                    folder.file("out.txt")),
        0)
        << scene;
    for (const SceneItem &item : host.scene.items) {
      if (item.kind != SceneItemKind::Object) continue;
      EXPECT_EQ(run_program("points " + quoted + " --object '" + item.name + "' --frame 2",
                            folder.file("out.txt")),
                0)
          << scene << " " << item.name;
      EXPECT_EQ(run_program("motion " + quoted + " --item '" + item.name + "' --frames 1-3",
                            folder.file("out.txt")),
                0)
          << scene << " " << item.name;
    }
  }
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
