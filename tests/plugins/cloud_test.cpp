#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include "engine/cloud_density.h"
#include "host/render/particle_player.h"
#include "host/scene/memory_states.h"
#include "plugins/air/air_filter.h"
#include "plugins/cloud/cloud_filter.h"
#include "sdk/host_access.h"
#include "tests/plugins/cloud_fixtures.h"
#include "tests/plugins/plugin_host.h"

namespace {

const double kDensity = 0.5, kVisibility = 2.0;

// A frame of pixels the filter reads and writes through the host's pixel
// access. The host's functions take no record: they serve the pixel being
// processed, and count the writes each pixel gets.
struct PixelFrame {
  PixelFrame(int w, int h, unsigned char grey, float depth)
      : width(w),
        height(h),
        rgba(size_t(w) * h * 4, grey),
        depths(size_t(w) * h, depth),
        writes(size_t(w) * h, 0) {
    for (size_t p = 0; p < depths.size(); ++p) rgba[4 * p + 3] = 0;
  }
  static PixelFrame *current;
  static size_t pixel;
  static void get_floats(int buffer, int count, float *out) {
    for (int i = 0; i < count; ++i)
      out[i] = buffer + i == HOST_BUFFER_DEPTH ? current->depths[pixel] : 0.0f;
  }
  static void get_bytes(int buffer, int count, unsigned char *out) {
    for (int i = 0; i < count; ++i) {
      int code = buffer + i;
      out[i] = code >= HOST_BUFFER_RED && code <= HOST_BUFFER_ALPHA
                   ? current->rgba[4 * pixel + (code - HOST_BUFFER_RED)]
                   : 0;
    }
  }
  static void set_rgba(unsigned char in[4]) {
    std::memcpy(&current->rgba[4 * pixel], in, 4);
    ++current->writes[pixel];
  }
  void process(PixelFilterInstance &filter) {
    HostPixelAccess a = {};
    a.get_floats = get_floats;
    a.get_bytes = get_bytes;
    a.set_rgba = set_rgba;
    current = this;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        a.sx = x;
        a.sy = y;
        pixel = size_t(y) * size_t(width) + size_t(x);
        filter.process(&a);
      }
    current = nullptr;
  }
  int width, height;
  std::vector<unsigned char> rgba;
  std::vector<float> depths;
  std::vector<int> writes;
};
PixelFrame *PixelFrame::current = nullptr;
size_t PixelFrame::pixel = 0;

// A scene with a camera at (0, 0, -10) looking along +z, one distant light,
// and a 2 x 2 x 2 box of uniform density at the origin.
class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.host.scene.folder = folder.path;
    scene.host.scene.frame_width = 64;
    scene.host.scene.frame_height = 48;
    camera = scene.add(SceneItemKind::Camera, "Camera");
    scene.set(camera, 2, -10.0);
    scene.host.scene.items[camera].zoom_factor = 2.0;
    light = scene.add(SceneItemKind::Light, "Sun");
    scene.set(light, 4, 0.7);  // pitched down
    density_file = folder.file("uniform.lwc");
    write_uniform_density(density_file, 8, float(kDensity));
  }
  static void write_uniform_density(const std::string &path, int n, float value) {
    osmira::CloudGridDims dims = {n, n, n, 2.0, 2.0, 2.0};
    osmira::PGCloudDensityModel model(&dims);
    ASSERT_TRUE(model.allocate_lwc());
    std::fill(model.get_lwc_array(), model.get_lwc_array() + size_t(n) * n * n, value);
    model.set_lwc_file_name(path.c_str());
    ASSERT_TRUE(model.write_lwc_file());
  }
  // A uniform box layer lit by the light.
  std::unique_ptr<CloudLayer> box_layer() {
    std::unique_ptr<CloudLayer> layer(new CloudLayer);
    layer->name = "Box";
    layer->lwc_file_name = density_file;
    layer->density_dims = {8, 8, 8, 2.0, 2.0, 2.0};
    layer->optics_params.nx = layer->optics_params.ny = layer->optics_params.nz = 8;
    layer->optics_params.lx = layer->optics_params.ly = layer->optics_params.lz = 2.0;
    for (double &v : layer->optics_params.visibility) v = kVisibility;
    layer->optics_params.transmission_cut = 1e-6;
    layer->light_ids.push_back(scene.id(light));
    return layer;
  }
  // The filter with the layers, initialised and at a time.
  void start(CloudFilterInstance &filter, double time = 0.0) {
    filter.init();
    filter.new_time(1, time);
  }
  // Transmission and colour of a ray through the filter's clouds.
  int trace(CloudFilterInstance &filter, std::array<double, 3> origin,
            std::array<double, 3> direction, double length, double transmission[3],
            double colour[3] = nullptr) {
    double c[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) transmission[k] = 1.0;
    const int hit = filter.trace_ray(origin.data(), direction.data(), length, c, transmission);
    if (colour) std::memcpy(colour, c, sizeof c);
    return hit;
  }

  PluginHost scene;
  TempFolder folder;
  size_t camera = 0, light = 0;
  std::string density_file;
};

TEST_F(CloudTest, UniformBoxGivesBeerLambertTransmissionAndItsLight) {
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  start(filter);
  ASSERT_TRUE(filter.layers[0]->ready);
  double t[3], colour[3];
  ASSERT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t, colour), 1);
  const double expected = std::exp(-kDensity * 2.0 / kVisibility);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(t[c], expected, 1e-4);
    EXPECT_GT(colour[c], 0.0);  // the light scattered toward the camera
  }
  // A surface through the box's middle halves the path: the transmission
  // is the square root.
  ASSERT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, 10.0, t), 1);
  EXPECT_NEAR(t[0], std::sqrt(expected), 1e-4);
  // A camera inside the cloud sees from where it stands.
  ASSERT_EQ(trace(filter, {0, 0, 0}, {0, 0, 1}, -1.0, t), 1);
  EXPECT_NEAR(t[0], std::sqrt(expected), 1e-4);
  // A surface before the box: the ray never meets it, so the caller lays
  // the plain air of its own path over it.
  EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, 9.0, t), 0);
  EXPECT_EQ(t[0], 1.0);
  // A ray beside the box meets nothing.
  EXPECT_EQ(trace(filter, {3, 0, -10}, {0, 0, 1}, -1.0, t), 0);
}

TEST_F(CloudTest, ChangedPixelsAreExactlyTheBoxSilhouette) {
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  start(filter);
  PixelFrame frame(64, 48, 128, 1e30f);
  const PixelFrame before = frame;
  frame.process(filter);
  // Every pixel is written once, those outside the box with what they were.
  EXPECT_EQ(std::count(frame.writes.begin(), frame.writes.end(), 1), 64 * 48);
  const double aspect = 64.0 / 48.0;
  int inside = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      double d[3] = {(2.0 * (x + 0.5) / 64 - 1.0) * aspect, 1.0 - 2.0 * (y + 0.5) / 48, 2.0};
      // The ray's path through the box [-1, 1]^3, grown or shrunk by m.
      auto path = [&](double m) {
        const double o[3] = {0, 0, -10};
        double t0 = 0, t1 = 1e30;
        for (int a = 0; a < 3; ++a) {
          if (d[a] == 0) {
            if (std::fabs(o[a]) > 1 + m) return 0.0;
            continue;
          }
          double ta = (-1 - m - o[a]) / d[a], tb = (1 + m - o[a]) / d[a];
          if (ta > tb) std::swap(ta, tb);
          t0 = std::max(t0, ta);
          t1 = std::min(t1, tb);
        }
        return t1 > t0 ? t1 - t0 : 0.0;
      };
      const size_t p = size_t(y) * 64 + size_t(x);
      const bool changed = std::memcmp(&frame.rgba[4 * p], &before.rgba[4 * p], 4) != 0;
      if (path(-0.01) > 0.0) {
        EXPECT_TRUE(changed) << x << " " << y;
        // The covered pixel's alpha rises with the cloud's opacity.
        EXPECT_GT(frame.rgba[4 * p + 3], 0);
        ++inside;
      } else if (path(0.01) == 0.0) {
        EXPECT_FALSE(changed) << x << " " << y;
      }
    }
  EXPECT_GT(inside, 20);
}

TEST_F(CloudTest, PixelsAtTheCameraOrWithoutADistanceAreNoPathToInfinity) {
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  start(filter);
  for (float depth : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    PixelFrame frame(64, 48, 100, depth);
    frame.rgba[4 * (24 * 64 + 32) + 3] = 255;
    const PixelFrame before = frame;
    frame.process(filter);
    EXPECT_EQ(frame.rgba, before.rgba) << depth;
  }
}

// A procedural setting that is no number (a block may carry "inf" or
// "nan") makes a cloud of no numbers: its pixels are written with bytes of
// their own, never a conversion of a value that is none.
TEST_F(CloudTest, ACloudOfNoNumbersWritesDefinedBytes) {
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  filter.layers[0]->lwc_file_name.reset();
  filter.layers[0]->length_scale = std::numeric_limits<double>::infinity();
  start(filter);
  PixelFrame frame(64, 48, 100, 1e30f);
  for (size_t p = 0; p < frame.depths.size(); ++p) frame.rgba[4 * p + 3] = 77;
  frame.process(filter);
  const size_t centre = 24 * 64 + 32;
  double t[3];
  ASSERT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 1);
  ASSERT_TRUE(std::isnan(t[0]));  // the case this test is about
  EXPECT_EQ(frame.rgba[4 * centre + 3], 77);
  EXPECT_EQ(frame.rgba[4 * centre], 0);
}

// With an air instance the clouds take its haze: behind the farthest cloud,
// in front of the nearest, and alone on pixels without clouds; a pixel at
// the camera gets none.
TEST_F(CloudTest, AirHazeIsAppliedAroundTheClouds) {
  AirFilterInstance air;
  air.set_sun_light(scene.id(light));
  air.init();
  air.new_time(1, 0.0);
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  start(filter);
  // The sun reaches the cloud through the air: dimmed, never brightened by
  // the light of its own disc.
  const CloudLightRecord &sun = filter.layers[0]->render_lights.at(0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GT(sun.colour[c], 0.5);
    EXPECT_LT(sun.colour[c], 1.0);
  }
  double t_air[3], c_air[3];
  ASSERT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t_air, c_air), 1);
  // The transmission is the clouds' alone; the colour gained the haze.
  EXPECT_NEAR(t_air[0], std::exp(-kDensity * 2.0 / kVisibility), 1e-4);
  double S[3] = {0, 0, 0}, T[3];
  const double origin[3] = {0, 0, -10}, along[3] = {0, 0, 1};
  ASSERT_TRUE(air.haze_along_ray(origin, along, 9.0, S, T));
  for (int c = 0; c < 3; ++c) EXPECT_LT(T[c], 1.0);

  PixelFrame frame(64, 48, 100, 1e30f);
  PixelFrame at_camera(64, 48, 100, 0.0f);
  const PixelFrame before = frame;
  frame.process(filter);
  at_camera.process(filter);
  // A corner pixel of sky, beside the cloud: hazed to infinity.
  EXPECT_NE(std::memcmp(&frame.rgba[0], &before.rgba[0], 3), 0);
  EXPECT_EQ(frame.rgba[3], before.rgba[3]);
  EXPECT_EQ(at_camera.rgba, before.rgba);
}

// A surface behind a cloud gets the haze between the cloud's far side and
// itself, not that of the ray's whole length again.
TEST_F(CloudTest, TheHazeBehindACloudRunsOnlyToTheSurface) {
  AirFilterInstance air;
  air.set_sun_light(scene.id(light));
  air.init();
  air.new_time(1, 0.0);
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  start(filter);
  const double origin[3] = {0, 0, -10}, along[3] = {0, 0, 1}, far_side[3] = {0, 0, 1};
  double front_S[3] = {0, 0, 0}, front[3];
  ASSERT_TRUE(air.haze_along_ray(origin, along, 9.0, front_S, front));
  for (double distance : {11.001, 11.5, 20.0}) {
    // The colour behind goes through the haze behind, the cloud and the
    // haze in front: its weight is the three transmittances.
    double dark[3] = {0, 0, 0}, light_colour[3] = {1, 1, 1};
    double t_dark[3] = {1, 1, 1}, t_light[3] = {1, 1, 1};
    ASSERT_EQ(filter.trace_ray(origin, along, distance, dark, t_dark), 1);
    ASSERT_EQ(filter.trace_ray(origin, along, distance, light_colour, t_light), 1);
    double behind_S[3] = {0, 0, 0}, behind[3];
    ASSERT_TRUE(air.haze_along_ray(far_side, along, distance - 11.0, behind_S, behind));
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(light_colour[c] - dark[c], behind[c] * t_dark[c] * front[c], 1e-9)
          << "distance " << distance << " channel " << c;
  }
}

TEST_F(CloudTest, CloudFollowsItsParentFromFrameToFrame) {
  const size_t parent = scene.add(SceneItemKind::Object, "Carrier");  // a null: no points
  scene.host.scene.items[parent].channels[0].keys = {{0.0, 0.0}, {1.0, 5.0}};
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  filter.layers[0]->parent = scene.id(parent);
  start(filter, 0.0);
  double t[3];
  EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 1);
  EXPECT_EQ(trace(filter, {5, 0, -10}, {0, 0, 1}, -1.0, t), 0);
  filter.new_time(2, 1.0);
  EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 0);
  EXPECT_EQ(trace(filter, {5, 0, -10}, {0, 0, 1}, -1.0, t), 1);
  EXPECT_NEAR(t[0], std::exp(-kDensity * 2.0 / kVisibility), 1e-4);
}

// A parent scaled by 2 doubles the cloud in the world; entry distances and
// the length inside stay in world units.
TEST_F(CloudTest, AScaledParentKeepsDistancesInWorldUnits) {
  const size_t parent = scene.add(SceneItemKind::Object, "Carrier");  // a null
  for (int channel = 6; channel < 9; ++channel) scene.set(parent, channel, 2.0);
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  filter.layers[0]->parent = scene.id(parent);
  start(filter);
  const double origin[3] = {0, 0, -10}, along[3] = {0, 0, 1};
  CloudRayHit hit;
  ASSERT_EQ(filter.layers[0]->intersect_ray(origin, along, &hit), 1);
  EXPECT_NEAR(hit.entry, 8.0, 1e-3);
  EXPECT_NEAR(hit.length, 4.0, 1e-3);
  const double beside[3] = {1.5, 0, -10};
  EXPECT_EQ(filter.layers[0]->intersect_ray(beside, along, &hit), 1);
}

TEST_F(CloudTest, OverlappingCloudsMultiplyTheirTransmissions) {
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  filter.layers.push_back(box_layer());
  start(filter);
  double t[3];
  ASSERT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 1);
  EXPECT_NEAR(t[0], std::exp(-2 * kDensity * 2.0 / kVisibility), 1e-4);
}

// Two unlike clouds along one ray: the farther is integrated first and the
// nearer over it; at equal entry distances the later layer of the list
// counts as the farther.
TEST_F(CloudTest, TheFartherCloudIsIntegratedFirstAndTiesTakeTheLaterLayerFirst) {
  const size_t near_carrier = scene.add(SceneItemKind::Object, "Near");  // nulls
  const size_t far_carrier = scene.add(SceneItemKind::Object, "Far");
  scene.set(far_carrier, 2, 5.0);
  // A layer on a carrier; the murky one lets less through and lights less.
  auto layer_on = [&](size_t carrier, bool murky) {
    std::unique_ptr<CloudLayer> layer = box_layer();
    layer->parent = scene.id(carrier);
    if (murky)
      for (double &v : layer->optics_params.visibility) v = kVisibility / 4;
    return layer;
  };
  struct Ray {
    double colour[3], transmission[3];
  };
  auto through = [&](std::vector<std::unique_ptr<CloudLayer>> layers) {
    CloudFilterInstance filter;
    for (std::unique_ptr<CloudLayer> &layer : layers) filter.layers.push_back(std::move(layer));
    start(filter);
    Ray ray;
    EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, ray.transmission, ray.colour), 1);
    return ray;
  };
  auto one = [&](size_t carrier, bool murky) {
    std::vector<std::unique_ptr<CloudLayer>> layers;
    layers.push_back(layer_on(carrier, murky));
    return through(std::move(layers));
  };
  auto two = [&](size_t first, bool first_murky, size_t second, bool second_murky) {
    std::vector<std::unique_ptr<CloudLayer>> layers;
    layers.push_back(layer_on(first, first_murky));
    layers.push_back(layer_on(second, second_murky));
    return through(std::move(layers));
  };
  struct Case {
    const char *what;
    size_t first, second;
    bool first_murky, second_murky;
    bool first_is_behind;
  } cases[] = {
      {"the far cloud listed first", far_carrier, near_carrier, false, true, true},
      {"the far cloud listed second", near_carrier, far_carrier, true, false, false},
      {"equal entries", near_carrier, near_carrier, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Ray a = one(c.first, c.first_murky), b = one(c.second, c.second_murky);
    const Ray &behind = c.first_is_behind ? a : b, &front = c.first_is_behind ? b : a;
    const Ray both = two(c.first, c.first_murky, c.second, c.second_murky);
    for (int k = 0; k < 3; ++k) {
      const double expected = behind.colour[k] * front.transmission[k] + front.colour[k];
      const double reversed = front.colour[k] * behind.transmission[k] + behind.colour[k];
      ASSERT_GT(std::fabs(expected - reversed), 1e-3);
      EXPECT_NEAR(both.colour[k], expected, 1e-9);
      EXPECT_NEAR(both.transmission[k], a.transmission[k] * b.transmission[k], 1e-12);
    }
  }
}

TEST_F(CloudTest, CloudsThatCannotBePreparedAreSkipped) {
  struct Case {
    const char *what;
    int nx, ny, nz;
    double lx;
    const char *file;
  } cases[] = {
      {"no nodes", 0, 8, 8, 2.0, nullptr},
      {"one node along an axis", 1, 8, 8, 2.0, nullptr},
      {"a negative count", -8, 8, 8, 2.0, nullptr},
      {"too many along an axis", 100000, 2, 2, 2.0, nullptr},
      {"a product beyond the bound", 4096, 4096, 4096, 2.0, nullptr},
      {"a product beyond 32 bits", INT_MAX, INT_MAX, INT_MAX, 2.0, nullptr},
      {"no size", 8, 8, 8, 0.0, nullptr},
      {"an infinite size", 8, 8, 8, std::numeric_limits<double>::infinity(), nullptr},
      {"a missing density file", 8, 8, 8, 2.0, "missing.lwc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CloudFilterInstance filter;
    filter.layers.push_back(box_layer());
    CloudLayer &layer = *filter.layers[0];
    layer.lwc_file_name.reset();
    if (c.file) layer.lwc_file_name = folder.file(c.file);
    layer.density_dims = {c.nx, c.ny, c.nz, c.lx, 2.0, 2.0};
    start(filter);
    EXPECT_EQ(layer.ready, 0);
    EXPECT_EQ(layer.density_model, nullptr);
    EXPECT_EQ(layer.optics, nullptr);
    double t[3];
    EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 0);
  }
}

TEST_F(CloudTest, EveryPrefixOfADensityFileIsRefused) {
  const std::vector<unsigned char> whole = read_all(density_file);
  ASSERT_EQ(whole.size(), 20u + 2 * 512);
  const std::string name = folder.file("cut.lwc");
  for (size_t n = 0; n < whole.size(); n += (n < 40 ? 1 : 97)) {
    write_bytes(name, std::vector<unsigned char>(whole.begin(), whole.begin() + long(n)));
    CloudLayer layer;
    layer.lwc_file_name = name;
    EXPECT_EQ(layer.init_render(), 0) << n;
    EXPECT_EQ(layer.ready, 0);
  }
}

// An edited copy taken on a live cloud: new parameters reach its lighting
// object, a new grid rebuilds its render data, whether the copy changes the
// lighting's grid alone or, as the panel does, both grids; the layer taken
// is the one the copy names, and layers no cloud names leave.
TEST_F(CloudTest, EditedSettingsOnALiveCloud) {
  for (bool both : {false, true}) {
    CloudFilterInstance filter;
    filter.layers.push_back(box_layer());
    filter.layers.push_back(box_layer());
    filter.layers[0]->lwc_file_name.reset();  // procedural
    start(filter);
    ASSERT_TRUE(filter.layers[0]->ready);
    const CloudLayer *live = filter.layers[0].get();
    CloudFilterSettings edited = filter.settings();
    ASSERT_EQ(edited.clouds.size(), 2u);
    EXPECT_EQ(edited.clouds[1].layer, 1);
    edited.clouds.pop_back();
    CloudSettings &cloud = edited.clouds[0].settings;
    cloud.optics_params.nx = cloud.optics_params.ny = cloud.optics_params.nz = 16;
    if (both) cloud.density_dims.nx = cloud.density_dims.ny = cloud.density_dims.nz = 16;
    filter.apply_options(edited);
    ASSERT_EQ(filter.layers.size(), 1u);
    CloudLayer &layer = *filter.layers[0];
    EXPECT_EQ(&layer, live) << both;
    ASSERT_TRUE(layer.ready);
    EXPECT_EQ(layer.density_model->node_count(), 16u * 16 * 16) << both;
    EXPECT_EQ(layer.optics->parameters().nx, 16);
    EXPECT_EQ(layer.changed, 0);
    filter.new_time(1, 0.0);
    double t[3];
    EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 1);
    EXPECT_LT(t[0], 1.0);

    // The same grid: the lighting takes the new visibility, nothing is
    // rebuilt.
    edited = filter.settings();
    for (double &v : edited.clouds[0].settings.optics_params.visibility) v = 0.5;
    const osmira::PGCloudDensityModel *model = layer.density_model.get();
    filter.apply_options(edited);
    EXPECT_EQ(filter.layers[0]->density_model.get(), model);
    EXPECT_DOUBLE_EQ(filter.layers[0]->optics->parameters().visibility[0], 1.0 / 0.5);
  }
}

// The engine's turbulence transforms even counts only. An odd count runs on
// the next even one at the same node spacing: the cloud's nodes are the
// first ones of that even grid, and the cloud keeps the count it was given,
// which the scene saves.
TEST_F(CloudTest, AnOddProceduralCountRunsOnTheNextEvenOne) {
  const double spacing = 0.25;
  struct Case {
    int nx, ny, nz;
  } cases[] = {{9, 8, 8}, {8, 9, 8}, {8, 8, 9}, {9, 9, 9}};
  for (const Case &c : cases) {
    const int counts[3] = {c.nx, c.ny, c.nz};
    CloudLayer odd, even;
    odd.density_dims = {
        c.nx, c.ny, c.nz, spacing * (c.nx - 1), spacing * (c.ny - 1), spacing * (c.nz - 1)};
    const int ex = c.nx + c.nx % 2, ey = c.ny + c.ny % 2, ez = c.nz + c.nz % 2;
    even.density_dims = {ex, ey, ez, spacing * (ex - 1), spacing * (ey - 1), spacing * (ez - 1)};
    for (CloudLayer *layer : {&odd, &even}) {
      ASSERT_EQ(layer->create_density_model(), 1);
      ASSERT_EQ(layer->fill_density(), 1);
    }
    osmira::CloudGridDims model;
    odd.density_model->get_dimensions(&model);
    EXPECT_EQ(model.nx, c.nx);
    EXPECT_EQ(model.ny, c.ny);
    EXPECT_EQ(model.nz, c.nz);
    int positive = 0, differing = 0;
    for (int i = 0; i < counts[0]; ++i)
      for (int j = 0; j < counts[1]; ++j)
        for (int k = 0; k < counts[2]; ++k) {
          const float v = odd.density_model->get_lwc_value_at_point(&i, &j, &k);
          positive += v > 0.0f;
          differing += v != even.density_model->get_lwc_value_at_point(&i, &j, &k);
        }
    EXPECT_EQ(positive, c.nx * c.ny * c.nz) << c.nx << c.ny << c.nz;
    EXPECT_EQ(differing, 0) << c.nx << c.ny << c.nz;
  }

  // In the filter: the cloud shows, and keeps its count.
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  CloudLayer &layer = *filter.layers[0];
  layer.lwc_file_name.reset();
  layer.density_dims.nx = layer.optics_params.nx = 9;
  start(filter);
  ASSERT_TRUE(layer.ready);
  EXPECT_EQ(layer.density_dims.nx, 9);
  EXPECT_EQ(layer.optics_params.nx, 9);
  double t[3];
  EXPECT_EQ(trace(filter, {0, 0, -10}, {0, 0, 1}, -1.0, t), 1);
  EXPECT_LT(t[0], 1.0);
}

TEST_F(CloudTest, FailedDensityWriteIsAFailure) {
  CloudLayer layer;
  layer.density_dims = {8, 8, 8, 2, 2, 2};
  ASSERT_TRUE(layer.create_density_model());
  ASSERT_TRUE(layer.fill_density());
  EXPECT_EQ(layer.write_density_file(folder.file("no/such/folder.lwc").c_str()), 0);
  EXPECT_EQ(layer.write_density_file(folder.file("made.lwc").c_str()), 1);
  EXPECT_EQ(read_all(folder.file("made.lwc")).size(), 20u + 2 * 512);
}

TEST_F(CloudTest, LightsInUseAndRenumbered) {
  const size_t second = scene.add(SceneItemKind::Light, "Fill");
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  filter.layers.push_back(box_layer());
  filter.layers[1]->light_ids.push_back(scene.id(second));
  const HostItemID *used = filter.use_items();
  EXPECT_EQ(used[0], scene.id(light));
  EXPECT_EQ(used[1], scene.id(light));
  EXPECT_EQ(used[2], scene.id(second));
  EXPECT_EQ(used[3], HOST_ITEM_NONE);
  const HostItemID a = scene.id(light), b = scene.id(second);
  const HostItemID pairs[] = {a, b, b, a, HOST_ITEM_NONE};
  filter.change_id(pairs);
  EXPECT_EQ(filter.layers[1]->light_ids[0], b);
  EXPECT_EQ(filter.layers[1]->light_ids[1], a);
}

TEST_F(CloudTest, MoreLightsThanTheOpticsHoldAreLeftOut) {
  CloudFilterInstance filter;
  filter.layers.push_back(box_layer());
  for (int k = 0; k < 150; ++k) filter.layers[0]->light_ids.push_back(scene.id(light));
  start(filter);
  ASSERT_TRUE(filter.layers[0]->ready);
  EXPECT_EQ(filter.layers[0]->optics->light_count(), osmira::PGCloudOptics::MAX_LIGHTS);
}

// Particles: the stand-in's player reads our particle files.
class ParticleTest : public CloudTest {
 protected:
  static uint32_t bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
  }
  // Particles at x = 0, 0.5, -0.5, 0.25, -0.25, 0.6 (host axes) of the given
  // sizes, ages and colours.
  std::vector<unsigned char> particles(const std::vector<float> &sizes,
                                       const std::vector<float> &ages,
                                       const std::vector<uint32_t> &colours) {
    const float xs[] = {0, 0.5f, -0.5f, 0.25f, -0.25f, 0.6f};
    std::vector<ParticleChannel> channels(3);
    channels[0].tag = "POSN";
    channels[1].tag = "PSIZ";
    channels[2].tag = "PAGE";
    for (size_t i = 0; i < sizes.size(); ++i) {
      channels[0].values.insert(channels[0].values.end(), {bits(xs[i]), bits(0), bits(0)});
      channels[1].values.push_back(bits(sizes[i]));
      channels[2].values.push_back(bits(ages[i]));
    }
    if (!colours.empty()) channels.push_back({"COLR", colours});
    return particle_file_bytes(uint32_t(sizes.size()), 1, channels);
  }
  std::unique_ptr<CloudLayer> particle_layer(const std::vector<unsigned char> &file) {
    write_bytes(folder.file("puffs.hprt"), file);
    std::unique_ptr<CloudLayer> layer = box_layer();
    layer->lwc_file_name.reset();
    layer->particle_file_name = std::string("puffs.hprt");
    layer->usevorteldata = 1;
    layer->length_scale = 1.0;
    layer->average_density = 2.0;
    layer->density_dims = {16, 16, 16, 2, 2, 2};
    layer->optics_params.nx = layer->optics_params.ny = layer->optics_params.nz = 16;
    return layer;
  }
  static float total(const CloudLayer &layer) {
    const float *lwc = layer.density_model->get_lwc_array();
    double sum = 0;
    for (size_t e = 0; e < 16 * 16 * 16; ++e) sum += lwc[e];
    return float(sum);
  }
};

TEST_F(ParticleTest, ParticlesAreSplattedAndCapped) {
  std::unique_ptr<CloudLayer> layer = particle_layer(particles({0.3f, 0.3f}, {0.0f, 0.0f}, {}));
  ASSERT_EQ(layer->init_render(), 1);
  EXPECT_EQ(layer->particles_loaded, 1);
  const float two = total(*layer);
  EXPECT_GT(two, 0.0f);
  const float *lwc = layer->density_model->get_lwc_array();
  for (size_t e = 0; e < 16 * 16 * 16; ++e) ASSERT_LE(lwc[e], 2.0f);
  // Splatting the same particle again never raises a cell above the strength.
  std::vector<float> grid(16 * 16 * 16, 0.0f);
  const double centre[3] = {0, 0, 0};
  splat_particle(centre, 0.3, 2.0, grid.data(), layer->density_dims);
  splat_particle(centre, 0.3, 2.0, grid.data(), layer->density_dims);
  for (float v : grid) ASSERT_LE(v, 2.0f);
  EXPECT_EQ(*std::max_element(grid.begin(), grid.end()), 2.0f);
  layer->release_particles();
  EXPECT_EQ(standin_particle_files_open(), 0);
}

// A particle whose centre lies well beyond a large box still reaches every
// cell within its radius.
TEST(SplatParticle, AFarParticleReachesTheCellsWithinItsRadius) {
  const osmira::CloudGridDims dims = {8, 8, 8, 10.0, 10.0, 10.0};
  std::vector<float> grid(8 * 8 * 8, 0.0f);
  const double centre[3] = {40.0, 0.0, 0.0}, radius = 100.0, strength = 3.0;
  splat_particle(centre, radius, strength, grid.data(), dims);
  for (float v : grid) ASSERT_GT(v, 0.0f);
  // Cell (0, 4, 4) lies 45 from the particle's base cell along x.
  const double t2 = 9.0 * 45.0 * 45.0 / (radius * radius);
  const double f = 1.0 - 4.0 * t2 * t2 * t2 / 6561.0 + 17.0 * t2 * t2 / 729.0 - 22.0 * t2 / 81.0;
  EXPECT_FLOAT_EQ(grid[(0 * 8 + 4) * 8 + 4], float(f * strength));
}

TEST_F(ParticleTest, DeadTransparentAndAbsurdParticlesAddNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One live particle, then: dead (age -1), fully transparent, and sizes
  // that are infinite, not a number, negative.
  std::unique_ptr<CloudLayer> one = particle_layer(particles({0.3f}, {0.0f}, {}));
  ASSERT_EQ(one->init_render(), 1);
  const float alone = total(*one);
  one->release_particles();
  std::unique_ptr<CloudLayer> many = particle_layer(particles(
      {0.3f, 0.3f, 0.3f, inf, nan, -1.0f}, {0, -1.0f, 0, 0, 0, 0}, {0, 0, 0xff000000u, 0, 0, 0}));
  ASSERT_EQ(many->init_render(), 1);
  EXPECT_FLOAT_EQ(total(*many), alone);
  many->release_particles();
  // A huge particle fills the box without running away.
  std::unique_ptr<CloudLayer> huge = particle_layer(particles({1e30f}, {0.0f}, {}));
  ASSERT_EQ(huge->init_render(), 1);
  EXPECT_FLOAT_EQ(total(*huge), 2.0f * 16 * 16 * 16);
  huge->release_particles();
}

TEST_F(ParticleTest, WithoutTheParticlePlayerTheCloudIsEmpty) {
  scene.host.withheld.insert(HOST_SERVICE_PARTICLES);
  std::unique_ptr<CloudLayer> layer = particle_layer(particles({0.3f}, {0.0f}, {}));
  ASSERT_EQ(layer->init_render(), 1);
  EXPECT_EQ(layer->particles_loaded, 0);
  EXPECT_EQ(layer->particle_service, nullptr);
  EXPECT_EQ(total(*layer), 0.0f);
  layer->release_particles();
}

TEST_F(ParticleTest, DisabledCloudStillOpensItsParticlesUntilCleanup) {
  CloudFilterInstance filter;
  filter.layers.push_back(particle_layer(particles({0.3f}, {0.0f}, {})));
  filter.layers[0]->disabled = 1;
  start(filter);
  EXPECT_EQ(filter.layers[0]->ready, 0);
  EXPECT_EQ(standin_particle_files_open(), 1);
  filter.cleanup();
  EXPECT_EQ(standin_particle_files_open(), 0);
}

TEST_F(ParticleTest, EveryPrefixOfAParticleFileIsRefused) {
  const std::vector<unsigned char> whole =
      particles({0.3f, 0.2f}, {0.0f, 1.0f}, {0x10000000u, 0x20000000u});
  const HostParticleOps *ops = standin_particle_services()->ops;
  const std::string name = folder.file("cut.hprt");
  int32_t info[2];
  for (size_t n = 0; n < whole.size(); ++n) {
    write_bytes(name, std::vector<unsigned char>(whole.begin(), whole.begin() + long(n)));
    EXPECT_EQ(ops->open("cut.hprt", info), 0) << n;
  }
  write_bytes(name, whole);
  ASSERT_EQ(ops->open("cut.hprt", info), 1);
  EXPECT_EQ(info[1], 2);
  EXPECT_EQ(ops->channel_size("cut.hprt", "COLR"), 8);
  EXPECT_EQ(ops->channel_size("cut.hprt", "POSN"), 24);
  ops->close("cut.hprt");
  // A name that leaves the scene's folder is not read.
  EXPECT_EQ(ops->open("../cut.hprt", info), 0);
}

// Two cloud layers may name one particle file: each open counts, and the
// first close leaves the file to the other.
TEST_F(ParticleTest, OpensOfOneNameShareTheFileUntilTheLastClose) {
  write_bytes(folder.file("shared.hprt"), particles({0.3f, 0.2f}, {0.0f, 1.0f}, {}));
  const HostParticleOps *ops = standin_particle_services()->ops;
  int32_t info[2] = {0, 0};
  ASSERT_EQ(ops->open("shared.hprt", info), 1);
  ASSERT_EQ(ops->open("shared.hprt", info), 1);
  EXPECT_EQ(info[1], 2);
  EXPECT_EQ(ops->close("shared.hprt"), 1);
  EXPECT_EQ(standin_particle_files_open(), 1);
  unsigned char raw[8] = {0};
  ASSERT_EQ(ops->channel_size("shared.hprt", "PSIZ"), 8);
  EXPECT_EQ(ops->read_channel("shared.hprt", 0, "PSIZ", raw), 0);
  const uint32_t second = (uint32_t(raw[4]) << 24) | (uint32_t(raw[5]) << 16) |
                          (uint32_t(raw[6]) << 8) | uint32_t(raw[7]);
  EXPECT_EQ(second, bits(0.2f));  // the second particle's size, as stored
  EXPECT_EQ(ops->close("shared.hprt"), 1);
  EXPECT_EQ(standin_particle_files_open(), 0);
  EXPECT_EQ(ops->close("shared.hprt"), 0);
  // A refused open of a name already open leaves the open one as it was.
  write_bytes(folder.file("shared.hprt"), std::vector<unsigned char>{'x'});
  ASSERT_EQ(ops->open("shared.hprt", info), 0);
  EXPECT_EQ(standin_particle_files_open(), 0);
}

#ifndef _WIN32
// The header is read and checked first: a file that is not a particle file
// is refused without reading the rest of it (here a pipe whose writer would
// otherwise have to deliver all of its bytes).
TEST_F(ParticleTest, ABadHeaderIsRefusedBeforeTheRestIsRead) {
  const std::string path = folder.file("pipe.hprt");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  void (*const old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  const size_t total = size_t(1) << 20;
  size_t written = 0;
  std::atomic<bool> opened(false);
  std::thread writer([&] {
    int fd = ::open(path.c_str(), O_WRONLY);
    opened = true;
    if (fd < 0) return;
    std::vector<unsigned char> bytes(total, 'x');  // no "HPRT0001" header
    while (written < total) {
      ssize_t n = ::write(fd, bytes.data() + written, total - written);
      if (n <= 0) break;
      written += size_t(n);
    }
    ::close(fd);
  });
  int32_t info[2];
  EXPECT_EQ(standin_particle_services()->ops->open("pipe.hprt", info), 0);
  // Should the player not have opened the pipe at all (a name that is no
  // plain file is refused unopened), the writer's open still returns (and
  // its writes then fail) instead of waiting for ever: a reader is held
  // open until the writer's open has returned.
  const int unblock = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  while (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (unblock >= 0) ::close(unblock);
  writer.join();
  EXPECT_LT(written, total);
  std::signal(SIGPIPE, old_pipe);
}
#endif

}  // namespace
