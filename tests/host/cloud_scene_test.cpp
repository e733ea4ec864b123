/*
 * Runs the host's commands in-process on the cloud example. One test resaves the scene in both
 * encodings and compares bytes; the other renders it twice and compares the pictures. Both go
 * through a helper that turns a list of strings into an argument vector and returns the exit code,
 * and both write into a scratch folder of their own. The render test depends on its order, since
 * the mask checked after the first render must be there for the second.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/host_commands.h"
#include "tests/host/host_test_support.h"

namespace {

const std::string kExamples = OSMIRA_EXAMPLES_DIR;

int run(std::vector<std::string> args, std::string *err = nullptr) {
  args.insert(args.begin(), "osmira-host");
  std::vector<char *> argv;
  // The pointers lead into the strings of args, so args must not change after this loop.
  for (std::string &a : args) argv.push_back(&a[0]);
  std::ostringstream out, errors;
  const int code = run_host_command(static_cast<int>(argv.size()), argv.data(), out, errors);
  if (err) *err = errors.str();
  return code;
}

// The cloud example's block passes through the cloud filter unchanged in
// either encoding.
TEST(CloudScene, ResaveKeepsTheCloudBlockByteForByte) {
  ScratchFolder folder;
  for (bool binary : {false, true}) {
    std::vector<std::string> args = {"--module", OSMIRA_MODULE_PATH, "resave",
                                     kExamples + "/clouds.lws", folder.file("out.lws")};
    if (binary) args.push_back("--binary");
    std::string err;
    ASSERT_EQ(run(args, &err), 0) << err;
    EXPECT_EQ(read_file(folder.file("out.lws")), read_file(kExamples + "/clouds.lws"))
        << (binary ? "binary" : "text");
  }
}

// The shaped cloud's mask is written beside its object on the first render
// and read on the next; the picture is the same with one thread or many.
TEST(PixelFilters, CloudsRenderWithTheirMaskAndTheSameOnAnyThreadCount) {
  ScratchFolder folder;
  const std::string objects = folder.file("objects");
  ASSERT_EQ(std::system(("mkdir -p '" + objects + "' && cp '" + kExamples +
                         "/objects/cloud_shape.lwo' '" + objects + "/'")
                            .c_str()),
            0);
  // Scene and object are both copied, so the mask belongs in the scratch folder and the first
  // render starts without one.
  write_file(folder.file("clouds.lws"), read_file(kExamples + "/clouds.lws"));
  const std::string mask = objects + "/cloud_shape.lwo.64x64x64.msk";
  std::string err;
  ASSERT_EQ(run({"--module", OSMIRA_MODULE_PATH, "render", folder.file("clouds.lws"), "--size",
                 "160x90", "--threads", "1", "-o", folder.file("one.png")},
                &err),
            0)
      << err;
  ASSERT_TRUE(file_exists(mask));
  // 262,144 cells of 4 bytes each, so 1,048,576 bytes.
  EXPECT_EQ(read_file(mask).size(), 64u * 64 * 64 * 4);
  ASSERT_EQ(run({"--module", OSMIRA_MODULE_PATH, "render", folder.file("clouds.lws"), "--size",
                 "160x90", "--threads", "4", "-o", folder.file("four.png")},
                &err),
            0)
      << err;
  EXPECT_EQ(read_file(folder.file("one.png")), read_file(folder.file("four.png")));
  // The comparison above would also hold for two empty files.
  EXPECT_NE(read_file(folder.file("one.png")).size(), 0u);
}

}  // namespace
