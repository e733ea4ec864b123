/*
 * Tests how an ocean's settings are written to and read from a scene, as text and as binary. A
 * block is a header of keys ended by a semicolon, then one section for each wake, swell, ripple
 * and reflector, then a closing line. Most tests build or spell out a block, load it into a fresh
 * instance and compare either single values or the text that instance saves, which text_of
 * collects. Others feed older keys, cut blocks and garbage, where loading has to return with what
 * it could read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "plugins/ocean/ocean_block.h"
#include "plugins/ocean/ocean_displacement.h"
#include "tests/plugins/plugin_host.h"

namespace {

// The list takes the record made with new.
template <class R>
std::unique_ptr<R> adopt(R *record) {
  return std::unique_ptr<R>(record);
}

// An instance with every kind of record and non-default values, one of them
// an envelope.
std::unique_ptr<OceanDisplacementInstance> full_instance() {
  std::unique_ptr<OceanDisplacementInstance> ocean(new OceanDisplacementInstance(HOST_ITEM_NONE));
  ocean->settings.disabled = 1;
  ocean->settings.world_coordinates = 0;
  ocean->settings.environment.surface_type_flag = 1;
  ocean->settings.environment.radius_of_surface = 6371000.0;
  ocean->settings.environment.time_periodic_flag = 1;
  ocean->settings.environment.time_period = 12.5;
  ocean->settings.primary.lattice_size = 512;
  ocean->settings.primary.small_lattice_spacing = 0.05;
  // Seeds above 2^24 = 16777216 cannot all be held exactly in single precision, so these values
  // reveal a seed that passes through a float on its way.
  ocean->settings.primary.random_seed_small = 123456789;
  ocean->settings.primary.random_seed_large = -987654321;
  ocean->settings.wind_speed->set_constant(9.25);
  // The type is switched first, as the key below goes into the envelope the value then has.
  ocean->settings.distance_cutoff->set_source_type(PARAM_ENVELOPE);
  Envelope *envelope = ocean->settings.distance_cutoff->envelope();
  EnvelopeKey *key = new EnvelopeKey(1);
  key->time = 2.0;
  key->values[0] = 300.0;
  envelope->insert_key(key);
  ocean->settings.wind_direction->set_constant(33.0);
  ocean->settings.reference_time->set_constant(-4.0);
  OceanWake *wake = new OceanWake();
  wake->set_name("Ferry");
  wake->params.boat_speed = 7.5;
  wake->x_start->set_constant(-12.0);
  wake->boat_direction->set_constant(120.0);
  OceanSwell *swell = new OceanSwell();
  swell->set_name("Swell with a name of many words");
  // Still fits a signed 32-bit integer, whose limit is 2147483647, but not a float without
  // rounding.
  swell->params.random_seed = 2000000001;
  swell->height->set_constant(1.25);
  OceanRipple *ripple = new OceanRipple();
  ripple->set_name("Drop");
  ripple->params.periodicity_flag = 1;
  ripple->linear_rescale->set_constant(0.5);
  OceanReflector *reflector = new OceanReflector();
  reflector->set_name("Pier");
  reflector->angle->set_constant(45.0);
  ocean->settings.wakes.push_back(adopt(wake));
  ocean->settings.swells.push_back(adopt(swell));
  // The list owns the first swell by now, yet the raw pointer stays valid, so it can serve as the
  // source of a second record with equal values.
  ocean->settings.swells.push_back(std::make_unique<OceanSwell>(*swell));
  ocean->settings.ripples.push_back(adopt(ripple));
  ocean->settings.reflectors.push_back(adopt(reflector));
  return ocean;
}

// Saved text serves as the measure of equality: two instances with the same lines agree in all
// that a save writes, to the digits it prints.
std::vector<std::string> text_of(OceanDisplacementInstance &ocean) {
  TextStateBuffer out;
  ocean.save(out.save_state());
  return out.lines();
}

TEST(OceanSettings, BothEncodingsReproduceTheBlockExactly) {
  // Declared ahead of the instances and therefore destroyed after them.
  PluginHost host;
  auto ocean = full_instance();
  std::vector<std::string> text = text_of(*ocean);
  ASSERT_EQ(text.front(), "Osmira Ocean");
  ASSERT_EQ(text.back(), "EndOsmiraOcean");
  // Keeps each saved line within 79 characters, whatever names and numbers it carries.
  for (const std::string &line : text) EXPECT_LT(line.size(), 80u) << line;

  TextStateBuffer in(text);
  OceanDisplacementInstance from_text(HOST_ITEM_NONE);
  from_text.load(in.load_state());
  EXPECT_EQ(text_of(from_text), text);
  // Equal text alone would not show a value that the save had already rounded, so some are
  // compared with the numbers full_instance set.
  EXPECT_EQ(from_text.settings.primary.random_seed_small, 123456789);
  EXPECT_EQ(from_text.settings.primary.random_seed_large, -987654321);
  ASSERT_EQ(from_text.settings.swells.size(), 2u);
  EXPECT_EQ(from_text.settings.swells[1]->params.random_seed, 2000000001);
  EXPECT_EQ(from_text.settings.distance_cutoff->source_type(), PARAM_ENVELOPE);
  EXPECT_EQ(from_text.settings.wakes[0]->boat_direction->constant(), 120.0);

  BinaryStateBuffer bytes;
  ocean->save(bytes.save_state());
  OceanDisplacementInstance from_binary(HOST_ITEM_NONE);
  from_binary.load(bytes.load_state());
  // Loading the binary form and saving it as text has to give the same lines, so neither encoding
  // may drop something the other keeps.
  EXPECT_EQ(text_of(from_binary), text);
  BinaryStateBuffer again;
  from_binary.save(again.save_state());
  // Saving what was just loaded gives the same bytes, so repeated load and save cannot drift.
  EXPECT_EQ(again.bytes(), bytes.bytes());
}

TEST(OceanSettings, OlderBlocksLoadTheirNamedKeys) {
  PluginHost host;
  // In this older form each key has its number on the same line and the semicolon ends a section,
  // not just the header. A record opens with its kind and its name.
  std::vector<std::string> old = {"Osmira Ocean",
                                  "lattice_size 256.000000",
                                  "random_seed_small 4567",
                                  "wind_speed 8.500000",
                                  "wind_direction 1.000000",
                                  "glassy_scale 0.250000",
                                  "linear_rescale 2.000000",
                                  "reference_time 3.000000",
                                  "random_seed_large 99 ;",
                                  "OceanWake",
                                  "Old boat",
                                  "lattice_size 64",
                                  "boat_speed 4.000000",
                                  "boat_direction 1.000000",
                                  "x_start 5.000000 ;",
                                  "OceanSwell",
                                  "Old swell",
                                  "height 2.000000",
                                  "direction 30.000000",
                                  "random_seed 17 ;",
                                  "OceanRipple",
                                  "Old ripple",
                                  "x_impact_location 3.000000",
                                  "periodicity_flag 1 ;",
                                  "OceanReflector",
                                  "Old line",
                                  "angle 0.500000",
                                  "xpos 4.000000 ;",
                                  "EndOsmiraOcean"};
  TextStateBuffer in(old);
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  ocean.load(in.load_state());
  // Written as a real, "256.000000", but read into a whole number.
  EXPECT_EQ(ocean.settings.primary.lattice_size, 256);
  EXPECT_EQ(ocean.settings.primary.random_seed_small, 4567);
  EXPECT_EQ(ocean.settings.primary.random_seed_large, 99);
  EXPECT_EQ(ocean.settings.wind_speed->constant(), 8.5);
  EXPECT_EQ(ocean.settings.wind_direction->constant(), 1.0);  // no conversion
  EXPECT_EQ(ocean.settings.glassiness->constant(), 0.25);
  EXPECT_EQ(ocean.settings.linear_rescale->constant(), 2.0);
  EXPECT_EQ(ocean.settings.reference_time->constant(), 3.0);
  ASSERT_EQ(ocean.settings.wakes.size(), 1u);
  OceanWake &wake = *ocean.settings.wakes[0];
  EXPECT_STREQ(wake.name(), "Old boat");
  EXPECT_EQ(wake.params.lattice_size, 64);
  EXPECT_EQ(wake.params.boat_speed, 4.0);
  // Older wakes hold this angle in radians, so 1.0 loads as 57.29578 degrees. The header's
  // wind_direction and the swell's direction were in degrees already and stay as they are.
  EXPECT_DOUBLE_EQ(wake.boat_direction->constant(), 180 / 3.1415926535);
  // Loading fills both the animated value and the plain parameter, and the two have to agree.
  EXPECT_DOUBLE_EQ(wake.params.boat_direction, 180 / 3.1415926535);
  EXPECT_EQ(wake.x_start->constant(), 5.0);
  EXPECT_EQ(wake.params.x_start, 5.0);
  ASSERT_EQ(ocean.settings.swells.size(), 1u);
  EXPECT_EQ(ocean.settings.swells[0]->height->constant(), 2.0);
  EXPECT_EQ(ocean.settings.swells[0]->direction->constant(), 30.0);
  EXPECT_EQ(ocean.settings.swells[0]->params.random_seed, 17);
  ASSERT_EQ(ocean.settings.ripples.size(), 1u);
  EXPECT_EQ(ocean.settings.ripples[0]->x_impact_location->constant(), 3.0);
  EXPECT_EQ(ocean.settings.ripples[0]->params.periodicity_flag, 1);
  ASSERT_EQ(ocean.settings.reflectors.size(), 1u);
  // Radians here too: 0.5 becomes 28.65 degrees.
  EXPECT_DOUBLE_EQ(ocean.settings.reflectors[0]->angle->constant(), 0.5 * 180 / 3.1415926535);
  EXPECT_EQ(ocean.settings.reflectors[0]->xpos->constant(), 4.0);
}

TEST(OceanSettings, TagZeroEndsARecordAndAnUnknownTagSkipsNothing) {
  PluginHost host;
  std::vector<std::string> lines = {
      "Osmira Ocean", "random_seed_large 1 ;", "OceanSwell", "S", " 77", " 3", " 12", " 0", " 3",
      " 99",          "EndOsmiraOcean"};
  // The pair " 3", " 99" lies behind the ending tag. If the record did not stop at " 0", the seed
  // would finish as 99 and not 12.
  TextStateBuffer in(lines);
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  ocean.load(in.load_state());
  ASSERT_EQ(ocean.settings.swells.size(), 1u);
  // Tag 77 reads nothing; " 3" is then a tag whose value is 12; " 0" ends.
  EXPECT_EQ(ocean.settings.swells[0]->params.random_seed, 12);
}

TEST(OceanSettings, LongNamesAndHugeRealsStayReadable) {
  PluginHost host;
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  std::string long_name(120, 'w');
  ocean.settings.swells.push_back(std::make_unique<OceanSwell>());
  ocean.settings.swells[0]->set_name(long_name.c_str());
  ocean.settings.reflectors.push_back(std::make_unique<OceanReflector>());
  ocean.settings.reflectors[0]->set_name(long_name.c_str());
  // Printed in plain decimals these would take 36 and 301 digits and break the line limit, so the
  // save has to write them more briefly.
  ocean.settings.environment.radius_of_surface = 1e35;
  ocean.settings.environment.time_period = -3e300;
  for (const std::string &line : text_of(ocean)) EXPECT_LT(line.size(), 80u) << line;
  for (bool binary : {false, true}) {
    OceanDisplacementInstance back(HOST_ITEM_NONE);
    round_trip(ocean, back, binary);
    // A name cut wrongly would put the reader out of step, so the count of records is checked
    // before their contents.
    ASSERT_EQ(back.settings.swells.size(), 1u) << binary;
    ASSERT_EQ(back.settings.reflectors.size(), 1u) << binary;
    // Of the 120 characters 79 are kept, in both encodings.
    EXPECT_EQ(std::string(back.settings.swells[0]->name()), long_name.substr(0, 79));
    EXPECT_EQ(std::string(back.settings.reflectors[0]->name()), long_name.substr(0, 79));
    // The value comes back at single precision: 1e35 rounded to a float and widened again.
    EXPECT_EQ(back.settings.environment.radius_of_surface, double(float(1e35)));
    // A float ends near 3.4e38, so -3e300 cannot return as it was; the test asks only that it
    // stays hugely negative.
    EXPECT_LT(back.settings.environment.time_period, -1e38);  // beyond single precision
  }
}

// Every cut of a block, in either encoding, loads what it has and returns.
TEST(OceanSettings, TruncatedBlocksLoadWhatTheyHave) {
  PluginHost host;
  auto ocean = full_instance();
  std::vector<std::string> text = text_of(*ocean);
  for (size_t n = 0; n < text.size(); ++n) {
    TextStateBuffer in(std::vector<std::string>(text.begin(), text.begin() + n));
    OceanDisplacementInstance back(HOST_ITEM_NONE);
    back.load(in.load_state());
    // From twelve lines on, the cut text includes the wind speed and its value; with fewer lines
    // the default may remain.
    if (n > 11) {
      EXPECT_EQ(back.settings.wind_speed->constant(), 9.25) << n;
    }
  }
  BinaryStateBuffer bytes;
  ocean->save(bytes.save_state());
  const std::vector<unsigned char> &all = bytes.bytes();
  // Steps of 7 bytes make the cuts fall at varying places, inside fields as well as between them.
  for (size_t n = 0; n < all.size(); n += 7) {
    BinaryStateBuffer cut;
    SaveState s = cut.save_state();
    // Pushes the first n bytes through the buffer's own write callback, which gives a binary
    // buffer that simply ends early.
    s.write(s.data, reinterpret_cast<const char *>(all.data()), static_cast<int>(n));
    OceanDisplacementInstance back(HOST_ITEM_NONE);
    back.load(cut.load_state());
    // The full block has two swells, so a cut one may give fewer but never more.
    EXPECT_LE(back.settings.swells.size(), 2u);
  }
  // Garbage in place of tags and values.
  std::vector<std::string> garbled = {"Osmira Ocean", "lattice_size x",
                                      ";;;",          "random_seed_large 5 ;",
                                      "OceanWake",    "W",
                                      "zz",           "-1",
                                      "1e99",         "OceanRipple"};
  TextStateBuffer in(garbled);
  OceanDisplacementInstance back(HOST_ITEM_NONE);
  back.load(in.load_state());
  // "lattice_size x" has no number and leaves the default of 128. The line of semicolons after it
  // does not end the header, since the seed behind it is still read.
  EXPECT_EQ(back.settings.primary.lattice_size, 128);
  EXPECT_EQ(back.settings.primary.random_seed_large, 5);
}

}  // namespace

// The header reader of either form: a key without its number leaves its
// field, an older key sets its value's constant; the scene form reads into
// the values it has, the preset form replaces each value it reads with a
// constant copy first (so an envelope the file does not give goes).
TEST(OceanSettings, BothFormsOfTheHeaderReadTheSameKeysIntoTheirOwnValues) {
  PluginHost host;
  for (OceanBlockForm form : {OceanBlockForm::kScene, OceanBlockForm::kPreset}) {
    const bool preset = form == OceanBlockForm::kPreset;
    SCOPED_TRACE(preset ? "preset" : "scene");
    OceanDisplacementInstance ocean(HOST_ITEM_NONE);
    // These three are set to something other than what a misread would leave: a key without a
    // number must not turn 1 or 4.0 into 0, nor drop the envelope.
    ocean.settings.disabled = 1;
    ocean.settings.environment.time_period = 4.0;
    ocean.settings.reference_time->set_source_type(PARAM_ENVELOPE);
    const ParamValue *speed = ocean.settings.wind_speed.get(),
                     *time = ocean.settings.reference_time.get();
    // The reader has to pass over the first line to find the block, and the semicolon after
    // lattice_size ends the header.
    TextStateBuffer in({"junk before the block", "Osmira Ocean", "disabled", "time_period",
                        "worldcoords 0", "wind_speed 6.5", "reference_time", "lattice_size 3 ;",
                        "EndOsmiraOcean"});
    EXPECT_TRUE(read_ocean_header(in.load_state(), ocean.settings, form));
    EXPECT_EQ(ocean.settings.disabled, 1);
    EXPECT_EQ(ocean.settings.environment.time_period, 4.0);
    EXPECT_EQ(ocean.settings.world_coordinates, 0);
    EXPECT_EQ(ocean.settings.primary.lattice_size, 3);
    EXPECT_EQ(ocean.settings.wind_speed->constant(), 6.5);
    // The address tells the forms apart: the scene form changes the constant of the object already
    // there, the preset form puts another object in its place.
    EXPECT_EQ(ocean.settings.wind_speed.get() == speed, !preset);
    // "reference_time" without a number touches nothing, in either form.
    EXPECT_EQ(ocean.settings.reference_time.get(), time);
    EXPECT_NE(ocean.settings.reference_time->envelope(), nullptr);
  }
}
