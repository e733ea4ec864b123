/*
 * Checks a gamma filter plugin from four sides: the byte curve, a run over a small image, saving
 * and loading of settings, and the registry of live instances. The curve tests set the settings
 * directly and call map_byte, and the image test then uses map_byte as its reference for what
 * process wrote. The image test stands in for the host with static callbacks that share one
 * current-image pointer, so that pointer must be set before process runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/gamma/gamma_filter.h"
#include "sdk/host_access.h"
#include "tests/plugins/plugin_host.h"

namespace {

GammaFilterInstance *make(int type, double gamma, double min, double max) {
  GammaFilterInstance *g = new GammaFilterInstance();
  g->settings.scalingtype = type;
  g->settings.gammavalue = gamma;
  g->settings.minscale = min;
  g->settings.maxscale = max;
  return g;
}

TEST(GammaFilter, CurvesMapBytesAndDegenerateRangesStayInBounds) {
  struct Case {
    int type;
    double gamma, min, max;
    // The power curve truncates: byte 128 at gamma 0.45 comes to about 186.99999, so rounding to
    // nearest would give 187 instead of the 186 expected here.
    int byte, expected;
  } cases[] = {
      {0, 0.45, 0, 1, 128, 128},  // no scaling: unchanged
      {0, 0.45, 0, 1, 255, 255},
      {1, 0.45, 0, 1, 128, 186},    // trunc(255 (128/255)^0.45)
      {1, 1.0, 0.25, 0.75, 64, 0},  // below the minimum
      {1, 1.0, 0.25, 0.75, 200, 255},
      {2, 0.45, -2, 0, 255, 255},  // log: (0 + 2) / 2 = 1
      {2, 0.45, -2, 0, 0, 0},      // log10 0 is minus infinity
      {2, 0.45, -2, 0, 26, 128},   // (log10(26/255) + 2) / 2 = 0.504
      // min equal to max: infinities end at the ends, a NaN at 0
      {1, 0.45, 0.5, 0.5, 255, 255},
      {1, 0.45, 0.5, 0.5, 0, 0},
      {2, 0.45, 0, 0, 255, 0},  // 0 / 0
      {2, 0.45, 0, 0, 100, 0},
      {2, 0.45, 0, 0, 0, 0},
      {2, 0.45, 0, 1, 0, 0},    // a minimum of 0 with log10 0
      {7, 0.45, 0, 1, 77, 77},  // an unknown type: unchanged
  };
  for (const Case &c : cases) {
    GammaFilterInstance *g = make(c.type, c.gamma, c.min, c.max);
    EXPECT_EQ(g->map_byte(static_cast<unsigned char>(c.byte)), c.expected)
        << c.type << " " << c.min << " " << c.max << " " << c.byte;
    delete g;
  }
  GammaFilterInstance *none = make(0, 0.45, 0, 1);
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) ASSERT_EQ(none->map_byte(static_cast<unsigned char>(b)), b);
  delete none;
}

// A 3 x 2 image in channel buffers. The host's functions take no record:
// they serve the image being processed.
struct Image {
  int width = 3, height = 2;
  std::vector<unsigned char> channel[4];
  int colour_calls = 0, alpha_calls = 0;
  Image() {
    // The values run from 0 to 40 * 5 + 3 = 203, so they fit a byte, and all 24 differ: a swapped
    // channel or pixel shows up in the comparison.
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 6; ++i) channel[k].push_back(static_cast<unsigned char>(40 * i + k));
  }
  static Image *current;
  static unsigned char *row(int buffer, int y) {
    if (buffer < HOST_BUFFER_RED || buffer > HOST_BUFFER_ALPHA) return nullptr;
    // Rows lie end to end, so with a width of 3 row 1 starts at index 3. The subtraction relies on
    // the buffer constants being consecutive in the order red, green, blue, alpha.
    return &current->channel[buffer - HOST_BUFFER_RED][y * current->width];
  }
  static void colour(int x, int y, unsigned char rgb[3]) {
    int i = y * current->width + x;
    // Writes land in the same buffers that row hands out, so the image is changed in place while
    // it is being read.
    for (int k = 0; k < 3; ++k) current->channel[k][i] = rgb[k];
    ++current->colour_calls;
  }
  static void alpha(int x, int y, unsigned char value) {
    current->channel[3][y * current->width + x] = value;
    ++current->alpha_calls;
  }
};
Image *Image::current = nullptr;

TEST(GammaFilter, ProcessMapsEveryColourByteAndKeepsAlpha) {
  Image image;
  // Copied before the run, since process overwrites the channels that the expected values are
  // computed from.
  std::vector<unsigned char> before[4] = {image.channel[0], image.channel[1], image.channel[2],
                                          image.channel[3]};
  HostFilterAccess access = {};
  access.width = image.width;
  access.height = image.height;
  access.get_byte_row = Image::row;
  access.set_rgb = Image::colour;
  access.set_alpha = Image::alpha;
  Image::current = &image;
  GammaFilterInstance *g = make(1, 0.45, 0.1, 0.9);
  EXPECT_EQ(g->flags(), 0);  // the channel rows need no extra buffer
  g->process(&access);
  Image::current = nullptr;
  // Every pixel gets its colour and its own alpha written.
  EXPECT_EQ(image.colour_calls, 6);
  EXPECT_EQ(image.alpha_calls, 6);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.channel[k][i], g->map_byte(before[k][i])) << k;
  EXPECT_EQ(image.channel[3], before[3]);
  delete g;
}

TEST(GammaFilter, SettingsRoundTripInBothEncodingsAndOtherVersionsAreIgnored) {
  // These fractions are exact in binary and fit six decimals, so the text form loses nothing and
  // can be compared as strings.
  GammaFilterInstance *g = make(2, 0.3125, -2.5, 0.75);
  TextStateBuffer text;
  g->save(text.save_state());
  EXPECT_EQ(text.lines(), (std::vector<std::string>{"10", "scalingtype 2", "gammavalue 0.312500",
                                                    "minscale -2.500000", "maxscale 0.750000 ;"}));
  BinaryStateBuffer binary;
  g->save(binary.save_state());
  GammaFilterInstance *back = new GammaFilterInstance();
  back->load(binary.load_state());
  // The settings that went through the binary form are saved as text again, so one comparison of
  // lines covers every saved field.
  TextStateBuffer again;
  back->save(again.save_state());
  EXPECT_EQ(again.lines(), text.lines());
  delete back;
  delete g;

  // Older or foreign blocks leave the defaults; a block cut short keeps
  // what it read; the reader stops at its end marker.
  struct Case {
    std::vector<std::string> lines;
    int type;
    double gamma, max;
    // Lines consumed, which shows where loading stopped: 1 when the version line is refused, even
    // for a mere trailing space, and 3 when the end marker leaves a fourth line unread.
    size_t read;
  } cases[] = {
      {{"9", "scalingtype 1", "gammavalue 2.0 ;"}, 0, 0.45, 1.0, 1},
      {{"10 ", "scalingtype 1"}, 0, 0.45, 1.0, 1},
      {{"10", "scalingtype 1.9", "gammavalue 0.7"}, 1, 0.7, 1.0, 3},
      {{"10", "other 3", "maxscale 2 ;", "scalingtype 2"}, 0, 0.45, 2.0, 3},
      {{}, 0, 0.45, 1.0, 0},
  };
  for (const Case &c : cases) {
    TextStateBuffer input(c.lines);
    // A new instance for each case, so values loaded by one cannot pass for the defaults expected
    // by the next.
    GammaFilterInstance loaded;
    loaded.load(input.load_state());
    EXPECT_EQ(loaded.settings.scalingtype, c.type) << c.lines.size();
    EXPECT_FLOAT_EQ(loaded.settings.gammavalue, c.gamma);
    EXPECT_FLOAT_EQ(loaded.settings.maxscale, c.max);
    EXPECT_EQ(input.lines_read(), c.read);
  }
}

TEST(GammaFilter, RegistryHoldsTheLiveInstancesInOrder) {
  // Positions are taken relative to this count, so the test also holds if other instances are
  // already registered.
  int before = gamma_filter_instances.count();
  GammaFilterInstance *a = new GammaFilterInstance(), *b = new GammaFilterInstance();
  EXPECT_EQ(gamma_filter_instances.at(before), a);
  EXPECT_EQ(gamma_filter_instances.at(before + 1), b);
  delete a;
  // Removing the first closes the gap: the second moves down one place.
  EXPECT_EQ(gamma_filter_instances.at(before), b);
  delete b;
  EXPECT_EQ(gamma_filter_instances.count(), before);
}

}  // namespace
