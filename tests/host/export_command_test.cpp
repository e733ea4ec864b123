/*
 * Tests the commands that run the exporter, plus a resave of the export scene and a render with an
 * image filter. The export test compares the written files with stored expected ones, then follows
 * the file names inside them to check that each file exists. Small text helpers list a folder,
 * swap the changing folder path for a fixed word, and pick out the values of a key. The error
 * table shares one folder, which must still be empty at the end.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <png.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/host_commands.h"
#include "tests/host/host_test_support.h"

namespace {

using module_command::CommandRun;
using module_command::run;

const std::string kScene = std::string(OSMIRA_TEST_SCENES_DIR) + "/export.lws";
const std::string kGolden = std::string(OSMIRA_TEST_SCENES_DIR) + "/export_golden";

// Names starting with a dot are left out, which also drops '.' and '..'. A folder that cannot be
// opened gives an empty set, just like an empty one. The set makes the order of reading
// irrelevant.
std::set<std::string> files_in(const std::string &folder) {
  std::set<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.') names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, as that is found at every position
  // and the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The values of the lines of a key.
std::vector<std::string> values_of(const std::string &text, const std::string &key) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  // The key must be followed by a space, so a longer key with the same beginning does not match.
  // Leading spaces of the value are dropped: 'sun_file   a.dat' gives 'a.dat'. A matching line
  // must hold a value, or substr throws.
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size() + 1, key + " ") == 0)
      out.push_back(line.substr(line.find_first_not_of(' ', key.size())));
  return out;
}

TEST(ExportCommand, WritesTheReviewedFilesAndEveryFileItNamesExists) {
  ScratchFolder folder;
  CommandRun r =
      run({"generic", kScene, "KV_HalcyraExport", "--answer", folder.file("halcyra.dat")});
  ASSERT_EQ(r.code, 0) << r.err;
  std::set<std::string> written = files_in(folder.path()), golden = files_in(kGolden);
  EXPECT_EQ(written, golden);
  for (const std::string &name : golden) {
    std::string text = read_file(folder.file(name));
    // The exported files contain the path of the scratch folder, which differs from run to run;
    // the stored files have DIR in its place.
    EXPECT_EQ(replaced(text, folder.path(), "DIR"), read_file(kGolden + "/" + name)) << name;
    // These are the spellings of numbers that are not finite. The search also hits inside words,
    // so 'info' in an exported file would fail.
    for (const char *bad : {"nan", "inf", "NAN", "INF"})
      EXPECT_EQ(text.find(bad), std::string::npos) << name << " " << bad;
  }
  std::string scene = read_file(folder.file("halcyra.dat"));
  std::vector<std::string> named = values_of(scene, "object_file");
  for (const std::string &f : values_of(scene, "sun_file")) named.push_back(f);
  std::string ocean = read_file(folder.file("pgOceanInput.dat"));
  // The ocean file gives full paths, so the folder and its slash are cut off to leave plain names.
  for (const std::string &f : values_of(ocean, "input_file:"))
    named.push_back(f.substr(folder.path().size() + 1));
  // The air's, the ocean's, two clouds' and the camera's files, the sun's,
  // and the input files of two ripples, a swell and a wake.
  EXPECT_EQ(named.size(), 10u);
  for (const std::string &f : named) {
    std::string path = f[0] == '/' ? f : folder.file(f);
    // The slash is compared as well, so a neighbouring folder whose name merely begins the same is
    // not accepted.
    EXPECT_EQ(path.compare(0, folder.path().size() + 1, folder.path() + "/"), 0) << f;
    EXPECT_TRUE(file_exists(path)) << f;
  }
}

TEST(ExportCommand, ResaveKeepsEveryBlockOfTheSceneInBothEncodings) {
  ScratchFolder folder;
  for (const char *binary : {"", "--binary"}) {
    std::vector<std::string> args = {"resave", kScene, folder.file("resaved.lws")};
    // The empty entry stands for the text encoding and must not be passed on as an argument.
    if (*binary) args.push_back(binary);
    CommandRun r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(folder.file("resaved.lws")), read_file(kScene)) << binary;
  }
}

TEST(ExportCommand, GenericCommandErrors) {
  ScratchFolder folder;
  struct Case {
    std::vector<std::string> args;
    int code;
    // Only a part of the expected error. An empty text is found in any output, so those cases
    // check the exit code alone.
    const char *err;
  } cases[] = {
      {{"generic", kScene}, 2, "generic needs SERVER"},
      {{"generic", kScene, "KV_Nothing"},
       1,
       "no LayoutGeneric server 'KV_Nothing'; its LayoutGeneric servers are KV_HalcyraExport\n"},
      {{"generic", kScene, "KV_HalcyraExport", "--frame", "x"}, 2, "--frame x: not a frame number"},
      {{"generic", kScene, "KV_HalcyraExport", "--answer"}, 2, "--answer needs PATH"},
      // No answer: the requester is cancelled and nothing is written.
      {{"generic", kScene, "KV_HalcyraExport"}, 0, ""},
      // The exporter's error (the host shows it) fails the command.
      {{"generic", kScene, "KV_HalcyraExport", "--answer", folder.file("no/such/x.dat")}, 1, ""},
      // An answer the requester cannot take is refused as a failure, not
      // taken for a cancel.
      {{"generic", kScene, "KV_HalcyraExport", "--answer", folder.file(std::string(300, 'a'))},
       1,
       ""},
  };
  for (const Case &c : cases) {
    CommandRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_TRUE(files_in(folder.path()).empty());
}

// The gamma filter runs as the frame's image filter: the backdrop (0.4, 0.6,
// 0.9, bytes 102, 153, 230) comes out through the power curve.
TEST(GammaRender, TheImageFilterStageRescalesTheFinishedFrame) {
  ScratchFolder folder;
  std::string scene =
      "LWSC\n3\n\nFirstFrame 1\nLastFrame 1\nFrameStep 1\nFramesPerSecond 30\n\n"
      "AddCamera\nCameraName Camera\nShowCamera 1 2\nCameraMotion\nZoomFactor 3.2\n"
      "FrameSize 8 6\n\n"
      "Plugin ImageFilterHandler 1 KV_HalcyraGamma\n10\nscalingtype 1\ngammavalue 0.5\n"
      "minscale 0.0\nmaxscale 1.0 ;\nEndPlugin\n\nSolidBackdrop 0\nBackdropColor 0.4 0.6 0.9\n";
  write_file(folder.file("gamma.lws"), scene);
  CommandRun r = run({"render", folder.file("gamma.lws"), "-o", folder.file("gamma.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, folder.file("gamma.png").c_str()));
  // The first read fills in the file's own format. The wanted one is set after it, and before the
  // buffer is sized, because the size depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(rgb.size(), 8u * 6u * 3u);
  // trunc(255 sqrt(b / 255)) of each byte.
  for (size_t i = 0; i < rgb.size(); i += 3) {
    // For 102: 255 x sqrt(0.4) = 161.28, so 161. For 153 it is 197.52, so 197, where rounding
    // would give 198. For 230 it is 242.18, so 242.
    ASSERT_EQ(rgb[i], 161);
    ASSERT_EQ(rgb[i + 1], 197);
    ASSERT_EQ(rgb[i + 2], 242);
  }
}

}  // namespace
