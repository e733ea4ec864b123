// Colours through the option panels: the panels edit colours as bytes, and
// an OK that changed no colour must give back the stored values exactly,
// however many times it is done.
#include <gtest/gtest.h>

#include <string>

#include "host_test_support.h"

namespace {

using module_command::CommandRun;
using module_command::run;

const std::string kScene = std::string(OSMIRA_TEST_SCENES_DIR) + "/colours.lws";

// The block whose header line is the n-th "Plugin" line, up to its EndPlugin.
std::string block(const std::string &scene, int n) {
  size_t start = std::string::npos;
  for (size_t at = 0; n > 0; --n, ++at) {
    at = scene.find("Plugin ", at);
    if (at == std::string::npos) return "";
    while (at != 0 && scene[at - 1] != '\n') at = scene.find("Plugin ", at + 1);
    if (at == std::string::npos) return "";
    start = at;
  }
  return scene.substr(start, scene.find("EndPlugin", start) - start);
}

TEST(PanelColours, AnOkWithoutAnEditKeepsEveryStoredColourExactly) {
  ScratchFolder scratch;
  write_file(scratch.file("ok.txt"), "ok\n");
  ASSERT_EQ(run({"resave", kScene, scratch.file("resaved.lws")}).code, 0);
  const std::string resaved = read_file(scratch.file("resaved.lws"));
  // Each panel's colours lie between byte steps (0.1 x 255 = 25.5, 0.008 x
  // 255 = 2.04), where a trip through the bytes would lose a step.
  struct Case {
    int plugin;
    const char *server, *colour;
  } cases[] = {
      {1, "KV_HalcyraOceanShader", "\n 5\n 0.100000\n 6\n 0.200000\n 7\n 0.300000\n"},
      {2, "KV_HalcyraAir", "hazecolor_g 0.710000\n"},
      {3, "KV_HalcyraCloud", "scattering_r 0.008000\nscattering_g 0.100000\n"},
  };
  for (const Case &c : cases) {
    const std::string before = block(resaved, c.plugin);
    ASSERT_NE(before.find(c.server), std::string::npos) << before;
    ASSERT_NE(before.find(c.colour), std::string::npos) << before;
    std::string scene = kScene;
    for (const char *pass : {"first", "second"}) {
      const std::string out = scratch.file(std::string(pass) + ".lws");
      CommandRun r = run({"options", scene, "--plugin", std::to_string(c.plugin), "--script",
                          scratch.file("ok.txt"), "-o", out});
      ASSERT_EQ(r.code, 0) << r.err;
      ASSERT_EQ(r.out, "ok\n");
      EXPECT_EQ(block(read_file(out), c.plugin), before) << c.server << ", " << pass << " OK";
      scene = out;
    }
  }
}

}  // namespace
