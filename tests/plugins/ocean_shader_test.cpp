#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "foundation/settings_io.h"
#include "host/render/renderer.h"
#include "plugins/air/air_filter.h"
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/volume/volume_shader.h"
#include "sdk/host_access.h"
#include "tests/plugins/plugin_host.h"

namespace {

std::vector<std::string> text_of(OceanShaderInstance &shader) {
  TextStateBuffer out;
  SaveState state = out.save_state();
  shader.save(state);
  return out.lines();
}

std::vector<unsigned char> bytes_of(OceanShaderInstance &shader) {
  BinaryStateBuffer out;
  SaveState state = out.save_state();
  shader.save(state);
  return out.bytes();
}

void load_text(OceanShaderInstance &shader, const std::vector<std::string> &lines) {
  TextStateBuffer in(lines);
  LoadState state = in.load_state();
  shader.load(state);
}

std::unique_ptr<OceanBump> new_bump(const char *name, int size, double spacing) {
  std::unique_ptr<OceanBump> bump(new OceanBump());
  bump->name = name;
  bump->params.lattice_size = size;
  bump->params.lattice_spacing = spacing;
  return bump;
}

TEST(OceanShaderSettings, BothEncodingsReproduceEveryFieldAndWriteNoPictureEntry) {
  OceanShaderInstance a;
  a.settings.optics_params.wind_speed = 7.25;
  a.settings.optics_params.water_type = 3;
  a.settings.optics_params.glitter_width_scale = 1.5;
  a.settings.floor_colour[1] = 40;
  a.settings.sky_colour[2] = 200;
  a.settings.ray_depth_limit = 3;
  a.settings.colour_scaling = 2;
  a.settings.murkiness->set_constant(12.5);
  a.settings.picture_rotation->set_constant(30);
  a.settings.bumps.append(new_bump("Chop", 64, 0.1));
  a.settings.bumps.append(new_bump("Fine ripples", 32, 0.02));
  a.settings.bumps[1].direction->set_constant(45);
  std::vector<std::string> text = text_of(a);
  for (const std::string &line : text) EXPECT_NE(line, " 34");

  OceanShaderInstance b;
  load_text(b, text);
  EXPECT_EQ(text_of(b), text);
  EXPECT_EQ(b.settings.optics_params.water_type, 3);
  EXPECT_EQ(b.settings.ray_depth_limit, 3);
  EXPECT_EQ(b.settings.floor_colour[1], 40);
  EXPECT_DOUBLE_EQ(b.settings.murkiness->constant(), 12.5);
  ASSERT_EQ(b.settings.bumps.size(), 2u);
  EXPECT_EQ(b.settings.bumps[1].name, "Fine ripples");
  EXPECT_EQ(b.settings.bumps[1].params.lattice_size, 32);
  EXPECT_DOUBLE_EQ(b.settings.bumps[1].direction->constant(), 45);

  std::vector<unsigned char> bytes = bytes_of(a);
  BinaryStateBuffer in;
  SaveState write = in.save_state();
  a.save(write);
  OceanShaderInstance c;
  LoadState read = in.load_state();
  c.load(read);
  EXPECT_EQ(bytes_of(c), bytes);
  EXPECT_EQ(text_of(c), text);
}

// A copy of the settings is the panel's to edit: its bumps are the same
// bumps (their serials with them) with values of their own and no model; a
// clone is a new bump.
TEST(OceanShaderSettings, CopiesHoldTheirOwnBumpsAndCloneMakesANewOne) {
  OceanShaderInstance shader;
  shader.settings.bumps.append(new_bump("Chop", 16, 0.1));
  shader.init();
  const OceanShaderSettings copy = shader.settings;
  ASSERT_EQ(copy.bumps.size(), 1u);
  const OceanBump &mine = shader.settings.bumps[0], &theirs = copy.bumps[0];
  EXPECT_EQ(theirs.serial(), mine.serial());
  EXPECT_EQ(theirs.name, "Chop");
  EXPECT_EQ(theirs.params.lattice_size, 16);
  EXPECT_NE(mine.model, nullptr);
  EXPECT_EQ(theirs.model, nullptr);
  theirs.direction->set_constant(45);
  EXPECT_EQ(mine.direction->constant(), 0);
  std::unique_ptr<OceanBump> clone = theirs.clone();
  EXPECT_NE(clone->serial(), theirs.serial());
  EXPECT_EQ(clone->direction->constant(), 45);
  EXPECT_NE(clone->direction.get(), theirs.direction.get());
  shader.cleanup();
}

TEST(OceanShaderSettings, OlderLayoutsLoadTheirFields) {
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    double upwelling_blue;
    int sky_red, ray_limit, bumps;
    double visibility, murkiness;
  };
  const std::vector<Case> cases = {
      // wave scale, wind, glassiness, type, upwelling, index, glitter, ...
      {"v2",
       {"v2", "0.5", "6", "0", "1", "0.2", "1.33", "1", "1", "0", "0"},
       0.2,
       48,
       1,
       0,
       1.0,
       0},
      {"v3",
       {"v3", "0.5", "6", "0", "1", "0.2", "1.33", "1", "1", "1", "0", "1", "2", "3", "10", "20",
        "30", "4"},
       0.2,
       10,
       4,
       0,
       1.0,
       0},
      // "v5": a bump in the older layout (first int = lattice size).
      {"v5",
       {"v5", "0.5", "6",   "0",  "1",   "0.2", "1.33", "1",   "1", "1",   "0",
        "1",  "2",   "3",   "10", "20",  "30",  "2",    "7.5", "1", "Old", "128",
        "5",  "0.1", "0.2", "3",  "0.5", "1",   "0",    "0",   "10"},
       0.2,
       10,
       2,
       1,
       7.5,
       0},
      {"v6",
       {"v6", "0.5", "6", "0", "1",  "0.1", "0.2", "0.3", "1.33", "1",    "1", "1",
        "0",  "1",   "2", "3", "10", "20",  "30",  "2",   "7.5",  "0.25", "0"},
       0.3,
       10,
       2,
       0,
       7.5,
       25},
  };
  for (const Case &c : cases) {
    OceanShaderInstance s;
    load_text(s, c.lines);
    EXPECT_NEAR(s.settings.optics_params.upwelling_colour[2], c.upwelling_blue, 1e-6) << c.name;
    EXPECT_NEAR(s.settings.optics_params.refractive_index[1], 1.33, 1e-6) << c.name;
    EXPECT_EQ(s.settings.sky_colour[0], c.sky_red) << c.name;
    EXPECT_EQ(s.settings.ray_depth_limit, c.ray_limit) << c.name;
    EXPECT_EQ(s.settings.bumps.size(), static_cast<size_t>(c.bumps)) << c.name;
    EXPECT_DOUBLE_EQ(s.settings.visibility_range->constant(), c.visibility) << c.name;
    EXPECT_DOUBLE_EQ(s.settings.murkiness->constant(), c.murkiness) << c.name;
  }
  // The older bump layout reads six floats into the parameters; its values
  // keep their defaults.
  OceanShaderInstance s;
  load_text(s, cases[2].lines);
  ASSERT_EQ(s.settings.bumps.size(), 1u);
  EXPECT_EQ(s.settings.bumps[0].params.lattice_size, 128);
  EXPECT_DOUBLE_EQ(s.settings.bumps[0].params.max_wave, 3);
  EXPECT_DOUBLE_EQ(s.settings.bumps[0].longest_wave->constant(), 10.0);
}

TEST(OceanShaderSettings, OlderTagsSetConstantsAndOddTagsAndCountsAreSkipped) {
  OceanShaderInstance s;
  // Tag 9 glitter, 21 murkiness x 100, 28 picture x, 32 tiling, 99 is
  // skipped without a value, a bump count of -3 reads no bumps.
  load_text(s, {"v7", " 9", " 0", " 21", " 0.5", " 28", " 3.5", " 99", " 32", " 0", " 22", " -3",
                " 19", " 2", " 0"});
  EXPECT_EQ(s.settings.glitter_switch->constant(), 0);
  EXPECT_DOUBLE_EQ(s.settings.murkiness->constant(), 50);
  EXPECT_DOUBLE_EQ(s.settings.picture_x->constant(), 3.5);
  EXPECT_EQ(s.settings.picture_tiling->constant(), 0);
  EXPECT_TRUE(s.settings.bumps.empty());
  EXPECT_EQ(s.settings.ray_depth_limit, 2);

  // A huge count is refused; a count beyond the data reads what is there.
  OceanShaderInstance t;
  load_text(t, {"v7", " 22", " 2000000000", " 19", " 4", " 0"});
  EXPECT_TRUE(t.settings.bumps.empty());
  EXPECT_EQ(t.settings.ray_depth_limit, 4);
  OceanShaderInstance u;
  load_text(u, {"v7", " 22", " 900", "Only", " -1", " 64", " 5", " 0.1"});
  EXPECT_EQ(u.settings.bumps.size(), 1u);

  // Every prefix of a saved block, in both encodings, loads without harm.
  OceanShaderInstance full;
  full.settings.bumps.append(new_bump("B", 16, 0.1));
  std::vector<std::string> text = text_of(full);
  for (size_t n = 0; n < text.size(); ++n) {
    OceanShaderInstance cut;
    load_text(cut, std::vector<std::string>(text.begin(), text.begin() + n));
    EXPECT_LE(cut.settings.bumps.size(), 1u);
  }
  std::vector<unsigned char> bytes = bytes_of(full);
  for (size_t n = 0; n < bytes.size(); n += 3) {
    BinaryStateBuffer cut;
    SaveState write = cut.save_state();
    std::vector<char> part(bytes.begin(), bytes.begin() + n);
    write.write(write.data, part.data(), static_cast<int>(part.size()));
    OceanShaderInstance loaded;
    LoadState read = cut.load_state();
    loaded.load(read);
    EXPECT_LE(loaded.settings.bumps.size(), 1u);
  }
}

// ---------------------------------------------------------------------------
// Evaluation with a scripted host ray trace.

struct Script {
  std::function<double(const double *, const double *, double *)> trace;
};
thread_local Script *script = nullptr;

double scripted_trace(const double p[3], const double d[3], double colour[3]) {
  return script && script->trace ? script->trace(p, d, colour) : -1.0;
}

int sun_from_above(HostItemID, const double *, double direction[3], double colour[3]) {
  // Low sun ahead, shining towards -z and down.
  double d[3] = {0, -0.2, -1};
  double length = std::sqrt(d[1] * d[1] + 1);
  for (int k = 0; k < 3; ++k) direction[k] = d[k] / length, colour[k] = 1.0;
  return 1;
}

class OceanShaderEvaluate : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_ = scene.add(SceneItemKind::Camera, "Camera");
    sea_ = scene.add(SceneItemKind::Object, "Sea");
    scene.add(SceneItemKind::Light, "Sun");
  }
  void start(OceanShaderInstance &s, double camera_height) {
    scene.set(camera_, 1, camera_height);
    s.init();
    s.new_time(1, 0.0);
  }
  // A sample at the origin seen from `from`.
  HostShaderAccess sample(const double from[3]) {
    HostShaderAccess a{};
    a.object = scene.id(sea_);
    a.footprint = 0.01;
    double length = std::sqrt(from[0] * from[0] + from[1] * from[1] + from[2] * from[2]);
    for (int k = 0; k < 3; ++k) a.ray_source[k] = from[k];
    a.ray_length = length;
    a.normal[1] = 1;
    a.eta = 1;
    a.illuminate = sun_from_above;
    a.ray_trace = scripted_trace;
    return a;
  }

  PluginHost scene;
  size_t camera_ = 0, sea_ = 0;
};

bool finite3(const double v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

TEST_F(OceanShaderEvaluate, ReflectanceAndOutputsStayBoundedForViewsAboveAndBelow) {
  const double views[][3] = {{0, 10, -10}, {0, 1, -100},  {0, 0.01, -100}, {5, 50, 0},
                             {0, 100, 0},  {0, -10, -10}, {0, -1, -100},   {3, -50, 2}};
  for (int limit : {0, 2}) {
    for (const auto &from : views) {
      OceanShaderInstance s;
      s.settings.ray_depth_limit = limit;
      s.settings.bumps.append(new_bump("B", 16, 0.05));
      start(s, from[1]);
      Script traced{[](const double *, const double *, double *c) {
        c[0] = 0.5, c[1] = 0.6, c[2] = 0.7;
        return 12.0;
      }};
      script = &traced;
      HostShaderAccess a = sample(from);
      s.evaluate(&a);
      script = nullptr;
      EXPECT_TRUE(finite3(a.color)) << from[0] << " " << from[1] << " " << from[2];
      if (limit == 0) {
        // The host mixes by the reflectance it is handed.
        EXPECT_GE(a.mirror, 0.0);
        EXPECT_LE(a.mirror, 1.0);
        EXPECT_NEAR(a.transparency, 1 - a.mirror, 1e-12);
        EXPECT_TRUE(finite3(a.normal));
        EXPECT_TRUE(std::isfinite(a.specular));
      } else {
        EXPECT_EQ(a.luminous, 1.0);
        EXPECT_EQ(a.diffuse, 0.0);
      }
      EXPECT_EQ(ocean_shader_ray_depth, 0);
      s.cleanup();
    }
  }
}

TEST_F(OceanShaderEvaluate, DepthIsBackAfterReEntrantSamplesOnEveryThread) {
  OceanShaderInstance s;
  s.settings.ray_depth_limit = 4;
  start(s, 5);
  // The host's ray trace shades the water again, which re-enters evaluate.
  auto run = [&](int *deepest) {
    Script reentrant;
    reentrant.trace = [&](const double *, const double *, double *c) {
      *deepest = std::max(*deepest, ocean_shader_ray_depth);
      double from[3] = {0, 3, -7};
      HostShaderAccess inner = sample(from);
      s.evaluate(&inner);
      c[0] = c[1] = c[2] = 0.3;
      return 4.0;
    };
    script = &reentrant;
    for (int i = 0; i < 20; ++i) {
      double from[3] = {0, 5, -20};
      HostShaderAccess a = sample(from);
      s.evaluate(&a);
      EXPECT_EQ(ocean_shader_ray_depth, 0);
    }
    script = nullptr;
  };
  int deepest[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(run, &deepest[t]);
  for (std::thread &t : threads) t.join();
  for (int d : deepest) EXPECT_GT(d, 1);  // it did nest, and stopped
  EXPECT_EQ(ocean_shader_ray_depth, 0);
}

TEST_F(OceanShaderEvaluate, RayCasesGiveTheirColours) {
  const double floor[3] = {10 / 255.0, 20 / 255.0, 30 / 255.0};
  const double sky[3] = {120 / 255.0, 180 / 255.0, 240 / 255.0};
  const double traced[3] = {0.5, 0.25, 0.125};
  enum Expect { FLOOR, SKY, TRACED, MURK };
  struct Case {
    bool hit;
    int limit;  // 1: the counter is above it after the trace, 3: within
    int side;
    Expect reflection, refraction;
  };
  const Case cases[] = {
      {false, 3, 1, TRACED, FLOOR}, {false, 1, 1, TRACED, FLOOR},  {true, 1, 1, SKY, FLOOR},
      {true, 3, 1, TRACED, MURK},   {false, 3, -1, FLOOR, TRACED}, {true, 1, -1, FLOOR, SKY},
      {true, 3, -1, MURK, TRACED},
  };
  for (const Case &c : cases) {
    OceanShaderInstance s;
    s.settings.ray_depth_limit = c.limit;
    s.settings.floor_colour[0] = 10, s.settings.floor_colour[1] = 20,
    s.settings.floor_colour[2] = 30;
    s.settings.visibility_range->set_constant(8.0);
    start(s, c.side * 5.0);
    ASSERT_EQ(s.side, c.side);
    Script trace{[&](const double *, const double *, double *colour) {
      for (int k = 0; k < 3; ++k) colour[k] = traced[k];
      return c.hit ? 2.0 : -1.0;
    }};
    script = &trace;
    double from[3] = {0, c.side * 5.0, -5};
    HostShaderAccess a = sample(from);
    double n[3] = {0, 1, 0}, v[3] = {0, -c.side * 0.7071067811865476, 0.7071067811865476};
    double m = s.murk_factor(2.0);
    ASSERT_NEAR(m, 0.25, 1e-12);
    for (int ray = 0; ray < 2; ++ray) {
      int depth = 1;  // as evaluate hands it on
      double colour[3];
      if (ray == 0)
        EXPECT_DOUBLE_EQ(s.trace_reflection(&a, n, v, colour, depth), 1.0);
      else
        s.trace_refraction(&a, n, v, colour, depth);
      EXPECT_EQ(depth, 1);
      Expect e = ray == 0 ? c.reflection : c.refraction;
      for (int k = 0; k < 3; ++k) {
        double want = e == FLOOR    ? floor[k]
                      : e == SKY    ? sky[k]
                      : e == TRACED ? traced[k]
                                    : floor[k] * m + (1 - m) * traced[k];
        EXPECT_NEAR(colour[k], want, 1e-12) << (ray ? "refraction" : "reflection") << " hit "
                                            << c.hit << " limit " << c.limit << " side " << c.side;
      }
    }
    script = nullptr;
  }
}

TEST_F(OceanShaderEvaluate, ReflectionsAreKeptAboveTheWaterPlane) {
  // Looking down at a steep facet: the mirror image would dip below the
  // plane; it is folded back, lifted and weighted by 1 - |v_y|.
  double n[3] = {0, 0.6, 0.8}, v[3] = {0, -0.6, 0.8}, r[3];
  double w = reflect_view(n, v, r);
  EXPECT_NEAR(w, 0.4, 1e-12);
  EXPECT_GT(r[1], 0);
  EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1, 1e-12);
  // Total internal reflection from below runs along -n.
  double up[3] = {0, 1, 0}, grazing[3] = {0, 0.1, 0.995}, t[3];
  EXPECT_EQ(refract_view(up, grazing, 1.34, t), 0);
  EXPECT_EQ(t[1], -1);
  EXPECT_EQ(max_of_three(1, 2, 2), 2);
}

TEST_F(OceanShaderEvaluate, DegenerateSettingsGiveFiniteColours) {
  struct Case {
    int scaling;
    double minimum, maximum, visibility;
  };
  const Case cases[] = {{1, 0, 0, 0}, {2, 0, 1, 0}, {2, 0.5, 0.5, 10}, {2, 0, 0, -1}};
  for (const Case &c : cases) {
    OceanShaderInstance s;
    s.settings.ray_depth_limit = 2;
    s.settings.colour_scaling = c.scaling;
    s.settings.min_rescale = c.minimum;
    s.settings.max_rescale = c.maximum;
    s.settings.visibility_range->set_constant(c.visibility);
    s.settings.picture_scale->set_constant(0);
    start(s, 5);
    // A bump added after init has no model and is skipped.
    s.settings.bumps.append(new_bump("Late", 16, 0.05));
    Script black{[](const double *, const double *, double *colour) {
      colour[0] = colour[1] = colour[2] = 0;
      return 3.0;
    }};
    script = &black;
    double from[3] = {0, 5, -30};
    HostShaderAccess a = sample(from);
    s.evaluate(&a);
    script = nullptr;
    EXPECT_TRUE(finite3(a.color)) << c.scaling << " " << c.minimum << " " << c.maximum;
  }
  OceanShaderInstance gamma;
  gamma.settings.colour_scaling = 1;
  EXPECT_NEAR(std::pow(0.5, gamma.settings.scale_value), 0.732, 1e-3);
}

// ---------------------------------------------------------------------------
// The volume shader.

thread_local std::vector<std::array<double, 3>> traced_directions;

double record_trace(const double *, const double d[3], double colour[3]) {
  traced_directions.push_back({d[0], d[1], d[2]});
  colour[0] = 0.2, colour[1] = 0.4, colour[2] = 0.8;
  return -1.0;
}

int light_overhead(HostItemID, const double *, double direction[3], double colour[3]) {
  direction[0] = 0, direction[1] = -1, direction[2] = 0;
  colour[0] = colour[1] = colour[2] = 1.0;
  return 1;
}

TEST(VolumeShader, ReflectsMirrorsAndLightsFromInitialisedState) {
  PluginHost scene;
  size_t object = scene.add(SceneItemKind::Object, "Buoy");
  scene.add(SceneItemKind::Light, "Sun");
  scene.host.scene.lines = {"RayRecursionLimit 3", "AmbientColor 1 1 1", "AmbientIntensity 0.5"};
  VolumeShaderInstance v;
  // Before init nothing is traced: the limit starts at 0.
  EXPECT_EQ(v.recursion_limit, 0);
  EXPECT_EQ(v.ambient[0], 0);
  v.init();
  EXPECT_EQ(v.recursion_limit, 3);
  v.new_time(1, 0.0);
  EXPECT_DOUBLE_EQ(v.ambient[1], 0.5);

  HostShaderAccess a{};
  a.object = scene.id(object);
  a.ray_source[0] = -1, a.ray_source[1] = 1;  // v = (1, -1, 0) / sqrt 2
  a.ray_length = std::sqrt(2.0);
  a.normal[1] = 1;
  a.color[0] = a.color[1] = a.color[2] = 0.5;
  a.diffuse = 1, a.luminous = 0, a.mirror = 0.5, a.transparency = 0, a.eta = 1;
  a.illuminate = light_overhead;
  a.ray_trace = record_trace;
  traced_directions.clear();
  v.evaluate(&a);
  ASSERT_EQ(traced_directions.size(), 1u);
  // r = v - 2 (v . n) n: the mirror image, rising.
  EXPECT_NEAR(traced_directions[0][0], 1 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(traced_directions[0][1], 1 / std::sqrt(2.0), 1e-12);
  // colour = reflected x mirror + diffuse x (ambient + light) x colour.
  EXPECT_NEAR(a.color[0], 0.2 * 0.5 + 1.5 * 0.5, 1e-12);
  EXPECT_EQ(a.mirror, 0.0);
  EXPECT_EQ(a.luminous, 1.0);
  EXPECT_EQ(a.diffuse, 0.0);
  EXPECT_EQ(v.recursion_depth(), 0);

  // At the limit the record is left as the host gave it.
  VolumeShaderInstance fresh;
  HostShaderAccess b = a;
  b.mirror = 1;
  fresh.evaluate(&b);
  EXPECT_EQ(b.mirror, 1.0);
  EXPECT_EQ(b.color[0], a.color[0]);
}

}  // namespace

namespace {

// The sun's light reaches the water through the air dimmed by its
// transmittance; the aureole scattered into the path towards the sun (up
// to a million times the sun through forward-scattering haze) is not added.
TEST_F(OceanShaderEvaluate, SunlightThroughTheAirIsDimmedNotMultiplied) {
  size_t sun = 2;  // the light added in SetUp, shining as sun_from_above does
  scene.set(sun, 3, 3.141592653589793);
  scene.set(sun, 4, std::atan(0.2));
  double without_air[3], with_air[3];
  for (int pass = 0; pass < 2; ++pass) {
    std::unique_ptr<AirFilterInstance> air;
    if (pass == 1) {
      air.reset(new AirFilterInstance());
      air->settings.values[AIR_HAZE_FLAG]->set_constant(1);
      air->settings.values[AIR_HAZE_DIFFUSIVITY]->set_constant(0.9);
      air->set_sun_light(scene.id(sun));
      air->init();
      air->new_time(1, 0.0);
    }
    OceanShaderInstance s;
    s.settings.ray_depth_limit = 0;  // the colour is (1 - R) K D: the sky light alone
    start(s, 5);
    double from[3] = {0, 5, -30};
    HostShaderAccess a = sample(from);
    s.evaluate(&a);
    for (int k = 0; k < 3; ++k) (pass ? with_air : without_air)[k] = a.color[k];
    s.cleanup();
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_GT(without_air[k], 0.0);
    EXPECT_LE(with_air[k], without_air[k]) << k;
  }
}

}  // namespace

namespace {

// The picture: its centre at the picture position, one pixel per scale
// metres, added by opacity; outside it adds nothing unless it tiles.
TEST_F(OceanShaderEvaluate, PictureIsLaidOnTheWaterAndTilesOnlyWhenAsked) {
  char pattern[] = "/tmp/halcyra-picture-XXXXXX";
  const char *folder = mkdtemp(pattern);
  ASSERT_NE(folder, nullptr);
  std::string error;
  // 4 x 2 pixels: black but for pixel (2, 1), pure green.
  std::vector<unsigned char> rgb(4 * 2 * 3, 0);
  rgb[(1 * 4 + 2) * 3 + 1] = 255;
  ASSERT_TRUE(write_png(std::string(folder) + "/pic.png", 4, 2, rgb, error)) << error;
  scene.host.scene.folder = folder;
  struct Case {
    double x, tiling, green, scale;
  };
  // A scale of 0 puts the spot nowhere: nothing is added, the colour stays
  // finite. At x = 0 the spot is pixel (2, 1); at x = 8 it is (10, 1), beyond the
  // picture, which wraps to (2, 1) when tiling.
  const Case cases[] = {{0, 0, 0.5, 1}, {8, 0, 0.0, 1}, {8, 1, 0.5, 1}, {0, 1, 0.0, 0}};
  for (const Case &c : cases) {
    OceanShaderInstance s;
    s.settings.ray_depth_limit = 0;
    s.settings.glitter_switch->set_constant(0);
    s.settings.picture = s.find_image("pic.png");
    ASSERT_NE(s.settings.picture, nullptr);
    EXPECT_EQ(s.find_image("pic.png"), s.settings.picture);  // found, not loaded again
    s.settings.picture_tiling->set_constant(c.tiling);
    s.settings.picture_opacity->set_constant(0.5);
    s.settings.picture_scale->set_constant(c.scale);
    start(s, 5);
    double from[3] = {c.x + 0.5, 5, -30};
    HostShaderAccess a = sample(from);
    a.world_position[0] = c.x + 0.5;  // the middle of the pixel
    a.world_position[2] = -0.5;
    s.evaluate(&a);
    EXPECT_NEAR(a.color[1], c.green, 1e-9) << c.x << " " << c.tiling;
    EXPECT_NEAR(a.color[0], 0.0, 1e-9);
    s.cleanup();
  }
  // The scene keeps the picture by its file name.
  OceanShaderInstance saved;
  saved.settings.picture = saved.find_image("pic.png");
  OceanShaderInstance loaded;
  load_text(loaded, text_of(saved));
  EXPECT_EQ(loaded.settings.picture, saved.settings.picture);
  EXPECT_EQ(text_of(loaded), text_of(saved));
  std::remove((std::string(folder) + "/pic.png").c_str());
  rmdir(folder);
}

}  // namespace

namespace {

// A block that ends where a value should follow leaves that field as it
// was: an index, wave scale or water type of 0 from the end of the data
// would make the water's colours infinite.
TEST_F(OceanShaderEvaluate, BlocksEndingBeforeAValueKeepTheField) {
  const std::vector<std::vector<std::string>> blocks = {
      {"v7", " 8"}, {"v7", " 1", " 0.5", " 4"}, {"v3", "0.5", "6"}, {"v6"}, {}};
  for (const std::vector<std::string> &block : blocks) {
    OceanShaderInstance s;
    load_text(s, block);
    const std::string name =
        block.empty() ? "empty" : block[0] + " + " + std::to_string(block.size() - 1);
    EXPECT_DOUBLE_EQ(s.settings.optics_params.refractive_index[2], 1.34) << name;
    EXPECT_EQ(s.settings.optics_params.water_type, 1) << name;
    EXPECT_DOUBLE_EQ(s.settings.optics_params.wave_scale, 0.5) << name;
    EXPECT_EQ(s.settings.glitter_switch->constant(), 1.0) << name;
    for (int limit : {0, 1}) {
      s.settings.ray_depth_limit = limit;
      start(s, 5);
      Script grey{[](const double *, const double *, double *c) {
        c[0] = c[1] = c[2] = 0.5;
        return 3.0;
      }};
      script = &grey;
      double from[3] = {0, 5, -30};
      HostShaderAccess a = sample(from);
      s.evaluate(&a);
      script = nullptr;
      EXPECT_TRUE(finite3(a.color)) << name << " limit " << limit;
      EXPECT_TRUE(std::isfinite(a.eta)) << name;
      s.cleanup();
    }
  }
  // A bump block cut after its name keeps the bump's defaults.
  OceanShaderInstance s;
  load_text(s, {"v7", " 22", " 1", "Cut"});
  ASSERT_EQ(s.settings.bumps.size(), 1u);
  EXPECT_EQ(s.settings.bumps[0].params.lattice_size, 1024);
  EXPECT_DOUBLE_EQ(s.settings.bumps[0].params.lattice_spacing, 0.05);
}

}  // namespace

namespace {

// Colour scaling of the shaded colour itself: both rays see grey 0.5 and
// no light adds to it, so the record's colour is the curve's value at 0.5.
TEST_F(OceanShaderEvaluate, ColourScalingRescalesTheShadedColour) {
  struct Case {
    int scaling;
    double minimum, maximum, want;
  };
  const Case cases[] = {{0, 0, 1, 0.5},
                        {1, 0, 1, 0.7320428480},
                        {1, 0.5, 1, (0.7320428480 - 0.5) / 0.5},
                        {2, -1, 0, 1 - 0.3010299957}};
  for (const Case &c : cases) {
    OceanShaderInstance s;
    s.settings.ray_depth_limit = 3;
    s.settings.glitter_switch->set_constant(0);
    s.settings.visibility_range->set_constant(-1);  // the floor never blends in
    s.settings.colour_scaling = c.scaling;
    s.settings.min_rescale = c.minimum;
    s.settings.max_rescale = c.maximum;
    start(s, 5);
    Script grey{[](const double *, const double *, double *colour) {
      colour[0] = colour[1] = colour[2] = 0.5;
      return 3.0;
    }};
    script = &grey;
    double from[3] = {0, 5, -30};
    HostShaderAccess a = sample(from);
    s.evaluate(&a);
    script = nullptr;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.color[k], c.want, 1e-9) << c.scaling << " " << k;
    s.cleanup();
  }
}

}  // namespace

namespace {

// The ray cases with an air instance: the haze is laid over the traced
// colour along the ray's own path: up to what it hit, else to infinity.
TEST_F(OceanShaderEvaluate, RayCasesWithAirHazeTheirLengths) {
  size_t sun = 2;
  scene.set(sun, 3, 3.141592653589793);
  scene.set(sun, 4, std::atan(0.2));
  AirFilterInstance air;
  air.settings.values[AIR_HAZE_FLAG]->set_constant(1);
  air.set_sun_light(scene.id(sun));
  air.init();
  air.new_time(1, 0.0);
  const double traced[3] = {0.5, 0.25, 0.125};
  enum Expect { HAZE_HIT, HAZE_ALL };
  struct Case {
    bool hit;
    int limit;  // 1: the counter is above it after the trace, 3: within
    int side;
    int ray;  // 0 reflection (other side above), 1 refraction (below)
    Expect want;
  };
  const Case cases[] = {
      {false, 3, 1, 0, HAZE_ALL},  {true, 1, 1, 0, HAZE_HIT},  {true, 3, 1, 0, HAZE_HIT},
      {false, 3, -1, 1, HAZE_ALL}, {true, 1, -1, 1, HAZE_HIT}, {true, 3, -1, 1, HAZE_HIT},
  };
  for (const Case &c : cases) {
    OceanShaderInstance s;
    s.settings.ray_depth_limit = c.limit;
    start(s, c.side * 5.0);
    const double t = 40.0;
    Script trace{[&](const double *, const double *, double *colour) {
      for (int k = 0; k < 3; ++k) colour[k] = traced[k];
      return c.hit ? t : -1.0;
    }};
    script = &trace;
    double from[3] = {0, c.side * 5.0, -5};
    HostShaderAccess a = sample(from);
    a.world_position[1] = 0.5;
    double n[3] = {0, 1, 0}, v[3] = {0, -c.side * 0.7071067811865476, 0.7071067811865476};
    double direction[3], colour[3];
    int depth = 1;
    if (c.ray == 0) {
      s.trace_reflection(&a, n, v, colour, depth);
      reflect_view(n, v, direction);
    } else {
      s.trace_refraction(&a, n, v, colour, depth);
      refract_view(n, v, s.settings.optics_params.refractive_index[0], direction);
      double l = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                           direction[2] * direction[2]);
      for (double &d : direction) d /= l;
    }
    script = nullptr;
    double in[3] = {0, 0, 0}, through[3] = {0, 0, 0};
    ASSERT_TRUE(
        air.haze_along_ray(a.world_position, direction, c.want == HAZE_HIT ? t : -1, in, through));
    for (int k = 0; k < 3; ++k) {
      double want = traced[k] * through[k] + in[k];
      EXPECT_NEAR(colour[k], want, 1e-9 * (1 + std::fabs(want)))
          << "ray " << c.ray << " hit " << c.hit << " limit " << c.limit;
    }
  }
}

}  // namespace

namespace {

// Settings that leave the optics as they were keep the prepared tables; a
// changed optics field clears them and reaches the optics object. The side
// follows the camera (height 0 counts as above) and the flags the limit.
TEST_F(OceanShaderEvaluate, LoadingKeepsOrClearsTheOpticsAndFlagsFollowTheLimit) {
  OceanShaderInstance s;
  // The stream holds single precision: once loaded, the same block again
  // changes nothing.
  load_text(s, text_of(s));
  start(s, 0.0);
  EXPECT_EQ(s.side, 1);
  ASSERT_TRUE(s.optics->is_above_water_ready());
  double before[3], after[3];
  s.optics->get_scatter_coefficients(&before[0], &before[1], &before[2]);
  load_text(s, text_of(s));
  EXPECT_TRUE(s.optics->is_above_water_ready());
  load_text(s, {"v7", " 4", " 5", " 0"});  // a murkier water type
  EXPECT_FALSE(s.optics->is_above_water_ready());
  s.new_time(2, 0.04);
  EXPECT_TRUE(s.optics->is_above_water_ready());
  s.optics->get_scatter_coefficients(&after[0], &after[1], &after[2]);
  EXPECT_NE(after[1], before[1]);
  s.cleanup();

  const std::pair<int, int> limits[] = {{0, 243}, {1, 1038}, {5, 1038}, {-1, 1038}};
  for (const auto &limit : limits) {
    s.settings.ray_depth_limit = limit.first;
    EXPECT_EQ(s.flags(), limit.second) << limit.first;
  }
}

}  // namespace

namespace {

// The volume shader's lights: a light facing away or one that adds no
// diffuse light adds nothing; the air's sun alone is dimmed by the haze.
HostItemID volume_sun, volume_lamp, volume_back, volume_off;

int four_lights(HostItemID light, const double *, double direction[3], double colour[3]) {
  const double down = light == volume_back ? 1.0 : -1.0;  // the back light shines upwards
  direction[0] = 0, direction[1] = down, direction[2] = 0;
  colour[0] = colour[1] = colour[2] = 1.0;
  return 1;
}

unsigned int off_flags(HostItemID light) {
  return light == volume_off ? static_cast<unsigned int>(HOST_LIGHT_FLAG_NO_DIFFUSE) : 0u;
}

TEST(VolumeShader, LightsAddByCosineAndOnlyTheSunIsHazed) {
  PluginHost scene;
  scene.add(SceneItemKind::Camera, "Camera");
  size_t object = scene.add(SceneItemKind::Object, "Buoy");
  size_t sun = scene.add(SceneItemKind::Light, "Sun");
  volume_sun = scene.id(sun);
  volume_lamp = scene.id(scene.add(SceneItemKind::Light, "Lamp"));
  volume_back = scene.id(scene.add(SceneItemKind::Light, "Back"));
  volume_off = scene.id(scene.add(SceneItemKind::Light, "Off"));
  scene.set(sun, 4, 3.141592653589793 / 2);  // straight down
  scene.host.scene.lines = {"RayRecursionLimit 2", "AmbientIntensity 0"};
  HostLightInfo lights = *host_light_info;
  lights.flags = off_flags;
  host_light_info = &lights;
  double with_air = 0, without_air = 0, through[3] = {0, 0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    std::unique_ptr<AirFilterInstance> air;
    if (pass == 1) {
      air.reset(new AirFilterInstance());
      air->settings.values[AIR_HAZE_FLAG]->set_constant(1);
      air->set_sun_light(volume_sun);
      air->init();
      air->new_time(1, 0.0);
    }
    VolumeShaderInstance v;
    v.init();
    v.new_time(1, 0.0);
    HostShaderAccess a{};
    a.object = scene.id(object);
    a.world_position[1] = 1;
    a.ray_source[1] = 2, a.ray_source[2] = -1;
    a.ray_length = std::sqrt(2.0);
    a.normal[1] = 1;
    a.color[0] = a.color[1] = a.color[2] = 1;
    a.diffuse = 1, a.eta = 1;
    a.illuminate = four_lights;
    v.evaluate(&a);
    (pass ? with_air : without_air) = a.color[1];
    if (pass == 1) {
      double up[3] = {0, 1, 0}, in[3] = {0, 0, 0};
      ASSERT_TRUE(air->haze_along_ray(a.world_position, up, -1, in, through));
    }
  }
  EXPECT_NEAR(without_air, 2.0, 1e-12);  // the sun and the lamp, head on
  EXPECT_LT(through[1], 1.0);
  EXPECT_NEAR(with_air, 1.0 + through[1], 1e-9);
}

}  // namespace
