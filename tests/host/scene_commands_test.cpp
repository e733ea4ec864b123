#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ocean_surface.h"
#include "host/command_line/host_commands.h"
#include "host/module/standin_host.h"
#include "host/render/ray_queries.h"
#include "host/scene/lwob.h"
#include "host/scene/scene.h"
#include "tests/host/host_test_support.h"

using namespace osmira;

namespace {

std::string example() {
  const char *source = std::getenv("OSMIRA_SOURCE_DIR");
  return std::string(source ? source : ".") + "/examples/ocean.lws";
}

using module_command::CommandRun;
using module_command::run;

std::vector<std::vector<double>> numbers(const std::string &text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<double> row;
    for (double v; words >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

std::string file_text(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream all;
  all << file.rdbuf();
  return all.str();
}

// Writes a mesh as an object file.
void write_object(const std::string &path, const ObjectMesh &mesh) {
  std::vector<unsigned char> bytes = make_lwob(mesh);
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Reads a PNG as RGB bytes; false when it does not read.
bool read_png(const std::string &path, png_image &image, std::vector<unsigned char> &rgb) {
  image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

const double kPi = 3.1415926535;

// The example's ocean, built here from its settings as the engine's own
// surface, brought to time t.
class ExampleSurface {
 public:
  explicit ExampleSurface(double t) : surface_(environment()) {
    // Reals of the settings blocks pass through single precision.
    PrimaryWaveParams primary;
    primary.lattice_size = 256;
    primary.small_lattice_spacing = static_cast<float>(0.075);
    primary.large_lattice_spacing = static_cast<float>(0.93);
    surface_.allocate_primary_waves(&primary);
    SwellParams swell;  // added with its block's fixed fields
    swell.direction = 0;
    RippleParams ripple;
    ripple.lattice_spacing = static_cast<float>(0.2);
    WakeParams wake;
    wake.damping = static_cast<float>(0.03);
    wake.boat_speed = 6.0;
    swell_ = surface_.add_new_swell(&swell);
    ripple_ = surface_.add_new_ripple(&ripple);
    wake_ = surface_.add_new_wake(&wake);
    double direction = 20 * kPi / 180, speed = 4.0, glassy = 0, rescale = 1, reference = 0;
    surface_.reset_primary_wave_parameters(&direction, &speed, &glassy, &rescale, &reference);
    double height = 0.35, length = 80, lw = 10, tw = 10, sdir = 35 * kPi / 180, sref = 0;
    surface_.reset_swell_parameters(&swell_, &height, &length, &lw, &tw, &sdir, &sref);
    double rx = 12, ry = 5, rt = -3, rate = 1, rr = 3;  // host (-5, 12) in engine axes
    surface_.reset_ripple_parameters(&ripple_, &rx, &ry, &rt, &rate, &rr);
    double wx = 32, wy = 100, wt = -15, wdir = 90 * kPi / 180, depth = 6.0;
    surface_.reset_wake_parameters(&wake_, &wx, &wy, &wt, &wdir, &depth);
    surface_.evolve_to_time(&t);
  }
  double height(double x, double z) {
    double ex = z, ey = -x;
    return surface_.get_height(&ex, &ey);
  }
  PGOceanSurface &surface() { return surface_; }

 private:
  static PGOceanEnvironment environment() {
    PGOceanEnvironment e;
    e.radius_of_surface = 1.0;
    e.time_period = 0.0;
    return e;
  }
  PGOceanSurface surface_;
  int32_t swell_ = 0, ripple_ = 0, wake_ = 0;
};

TEST(SceneCommands, PointsWithinTheCutoffCarryTheEngineHeightAtZMinusX) {
  CommandRun points = run({"points", example(), "--object", "ocean_grid", "--frame", "1"});
  ASSERT_EQ(points.code, 0) << points.err;
  std::vector<std::vector<double>> rows = numbers(points.out);
  ASSERT_EQ(rows.size(), 256u * 256u);
  ExampleSurface surface(1.0 / 30);
  const double camera[3] = {0, 3.5, -5};
  int inside = 0, beyond = 0;
  for (const std::vector<double> &p : rows) {
    ASSERT_EQ(p.size(), 3u);
    double dx = p[0] - camera[0], dz = p[2] - camera[2];
    // The grid lies at y = 0 before the ocean lifts it.
    double d2 = dx * dx + camera[1] * camera[1] + dz * dz;
    if (d2 < 600.0 * 600.0) {
      ++inside;
      EXPECT_NEAR(p[1], surface.height(p[0], p[2]), 1e-9) << p[0] << " " << p[2];
    } else {
      ++beyond;
      EXPECT_EQ(p[1], 0.0);
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(beyond, 100);
}

// An ocean that asks for object coordinates, on a grid moved away from the
// origin: the host hands it the points in the object's own axes and places
// the lifted points in the world again.
TEST(SceneCommands, ObjectCoordinateDisplacementIsPlacedByTheObjectsMotion) {
  ScratchFolder folder;
  ObjectMesh grid;
  for (int z = 0; z < 3; ++z)
    for (int x = 0; x < 3; ++x) grid.points.push_back({x * 1.5f, 0.25f, z * 2.0f});
  grid.polygons = {{0, 1, 4, 3}};
  write_object(folder.file("grid.lwo"), grid);
  write_file(folder.file("moved.lws"),
             "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFramesPerSecond 30\n"
             "LoadObjectLayer 1 grid.lwo\n"
             "Channel 0\n{ Envelope\n  1\n  Key 10 0 0 0 0 0 0 0 0\n}\n"
             "Channel 1\n{ Envelope\n  1\n  Key 2 0 0 0 0 0 0 0 0\n}\n"
             "Plugin DisplacementHandler 1 KV_HalcyraOcean\n"
             "Osmira Ocean\nworldcoords 0\nlattice_size 32\n"
             "small_lattice_spacing 0.075000\nlarge_lattice_spacing 0.930000\n"
             "random_seed_large 1011 ;\nEndOsmiraOcean\nEndPlugin\n"
             "AddCamera\n");
  CommandRun points = run({"points", folder.file("moved.lws"), "--object", "grid", "--frame", "1"});
  ASSERT_EQ(points.code, 0) << points.err;
  std::vector<std::vector<double>> rows = numbers(points.out);
  ASSERT_EQ(rows.size(), grid.points.size());
  PGOceanEnvironment environment;
  environment.radius_of_surface = 1.0;
  environment.time_period = 0.0;
  PGOceanSurface surface(environment);
  PrimaryWaveParams primary;
  primary.lattice_size = 32;
  primary.small_lattice_spacing = static_cast<float>(0.075);
  primary.large_lattice_spacing = static_cast<float>(0.93);
  ASSERT_EQ(surface.allocate_primary_waves(&primary), 1);
  double direction = 0, speed = 7.5, glassy = 0, rescale = 1, reference = 0, t = 1.0 / 30;
  surface.reset_primary_wave_parameters(&direction, &speed, &glassy, &rescale, &reference);
  surface.evolve_to_time(&t);
  for (size_t i = 0; i < rows.size(); ++i) {
    double x = grid.points[i][0], y = grid.points[i][1], z = grid.points[i][2];
    double ex = z, ey = -x;
    EXPECT_NEAR(rows[i][0], 10 + x, 1e-12);
    EXPECT_NEAR(rows[i][1], 2 + y + surface.get_height(&ex, &ey), 1e-9) << i;
    EXPECT_NEAR(rows[i][2], z, 1e-12);
  }
}

TEST(SceneCommands, MotionFollowsTheSurfacesFloatingPose) {
  CommandRun motion = run({"motion", example(), "--item", "buoy", "--frames", "1-3"});
  ASSERT_EQ(motion.code, 0) << motion.err;
  std::vector<std::vector<double>> rows = numbers(motion.out);
  ASSERT_EQ(rows.size(), 3u);
  for (int frame = 1; frame <= 3; ++frame) {
    const std::vector<double> &row = rows[frame - 1];
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0], frame);
    double t = frame / 30.0;
    ExampleSurface surface(t);
    // The buoy is keyed from x = 3 at 0 s to x = 1 at 2 s, at z = 22.
    double x = 22, y = -(3 - t), z = 0, a = 1.57079632675, b = 0, c = 0, size = 3, o[6];
    surface.surface().fit_object(&x, &y, &z, &a, &b, &c, &size, &o[0], &o[1], &o[2], &o[3], &o[4],
                                 &o[5]);
    const double expected[6] = {-o[1], o[2], o[0], -o[4], o[3] - 1.57079632675, -o[5]};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(row[1 + k], expected[k], 1e-9) << frame << " " << k;
  }
  EXPECT_NE(rows[0][2], 0.0);  // it bobs
}

// The floated buoy's points sit where Floatwise put it: its mesh turned by
// the rotation and moved to the position that motion reports, not level at
// its keyed place.
TEST(SceneCommands, PointsFollowTheItemMotionPlugIns) {
  CommandRun motion = run({"motion", example(), "--item", "buoy", "--frames", "1-1"});
  CommandRun points = run({"points", example(), "--object", "buoy", "--frame", "1"});
  ASSERT_EQ(motion.code, 0) << motion.err;
  ASSERT_EQ(points.code, 0) << points.err;
  std::vector<double> pose = numbers(motion.out).at(0);
  ASSERT_EQ(pose.size(), 7u);
  ASSERT_NE(pose[5], 0.0);  // it pitches
  ObjectMesh buoy;
  std::string error;
  const char *source = std::getenv("OSMIRA_SOURCE_DIR");
  ASSERT_TRUE(read_lwob_file(std::string(source ? source : ".") + "/examples/objects/buoy.lwo",
                             buoy, error))
      << error;
  std::vector<std::vector<double>> rows = numbers(points.out);
  ASSERT_EQ(rows.size(), buoy.points.size());
  double right[3], up[3], forward[3];
  rotation_axes(pose[4], pose[5], pose[6], right, up, forward);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto &p = buoy.points[i];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(rows[i][k], pose[1 + k] + p[0] * right[k] + p[1] * up[k] + p[2] * forward[k],
                  1e-9)
          << i << " " << k;
  }
}

// A displaced object that an item-motion plug-in moves: its displaced
// points are carried along, the displacement kept in the object's axes.
TEST(SceneCommands, DisplacedPointsAreCarriedWithTheObjectsMotion) {
  ScratchFolder folder;
  ObjectMesh grid;
  for (int z = 0; z < 3; ++z)
    for (int x = 0; x < 3; ++x) grid.points.push_back({x * 1.5f, 0.0f, z * 2.0f});
  grid.polygons = {{0, 1, 4, 3}};
  write_object(folder.file("grid.lwo"), grid);
  std::string ocean =
      "Plugin DisplacementHandler 1 KV_HalcyraOcean\n"
      "Osmira Ocean\nworldcoords 0\nlattice_size 32\n"
      "small_lattice_spacing 0.075000\nlarge_lattice_spacing 0.930000\n"
      "random_seed_large 1011 ;\nEndOsmiraOcean\nEndPlugin\n";
  std::string floated =
      "Plugin ItemMotionHandler 1 KV_HalcyraFloatwise\n"
      "Floatwise\nbasesize2 0\nC 1.000000\nEndPlugin\n";
  std::string head =
      "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFramesPerSecond 30\n"
      "LoadObjectLayer 1 grid.lwo\n";
  write_file(folder.file("carried.lws"), head + ocean + floated + "AddCamera\n");
  CommandRun carried =
      run({"points", folder.file("carried.lws"), "--object", "grid", "--frame", "1"});
  write_file(folder.file("still.lws"), head + ocean + "AddCamera\n");
  CommandRun still = run({"points", folder.file("still.lws"), "--object", "grid", "--frame", "1"});
  CommandRun motion =
      run({"motion", folder.file("carried.lws"), "--item", "grid", "--frames", "1-1"});
  ASSERT_EQ(carried.code, 0) << carried.err;
  ASSERT_EQ(still.code, 0) << still.err;
  ASSERT_EQ(motion.code, 0) << motion.err;
  std::vector<std::vector<double>> moved = numbers(carried.out), level = numbers(still.out);
  std::vector<double> pose = numbers(motion.out).at(0);
  ASSERT_NE(pose[5], 0.0);  // it pitches
  ASSERT_EQ(moved.size(), grid.points.size());
  ASSERT_EQ(level.size(), grid.points.size());
  double right[3], up[3], forward[3];
  rotation_axes(pose[4], pose[5], pose[6], right, up, forward);
  for (size_t i = 0; i < moved.size(); ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(
          moved[i][k],
          pose[1 + k] + level[i][0] * right[k] + level[i][1] * up[k] + level[i][2] * forward[k],
          1e-9)
          << i << " " << k;
}

// A camera keyed 100 units up but floated on a flat sea renders from the
// water: a ceiling 5 units up fills the upper half of the image and the
// lower half is sky.
TEST(SceneCommands, RenderLooksFromWhereItemMotionPutTheCamera) {
  ScratchFolder folder;
  ObjectMesh ceiling;
  ceiling.points = {{-1000, 5, 1}, {1000, 5, 1}, {1000, 5, 1000}, {-1000, 5, 1000}};
  ceiling.polygons = {{0, 1, 2, 3}};
  write_object(folder.file("ceiling.lwo"), ceiling);
  write_file(folder.file("floated.lws"),
             "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFramesPerSecond 30\n"
             "LoadObjectLayer 1 ceiling.lwo\n"
             "Plugin DisplacementHandler 1 KV_HalcyraOcean\n"
             "Osmira Ocean\nlattice_size 32\nlinear_rescale2 0\nC 0.000000\n"
             "random_seed_large 1011 ;\nEndOsmiraOcean\nEndPlugin\n"
             "AddCamera\nCameraMotion\nNumChannels 9\n"
             "Channel 1\n{ Envelope\n  1\n  Key 100 0 0 0 0 0 0 0 0\n}\n"
             "ZoomFactor 2\n"
             "Plugin ItemMotionHandler 1 KV_HalcyraFloatwise\n"
             "Floatwise\nbasesize2 0\nC 1.000000\nEndPlugin\n"
             "BackdropColor 0 0 1\n");
  std::string out = folder.file("floated.png");
  CommandRun render = run({"render", folder.file("floated.lws"), "--size", "40x30", "-o", out});
  ASSERT_EQ(render.code, 0) << render.err;
  png_image image;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(read_png(out, image, rgb));
  auto sky = [&](int x, int y) {
    const unsigned char *p = &rgb[3 * (y * 40 + x)];
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
  };
  for (int x : {0, 20, 39}) {
    EXPECT_FALSE(sky(x, 0)) << x;
    EXPECT_TRUE(sky(x, 29)) << x;
  }
}

TEST(SceneCommands, ResaveReproducesTheExampleInBothEncodings) {
  std::string original = file_text(example());
  ScratchFolder folder;
  for (const char *binary : {"", "--binary"}) {
    std::string out = folder.file("resaved.lws");
    std::vector<std::string> args = {"resave", example(), out};
    if (*binary) args.push_back(binary);
    CommandRun resave = run(args);
    ASSERT_EQ(resave.code, 0) << resave.err;
    EXPECT_EQ(file_text(out), original) << binary;
  }
}

// Scenes as the host writes them, by hand: version 3, and version 5 with
// item ids on its object lines; both with the host's own light and camera
// handler blocks and CRLF line ends. Each loads, renders the sea below the
// sky and resaves byte for byte in both encodings.
TEST(SceneCommands, HostWrittenScenesLoadRenderAndResaveAsTheyAre) {
  const std::string scenes = OSMIRA_TEST_SCENES_DIR;
  ScratchFolder folder;
  for (const char *name : {"host_v3.lws", "host_v5.lws"}) {
    SCOPED_TRACE(name);
    const std::string path = scenes + "/" + name;
    Scene scene;
    std::string error;
    ASSERT_TRUE(read_scene(path, scene, error)) << error;
    ASSERT_EQ(scene.items.size(), 4u);
    EXPECT_EQ(scene.items[0].file, "objects/ocean_grid.lwo");
    EXPECT_EQ(scene.items[0].mesh.points.size(), 17u * 17u);
    EXPECT_EQ(scene.items[1].name, "Buoy");
    EXPECT_EQ(scene.items[2].name, "Sun");
    EXPECT_EQ(scene.items[3].name, "Camera");
    std::vector<std::string> classes;
    for (const ScenePluginBlock &block : scene.plugins) classes.push_back(block.class_name);
    EXPECT_EQ(classes, (std::vector<std::string>{"DisplacementHandler", "ItemMotionHandler",
                                                 "LightHandler", "CameraHandler"}));

    std::string out = folder.file("frame.png");
    CommandRun render = run({"render", path, "-o", out});
    ASSERT_EQ(render.code, 0) << render.err;
    png_image image;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(read_png(out, image, rgb));
    ASSERT_EQ(image.width, 64u);  // the scene's frame size
    ASSERT_EQ(image.height, 48u);
    EXPECT_EQ(std::vector<unsigned char>(rgb.begin(), rgb.begin() + 3),
              (std::vector<unsigned char>{102, 153, 230}));  // the backdrop
    const unsigned char *bottom = &rgb[3 * 64 * 47];
    EXPECT_FALSE(bottom[0] == 102 && bottom[1] == 153 && bottom[2] == 230);  // the sea

    for (const char *binary : {"", "--binary"}) {
      std::string resaved = folder.file("resaved.lws");
      std::vector<std::string> args = {"resave", path, resaved};
      if (*binary) args.push_back(binary);
      CommandRun resave = run(args);
      ASSERT_EQ(resave.code, 0) << resave.err;
      EXPECT_EQ(resave.err, "");
      EXPECT_EQ(file_text(resaved), file_text(path)) << binary;
    }
    // Never over itself: the scene stays as it was.
    write_file(folder.file(name), file_text(path));
    CommandRun again = run({"resave", folder.file(name), folder.file(name)});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("is the scene"), std::string::npos) << again.err;
    EXPECT_EQ(file_text(folder.file(name)), file_text(path));
  }
}

TEST(SceneCommands, RenderWritesAnImageWithTheOceanBelowTheSky) {
  ScratchFolder folder;
  std::string out = folder.file("ocean_%d.png");
  CommandRun render = run({"render", example(), "--frames", "1-2", "--size", "160x90", "-o", out});
  ASSERT_EQ(render.code, 0) << render.err;
  for (int frame : {1, 2}) {
    png_image image;
    std::vector<unsigned char> rgb;
    std::string path = folder.file("ocean_" + std::to_string(frame) + ".png");
    ASSERT_TRUE(read_png(path, image, rgb)) << path;
    ASSERT_EQ(image.width, 160u);
    ASSERT_EQ(image.height, 90u);
    // Top row: the sky through the air, bluer than red; the lower third:
    // water, none of it the sky's colour.
    EXPECT_GT(rgb[2], rgb[0]);
    int water = 0;
    for (size_t y = 60; y < 90; ++y)
      for (size_t x = 0; x < 160; ++x) {
        const unsigned char *p = &rgb[3 * (y * 160 + x)];
        if (p[0] != rgb[0] || p[1] != rgb[1] || p[2] != rgb[2]) ++water;
      }
    EXPECT_EQ(water, 30 * 160);
  }
}

}  // namespace

// Shading runs on every core: the image is the same bytes whatever the
// thread count, with the shaders' traced rays and antialiasing.
TEST(SceneCommands, ShadedRenderIsTheSameOnOneThreadAndOnMany) {
  ScratchFolder folder;
  std::vector<std::vector<unsigned char>> images;
  for (const char *threads : {"1", "5"}) {
    std::string out = folder.file(std::string("t") + threads + ".png");
    CommandRun render =
        run({"render", example(), "--size", "96x54", "--aa", "3", "--threads", threads, "-o", out});
    ASSERT_EQ(render.code, 0) << render.err;
    png_image image;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(read_png(out, image, rgb));
    images.push_back(rgb);
  }
  EXPECT_EQ(images[0], images[1]);
  // The water is shaded: the glitter under the low sun is brighter than any
  // plain diffuse water could be. Counted on the near sea alone (the lower
  // third of the frame, well below the horizon), not the bright sky.
  int bright = 0;
  for (size_t i = 96 * 36 * 3; i + 2 < images[0].size(); i += 3)
    if (images[0][i] > 240 && images[0][i + 1] > 240 && images[0][i + 2] > 240) ++bright;
  EXPECT_GT(bright, 20);
}

// The render's rays on either kind of query: the same picture up to the
// rounding of the hits; an unknown kind is refused before anything runs.
TEST(SceneCommands, RaysOnEmbreeOrTheOwnHierarchyGiveThePictureToRounding) {
  // Each render sets what later ones use: put back what was chosen.
  struct Restore {
    RayQueries chosen = default_ray_queries();
    ~Restore() { set_default_ray_queries(chosen); }
  } restore;
  ScratchFolder folder;
  CommandRun bad = run({"render", example(), "--rays", "fast", "-o", folder.file("bad.png")});
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.err.find("--rays fast: 'own' or 'embree'"), std::string::npos) << bad.err;
  if (!embree_available()) {
    CommandRun none = run({"render", example(), "--rays", "embree", "-o", folder.file("e.png")});
    EXPECT_NE(none.code, 0);
    EXPECT_NE(none.err.find("this build has no Embree"), std::string::npos) << none.err;
    return;
  }
  std::vector<std::vector<unsigned char>> images;
  for (const char *rays : {"own", "embree"}) {
    std::string out = folder.file(std::string(rays) + ".png");
    CommandRun render = run({"render", example(), "--size", "96x54", "--rays", rays, "-o", out});
    ASSERT_EQ(render.code, 0) << render.err;
    png_image image;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(read_png(out, image, rgb));
    images.push_back(rgb);
  }
  ASSERT_EQ(images[0].size(), images[1].size());
  size_t differing = 0;
  for (size_t i = 0; i < images[0].size(); ++i) differing += images[0][i] != images[1][i];
  EXPECT_LT(differing, images[0].size() / 20);
}
