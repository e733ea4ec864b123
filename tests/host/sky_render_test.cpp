// The pixel filters' stage of a render: what the pixel access gives and
// takes, the rows shared out over threads, and the sky example.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/host_commands.h"
#include "host/scene/lwob.h"
#include "tests/host/host_test_support.h"

namespace {

using module_command::CommandRun;
using module_command::run;

std::string sky_example() {
  const char *source = std::getenv("OSMIRA_SOURCE_DIR");
  return std::string(source ? source : ".") + "/examples/sky.lws";
}

bool read_png(const std::string &path, int &width, int &height, std::vector<unsigned char> &rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// Renders a probe scene of the pass-through module at 300 x 40 on a
// thread count and reads the picture back (width 300, three bytes a pixel).
void render_probe(const ScratchFolder &folder, const std::string &scene, const std::string &name,
                  const char *threads, std::vector<unsigned char> &rgb) {
  std::string out = folder.file(name);
  CommandRun render =
      run(OSMIRA_PASS_THROUGH_MODULE_PATH,
          {"render", folder.file(scene), "--size", "300x40", "--threads", threads, "-o", out});
  ASSERT_EQ(render.code, 0) << render.err;
  int width = 0, height = 0;
  ASSERT_TRUE(read_png(out, width, height, rgb));
  ASSERT_EQ(width, 300);
}

// Two probes in a row over a floor that fills the lower half of the frame:
// the first writes alpha 255 - A over A as red, the second reads that alpha
// back, so red ends as 255 - A of the render: 255 on the sky, 0 on the
// floor.
TEST(PixelFilters, SeeTheirPixelsDepthAndAlphaAndWriteColourAndAlphaOnAnyThreadCount) {
  ScratchFolder folder;
  ObjectMesh floor;
  floor.points = {{-1000, -1, 1}, {1000, -1, 1}, {1000, -1, 1000}, {-1000, -1, 1000}};
  floor.polygons = {{0, 1, 2, 3}};
  std::vector<unsigned char> object = make_lwob(floor);
  write_bytes(folder.file("floor.lwo"), object);
  write_file(folder.file("probe.lws"),
             "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFramesPerSecond 30\n"
             "LoadObjectLayer 1 floor.lwo\n"
             "AddCamera\nZoomFactor 2\n"
             "Plugin PixelFilterHandler 1 KV_HalcyraAir\nEndPlugin\n"
             "Plugin PixelFilterHandler 2 KV_HalcyraAir\nEndPlugin\n");
  std::vector<unsigned char> first;
  for (const char *threads : {"1", "5"}) {
    const int width = 300;
    std::vector<unsigned char> rgb;
    ASSERT_NO_FATAL_FAILURE(
        render_probe(folder, "probe.lws", std::string("probe") + threads + ".png", threads, rgb));
    for (int y : {0, 19, 20, 39})
      for (int x : {0, 150, 299}) {
        const unsigned char *p = &rgb[3 * (y * width + x)];
        bool sky = y < 20;
        EXPECT_EQ(p[0], sky ? 255 : 0) << x << " " << y;
        EXPECT_EQ(p[1], x & 255) << x << " " << y;
        EXPECT_EQ(p[2], sky ? 255 : 0) << x << " " << y;
      }
    if (first.empty())
      first = rgb;
    else
      EXPECT_EQ(rgb, first) << threads;
  }
}

// A pixel probe that does not ask for the depth buffer reads 0 (never sky),
// and an image probe after it, asking for depth, gets its rows: red ends as
// 255 - A of the render, green the column (the image filter got a
// monitor), blue 15 on the sky (from the image filter's depth row alone)
// and 0 on the floor.
TEST(ImageFilters, SeeTheChannelRowsAndTheDepthTheyAskForAndWriteColourAndAlpha) {
  ScratchFolder folder;
  ObjectMesh floor;
  floor.points = {{-1000, -1, 1}, {1000, -1, 1}, {1000, -1, 1000}, {-1000, -1, 1000}};
  floor.polygons = {{0, 1, 2, 3}};
  write_bytes(folder.file("floor.lwo"), make_lwob(floor));
  write_file(folder.file("probe.lws"),
             "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFramesPerSecond 30\n"
             "LoadObjectLayer 1 floor.lwo\n"
             "AddCamera\nZoomFactor 2\n"
             "Plugin PixelFilterHandler 1 KV_HalcyraCloud\nEndPlugin\n"
             "Plugin ImageFilterHandler 1 KV_HalcyraGamma\nEndPlugin\n");
  const int width = 300;
  std::vector<unsigned char> rgb;
  ASSERT_NO_FATAL_FAILURE(render_probe(folder, "probe.lws", "probe.png", "3", rgb));
  for (int y : {0, 19, 20, 39})
    for (int x : {0, 150, 299}) {
      const unsigned char *p = &rgb[3 * (y * width + x)];
      bool sky = y < 20;
      EXPECT_EQ(p[0], sky ? 255 : 0) << x << " " << y;
      EXPECT_EQ(p[1], x & 255) << x << " " << y;
      EXPECT_EQ(p[2], sky ? 15 : 0) << x << " " << y;
    }
}

// The ray probe over the floor (y = -1, grey-blue under an ambient light
// of 1) with one orange distant light along +z: each pixel's ray goes
// through the scene as a shader's does, on any thread count. A filter's
// ray is the first of the recursion limit, so at a limit of 0 its trace
// and shade meet nothing while its cast, which shades nothing, still hits.
TEST(PixelFilters, TraceCastShadeAndIlluminateThroughTheSceneOnAnyThread) {
  ScratchFolder folder;
  ObjectMesh floor;
  floor.points = {{-1000, -1, 1}, {1000, -1, 1}, {1000, -1, 1000}, {-1000, -1, 1000}};
  floor.polygons = {{0, 1, 2, 3}};
  write_bytes(folder.file("floor.lwo"), make_lwob(floor));
  for (int limit : {16, 0}) {
    write_file(folder.file("rays.lws"),
               "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFramesPerSecond 30\n"
               "RayRecursionLimit " +
                   std::to_string(limit) +
                   "\nBackdropColor 0.6 0.8 0.4\nAmbientColor 1 1 1\nAmbientIntensity 1\n"
                   "LoadObjectLayer 1 floor.lwo\nSurfaceColor 0.2 0.4 1\n"
                   "AddLight\nLightType 0\nLightColor 1 0.5 0\nLightIntensity 0.5\n"
                   "AddCamera\nZoomFactor 2\n"
                   "Plugin PixelFilterHandler 1 RayProbe\nEndPlugin\n");
    std::vector<unsigned char> first;
    for (const char *threads : {"1", "5"}) {
      const int width = 300;
      std::vector<unsigned char> rgb;
      ASSERT_NO_FATAL_FAILURE(
          render_probe(folder, "rays.lws", std::string("rays") + threads + ".png", threads, rgb));
      for (int y = 0; y < 40; y += 3)
        for (int x : {0, 149, 150, 299}) {
          const unsigned char *p = &rgb[3 * (y * width + x)];
          bool down = x < 150, traced = down && limit > 0;
          std::vector<int> expected;
          switch (y % 4) {
            case 0:  // the floor's ambient-lit colour, else the backdrop
              expected = traced ? std::vector<int>{10, 102, 255} : std::vector<int>{255, 204, 102};
              break;
            case 1:
              expected = {down ? 10 : 255, 0, 0};
              break;
            case 2:  // the record of the floor's spot carries the pixel
              expected = traced ? std::vector<int>{10, x & 255, y} : std::vector<int>{255, 7, 7};
              break;
            default:  // the light's colour at its intensity, shining along +z
              expected = {255, 128, 255};
          }
          EXPECT_EQ(std::vector<int>(p, p + 3), expected)
              << "limit " << limit << " at " << x << " " << y << " threads " << threads;
        }
      if (first.empty())
        first = rgb;
      else
        EXPECT_EQ(rgb, first) << "limit " << limit;
    }
  }
}

TEST(SkyExample, ResaveReproducesItInBothEncodings) {
  std::string original = read_file(sky_example());
  ASSERT_NE(original.find("KV_HalcyraAir"), std::string::npos);
  ScratchFolder folder;
  for (const char *binary : {"", "--binary"}) {
    std::string out = folder.file("resaved.lws");
    std::vector<std::string> args = {"resave", sky_example(), out};
    if (*binary) args.push_back(binary);
    CommandRun resave = run(OSMIRA_MODULE_PATH, args);
    ASSERT_EQ(resave.code, 0) << resave.err;
    EXPECT_EQ(read_file(out), original) << binary;
  }
}

// The air over the sky example: hazed water and sky with the sun's disc low
// over the sea, the same bytes on one thread as on many.
TEST(SkyExample, RendersTheSameBytesOnOneThreadAsOnMany) {
  ScratchFolder folder;
  std::vector<std::vector<unsigned char>> images;
  for (const char *threads : {"1", "7"}) {
    std::string out = folder.file(std::string("sky") + threads + ".png");
    CommandRun render = run(OSMIRA_MODULE_PATH, {"render", sky_example(), "--size", "320x180",
                                                 "--threads", threads, "-o", out});
    ASSERT_EQ(render.code, 0) << render.err;
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(read_png(out, width, height, rgb));
    ASSERT_EQ(width, 320);
    images.push_back(rgb);
  }
  EXPECT_EQ(images[0], images[1]);
  // White pixels in the sky's upper half (the sun's disc and the clouds'
  // lit parts), and none in the water.
  const std::vector<unsigned char> &rgb = images[0];
  int white_sky = 0, white_water = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      const unsigned char *p = &rgb[3 * (y * 320 + x)];
      bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      (y < 60 ? white_sky : white_water) += white && (y < 60 || y > 100);
    }
  EXPECT_GT(white_sky, 20);
  EXPECT_EQ(white_water, 0);
  // The backdrop is black: the air makes the whole sky, so no sky pixel
  // keeps it.
  for (int x = 0; x < 320; x += 40) {
    const unsigned char *p = &rgb[3 * x];
    EXPECT_GT(p[0] + p[1] + p[2], 60) << x;
  }
}

}  // namespace
