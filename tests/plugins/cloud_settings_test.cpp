/*
 * Checks how cloud layers, and the filter that holds them, are written to and read from the host's
 * scene data. Most checks save a filled object, load the data into a fresh one and save that
 * again, so that two lists of text lines can be compared. The rest feed hand-written lines or
 * values to load, covering the keyed form, the older positional form, and headers whose layer
 * count does not fit the data. A fixture supplies a scene with an object and a light, which must
 * exist before a layer can refer to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings_io.h"
#include "host/scene/memory_states.h"
#include "plugins/cloud/cloud_filter.h"
#include "tests/plugins/plugin_host.h"

namespace {

// Saves the layer as text into a buffer of its own. Comparing two such lists stands in for
// comparing layers: it covers only what save writes, and sizes such as lx only to six decimals.
std::vector<std::string> saved_lines(const CloudLayer &layer) {
  TextStateBuffer text;
  SaveState s = text.save_state();
  layer.save(&s);
  return text.lines();
}

class CloudSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    carrier = scene.add(SceneItemKind::Object, "Carrier");
    sun = scene.add(SceneItemKind::Light, "Sun");
  }
  // A layer with every setting away from its default.
  void fill(CloudLayer &layer) {
    layer.name = "Tall one";
    // 5 + 90 + 4 = 99 characters, long enough to show a name being cut on its way through either
    // encoding.
    layer.lwc_file_name = std::string("dens/" + std::string(90, 'd') + ".lwc");
    // Set but empty, which differs from unset: this one is saved as a key with nothing after it,
    // while an unset name gets no line at all.
    layer.particle_file_name = std::string("");
    layer.parent = scene.id(carrier);
    // The grid is held here and again in optics_params. One keyed nx line loads into both, so the
    // two are given the same values.
    layer.density_dims = {64, 32, 16, 250.5, 100.0, 75.25};
    layer.optics_params.nx = 64;
    layer.optics_params.ny = 32;
    layer.optics_params.nz = 16;
    layer.optics_params.lx = 250.5;
    layer.optics_params.ly = 100.0;
    layer.optics_params.lz = 75.25;
    layer.optics_params.scattering[1] = 0.2;
    layer.optics_params.visibility[2] = 55.0;
    layer.optics_params.self_illumination[0] = 0.3;
    layer.optics_params.rainbow_flag = 1;
    layer.optics_params.rainbow_radius = 0.7;
    layer.optics_params.self_shadow = 0;
    layer.seed = 77;
    layer.length_scale = 12.5;
    layer.taperpercent = 0.25;
    layer.taperpower = 3.0;
    layer.usevorteldata = 1;
    layer.useevolution = 1;
    layer.disabled = 1;
    layer.evolve_time = 4.0;
    layer.light_ids = {scene.id(sun), scene.id(carrier)};
  }

  PluginHost scene;
  size_t carrier = 0, sun = 0;
};

TEST_F(CloudSettingsTest, NewLayerWritesItsDefaults) {
  CloudLayer layer;
  layer.name = "Cloud01";
  const std::vector<std::string> lines = saved_lines(layer);
  // With neither file name set there are no lines for them, so nx follows directly after the name.
  // The count is asserted first because the indices below rely on it.
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[0], "11");
  EXPECT_EQ(lines[1], "name Cloud01");
  EXPECT_EQ(lines[2], "nx 128");
  EXPECT_EQ(lines[4], "nz 128");
  EXPECT_EQ(lines[5], "lx 1.000000");
  EXPECT_EQ(lines[7], "lz 1.000000");
  EXPECT_EQ(lines[18], "self_shadow 1");
  EXPECT_EQ(lines[27], "seed 1290");
  EXPECT_EQ(lines[32], "taperpercent 0.100000");
  EXPECT_EQ(lines.back(), "taperpower 1.000000 ;");
}

TEST_F(CloudSettingsTest, LayerComesBackInBothEncodings) {
  CloudLayer original;
  fill(original);
  const std::vector<std::string> expected = saved_lines(original);
  // The long file name is kept whole.
  EXPECT_EQ(expected[2], "lwcfilename " + *original.lwc_file_name);
  EXPECT_EQ(expected[3], "vlmfilename ");
  EXPECT_EQ(expected[4], "parentname Carrier");
  {
    TextStateBuffer text;
    SaveState s = text.save_state();
    original.save(&s);
    TextStateBuffer again(text.lines());
    LoadState l = again.load_state();
    CloudLayer copy;
    ASSERT_TRUE(copy.load(&l));
    EXPECT_EQ(saved_lines(copy), expected);
    // The text holds the parent's name, not its id, so load has to find the item called Carrier in
    // the scene again.
    EXPECT_EQ(copy.parent, scene.id(carrier));
  }
  {
    BinaryStateBuffer binary;
    SaveState s = binary.save_state();
    original.save(&s);
    LoadState l = binary.load_state();
    CloudLayer copy;
    ASSERT_TRUE(copy.load(&l));
    EXPECT_EQ(saved_lines(copy), expected);
  }
}

TEST_F(CloudSettingsTest, KeyedLinesAreReadAsTheyWereMeant) {
  // One blank separates key from value and further blanks belong to the value. Fractions are cut
  // off, not rounded: 64.9 gives 64 and 1290.7 gives 1290. An unknown key is passed over, and
  // Disabled is accepted with its capital.
  TextStateBuffer text({"11", "name  Two  blanks", "nx 64.9", "ny 32", "lx 2.5", "seed 1290.7",
                        "parentname Nobody", "lightlist 536870913", "lightlist 0", "unknown_key 5",
                        "Disabled 1 ;", "name After the end"});
  LoadState l = text.load_state();
  CloudLayer layer;
  layer.light_ids.push_back(scene.id(carrier));  // kept: ids are appended
  ASSERT_TRUE(layer.load(&l));
  EXPECT_EQ(layer.name, " Two  blanks");
  EXPECT_EQ(layer.density_dims.nx, 64);
  EXPECT_EQ(layer.optics_params.nx, 64);
  EXPECT_EQ(layer.optics_params.ny, 32);
  EXPECT_DOUBLE_EQ(layer.optics_params.lx, 2.5);
  EXPECT_EQ(layer.seed, 1290);
  EXPECT_EQ(layer.parent, HOST_ITEM_NONE);
  // The id that was there before plus 536870913; the lightlist line with 0 adds nothing.
  ASSERT_EQ(layer.light_ids.size(), 2u);
  EXPECT_EQ(layer.light_ids[1], reinterpret_cast<HostItemID>(uintptr_t(536870913u)));
  EXPECT_EQ(layer.disabled, 1);
  // The terminator on the eleventh line ends the block, so the twelfth, with another name, stays
  // unread for whatever follows.
  EXPECT_EQ(text.lines_read(), 11u);
  // A block without its terminator ends with the data.
  TextStateBuffer cut({"11", "name Cut", "seed 5"});
  LoadState lc = cut.load_state();
  CloudLayer short_layer;
  EXPECT_TRUE(short_layer.load(&lc));
  EXPECT_EQ(short_layer.seed, 5);
  // A text line never ends a block, whatever it ends with.
  TextStateBuffer text_end({"11", "name Semi ;", "seed 6 ;"});
  LoadState lt = text_end.load_state();
  CloudLayer semi;
  semi.load(&lt);
  EXPECT_EQ(semi.name, "Semi ;");
  EXPECT_EQ(semi.seed, 6);
}

// The older positional layout, in both encodings: one file name for both
// files; a later keyed save writes both.
TEST_F(CloudSettingsTest, OlderLayerLayoutLoads) {
  // The values carry no keys, so their order is the format. Checks below pick the last value of
  // several runs, such as 9.5 as the tenth float (0.5 + 9), where a value skipped or read twice
  // would show.
  auto write_old = [](const SaveState *s) {
    save_string(s, "Old cloud");
    save_string(s, "old.lwc");
    for (int v : {32, 16, 8, 300, 200, 100}) save_int(s, v);
    for (int k = 0; k < 10; ++k) save_float(s, 0.5f + k);
    save_int(s, 1);
    for (float v : {0.75f, 3.0f, 1.5f}) save_float(s, v);
    save_int(s, 0);
    for (float v : {0.01f, 0.5f, 0.002f, 0.003f}) save_float(s, v);
  };
  TextStateBuffer text;
  BinaryStateBuffer binary;
  SaveState ts = text.save_state(), bs = binary.save_state();
  write_old(&ts);
  write_old(&bs);
  LoadState tl = text.load_state(), bl = binary.load_state();
  for (LoadState *l : {&tl, &bl}) {
    CloudLayer layer;
    ASSERT_TRUE(layer.load(l));
    EXPECT_EQ(layer.name, "Old cloud");
    EXPECT_EQ(*layer.lwc_file_name, "old.lwc");
    EXPECT_EQ(*layer.particle_file_name, "old.lwc");
    EXPECT_EQ(layer.density_dims.ny, 16);
    EXPECT_EQ(layer.optics_params.lz, 100.0);
    EXPECT_FLOAT_EQ(float(layer.optics_params.scattering_diffusivity), 9.5f);
    EXPECT_EQ(layer.optics_params.rainbow_flag, 1);
    EXPECT_FLOAT_EQ(float(layer.optics_params.rainbow_overlap), 1.5f);
    EXPECT_EQ(layer.optics_params.self_shadow, 0);
    EXPECT_FLOAT_EQ(float(layer.optics_params.small_scale_integration_threshold), 0.003f);
    const std::vector<std::string> lines = saved_lines(layer);
    EXPECT_EQ(lines[2], "lwcfilename old.lwc");
    EXPECT_EQ(lines[3], "vlmfilename old.lwc");
  }
}

TEST_F(CloudSettingsTest, FilterBlockComesBackInBothEncodings) {
  CloudFilterInstance original;
  for (int k = 0; k < 2; ++k) {
    original.layers.emplace_back(new CloudLayer);
    fill(*original.layers.back());
  }
  // Gives the two otherwise equal layers different names, so that swapped layers would show.
  original.layers[1]->name = "Second";
  TextStateBuffer text;
  SaveState ts = text.save_state();
  original.save(ts);
  EXPECT_EQ(text.lines()[0], "11");
  EXPECT_EQ(text.lines()[1], "numclouds 2 ;");
  {
    TextStateBuffer again(text.lines());
    CloudFilterInstance copy;
    copy.load(again.load_state());
    TextStateBuffer out;
    copy.save(out.save_state());
    EXPECT_EQ(out.lines(), text.lines());
  }
  {
    BinaryStateBuffer binary;
    original.save(binary.save_state());
    CloudFilterInstance copy;
    copy.load(binary.load_state());
    TextStateBuffer out;
    copy.save(out.save_state());
    EXPECT_EQ(out.lines(), text.lines());
  }
}

TEST_F(CloudSettingsTest, FilterHeadersOldAndAbsurd) {
  // "10": the count as a number, then each layer in its own form.
  {
    // The first layer opens with 11 and is read as keyed up to its terminator. The next line is
    // not 11, so it is taken as the name of a positional layer, which is kept although the data
    // ends after its file name.
    TextStateBuffer text({"10", " 2", "11", "name Keyed", "seed 3 ;", "Positional", "p.lwc"});
    CloudFilterInstance filter;
    filter.load(text.load_state());
    ASSERT_EQ(filter.layers.size(), 2u);
    EXPECT_EQ(filter.layers[0]->seed, 3);
    EXPECT_EQ(filter.layers[1]->name, "Positional");
    EXPECT_EQ(*filter.layers[1]->lwc_file_name, "p.lwc");
  }
  struct Case {
    const char *what;
    std::vector<std::string> lines;
    // The number of layers expected after loading. The count in the header is only an upper limit:
    // a billion announced with one block present gives one layer, and a negative count gives none
    // even though a block follows.
    size_t layers;
  } cases[] = {
      {"a count far beyond the data", {"11", "numclouds 1000000000 ;", "11", "name A ;"}, 1},
      {"a negative count", {"11", "numclouds -3 ;", "11", "name A ;"}, 0},
      {"a header without its terminator", {"11", "numclouds 2"}, 0},
      {"no header at all", {}, 0},
      {"an old count beyond the data", {"10", " 2147483647", "Only"}, 1},
  };
  for (const Case &c : cases) {
    TextStateBuffer text(c.lines);
    CloudFilterInstance filter;
    filter.load(text.load_state());
    EXPECT_EQ(filter.layers.size(), c.layers) << c.what;
  }
}

}  // namespace
