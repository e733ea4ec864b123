#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "host/host_commands.h"
#include "host/module_loader.h"
#include "host_test_support.h"

namespace {

const std::string kExamples = OSMIRA_EXAMPLES_DIR;

struct CommandRun {
  int code;
  std::string out, err;
};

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
  EXPECT_EQ(r.out,
            "sync word: 0x04121994\n"
            "version: 2\n"
            "machine: 0x300\n"
            "servers: 16\n"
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
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(symbols, (std::vector<std::string>{"_mod_descrip"}));
}

TEST(HostProgram, ErrorsAreOneLineAndANonZeroExit) {
  ScratchFolder folder;
  write_file(folder.file("unknown.lws"),
             "LWSC\n3\nPlugin PixelFilterHandler 1 KV_NoSuchServer\nEndPlugin\n");
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"--module", folder.file("none.p"), "info"}, "cannot load module"},
      {{"--module", OSMIRA_MODULE_PATH, "resave", folder.file("unknown.lws"),
        folder.file("out.lws")},
       "unknown.lws:3: unknown server PixelFilterHandler 'KV_NoSuchServer'"},
      {{"--module", OSMIRA_MODULE_PATH, "resave", folder.file("absent.lws"),
        folder.file("out.lws")},
       "cannot open scene"},
      {{"--module", OSMIRA_MODULE_PATH, "render"}, "unknown command 'render'"},
      {{"--module"}, "--module needs a path"},
  };
  for (const auto &c : cases) {
    CommandRun r = run(c.args);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(file_exists(folder.file("out.lws")));  // nothing half-written
}

TEST(HostProgram, ResaveKeepsAScenesContentWhileNoInstanceExists) {
  ScratchFolder folder;
  CommandRun r = run({"--module", OSMIRA_MODULE_PATH, "resave", kExamples + "/ocean.lws",
               folder.file("out.lws")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(folder.file("out.lws")), read_file(kExamples + "/ocean.lws"));
  EXPECT_NE(r.err.find("KV_HalcyraOcean: This Halcyra plug-in is not available"),
            std::string::npos)
      << r.err;
}

TEST(HostProgram, ResavePassesEveryBlockThroughItsInstance) {
  ScratchFolder folder;
  for (bool binary : {false, true}) {
    std::vector<std::string> args = {"--module", OSMIRA_PASS_THROUGH_MODULE_PATH, "resave",
                                      kExamples + "/ocean.lws", folder.file("out.lws")};
    if (binary) args.push_back("--binary");
    CommandRun r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string expected = read_file(kExamples + "/ocean.lws");
    std::string block_end = "lattice_size 2\n";
    expected.insert(expected.find(block_end) + block_end.size(), "item ocean_grid\n");
    EXPECT_EQ(read_file(folder.file("out.lws")), expected) << (binary ? "binary" : "text");
  }
}

TEST(ModuleLoader, RefusesAModuleWithoutADescriptor) {
  LoadedModule module;
  std::string error;
  // The host program itself has no descriptor.
  EXPECT_FALSE(module.load("/proc/self/exe", error));
  EXPECT_FALSE(module.loaded());
  EXPECT_FALSE(error.empty());
}

}  // namespace
