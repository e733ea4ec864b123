// Scenes as the host writes them: LWO2 objects in a content folder beside
// the scenes' own, named with backslashes or "..", version 3 and 5 scenes
// with CRLF line ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/image_list.h"
#include "host/scene/lwob.h"
#include "host/scene/scene.h"
#include "tests/host/host_test_support.h"
#include "tests/host/lwo2_writer.h"

namespace {

using module_command::CommandRun;
using module_command::run;

// A boat of two layers: a hull quad under a triangle sail that faces the
// camera, each its own surface.
const std::vector<Lwo2Layer> kBoat = {
    {{{-2, -1, 6}, {2, -1, 6}, {2, -1, 10}, {-2, -1, 10}}, {{0, 1, 2, 3}}, {0}},
    {{{-1, -1, 8}, {0, 2, 8}, {1, -1, 8}}, {{0, 1, 2}}, {1}},
};

std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

const char kGammaBlock[] =
    "Plugin ImageFilterHandler 1 KV_HalcyraGamma\n10\nscalingtype 0\ngammavalue 0.450000\n"
    "minscale 0.000000\nmaxscale 1.000000 ;\nEndPlugin\n";

// content/Scenes/v3.lws and v5.lws, content/Objects/boat.lwo.
struct ContentFolder {
  ScratchFolder folder;
  std::string scenes = folder.file("Scenes"), objects = folder.file("Objects");
  std::string v3 = scenes + "/v3.lws", v5 = scenes + "/v5.lws", boat = objects + "/boat.lwo";
  ContentFolder() {
    mkdir(scenes.c_str(), 0755);
    mkdir(objects.c_str(), 0755);
    write_bytes(boat, make_lwo2({"Hull", "Sail"}, kBoat, false));
    const std::string frames =
        "FirstFrame 1\nLastFrame 2\nFrameStep 1\nFramesPerSecond 30\nFrameSize 32 24\n\n";
    write_file(v3, crlf("LWSC\n3\n\n" + frames +
                        "LoadObject Objects\\boat.lwo\nShowObject 6 7\n\n"
                        "AddLight\nLightName Sun\nLightColor 255 255 255\nLgtIntensity 1.0\n\n"
                        "AddCamera\nCameraName Camera\nZoomFactor 2\n\n" +
                        kGammaBlock));
    write_file(v5, crlf("LWSC\n5\n\n" + frames +
                        "LoadObjectLayer 1 10000000 ../Objects/boat.lwo\nShowObject 7 -1 0 0 0\n\n"
                        "AddNullObject 10000001 Anchor\n\n"
                        "AddLight 20000000\nLightName Sun\n\n"
                        "AddCamera 30000000\nCameraName Camera\nZoomFactor 2\n\n" +
                        kGammaBlock));
  }
};

std::vector<std::array<float, 3>> boat_points() {
  std::vector<std::array<float, 3>> points = kBoat[0].points;
  points.insert(points.end(), kBoat[1].points.begin(), kBoat[1].points.end());
  return points;
}

// Points, polygons (each layer's indices after the points of the layers
// before) and surfaces by tag, in either index form.
TEST(HostWrittenScenes, Lwo2ObjectsGiveTheirPointsPolygonsAndSurfaces) {
  for (bool long_indices : {false, true}) {
    ObjectMesh mesh;
    std::string error;
    ASSERT_TRUE(parse_object(make_lwo2({"Hull", "Sail"}, kBoat, long_indices), mesh, error))
        << error;
    EXPECT_EQ(mesh.points, boat_points());
    EXPECT_EQ(mesh.polygons, (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(mesh.surfaces, (std::vector<std::string>{"Hull", "Sail"}));
    EXPECT_EQ(mesh.polygon_surfaces, (std::vector<int>{0, 1}));
  }
}

// A cut or inconsistent LWO2 file is refused with a reason, never read past
// its end.
TEST(HostWrittenScenes, BrokenLwo2ObjectsAreRefused) {
  const std::vector<unsigned char> whole = make_lwo2({"Hull", "Sail"}, kBoat, true);
  ObjectMesh mesh;
  std::string error;
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<unsigned char> prefix(whole.begin(), whole.begin() + n);
    // Keep the FORM's size the cut length, so that the cut falls inside a
    // chunk rather than past the FORM.
    if (n >= 8)
      for (int i = 0; i < 4; ++i) prefix[4 + i] = ((n - 8) >> (24 - 8 * i)) & 0xFF;
    if (parse_object(prefix, mesh, error)) {
      EXPECT_LE(mesh.points.size(), 7u);
      for (const auto &polygon : mesh.polygons)
        for (int index : polygon) EXPECT_LT(static_cast<size_t>(index), mesh.points.size());
    } else {
      EXPECT_FALSE(error.empty()) << n;
    }
  }
  std::vector<Lwo2Layer> far = kBoat;
  far[1].polygons[0][1] = 3;  // the sail's own layer has three points
  EXPECT_FALSE(parse_object(make_lwo2({"Hull", "Sail"}, far), mesh, error));
  EXPECT_EQ(error, "object file has a polygon with a point out of range");
  std::vector<Lwo2Layer> untagged = kBoat;
  untagged[1].surfaces[0] = 2;  // no third tag
  EXPECT_FALSE(parse_object(make_lwo2({"Hull", "Sail"}, untagged), mesh, error));
  EXPECT_EQ(error, "object file has a malformed PTAG chunk");
  EXPECT_FALSE(parse_object({'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '3'}, mesh, error));
  EXPECT_EQ(error, "not a LightWave object file (FORM LWOB or LWO2)");
}

// Both scenes load their boat from the content folder, give its points,
// render it, and resave byte for byte elsewhere, with the object file or
// without it.
TEST(HostWrittenScenes, LoadGivePointsRenderAndResaveByteForByte) {
  ContentFolder content;
  ScratchFolder out;
  std::ostringstream expected;
  for (const auto &p : boat_points()) {
    char line[128];
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", double(p[0]), double(p[1]),
                  double(p[2]));
    expected << line;
  }
  for (const std::string &scene : {content.v3, content.v5}) {
    CommandRun points = run({"points", scene, "--object", "boat", "--frame", "1"});
    ASSERT_EQ(points.code, 0) << scene << points.err;
    EXPECT_EQ(points.out, expected.str()) << scene;

    const std::string picture = out.file("boat.png");
    CommandRun render = run({"render", scene, "-o", picture});
    ASSERT_EQ(render.code, 0) << scene << render.err;
    StandinImage image;
    std::string error;
    ASSERT_TRUE(read_png(picture, image, error)) << error;
    // The boat is in the middle of the frame, the backdrop in its corner.
    const size_t middle = (size_t(image.height) / 2 * size_t(image.width) + image.width / 2) * 3;
    EXPECT_NE(image.rgb[middle], image.rgb[0]) << scene;

    for (const char *binary : {"", "--binary"}) {
      std::vector<std::string> args = {"resave", scene, out.file("resaved.lws")};
      if (*binary) args.push_back(binary);
      CommandRun resave = run(args);
      ASSERT_EQ(resave.code, 0) << scene << resave.err;
      EXPECT_EQ(read_file(out.file("resaved.lws")), read_file(scene)) << scene << binary;
    }
  }
  // A resave needs no geometry.
  ASSERT_EQ(std::remove(content.boat.c_str()), 0);
  for (const std::string &scene : {content.v3, content.v5}) {
    CommandRun resave = run({"resave", scene, out.file("bare.lws")});
    ASSERT_EQ(resave.code, 0) << scene << resave.err;
    EXPECT_EQ(read_file(out.file("bare.lws")), read_file(scene)) << scene;
    EXPECT_NE(run({"points", scene, "--object", "boat", "--frame", "1"}).err.find("not found"),
              std::string::npos);
  }
}

// --content DIR finds what neither the scene's folder nor those above it
// hold; a scene the options command writes elsewhere names its objects so
// that they are found from there.
TEST(HostWrittenScenes, ContentFolderAndScenesWrittenElsewhere) {
  ContentFolder content;
  ScratchFolder elsewhere;
  const std::string moved = elsewhere.file("moved.lws");
  write_file(moved, read_file(content.v3));
  CommandRun lost = run({"points", moved, "--object", "boat", "--frame", "1"});
  EXPECT_EQ(lost.code, 1);
  EXPECT_NE(lost.err.find("'Objects\\boat.lwo', which is not found"), std::string::npos)
      << lost.err;
  CommandRun found = run(
      {"points", moved, "--object", "boat", "--frame", "1", "--content", content.folder.path()});
  EXPECT_EQ(found.code, 0) << found.err;
  CommandRun bad =
      run({"points", moved, "--object", "boat", "--frame", "1", "--content", content.boat});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "osmira-host: --content " + content.boat + ": not a folder\n");

  const std::string before = run({"points", content.v5, "--object", "boat", "--frame", "1"}).out;
  for (const std::string &scene : {content.v3, content.v5}) {
    CommandRun options = run({"options", scene, "--plugin", "1", "-o", moved});
    ASSERT_EQ(options.code, 0) << options.err;
    EXPECT_EQ(options.out, "cancelled\n");
    CommandRun points = run({"points", moved, "--object", "boat", "--frame", "1"});
    ASSERT_EQ(points.code, 0) << points.err;
    EXPECT_EQ(points.out, before);
    // Only the object's line changed, and it keeps its CRLF.
    const std::string text = read_file(moved);
    EXPECT_NE(text.find("Objects/boat.lwo\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\\boat.lwo"), std::string::npos) << text;
  }
}

// '%04d' numbers frames with four digits.
TEST(HostWrittenScenes, FrameNumbersTakeAWidth) {
  ContentFolder content;
  ScratchFolder out;
  CommandRun render =
      run({"render", content.v5, "--frames", "1-2", "-o", out.file("boat_%04d.png")});
  ASSERT_EQ(render.code, 0) << render.err;
  EXPECT_TRUE(file_exists(out.file("boat_0001.png")));
  EXPECT_TRUE(file_exists(out.file("boat_0002.png")));
}

// A fault the module's guard catches in a panel is said as what it was,
// with the plug-in's name.
TEST(HostWrittenScenes, AFaultInOptionsNamesTheFaultAndThePlugin) {
  ScratchFolder folder;
  write_file(folder.file("f.lws"),
             "LWSC\n3\nAddNullObject N\nPlugin DisplacementHandler 1 KV_HalcyraOcean\n"
             "fault null\nEndPlugin\n");
  CommandRun r = run(OSMIRA_PASS_THROUGH_MODULE_PATH, {"options", folder.file("f.lws"), "--plugin",
                                                       "1", "-o", folder.file("o.lws")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "osmira-host: KV_HalcyraOcean: a fault was caught in its options (Access "
            "Violation)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(file_exists(folder.file("o.lws")));
}

}  // namespace
