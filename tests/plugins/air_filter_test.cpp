/*
 * Checks the air filter one pixel at a time, through its ray services and through its saved
 * settings. A fixture scene holds a camera and a sun; a pixel test sets up a filter, starts it so
 * that its settings take effect for a frame, then processes a pixel whose data the callbacks reach
 * through one static pointer. Expected transmissions are worked out here from the exponential
 * formula. The settings tests save to a text or binary buffer, load into a fresh filter and
 * compare, and also load handwritten, older and cut-off blocks. The cloud filter list and the
 * current air filter are global, so state left behind would reach later tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/settings_io.h"
#include "host/scene/memory_states.h"
#include "plugins/air/air_filter.h"
#include "plugins/cloud/cloud_filter.h"
#include "sdk/host_access.h"
#include "tests/plugins/plugin_host.h"

namespace {

// Cut to ten decimals on purpose of the comparisons: the exact check of the rainbow radius further
// down spells out the same digits, and a fuller pi would give a different double there.
const double kPi = 3.1415926535;

// One pixel as the host hands it to process. The host's functions take no
// record, so they serve the pixel being processed. Only the buffers the
// host keeps answer: depth (one float) and the four colour bytes.
struct Pixel {
  double sx = 0, sy = 0;
  float depth = 0;
  unsigned char rgba[4] = {0, 0, 0, 255};
  bool written = false;
  unsigned char out[4] = {0, 0, 0, 0};

  // Must point to a live pixel while process runs, because the callbacks dereference it without a
  // check. run_pixel sets and clears it.
  static Pixel *current;
  // A request for several floats covers consecutive buffer codes, so each element is matched by
  // buffer + i and not by the first code alone. Everything but depth reads as 0.
  static void get_floats(int buffer, int count, float *out) {
    for (int i = 0; i < count; ++i) out[i] = buffer + i == HOST_BUFFER_DEPTH ? current->depth : 0;
  }
  static void get_bytes(int buffer, int count, unsigned char *out) {
    for (int i = 0; i < count; ++i) {
      int code = buffer + i;
      // Relies on the four colour codes being consecutive in the order of rgba: a request for 4
      // bytes from HOST_BUFFER_RED yields rgba[0] to rgba[3], and a fifth would read 0.
      out[i] = code >= HOST_BUFFER_RED && code <= HOST_BUFFER_ALPHA
                   ? current->rgba[code - HOST_BUFFER_RED]
                   : 0;
    }
  }
  // The result goes to out and leaves rgba as the input, so a test can compare the two. The
  // written flag tells a pixel left alone from one rewritten with the same colour.
  static void set_rgba(unsigned char rgba[4]) {
    current->written = true;
    std::memcpy(current->out, rgba, 4);
  }
};
Pixel *Pixel::current = nullptr;

void run_pixel(AirFilterInstance &air, Pixel &pixel) {
  // Zeroed first, so the members not filled in below hold zero or null. A filter that starts to
  // use another host function needs it added here.
  HostPixelAccess access = {};
  access.sx = pixel.sx;
  access.sy = pixel.sy;
  access.get_bytes = Pixel::get_bytes;
  access.get_floats = Pixel::get_floats;
  access.set_rgba = Pixel::set_rgba;
  Pixel::current = &pixel;
  air.process(&access);
  Pixel::current = nullptr;
}

// Makes an id from a plain number. Such ids match no item added to a scene here; the tests only
// set, exchange, save and compare them.
HostItemID id_of(uintptr_t value) { return reinterpret_cast<HostItemID>(value); }

class AirFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.host.scene.frame_width = kWidth;
    scene.host.scene.frame_height = kHeight;
    camera_ = scene.add(SceneItemKind::Camera, "Camera");
    scene.host.scene.items[camera_].zoom_factor = kZoom;
    scene.set(camera_, 1, 100.0);  // 110 above the air's base at -10
    sun_ = scene.add(SceneItemKind::Light, "Sun");
    scene.host.scene.items[sun_].light_color = {1, 1, 1};
  }
  // Looks up by pitch (radians) with the sun straight ahead of the camera.
  void look_at_sun(double pitch_up) {
    // The camera's pitch is negated because a positive angle in channel 4 tilts down. The light is
    // turned half a circle and pitched the opposite way, so it shines back along the line of
    // sight. For 0.2 the view direction is (0, sin 0.2, cos 0.2), which the ray tests pass as d.
    scene.set(camera_, 4, -pitch_up);
    scene.set(sun_, 3, kPi);
    scene.set(sun_, 4, pitch_up);
  }
  // The order matters: constants first, then init, then new_time, which brings the settings into
  // effect for frame 1 at time 0. Callers that use a sun set the light, and place it where its
  // direction counts, before calling this.
  void start(AirFilterInstance &air, double haze, double molecular) {
    air.settings.values[AIR_HAZE_FLAG]->set_constant(haze);
    air.settings.values[AIR_MOL_SCATTERING_FLAG]->set_constant(molecular);
    air.init();
    air.new_time(1, 0.0);
  }

  static const int kWidth = 200, kHeight = 100;
  static constexpr double kZoom = 3.2;
  PluginHost scene;
  size_t camera_ = 0, sun_ = 0;
};

TEST_F(AirFilterTest, BothEffectsOffOrAnyCloudFilterLeaveEveryPixelAlone) {
  struct Case {
    double haze, molecular;
    bool cloud;
  };
  // The first case has nothing switched on; the other two have active air that must still yield to
  // a cloud filter in the list.
  const Case cases[] = {{0, 0, false}, {1, 1, true}, {0, 1, true}};
  for (const Case &c : cases) {
    AirFilterInstance air;
    air.set_sun_light(scene.id(sun_));
    start(air, c.haze, c.molecular);
    int marker = 0;  // stands for a cloud filter instance
    if (c.cloud) cloud_filter_instances.append(&marker);
    // A surface close by, one at middle distance, and a depth so large that it counts as sky.
    for (float depth : {0.5f, 300.0f, 1e30f}) {
      Pixel pixel;
      pixel.sx = 37, pixel.sy = 12, pixel.depth = depth;
      pixel.rgba[0] = 90, pixel.rgba[1] = 200, pixel.rgba[2] = 10;
      run_pixel(air, pixel);
      EXPECT_FALSE(pixel.written) << c.haze << c.molecular << c.cloud << " " << depth;
    }
    if (c.cloud) {
      // index_of is called for its side effect: it makes the found entry the current one, which
      // remove_current then takes out. Without this the marker's address would stay in the global
      // list after the marker is gone, and air filters in later tests would do nothing.
      cloud_filter_instances.index_of(&marker);
      cloud_filter_instances.remove_current();
    }
  }
  ASSERT_TRUE(cloud_filter_instances.empty());
}

// The filters ask for the buffers they read by the buffer's bit: depth is
// bit 12, and the cloud filter also announces its ray calls (bit 31).
TEST_F(AirFilterTest, TheFiltersAskForTheDepthBufferByItsBit) {
  AirFilterInstance air;
  CloudFilterInstance cloud;
  // 1 << 12 is 0x1000, and with bit 31 added it is 0x80001000. The casts keep the comparison
  // unsigned, since bit 31 is the sign bit of a 32-bit int.
  EXPECT_EQ(static_cast<unsigned>(air.flags()), 0x1000u);
  EXPECT_EQ(static_cast<unsigned>(cloud.flags()), 0x80001000u);
}

// Without a sun only the transmittance acts: exp(-P rho tau) of the layer
// that counts, with rho = exp(-h / H) at the camera and P the path integral
// along the ray to the pixel's depth.
TEST_F(AirFilterTest, AKnownDepthGivesTheAnalyticTransmission) {
  struct Case {
    double haze, molecular;
    double sx, sy;  // centre: straight ahead; top: up by atan(1 / zoom)
    float depth;
  };
  const Case cases[] = {{0, 1, kWidth / 2, kHeight / 2, 5000.0f},
                        {0, 1, kWidth / 2, 0, 5000.0f},
                        {1, 1, kWidth / 2, kHeight / 2, 1500.0f},
                        {1, 0, kWidth / 2, 0, 800.0f}};
  for (const Case &c : cases) {
    AirFilterInstance air;
    start(air, c.haze, c.molecular);
    // Haze takes over when it is on: the third case has both effects on, yet the expected loss
    // uses only the haze depth and its scale height of 250.
    bool haze = c.haze != 0;
    double height = haze ? 250.0 : 8000.0;
    const double *tau = haze ? air.atmosphere->haze_depth() : air.atmosphere->molecular_depth();
    // Runs from 1 at the top row to 0 in the middle. For the top row norm is sqrt(1 + 3.2 * 3.2),
    // about 3.353, so dz is about 0.298 and a depth of 5000 becomes a ray length s of about 5238.
    double b = 1 - 2 * c.sy / kHeight;
    double norm = std::sqrt(b * b + kZoom * kZoom);
    double dz = b / norm;                 // the ray's climb per unit length
    double s = c.depth / (kZoom / norm);  // the depth is along the camera's axis
    // The length is measured in scale heights, with the air thinning as the ray climbs. A level
    // ray would divide by zero, so it takes the limit s / height: 5000 / 8000 = 0.625. The top row
    // at the same depth gives about 0.595, less because it climbs into thinner air.
    double path = dz == 0 ? s / height : (1 - std::exp(-s * dz / height)) / dz;
    double rho = std::exp(-110.0 / height);
    Pixel pixel;
    pixel.sx = c.sx, pixel.sy = c.sy, pixel.depth = c.depth;
    pixel.rgba[0] = 255, pixel.rgba[1] = 180, pixel.rgba[2] = 77, pixel.rgba[3] = 131;
    run_pixel(air, pixel);
    ASSERT_TRUE(pixel.written);
    EXPECT_EQ(pixel.out[3], 131);  // the new colour with the pixel's own alpha
    for (int k = 0; k < 3; ++k) {
      double t = std::exp(-path * rho * tau[k]);
      // Makes sure that the case darkens the pixel noticeably; with a transmission near 1, a
      // filter that only copied the colour would pass as well.
      ASSERT_LT(t, 0.999);
      double expected = pixel.rgba[k] / 255.0 * t * 255.0;
      EXPECT_NEAR(pixel.out[k], expected, 1.0) << k << " " << c.sy << " " << c.haze;
      EXPECT_LE(pixel.out[k], expected + 1e-9);  // truncated, never rounded up
    }
  }
}

TEST_F(AirFilterTest, TheSunDiscLightsOnlySkyPixelsAndNeedsAChosenSun) {
  look_at_sun(0.2);
  struct Case {
    bool sun;
    double sx, sy;
    float depth;
    bool disc;
  };
  const double cx = kWidth / 2, cy = kHeight / 2;
  const Case cases[] = {{true, cx, cy, 1e30f, true},     // the sun, in the sky
                        {true, cx, cy, 400.0f, false},   // a surface in front of it
                        {true, 0, 0, 1e30f, false},      // sky far from it
                        {false, cx, cy, 1e30f, false}};  // no sun chosen
  for (const Case &c : cases) {
    AirFilterInstance air;
    if (c.sun) air.set_sun_light(scene.id(sun_));
    start(air, 0, 1);  // molecular air: a faint glow around the sun
    Pixel pixel;
    pixel.sx = c.sx, pixel.sy = c.sy, pixel.depth = c.depth;
    pixel.rgba[0] = pixel.rgba[1] = pixel.rgba[2] = 100;
    run_pixel(air, pixel);
    ASSERT_TRUE(pixel.written);
    int brightest = std::max({pixel.out[0], pixel.out[1], pixel.out[2]});
    if (c.disc) {
      // The disc is held to the radiance limit of 1: its brightest channel
      // is written as 255 whatever lies behind.
      EXPECT_EQ(brightest, 255);
    } else {
      EXPECT_LT(brightest, 200) << c.sx << " " << c.depth;
    }
    if (!c.sun) {
      // With no light there is nothing to scatter in, so transmission alone acts and no channel
      // may rise above the 100 it started with.
      for (int k = 0; k < 3; ++k) EXPECT_LE(pixel.out[k], 100);  // only darkened
    }
  }
}

TEST_F(AirFilterTest, APathOfNoLengthHoldsNoAir) {
  AirFilterInstance air;
  air.set_sun_light(scene.id(sun_));
  look_at_sun(0.2);
  start(air, 1, 1);
  // A surface at the camera, or a depth that is no distance: the pixel stays
  // as it is (never hazed as sky).
  for (float depth : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Pixel pixel;
    pixel.sx = kWidth / 2, pixel.sy = kHeight / 2, pixel.depth = depth;
    pixel.rgba[0] = 10, pixel.rgba[1] = 20, pixel.rgba[2] = 30;
    run_pixel(air, pixel);
    EXPECT_FALSE(pixel.written) << depth;
  }
  // The services agree: no loss and nothing scattered in, while an
  // unbounded ray from the same point loses light.
  const double p[3] = {0, 100, 0}, d[3] = {0, std::sin(0.2), std::cos(0.2)};
  // The starting values make the effect visible: t has to be raised from 0 to 1, while s has to
  // keep its 0.5, as nothing is scattered in.
  double s[3] = {0.5, 0.5, 0.5}, t[3] = {0, 0, 0}, out[3];
  EXPECT_EQ(air.haze_along_ray(p, d, 0.0, s, t), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s[k], 0.5);
    EXPECT_EQ(t[k], 1.0);
  }
  air.transmission_along_ray(p, d, 0.0, out);
  for (double v : out) EXPECT_EQ(v, 1.0);
  air.sun_inscatter_along_ray(p, d, 0.0, out);
  for (double v : out) EXPECT_EQ(v, 0.0);
  // For the services a negative length means an unbounded ray, unlike a negative pixel depth,
  // which means no path at all.
  air.transmission_along_ray(p, d, -1.0, out);
  for (double v : out) EXPECT_LT(v, 1.0);
  air.sun_inscatter_along_ray(p, d, -1.0, out);
  EXPECT_GT(out[0] + out[1] + out[2], 0.0);
}

TEST_F(AirFilterTest, TheRayServicesTakeHostAxesWithYUp) {
  AirFilterInstance air;
  start(air, 1, 0);
  const double p[3] = {0, 100, 0};
  const double along_x[3] = {1, 0, 0}, along_z[3] = {0, 0, -1}, up[3] = {0, 1, 0};
  double tx[3], tz[3], tu[3];
  air.transmission_along_ray(p, along_x, 1000.0, tx);
  air.transmission_along_ray(p, along_z, 1000.0, tz);
  air.transmission_along_ray(p, up, 1000.0, tu);
  const double *tau = air.atmosphere->haze_depth();
  double rho = std::exp(-110.0 / 250.0);
  for (int k = 0; k < 3; ++k) {
    // A level ray of 1000 through haze of scale height 250 crosses 1000 / 250 = 4 units of path.
    // Straight up it crosses only 1 - exp(-4), about 0.98, which shows that the second component
    // is the height.
    EXPECT_NEAR(tx[k], std::exp(-1000.0 / 250.0 * rho * tau[k]), 1e-12);
    EXPECT_EQ(tx[k], tz[k]);
    EXPECT_NEAR(tu[k], std::exp(-(1 - std::exp(-4.0)) * rho * tau[k]), 1e-12);
  }
}

TEST_F(AirFilterTest, WithoutItsAtmosphereTheFilterIsIdleAndTheServicesAnswerZeros) {
  AirFilterInstance air;
  air.set_sun_light(scene.id(sun_));
  // Has to come before start, so that init already finds no atmosphere and leaves the filter
  // disabled.
  air.atmosphere.reset();
  start(air, 1, 1);
  EXPECT_EQ(air.enabled, 0);
  Pixel pixel;
  pixel.depth = 100.0f;
  run_pixel(air, pixel);
  EXPECT_FALSE(pixel.written);
  const double p[3] = {0, 0, 0}, d[3] = {0, 0, 1};
  // The starting values differ from any zero answer: haze_along_ray returns 0 and leaves s and t
  // alone, whereas the other two services must overwrite the sevens with zeros.
  double s[3] = {0.25, 0.25, 0.25}, t[3] = {0.5, 0.5, 0.5}, out[3] = {7, 7, 7};
  EXPECT_EQ(air.haze_along_ray(p, d, -1.0, s, t), 0);
  EXPECT_EQ(s[0], 0.25);
  EXPECT_EQ(t[0], 0.5);
  air.transmission_along_ray(p, d, -1.0, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
  air.sun_inscatter_along_ray(p, d, -1.0, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
}

TEST_F(AirFilterTest, TheSunLightIsTheOneItemUsed) {
  AirFilterInstance air;
  EXPECT_EQ(air.use_items(), nullptr);
  air.set_sun_light(id_of(5));
  const HostItemID *used = air.use_items();
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used[0], id_of(5));
  EXPECT_EQ(used[1], HOST_ITEM_NONE);
  // Pairs of old and new id, ended by HOST_ITEM_NONE. The light is 5: the pair 9 to 5 does not
  // apply, 5 to 9 does, and 5 to 3 must then be passed over. Reading the pairs the other way round
  // would end on 5, and testing the original id against every pair would end on 3.
  const HostItemID pairs[] = {id_of(9), id_of(5), id_of(5),      id_of(9),
                              id_of(5), id_of(3), HOST_ITEM_NONE};
  air.change_id(pairs);
  EXPECT_EQ(air.sun_light(), id_of(9));
}

// Deleting the older filter clears the current one too, even though the newer is still alive, and
// deleting the newer does not bring the older back. Code that uses current_air_instance must
// therefore expect null while filters exist.
TEST(AirFilterInstances, TheNewestIsCurrentAndDeletingEitherLeavesNone) {
  for (int deleted : {0, 1}) {
    AirFilterInstance *air[2] = {new AirFilterInstance(), nullptr};
    EXPECT_EQ(current_air_instance, air[0]);
    air[1] = new AirFilterInstance();
    EXPECT_EQ(current_air_instance, air[1]);
    delete air[deleted];
    EXPECT_EQ(current_air_instance, nullptr) << deleted;
    delete air[1 - deleted];
    EXPECT_EQ(current_air_instance, nullptr);
  }
}

// ---- settings ----

std::vector<std::string> saved_text(AirFilterInstance &air) {
  TextStateBuffer buffer;
  SaveState state = buffer.save_state();
  air.save(state);
  return buffer.lines();
}

std::vector<unsigned char> saved_bytes(AirFilterInstance &air) {
  BinaryStateBuffer buffer;
  SaveState state = buffer.save_state();
  air.save(state);
  return buffer.bytes();
}

// The optional read receives how many lines the load consumed, which shows where it stopped.
void load_text(AirFilterInstance &air, const std::vector<std::string> &lines,
               size_t *read = nullptr) {
  TextStateBuffer buffer(lines);
  LoadState state = buffer.load_state();
  air.load(state);
  if (read) *read = buffer.lines_read();
}

void load_bytes(AirFilterInstance &air, const std::vector<unsigned char> &bytes) {
  BinaryStateBuffer buffer;
  SaveState out = buffer.save_state();
  // Puts the raw bytes into the buffer through the save state's own write function, without any
  // encoding, so a block cut off at any byte can be loaded. An empty block makes a write of length
  // 0.
  out.write(out.data, reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
  LoadState state = buffer.load_state();
  air.load(state);
}

// An air with every setting away from its default.
void change_everything(AirFilterInstance &air) {
  air.settings.params.haze_color[0] = 0.5;
  air.settings.params.haze_color[1] = 0.25;
  air.settings.params.haze_color[2] = 1.125;
  air.settings.params.rainbow_flag = 1;
  air.set_sun_light(id_of(0x20000003));
  // Each value gets a number of its own, so two values swapped on loading would show. Index 11,
  // for example, holds 11.5.
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) air.settings.values[i]->set_constant(0.5 + i);
  // One value gets a source other than a constant, so the block has to carry the kind of source as
  // well.
  air.settings.values[AIR_HAZE_HEIGHT]->set_source_type(PARAM_ENVELOPE);
}

TEST(AirSettings, ABlockComesBackAsItWasInBothEncodings) {
  AirFilterInstance air;
  change_everything(air);
  std::vector<std::string> text = saved_text(air);
  ASSERT_GT(text.size(), 30u);
  EXPECT_EQ(text[0], "11");
  EXPECT_EQ(text.back().substr(0, 1), "C");
  EXPECT_EQ(text[text.size() - 2], "rainbow_overlap2 0 ;");
  AirFilterInstance from_text;
  load_text(from_text, text);
  EXPECT_EQ(saved_text(from_text), text);
  // The checks of single fields add to the comparison of the whole text: a field that neither save
  // nor load handled would leave both texts equal.
  EXPECT_EQ(from_text.sun_light(), id_of(0x20000003));
  EXPECT_EQ(from_text.settings.params.haze_color[1], 0.25);
  EXPECT_EQ(from_text.settings.params.rainbow_flag, 1);
  EXPECT_EQ(from_text.settings.values[AIR_RAINBOW_OVERLAP]->constant(), 11.5);
  EXPECT_EQ(from_text.settings.values[AIR_HAZE_HEIGHT]->source_type(), PARAM_ENVELOPE);

  std::vector<unsigned char> bytes = saved_bytes(air);
  AirFilterInstance from_bytes;
  load_bytes(from_bytes, bytes);
  EXPECT_EQ(saved_bytes(from_bytes), bytes);
  // Saving the binary copy as text ties the two encodings together: both must carry the same
  // settings.
  EXPECT_EQ(saved_text(from_bytes), text);
}

TEST(AirSettings, TheOlderPositionalLayoutFillsTheRecordAndTheValues) {
  const double numbers[] = {3000, 0.5, 0.75, 1, 250, 0.4, 3.5, 0.8, 2, -4};
  // Nothing in this layout names a field, so the order and type of these calls are the format
  // itself. The same lambda fills both encodings.
  auto fill = [&](const SaveState &s) {
    save_string(&s, "10");
    save_double(&s, numbers[0]);                               // visibility
    for (int k = 1; k <= 3; ++k) save_double(&s, numbers[k]);  // haze colour
    save_int(&s, 1);                                           // haze flag
    // Six doubles in a row, of which three are checked below: numbers[4] = 250 is the haze height,
    // numbers[8] = 2 the sun diameter and numbers[9] = -4 the surface height.
    for (int k = 4; k <= 9; ++k) save_double(&s, numbers[k]);
    save_int(&s, 1);        // rainbow flag
    save_double(&s, 0.75);  // rainbow radius, radians
    save_double(&s, 6.0);
    save_double(&s, 2.0);
  };
  TextStateBuffer text;
  fill(text.save_state());
  BinaryStateBuffer binary;
  fill(binary.save_state());
  for (int encoding = 0; encoding < 2; ++encoding) {
    AirFilterInstance air;
    if (encoding == 0)
      load_text(air, text.lines());
    else
      load_bytes(air, binary.bytes());
    const osmira::AtmosphereParams &p = air.settings.params;
    EXPECT_EQ(p.haze_visibility, 3000);
    EXPECT_EQ(p.haze_color[1], 0.75);
    EXPECT_EQ(p.haze_flag, 1);
    EXPECT_EQ(p.haze_height, 250);
    EXPECT_EQ(p.surface_height, -4);
    EXPECT_EQ(p.rainbow_flag, 1);
    EXPECT_EQ(p.rainbow_radius, 0.75);
    EXPECT_EQ(p.rainbow_overlap, 2.0);
    // The values hold the same settings, so the next frame keeps them.
    EXPECT_EQ(air.settings.values[AIR_HAZE_FLAG]->constant(), 1);
    EXPECT_EQ(air.settings.values[AIR_SUN_DIAMETER]->constant(), 2);
    // The record keeps the radius in radians but the value keeps degrees: 0.75 becomes about
    // 42.97. The tolerance allows for rounding in the conversion.
    EXPECT_NEAR(air.settings.values[AIR_RAINBOW_RADIUS]->constant(), 0.75 * 180 / kPi, 1e-9);
    EXPECT_EQ(air.settings.values[AIR_RAINBOW_STRENGTH]->constant(), 6.0);
  }
}

TEST(AirSettings, PlainKeysSetTheRecordAndTheValuesUpToTheMarkedLine) {
  AirFilterInstance air;
  size_t read = 0;
  load_text(air,
            {"11", "rainbow_radius 42.5", "haze_flag 1", "hazecolor_g 0.5", "rainbow_flag 0",
             "some_other_key 4", "haze_height", "sun_diameter 3 ;", "haze_visibility 7"},
            &read);
  // Eight of the nine lines: the semicolon on the sun diameter line ends the block, after that
  // line's own number has been taken. The unknown key and the key without a number do not stop the
  // reading.
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(air.settings.params.rainbow_radius, 42.5 * 3.1415926535 / 180);
  EXPECT_EQ(air.settings.values[AIR_RAINBOW_RADIUS]->constant(), 42.5);
  EXPECT_EQ(air.settings.params.haze_flag, 1);
  EXPECT_EQ(air.settings.values[AIR_HAZE_FLAG]->constant(), 1);
  EXPECT_EQ(air.settings.params.haze_color[1], 0.5);
  EXPECT_EQ(air.settings.params.rainbow_flag, 0);
  EXPECT_EQ(air.settings.params.haze_height, 250);  // a key without its number
  EXPECT_EQ(air.settings.values[AIR_SUN_DIAMETER]->constant(), 3);
  EXPECT_EQ(air.settings.values[AIR_HAZE_VISIBILITY]->constant(), 2000);  // past the end
}

// The id line is read as a number that fits 32 bits; anything wider or not
// a number names no light, and the lines after it are read as ever.
TEST(AirSettings, TheSunLightIdIsKeptOnlyWhenItFits32Bits) {
  struct Case {
    const char *line;
    uintptr_t id;
  };
  // 4294967295 is 2^32 - 1, the largest id accepted, and the next number is the first refused.
  // 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64-bit arithmetic, so an overflow
  // must be noticed and not just cut down.
  const Case cases[] = {{"536870913", 536870913u},
                        {"4294967295", 4294967295u},
                        {"4294967296", 0},
                        {"18446744073709551617", 0},
                        {"-1", 0},
                        {"light", 0},
                        {"", 0}};
  for (const Case &c : cases) {
    AirFilterInstance air;
    // A light is set beforehand, so a refused line has to clear it; leaving the old id in place
    // would fail.
    air.set_sun_light(id_of(77));
    // The id stands on the line after its key. The sun diameter that follows shows that exactly
    // one line is taken for it, even when that line is empty.
    load_text(air, {"11", "lightID 0", c.line, "sun_diameter 3 ;"});
    EXPECT_EQ(air.sun_light(), id_of(c.id)) << c.line;
    EXPECT_EQ(air.settings.values[AIR_SUN_DIAMETER]->constant(), 3) << c.line;
  }
}

TEST(AirSettings, EveryPrefixOfABlockLoadsAndStopsAtTheEndOfItsData) {
  AirFilterInstance source;
  change_everything(source);
  std::vector<std::string> text = saved_text(source);
  // Runs from no lines at all up to and including the full text. Each load must return and may not
  // count more lines than it was given.
  for (size_t n = 0; n <= text.size(); ++n) {
    AirFilterInstance air;
    size_t read = 0;
    load_text(air, std::vector<std::string>(text.begin(), text.begin() + n), &read);
    EXPECT_LE(read, n);
  }
  std::vector<unsigned char> bytes = saved_bytes(source);
  // Cutting by bytes also ends blocks in the middle of a number or a string. No result is compared
  // here; each load only has to come to an end.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    AirFilterInstance air;
    load_bytes(air, std::vector<unsigned char>(bytes.begin(), bytes.begin() + n));
  }
  AirFilterInstance whole;
  load_bytes(whole, bytes);
  // The uncut block must still load in full, which shows that the prefixes above were cut from a
  // valid one.
  EXPECT_EQ(saved_bytes(whole), bytes);
}

}  // namespace
