// The ocean shader panel: a scripted session edits and OKs (the block
// changes exactly so) or cancels (byte-identical); bumps are added with the
// first free name, renamed uniquely, and removed through a posted command;
// a removed bump of the shader lives until OK is known.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "host/render/image_list.h"
#include "host/scene/memory_states.h"
#include "panels/option_panels_install.h"
#include "panels/shader_panel.h"
#include "plugins/plugin_values.h"
#include "tests/panels/panel_fixture.h"

namespace {

// A folder prefix of this process's own in the temp directory: the host's
// "Temp" folder is joined to the clipboard's name as it stands, so test
// runs side by side never share a clipboard file.
std::string temp_prefix() {
  return testing::TempDir() + "shader_panel_test_" + std::to_string(::getpid()) + "_";
}

std::vector<std::string> block(OceanShaderInstance &instance) {
  TextStateBuffer text;
  instance.save(text.save_state());
  return text.lines();
}

std::unique_ptr<OceanBump> named_bump(const char *name) {
  std::unique_ptr<OceanBump> bump(new OceanBump);
  bump->name = name;
  return bump;
}

// Settings holding bumps of these names.
OceanShaderSettings with_bumps(std::initializer_list<const char *> names) {
  OceanShaderSettings settings;
  for (const char *name : names) settings.bumps.append(named_bump(name));
  return settings;
}

std::vector<std::string> names_of(const SettingList<OceanBump> &bumps) {
  std::vector<std::string> out;
  for (const std::unique_ptr<OceanBump> &b : bumps) out.push_back(b->name);
  return out;
}

// The number field of a row's control.
UnitNumberField *field_of(RowControl *row) { return static_cast<NumberRow *>(row)->field(); }

class ShaderPanelTest : public OptionPanelTest {
 protected:
  void TearDown() override {
    std::remove((temp_prefix() + "surfacecopyfile.txt").c_str());
    OptionPanelTest::TearDown();
  }
};

TEST_F(ShaderPanelTest, OkTakesTheEditedWaveScaleAndCancelKeepsTheBlock) {
  OceanShaderInstance shader;
  shader.settings.bumps.append(named_bump("Bump01"));
  shader.settings.hidden_switch->set_constant(1.0);
  shader.settings.bumps[0].direction->set_constant(90);
  ASSERT_EQ(shader.optics->prepare_above_water(), 1);
  const std::vector<std::string> before = block(shader);

  std::vector<StandinInput> script;
  {
    OceanShaderPanel layout(test_global_lookup);
    standin_set_script({host_ok()});
    layout.run();
    pump_events(0);
    Control *field = field_of(layout.row("Wave scale"));
    Point p{field->rect().width() / 2, field->rect().height() / 2};
    field->to_global_point(&p);
    script = click(p.x, p.y);
    for (char c : std::string("0.25")) script = script + key(c);
    script = script + key(KEY_ENTER);
  }
  standin_set_script(script + std::vector<StandinInput>{host_cancel()});
  shader.options();
  EXPECT_EQ(block(shader), before);
  EXPECT_TRUE(shader.optics->is_above_water_ready());

  standin_set_script(script + std::vector<StandinInput>{host_ok()});
  shader.options();
  EXPECT_DOUBLE_EQ(shader.settings.optics_params.wave_scale, 0.25);
  // The optics object takes the new water, its prepared table cleared; the
  // bump's direction value reaches its parameters, in radians.
  EXPECT_FALSE(shader.optics->is_above_water_ready());
  EXPECT_NEAR(shader.settings.bumps[0].params.wave_direction, 1.5707963267, 1e-9);
  EXPECT_EQ(shader.settings.hidden_switch->constant(), 1.0);  // no row shows it
  ASSERT_EQ(shader.settings.bumps.size(), 1u);
  EXPECT_EQ(shader.settings.bumps[0].name, "Bump01");
  const std::vector<std::string> after = block(shader);
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) changed.push_back(i);
  // Tag 1, the wave scale, and nothing else: the upwelling colour (0.1,
  // between bytes 25 and 26) was not picked and stays as it was.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(before[changed[0] - 1], " 1");
  EXPECT_EQ(compare_panel_golden(*standin_last_panel(), "shader_panel"), "");
}

TEST_F(ShaderPanelTest, BumpsTakeTheFirstFreeNameAndRenamesStayUnique) {
  const OceanShaderSettings given = with_bumps({"Bump01", "Swell"});
  OceanShaderPanel panel(test_global_lookup);
  panel.edit(given);
  for (const char *want : {"Bump02", "Bump03", "Bump04"})
    EXPECT_EQ(panel.add_bump(nullptr)->bump()->name, want);
  BumpRow *first = panel.bump_rows()[0];
  first->set_text("Swell");
  panel.rename(first);
  EXPECT_EQ(first->bump()->name, "Swell1");
  EXPECT_STREQ(first->text(), "Swell1");
  first->set_text("Bump03");  // a bump added here does not count
  panel.rename(first);
  EXPECT_EQ(first->bump()->name, "Bump03");
  first->set_text(std::string(300, 'b').c_str());
  panel.rename(first);
  EXPECT_EQ(first->bump()->name.size(), kMaxBumpNameLength);

  // A clone copies the row's parameters and values into a bump of its own.
  BumpRow *second = panel.bump_rows()[1];
  field_of(second->row("Random seed"))->set_value(4242);
  static_cast<NumberRow *>(second->row("Random seed"))->commit();
  second->bump()->direction->set_constant(30);
  second->menu()->select(0);
  second->on_menu_chosen();
  pump_events(0);
  ASSERT_EQ(panel.bump_rows().size(), 6u);
  const OceanBump *clone = panel.bump_rows()[5]->bump();
  EXPECT_EQ(clone->params.random_seed, 4242);
  EXPECT_EQ(clone->direction->constant(), 30);
  EXPECT_NE(clone->direction.get(), second->bump()->direction.get());
  EXPECT_NE(clone->serial(), second->bump()->serial());
  // Bump01 was renamed away: its name is free again.
  EXPECT_EQ(clone->name, "Bump01");
  // The panel's bumps are its own, in the rows' order; the given ones stay.
  EXPECT_EQ(names_of(panel.settings().bumps),
            (std::vector<std::string>{std::string(kMaxBumpNameLength, 'b'), "Swell", "Bump02",
                                      "Bump03", "Bump04", "Bump01"}));
  EXPECT_EQ(names_of(given.bumps), (std::vector<std::string>{"Bump01", "Swell"}));
}

// A bump removed (through a posted command, so no row goes inside its own
// handler), one added and one edited reach the shader on OK, in the rows'
// order; the bump the shader had keeps its engine model, which takes the
// new lattice. Until then the shader's bumps are as they were.
TEST_F(ShaderPanelTest, OkHandsBackTheEditedBumpsAndAKeptBumpKeepsItsModel) {
  OceanShaderInstance shader;
  for (const char *name : {"Bump01", "Bump02"}) {
    std::unique_ptr<OceanBump> bump = named_bump(name);
    bump->params.lattice_size = 16;
    shader.settings.bumps.append(std::move(bump));
  }
  shader.init();
  const osmira::PGOceanBumpModel *model = shader.settings.bumps[1].model.get();
  ASSERT_NE(model, nullptr);

  OceanShaderPanel panel(test_global_lookup);
  panel.edit(shader.settings);
  BumpRow *row = panel.bump_rows()[0];
  row->menu()->select(1);
  row->on_menu_chosen();
  EXPECT_EQ(panel.bump_rows().size(), 2u);  // still there when its handler has returned
  pump_events(0);
  ASSERT_EQ(panel.bump_rows().size(), 1u);
  EXPECT_EQ(panel.add_bump(nullptr)->bump()->name, "Bump01");  // the first free name again
  BumpRow *kept = panel.bump_rows()[0];
  field_of(kept->row("Array size"))->set_value(32);
  static_cast<NumberRow *>(kept->row("Array size"))->commit();
  EXPECT_EQ(names_of(shader.settings.bumps), (std::vector<std::string>{"Bump01", "Bump02"}));
  EXPECT_EQ(shader.settings.bumps[1].params.lattice_size, 16);

  shader.apply_options(panel.settings());
  EXPECT_EQ(names_of(shader.settings.bumps), (std::vector<std::string>{"Bump02", "Bump01"}));
  const OceanBump &edited = shader.settings.bumps[0];
  EXPECT_EQ(edited.params.lattice_size, 32);
  EXPECT_EQ(edited.model.get(), model);
  EXPECT_EQ(edited.model->grid()->nx, 32);
  EXPECT_EQ(edited.change_flags, 0);
  EXPECT_EQ(shader.settings.bumps[1].model, nullptr);  // made at the next init
  shader.cleanup();
}

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A preset holds the panel's values and its bumps, the upwelling colour
// as bytes; loading it into another panel adds its bumps after the ones
// shown. Copy and Paste do the same through the host's temp directory.
TEST_F(ShaderPanelTest, PresetsAndCopyAndPasteRoundTrip) {
  StandinHost &host = test_host();
  const std::string dir = temp_prefix();
  host.directories["Temp"] = dir;
  host.directories["Content"] = dir;
  reset_shader_preset_directory();
  OceanShaderInstance shader;
  for (int c = 0; c < 3; ++c) shader.settings.optics_params.upwelling_colour[c] = 0.1;
  shader.settings.optics_params.wind_speed = 7.5;
  shader.settings.bumps.append(named_bump("Ripples"));
  const std::string preset = dir + "panel_preset.hcr";
  std::remove(preset.c_str());
  std::remove((dir + "surfacecopyfile.txt").c_str());
  std::string saved;
  {
    OceanShaderPanel panel(test_global_lookup);
    panel.edit(shader.settings);
    panel.add_bump(nullptr);
    host.file_answers = {preset};
    panel.save_clicked();
    panel.copy_clicked();
    saved = contents(preset);
  }
  EXPECT_EQ(host.file_requests, std::vector<std::string>{"Save Halcyra Surface"});
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.rfind("v7\n", 0), 0u);
  EXPECT_NE(saved.find("\n 5\n 25\n"), std::string::npos);  // the red byte as an int
  EXPECT_NE(saved.find("\n 22\n 2\n"), std::string::npos);  // the bump and the one added
  EXPECT_NE(saved.find("Bump01"), std::string::npos);
  EXPECT_NE(saved.find("(none)\n 0\n"), std::string::npos);
  EXPECT_EQ(contents(dir + "surfacecopyfile.txt"), saved);

  for (bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "paste" : "load");
    OceanShaderPanel other(test_global_lookup);
    OceanShaderSettings own_settings = with_bumps({"Own"});
    own_settings.optics_params = osmira::OceanOpticsParams();
    own_settings.visibility_range->set_constant(3.0);
    // A colour of its own, so that the preset's bytes are a change.
    for (int c = 0; c < 3; ++c) own_settings.optics_params.upwelling_colour[c] = 0.5;
    other.edit(own_settings);
    host.file_answers = {preset};
    if (paste)
      other.paste_clicked();
    else
      other.load_clicked();
    const osmira::OceanOpticsParams back = other.settings().optics_params;
    EXPECT_DOUBLE_EQ(back.wind_speed, 7.5);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back.upwelling_colour[c], 25 / 255.0);
    std::vector<BumpRow *> rows = other.bump_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0]->text(), "Own");
    EXPECT_STREQ(rows[1]->text(), "Ripples");
    EXPECT_STREQ(rows[2]->text(), "Bump01");
    // Saved again, the loaded values give the same file but for the bump
    // that was there.
    const std::string again = dir + "panel_again.hcr";
    other.remove_bump(rows[0]);
    other.save_preset(again.c_str());
    EXPECT_EQ(contents(again), saved);
    std::remove(again.c_str());
  }
  int asks = 0;
  for (const std::string &r : host.requests) asks += r == "Directory Info";
  EXPECT_GE(asks, 1);

  std::remove(preset.c_str());
}

size_t error_count() {
  size_t n = 0;
  for (const HostMessage &m : test_host().messages) n += m.kind == "error";
  return n;
}

// A preset that is missing, empty, foreign or cut changes nothing and says
// so; a whole one loads.
TEST_F(ShaderPanelTest, APresetThatIsNotWholeChangesNothingAndSaysSo) {
  const std::string dir = temp_prefix();
  const std::string file = dir + "panel_bad.hcr";
  struct Case {
    const char *what;
    const char *text;  // none: no file
    bool loads;
  } cases[] = {
      {"no file", nullptr, false},
      {"empty", "", false},
      {"no v7 line", "v6\n 1\n 0.5\n", false},
      {"cut before a value", "junk\nv7\n 2\n 8.5\n 1\n", false},
      {"cut in a bump", "v7\n 2\n 8.5\n 22\n 1\n Bump07\n", false},
      {"whole", "junk\nv7\n 2\n 8.5\n 0\n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(file.c_str());
    if (c.text) std::ofstream(file, std::ios::binary) << c.text;
    OceanShaderInstance shader;
    shader.settings.optics_params.wind_speed = 7.5;
    shader.settings.bumps.append(named_bump("Ripples"));
    OceanShaderPanel panel(test_global_lookup);
    panel.edit(shader.settings);
    const size_t errors = error_count();
    EXPECT_EQ(panel.load_preset(file.c_str()), c.loads);
    EXPECT_EQ(error_count(), errors + (c.loads ? 0 : 1));
    EXPECT_EQ(panel.settings().optics_params.wind_speed, c.loads ? 8.5 : 7.5);
    EXPECT_EQ(panel.settings().optics_params.wave_scale, shader.settings.optics_params.wave_scale);
    EXPECT_EQ(panel.bump_rows().size(), 1u);
  }
  std::remove(file.c_str());
}

// Paste while the panel is open draws the values it brought.
TEST_F(ShaderPanelTest, PastedValuesAreDrawnAtOnce) {
  StandinHost &host = test_host();
  const std::string dir = temp_prefix();
  host.directories["Temp"] = dir;
  const std::string clipboard = dir + "surfacecopyfile.txt";
  std::ofstream(clipboard, std::ios::binary) << "v7\n 2\n 8.5\n 0\n";
  OceanShaderInstance shader;
  shader.settings.optics_params.wind_speed = 7.5;
  OceanShaderPanel panel(test_global_lookup);
  panel.edit(shader.settings);
  standin_set_script({host_ok()});
  panel.run();
  pump_events(0);
  standin_set_script(click_on(panel.button(0)) + std::vector<StandinInput>{host_ok()});
  standin_panel(panel.host_panel())->draw_log.clear();
  panel.run();
  pump_events(0);
  EXPECT_EQ(panel.settings().optics_params.wind_speed, 8.5);
  const std::vector<std::string> &log = standin_panel(panel.host_panel())->draw_log;
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &call) {
    return call.rfind("text ", 0) == 0 && call.find("\"8.5 m/s\"") != std::string::npos;
  })) << "the pasted wind speed was never drawn";
  std::remove(clipboard.c_str());
}

// A save whose file cannot be written says so and keeps the old file.
TEST_F(ShaderPanelTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
  const std::string dir = temp_prefix();
  const std::string file = dir + "panel_kept.hcr";
  // Every name a file beside could take is held by a folder.
  std::vector<std::string> beside;
  for (int n = 0; n < 100; ++n) beside.push_back(file + "." + std::to_string(n) + ".partial");
  const std::string old_text = "v7\n 0\n";
  for (bool missing_folder : {true, false}) {
    SCOPED_TRACE(missing_folder ? "missing folder" : "file beside blocked");
    const std::string target = missing_folder ? dir + "missing/panel.hcr" : file;
    if (!missing_folder) {
      std::ofstream(file, std::ios::binary) << old_text;
      for (const std::string &b : beside) ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    }
    OceanShaderInstance shader;
    OceanShaderPanel panel(test_global_lookup);
    panel.edit(shader.settings);
    const size_t errors = error_count();
    EXPECT_FALSE(panel.save_preset(target.c_str()));
    EXPECT_EQ(error_count(), errors + 1);
    if (!missing_folder) {
      for (const std::string &b : beside) ::rmdir(b.c_str());
      std::ifstream in(file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                old_text);
    }
  }
  std::remove(file.c_str());
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A shader's settings different from the defaults in every field the
// stream carries, an animated value and two bumps among them.
void edit_every_field(OceanShaderInstance &s) {
  osmira::OceanOpticsParams &o = s.settings.optics_params;
  o.wave_scale = 0.75, o.wind_speed = 11.5, o.glassiness = 2.0, o.water_type = 0;
  const int bytes[3] = {51, 102, 204};  // exact through the preset's bytes
  for (int c = 0; c < 3; ++c) o.upwelling_colour[c] = bytes[c] / 255.0;
  for (int c = 0; c < 3; ++c) o.refractive_index[c] = 1.5;
  o.glitter_width_scale = 2.5;
  s.settings.glitter_switch->set_constant(0.0);
  s.settings.reflection_switch->set_constant(0.0);
  s.settings.hidden_switch->set_constant(1.0);
  s.settings.visibility_range->set_constant(-1.0);
  // Keyed at 0 as well: the panel's value control keys an envelope there.
  s.settings.murkiness->set_source_type(PARAM_ENVELOPE);
  for (double t : {0.0, 2.0}) {
    EnvelopeKey *key = new EnvelopeKey(1);
    key->time = t;
    key->values[0] = 5.0 + 20 * t;
    s.settings.murkiness->envelope()->insert_key(key);
  }
  s.settings.glitter_intensity->set_constant(250.0);
  const unsigned char floor[3] = {10, 20, 30}, sky[3] = {200, 210, 220};
  std::memcpy(s.settings.floor_colour, floor, 3);
  std::memcpy(s.settings.sky_colour, sky, 3);
  s.settings.ray_depth_limit = 3;
  s.settings.colour_scaling = 2;
  s.settings.scale_value = 0.5, s.settings.min_rescale = -2.0, s.settings.max_rescale = 4.0;
  s.settings.picture_x->set_constant(1.0);
  s.settings.picture_y->set_constant(-2.0);
  s.settings.picture_scale->set_constant(0.25);
  s.settings.picture_rotation->set_constant(30.0);
  s.settings.picture_tiling->set_constant(0.0);
  s.settings.picture_opacity->set_constant(0.5);
  for (const char *name : {"Chop", "Ripples"}) {
    std::unique_ptr<OceanBump> bump = named_bump(name);
    bump->params.lattice_size = 256;
    bump->params.random_seed = 7;
    bump->params.looping = 1;
    bump->direction->set_constant(45.0);
    bump->scale->set_constant(0.5);
    s.settings.bumps.append(std::move(bump));
  }
}

// The preset that the panel writes from a shader is the shader's own block
// but for the listed differences: the upwelling colour as bytes (red an
// int, green and blue floats), no picture entry, and a bare "(none)" before
// the end tag. Pasted into another shader and OK'd, it gives that shader
// the same block, but for the upwelling colour (as its bytes give it back)
// and the picture.
TEST_F(ShaderPanelTest, PresetIsTheShadersBlockApartFromItsListedDifferences) {
  StandinHost &host = test_host();
  const std::string dir = temp_prefix();
  host.directories["Temp"] = dir;
  const std::string clipboard = dir + "surfacecopyfile.txt";
  std::unique_ptr<StandinImage> image(new StandinImage);
  image->name = image->file = "sea.png";
  host.images.push_back(std::move(image));

  std::vector<StandinInput> copy, paste;
  {
    OceanShaderPanel layout(test_global_lookup);
    standin_set_script({host_ok()});
    layout.run();
    pump_events(0);
    copy = click_on(layout.button(1));
    paste = click_on(layout.button(0));
  }
  // Index 10, 12 and 14 are the values of tags 5, 6 and 7.
  struct Case {
    const char *name;
    std::function<void(OceanShaderInstance &)> edit;
    const char *upwelling[3];
    const char *upwelling_back[3];
  };
  const Case cases[] = {
      {"defaults",
       [](OceanShaderInstance &) {},
       {" 25", " 25.000000", " 25.000000"},
       // The pasted bytes are the 0.1 it already shows, so 0.1 stays.
       {" 0.100000", " 0.100000", " 0.100000"}},
      {"every field",
       edit_every_field,
       {" 51", " 102.000000", " 204.000000"},
       {" 0.200000", " 0.400000", " 0.800000"}},
      {"with a picture",
       [](OceanShaderInstance &s) {
         edit_every_field(s);
         s.settings.picture = s.find_image("sea.png");
       },
       {" 51", " 102.000000", " 204.000000"},
       {" 0.200000", " 0.400000", " 0.800000"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OceanShaderInstance shader;
    c.edit(shader);
    const std::vector<std::string> scene = block(shader);
    std::remove(clipboard.c_str());
    standin_set_script(copy + std::vector<StandinInput>{host_cancel()});
    shader.options();
    EXPECT_EQ(block(shader), scene);  // cancelled

    std::vector<std::string> want = scene;
    ASSERT_GT(want.size(), 15u);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(want[9 + 2 * k], " " + std::to_string(5 + k));
      want[10 + 2 * k] = c.upwelling[k];
    }
    const bool picture = shader.settings.picture != nullptr;
    if (picture) {
      ASSERT_EQ(want[want.size() - 3], " 34");
      want.erase(want.end() - 3, want.end() - 1);
    }
    want.insert(want.end() - 1, "(none)");
    EXPECT_EQ(lines_of(contents(clipboard)), want);

    OceanShaderInstance pasted;
    standin_set_script(paste + std::vector<StandinInput>{host_ok()});
    pasted.options();
    std::vector<std::string> back = scene;
    for (int k = 0; k < 3; ++k) back[10 + 2 * k] = c.upwelling_back[k];
    if (picture) back.erase(back.end() - 3, back.end() - 1);
    EXPECT_EQ(block(pasted), back);
  }
  std::remove(clipboard.c_str());
}

// The panel edits a copy of the shader's settings: OK with nothing edited
// hands every field back as it was (the block byte-identical, the picture
// and the animated value with it), and a cancelled edit leaves the shader
// exactly as it was.
TEST_F(ShaderPanelTest, OkHandsBackEverySettingAndCancelLeavesTheShaderAlone) {
  StandinHost &host = test_host();
  std::unique_ptr<StandinImage> image(new StandinImage);
  image->name = image->file = "sea.png";
  host.images.push_back(std::move(image));
  std::vector<StandinInput> edit_wave_scale;
  {
    OceanShaderPanel layout(test_global_lookup);
    standin_set_script({host_ok()});
    layout.run();
    pump_events(0);
    edit_wave_scale = click_on(field_of(layout.row("Wave scale")));
    for (char c : std::string("0.125")) edit_wave_scale = edit_wave_scale + key(c);
    edit_wave_scale = edit_wave_scale + key(KEY_ENTER);
  }
  OceanShaderInstance shader;
  edit_every_field(shader);
  shader.settings.picture = shader.find_image("sea.png");
  ASSERT_NE(shader.settings.picture, nullptr);
  const std::vector<std::string> before = block(shader);

  standin_set_script(edit_wave_scale + std::vector<StandinInput>{host_cancel()});
  shader.options();
  EXPECT_EQ(block(shader), before);

  standin_set_script({host_ok()});
  shader.options();
  EXPECT_EQ(block(shader), before);
  EXPECT_NE(shader.settings.picture, nullptr);
  EXPECT_EQ(shader.settings.murkiness->source_type(), PARAM_ENVELOPE);

  // Without the host's loop: what edit takes, settings gives back, in
  // every field the stream carries and in the picture.
  OceanShaderPanel panel(test_global_lookup);
  panel.edit(shader.settings);
  OceanShaderSettings back = panel.settings();
  EXPECT_EQ(back.picture, shader.settings.picture);
  TextStateBuffer want, got;
  write_shader_stream(want.save_state(), ShaderStreamForm::scene,
                      shader_stream_fields(shader.settings));
  write_shader_stream(got.save_state(), ShaderStreamForm::scene, shader_stream_fields(back));
  EXPECT_EQ(got.lines(), want.lines());
  // The copies are the panel's own: its values are not the shader's.
  EXPECT_NE(back.murkiness.get(), shader.settings.murkiness.get());
}

// Images are chosen by their entry's item data, a key of the panel's own
// image table (a host image id is wider than an item data on 64-bit hosts).
TEST_F(ShaderPanelTest, TextureChoiceGivesTheChosenImageAndNoneGivesNoPicture) {
  StandinHost &host = test_host();
  for (const char *name : {"sea.png", "sky.png"}) {
    std::unique_ptr<StandinImage> image(new StandinImage);
    image->name = name;
    image->file = name;
    host.images.push_back(std::move(image));
  }
  const HostImageID sky = reinterpret_cast<HostImageID>(host.images[1].get());
  OceanShaderPanel panel(test_global_lookup);
  ASSERT_EQ(panel.texture_row()->popup()->item_count(), 3);
  OceanShaderSettings settings;
  settings.picture = sky;
  panel.edit(settings);
  EXPECT_EQ(panel.texture_row()->remembered_index(), 2);
  EXPECT_EQ(panel.selected_image(), sky);
  settings.picture = reinterpret_cast<HostImageID>(uintptr_t(0x1234));  // not listed
  panel.edit(settings);
  EXPECT_EQ(panel.texture_row()->remembered_index(), 0);
  EXPECT_EQ(panel.selected_image(), nullptr);
}

}  // namespace
