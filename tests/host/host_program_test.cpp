/*
 * Tests the host together with loadable modules: what the built module exports and lists, how a
 * resave treats blocks that pass or fail, how a fault inside a module is contained, and which
 * files the loader accepts. Most tests run a whole command and compare its output, while the fault
 * and loader tests call the classes directly. A second, pass-through module acts on words in a
 * block's settings, so a scene can ask it for a failure or a fault.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "host/command_line/host_commands.h"
#include "host/module/module_loader.h"
#include "host/module/plugin_server.h"
#include "host/module/standin_host.h"
#include "host/platform/os_standin.h"
#include "host/scene/memory_states.h"
#include "host_test_support.h"

namespace {

// A small scene with one displacement block.
const std::string kExamples = OSMIRA_TEST_SCENES_DIR;

using module_command::CommandRun;

CommandRun run(std::vector<std::string> args) {
  args.insert(args.begin(), "osmira-host");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  std::ostringstream out, err;
  int code = run_host_command(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

TEST(HostProgram, InfoShowsTheDescriptorAndTheServersInOrder) {
  CommandRun r = run({"--module", OSMIRA_MODULE_PATH, "info"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The whole listing is compared, numbers included, so adding, removing or moving a server in the
  // module means changing this text.
  EXPECT_EQ(r.out,
            "sync word: 0x04121994\n"
            "version: 2\n"
            "machine: 0x300\n"
            "1 PixelFilterHandler KV_HalcyraCloud\n"
            "2 PixelFilterInterface KV_HalcyraCloud\n"
            "3 PixelFilterHandler KV_HalcyraAir\n"
            "4 PixelFilterInterface KV_HalcyraAir\n"
            "5 ShaderHandler KV_HalcyraVolumeShader\n"
            "6 ShaderHandler KV_HalcyraOceanShader\n"
            "7 ShaderInterface KV_HalcyraOceanShader\n"
            "8 DisplacementHandler KV_HalcyraOcean\n"
            "9 DisplacementInterface KV_HalcyraOcean\n"
            "10 DisplacementHandler KV_Levelcast\n"
            "11 DisplacementInterface KV_Levelcast\n"
            "12 ImageFilterHandler KV_HalcyraGamma\n"
            "13 ImageFilterInterface KV_HalcyraGamma\n"
            "14 ItemMotionHandler KV_HalcyraFloatwise\n"
            "15 ItemMotionInterface KV_HalcyraFloatwise\n"
            "16 LayoutGeneric KV_HalcyraExport\n");
}

TEST(HostProgram, TheModuleExportsItsDescriptorAndNothingElse) {
  // Lists the dynamic symbols that the module defines. The quotes keep a path with spaces in one
  // piece.
  std::string command = std::string("nm -D --defined-only '") + OSMIRA_MODULE_PATH + "'";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string address, type, name;
    words >> address >> type >> name;
    symbols.push_back(name);
  }
  // The exit status is checked before the list, so a failed listing is reported as such and not as
  // a module with the wrong symbols.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(symbols, (std::vector<std::string>{"_mod_descrip"}));
}

TEST(HostProgram, ResaveKeepsAScenesContentWhileNoInstanceExists) {
  // Every handler's instance class is now part of the module, so no block
  // meets an unavailable server.
  GTEST_SKIP() << "every handler's instance class is built";
  ScratchFolder folder;
  // The scene's one block names a server whose class is not built yet.
  CommandRun r = run({"--module", OSMIRA_MODULE_PATH, "resave", kExamples + "/unavailable.lws",
                      folder.file("out.lws")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(folder.file("out.lws")), read_file(kExamples + "/unavailable.lws"));
  EXPECT_NE(r.err.find("KV_HalcyraOceanShader: This Halcyra plug-in is not available"),
            std::string::npos)
      << r.err;
}

TEST(HostProgram, ResavePassesEveryBlockThroughItsInstance) {
  ScratchFolder folder;
  for (bool binary : {false, true}) {
    // This uses the pass-through module, whose instance adds a line of its own when saving. That
    // line proves that the block went through the instance and was not just copied.
    std::vector<std::string> args = {"--module", OSMIRA_PASS_THROUGH_MODULE_PATH, "resave",
                                     kExamples + "/basic.lws", folder.file("out.lws")};
    if (binary) args.push_back("--binary");
    CommandRun r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string expected = read_file(kExamples + "/basic.lws");
    std::string block_end = "lattice_size 2\n";
    // The added line belongs at the end of the block, just after its last setting. The text
    // searched for must occur in the scene, and its first occurrence is the one used.
    expected.insert(expected.find(block_end) + block_end.size(), "item ocean_grid\n");
    EXPECT_EQ(read_file(folder.file("out.lws")), expected) << (binary ? "binary" : "text");
  }
}

TEST(HostProgram, ResaveKeepsABlockWhoseLoadOrSaveFailed) {
  ScratchFolder folder;
  for (const char *failing : {"fail load", "fail save"}) {
    for (bool binary : {false, true}) {
      // The failing word stands between two other lines, so the comparison shows that the block is
      // kept whole, not cut off where the failure happened. The instance's own extra line must not
      // appear either.
      std::string scene = std::string("LWSC\n3\nAddNullObject N\n") +
                          "Plugin DisplacementHandler 1 KV_HalcyraOcean\nfirst\n" + failing +
                          "\nlast\nEndPlugin\n";
      write_file(folder.file("in.lws"), scene);
      std::vector<std::string> args = {"--module", OSMIRA_PASS_THROUGH_MODULE_PATH, "resave",
                                       folder.file("in.lws"), folder.file("out.lws")};
      if (binary) args.push_back("--binary");
      CommandRun r = run(args);
      // A block that fails is only a warning: the command still succeeds and writes the scene.
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(read_file(folder.file("out.lws")), scene) << failing;
      // The number is the line on which the block starts: the fourth, after two header lines and
      // the object.
      EXPECT_NE(r.err.find("in.lws:4: KV_HalcyraOcean: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Its settings are kept as they were."), std::string::npos) << r.err;
    }
  }
}

TEST(HostProgram, AFaultInALoadedModulesOptionsIsShownAndTheHostGoesOn) {
  LoadedModule module;
  std::string error;
  ASSERT_TRUE(module.load(OSMIRA_PASS_THROUGH_MODULE_PATH, error)) << error;
  StandinHost host;
  ASSERT_TRUE(read_scene(kExamples + "/basic.lws", host.scene, error)) << error;
  PluginServer server;
  ASSERT_TRUE(server.activate(module, "DisplacementHandler", "KV_HalcyraOcean", error)) << error;
  const std::string trailer =
      "\nThis plugin has hit a critical error.  Please save your scene and email "
      "Kelvasto tech support.\n";
  const struct {
    // This one line is the instance's entire state, and it tells the pass-through module which
    // fault to raise when its options are opened.
    const char *setting;
    std::string kind;
  } cases[] = {
      {"fault null", "Access Violation"},
      {"fault divide", "Integer Divide By Zero"},
      {"fault throw", "Unknown: e06d7363"},
  };
  for (const auto &c : cases) {
    // Each case has an instance of its own, made for the first item of the scene, so an instance
    // that has faulted is not used for the next case.
    HostInstance instance = server.create(host.item_id(host.scene.items[0]), error);
    ASSERT_NE(instance, nullptr) << error;
    TextStateBuffer settings({c.setting});
    server.load(instance, settings.load_state());
    // Clears the recorded message boxes, so that the count of one below belongs to this case
    // alone.
    os_standin_reset();
    // The call has to return normally: the fault must neither end the process nor reach the test
    // as an exception.
    EXPECT_EQ(server.open_options(module, instance), 0);
    ASSERT_EQ(os_message_boxes().size(), 1u) << c.setting;
    EXPECT_EQ(os_message_boxes()[0].title, "Halcyra Error");
    EXPECT_EQ(os_message_boxes()[0].text, "Fatal Exception: " + c.kind + "\n" + trailer);
    // The host goes on: the instance still saves.
    TextStateBuffer saved;
    server.save(instance, saved.save_state());
    // The saved state is the setting that was loaded plus the line the instance adds, so the fault
    // has not damaged what it holds.
    EXPECT_EQ(saved.lines(), (std::vector<std::string>{c.setting, "item ocean_grid"}));
    server.destroy(instance);
  }
  // The recorded boxes are shared by the whole process, so none are left for later tests.
  os_standin_reset();
}

TEST(ModuleLoader, ANameWithoutAFolderIsAFileOfTheCurrentFolder) {
  ScratchFolder folder;
  // The link gives the module a plain name in the scratch folder without copying it.
  ASSERT_EQ(symlink(OSMIRA_PASS_THROUGH_MODULE_PATH, folder.file("bare.p").c_str()), 0);
  char here[4096];
  // The current folder belongs to the whole process, so it is remembered here and restored at the
  // end. The checks in between do not stop the test when they fail, so the restoring line is still
  // reached.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  LoadedModule module;
  std::string error;
  EXPECT_TRUE(module.load("bare.p", error)) << error;
  // Frees the object for the second load, so that the result there does not depend on the module
  // already held.
  module.unload();
  // A system library's bare name is not looked up on the search path.
  EXPECT_FALSE(module.load("libm.so.6", error));
  // The './' shows how this is done: the system loader searches its library folders only for names
  // without a slash.
  EXPECT_NE(error.find("./libm.so.6"), std::string::npos) << error;
  ASSERT_EQ(chdir(here), 0);
}

TEST(ModuleLoader, RefusesAModuleWithoutADescriptor) {
  LoadedModule module;
  std::string error;
  // The host program itself has no descriptor.
  EXPECT_FALSE(module.load("/proc/self/exe", error));
  // A refused file must leave the object in the unloaded state, with the reason given in the error
  // text.
  EXPECT_FALSE(module.loaded());
  EXPECT_FALSE(error.empty());
}

}  // namespace
