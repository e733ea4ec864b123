// The ocean displacement panel: scripted sessions change exactly what the
// user did and a cancel changes nothing; presets and the clipboard file
// reproduce what they saved; the record rows keep their names unique.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/os_standin.h"
#include "host/scene/memory_states.h"
#include "panels/about_dialog.h"
#include "panels/ocean_panel.h"
#include "tests/panels/panel_fixture.h"
#include "toolkit/popup_list.h"

namespace {

std::vector<std::string> block_of(OceanDisplacementInstance &instance) {
  TextStateBuffer out;
  SaveState state = out.save_state();
  instance.save(state);
  return out.lines();
}

// A value with a two-key envelope.
void make_envelope(ParamValue *value) {
  // The envelope is read from its saved text form, so the value passes through the same reader as
  // a loaded one. Later checks count on it having two keys.
  TextStateBuffer in(
      {"KVENVELOPE 1", " 1", " 0", " 2", " 1.0", " 0", " 3.0", " 0.0", " 0", " 1.0"});
  LoadState state = in.load_state();
  read_param_value(&state, value);
}

// The caller owns the new record; the tests move it straight into one of the settings' lists.
template <class R>
std::unique_ptr<R> named(const char *name) {
  auto r = std::make_unique<R>();
  r->set_name(name);
  return r;
}

// The panel's end as the opener sees it: OK hands the edited copy to the
// instance, a cancel drops it.
void finish(OceanDisplacementPanel &panel, OceanDisplacementInstance &ocean, bool ok) {
  // settings() is read from the panel, so this has to run before the panel goes out of scope.
  if (ok) ocean.apply_options(panel.settings());
}

// An ocean with records of every kind, in sizes the panel shows as they
// are (so that a session without edits changes nothing).
void fill_ocean(OceanDisplacementInstance &o) {
  // Positions matter. Tests pick the second wake and the second swell by index and expect two
  // wakes, two swells, one ripple and one reflector, so reordering or adding records here breaks
  // them.
  o.settings.wakes.push_back(named<OceanWake>("Wake01"));
  o.settings.wakes.back()->params.lattice_size = 256;
  o.settings.wakes.push_back(named<OceanWake>("Ferry"));
  o.settings.wakes.back()->params.lattice_size = 512;
  o.settings.wakes.back()->params.boat_speed = 8.5;
  o.settings.swells.push_back(named<OceanSwell>("Swell01"));
  o.settings.swells.push_back(named<OceanSwell>("Long swell"));
  o.settings.swells.back()->params.lattice_size = 256;
  o.settings.ripples.push_back(named<OceanRipple>("Drop"));
  o.settings.ripples.back()->params.lattice_size = 256;
  o.settings.reflectors.push_back(named<OceanReflector>("Pier"));
  o.settings.reflectors.back()->angle->set_constant(30);
  o.settings.wind_speed->set_constant(11.0);
  make_envelope(o.settings.glassiness.get());
  // 512 is entry 2 of the "Wave complexity" choice, the number the preset tests expect.
  o.settings.primary.lattice_size = 512;
  // These two differ from each other so that the loaded toggles must read "On" and "Off", and a
  // mix-up of the two would show.
  o.settings.disabled = 1;
  o.settings.world_coordinates = 0;
}

// Gives a path prefix, not a folder: file names are appended directly, as in
// /tmp/ocean_panel_test_1234_preset.hcr for process 1234. The process id keeps test runs side by
// side from sharing files. An empty TMPDIR counts as unset.
std::string temp_folder() {
  const char *t = std::getenv("TMPDIR");
  std::string dir = t && *t ? t : "/tmp";
  return dir + "/ocean_panel_test_" + std::to_string(::getpid()) + "_";
}

class OceanPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    host_global_func = test_global_lookup;
    global_lookup = test_global_lookup;
    // The panel's clipboard file is looked for under this directory, so the prefix here and the
    // one in clipboard() have to stay the same.
    test_host().directories["Temp"] = temp_folder();
    test_host().directories["Content"] = "/nowhere";
    // A clipboard file left by an earlier test would otherwise be there for Paste to find.
    std::remove(clipboard().c_str());
  }
  void TearDown() override {
    std::remove(clipboard().c_str());
    std::remove(preset().c_str());
    host_global_func = nullptr;
    global_lookup = nullptr;
    reset_panel_world();
  }
  static std::string clipboard() { return temp_folder() + "oceancopyfile.txt"; }
  static std::string preset() { return temp_folder() + "preset.hcr"; }

  // One stage of a session: the script, then the host's cancel (which
  // leaves the panel to be run again) or OK.
  int32_t stage(OceanDisplacementPanel &panel, std::vector<StandinInput> script, bool ok = false) {
    // The script is taken by value, so the closing input is added to this stage's copy and the
    // caller's list stays as it was.
    script.push_back(ok ? host_ok() : host_cancel());
    standin_set_script(script);
    // A cancelled run keeps the panel's edited copy, which is why a session can be split into
    // several stages and the edits add up.
    const int32_t result = panel.run();
    pump_events(0);
    return result;
  }
  // Puts the cell into view and gives the point at its middle.
  static Point at(OceanDisplacementPanel &panel, Control *cell, int dx = -1) {
    // The layout has to be brought up to date after scrolling and before the middle is taken, or
    // the point would belong to the cell's old place. The point is a snapshot: scrolling or
    // expanding afterwards makes it stale.
    panel.grid()->scroll_to_cell(cell);
    panel.grid()->update_layout();
    panel.grid()->layout_from(0);
    return centre(cell, dx);
  }
  // Opens a label's menu (both buttons) and picks entry i.
  static std::vector<StandinInput> menu_entry(OceanDisplacementPanel &panel, TreeLabel *label,
                                              int i) {
    const Point p = at(panel, label, 20);
    std::vector<StandinInput> s{down(p.x, p.y, 0x60), up(p.x, p.y, 0x60)};
    // The first press lands on entry 0, so entry i takes i + 1 presses: for entry 1, two presses
    // of Down and then Enter.
    for (int k = 0; k <= i; ++k) s = s + key(KEY_DOWN);
    return s + key(KEY_ENTER);
  }
};

TEST_F(OceanPanelTest, AScriptedSessionChangesExactlyWhatTheUserDidAndACancelNothing) {
  // The edits are the same in both rounds; just the closing input of the last stage and the
  // argument to finish differ.
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "cancel");
    OceanDisplacementInstance ocean(HOST_ITEM_NONE);
    fill_ocean(ocean);
    // Taken before the panel exists, as the state a cancel has to leave behind.
    const std::vector<std::string> before = block_of(ocean);
    {
      OceanDisplacementPanel panel(test_global_lookup);
      panel.edit(ocean.settings);
      stage(panel, {});  // laid out and painted once
      // Remove the first swell (its menu's second entry; queued until the
      // menu has closed).
      OceanRecordRow *swell = panel.rows_of(OceanDisplacementPanel::KIND_SWELL)[0];
      stage(panel, menu_entry(panel, swell, 1));
      // Stops the test on a wrong count, since the steps after it build on this removal.
      ASSERT_EQ(panel.edited().swells.size(), 1u);
      EXPECT_EQ(ocean.settings.swells.size(), 2u) << "the instance's record waits for the result";
      // Add a ripple from the header's menu.
      stage(panel, menu_entry(panel, panel.header(OceanDisplacementPanel::KIND_RIPPLE), 0));
      ASSERT_EQ(panel.edited().ripples.size(), 2u);
      // The existing ripple is called "Drop", so the first number is free.
      EXPECT_STREQ(panel.edited().ripples[1]->name(), "Ripple01");
      // Edit the second wake: "Lattice size" to "1024".
      OceanRecordRow *wake = panel.rows_of(OceanDisplacementPanel::KIND_WAKE)[1];
      // The lattice row belongs to the wake's row, so the wake is opened before the cell is
      // scrolled to.
      panel.grid()->expand(wake);
      ChoiceRow *lattice = static_cast<ChoiceRow *>(wake->control("Lattice size"));
      // Called for its scrolling and layout alone. choose_entry on the next line then finds the
      // popup in its final place.
      at(panel, lattice);
      // Entry 2 is "1024" in a wake's list. This is the one stage whose ending follows the tested
      // outcome.
      const int32_t result = stage(panel, choose_entry(lattice->popup(), 2), ok);
      EXPECT_EQ(panel_accepted(result), ok);
      finish(panel, ocean, ok);
    }
    std::vector<std::string> after = block_of(ocean);
    if (!ok) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(ocean.settings.swells.size(), 2u);
      continue;
    }
    // The same changes made by hand.
    OceanDisplacementInstance expected(HOST_ITEM_NONE);
    // The expected block starts from the same fill, so a difference in the comparison comes from
    // the edits and not from the set-up.
    fill_ocean(expected);
    expected.settings.wakes[1]->params.lattice_size = 1024;
    expected.settings.swells.erase(expected.settings.swells[0]);
    expected.settings.ripples.push_back(named<OceanRipple>("Ripple01"));
    // A ripple added in the panel comes out with the size its choice shows, 128, so the one made
    // by hand is given that size.
    expected.settings.ripples.back()->params.lattice_size = 128;
    EXPECT_EQ(after, block_of(expected));
    ASSERT_EQ(ocean.settings.swells.size(), 1u);
    EXPECT_STREQ(ocean.settings.swells[0]->name(), "Long swell");
  }
}

TEST_F(OceanPanelTest, RecordsTheInstanceListsSurviveRemovalUntilTheResult) {
  // Removing every row leaves the instance's records alive and unchanged
  // for a cancel.
  {
    OceanDisplacementInstance ocean(HOST_ITEM_NONE);
    fill_ocean(ocean);
    const std::vector<std::string> before = block_of(ocean);
    // Declared after the instance and in the same scope, so the panel is destroyed first.
    OceanDisplacementPanel panel(test_global_lookup);
    panel.edit(ocean.settings);
    panel.clear_all_rows();
    // The loop covers the four kinds of record: wakes, swells, ripples and reflectors.
    for (int kind = 0; kind < 4; ++kind) EXPECT_TRUE(panel.rows_of(kind).empty());
    EXPECT_TRUE(panel.edited().wakes.empty() && panel.edited().reflectors.empty());
    // The panel's list is empty by now while the instance still has both wakes, so the removal has
    // touched the copy alone.
    EXPECT_EQ(ocean.settings.wakes.size(), 2u);
    finish(panel, ocean, false);
    EXPECT_EQ(block_of(ocean), before);
  }
  // On OK they are gone from the instance.
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  fill_ocean(ocean);
  {
    OceanDisplacementPanel panel(test_global_lookup);
    panel.edit(ocean.settings);
    panel.clear_all_rows();
    // on_ok is called directly in place of a modal run; it has to come before finish, which reads
    // the panel's settings.
    panel.on_ok();
    finish(panel, ocean, true);
  }
  EXPECT_TRUE(ocean.settings.wakes.empty() && ocean.settings.swells.empty() &&
              ocean.settings.ripples.empty() && ocean.settings.reflectors.empty());
}

TEST_F(OceanPanelTest, ABuiltOceanTakesTheRemovedRecordsOutOfItsEngineOnOkOnly) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "cancel");
    OceanDisplacementInstance ocean(HOST_ITEM_NONE);
    ocean.settings.primary.lattice_size = 128;
    ocean.settings.swells.push_back(named<OceanSwell>("Swell01"));
    ocean.settings.swells.back()->params.lattice_size = 128;
    ocean.settings.ripples.push_back(named<OceanRipple>("Drop"));
    ocean.settings.ripples.back()->params.lattice_size = 128;
    // The first new_time builds the surface. After it the records carry non-zero element ids,
    // which the checks below compare.
    ocean.new_time(0, 0.0);
    ASSERT_TRUE(ocean.ready());
    // The id is kept in a variable because the record that holds it is removed on OK, and the
    // engine is asked for that id afterwards.
    int32_t swell_id = ocean.settings.swells[0]->element_id;
    const int32_t ripple_id = ocean.settings.ripples[0]->element_id;
    ASSERT_NE(swell_id, 0);
    const std::vector<std::string> before = block_of(ocean);
    {
      OceanDisplacementPanel panel(test_global_lookup);
      panel.edit(ocean.settings);
      panel.remove_record(panel.rows_of(OceanDisplacementPanel::KIND_SWELL)[0]);
      // One removal and one addition are made in the same session, so the engine has to lose an
      // element and gain another in one OK.
      panel.add_record(CMD_ADD_WAKE, nullptr);
      ASSERT_TRUE(panel.edited().swells.empty());
      if (ok) panel.on_ok();
      finish(panel, ocean, ok);
    }
    if (ok) {
      EXPECT_TRUE(ocean.settings.swells.empty());
      ASSERT_EQ(ocean.settings.wakes.size(), 1u);
      // The id is there before another new_time, so applying the options is what adds the wake to
      // the running engine.
      EXPECT_NE(ocean.settings.wakes[0]->element_id, 0) << "the new wake joined the engine";
      // An unchanged id shows that an untouched record keeps its element instead of being made
      // again.
      EXPECT_EQ(ocean.settings.ripples[0]->element_id, ripple_id) << "the ripple stays as it was";
      osmira::PGOceanSurfaceElement *element = nullptr;
      // surface() gives a const pointer, while the lookup needs a non-const one.
      auto *surface = const_cast<osmira::PGOceanSurface *>(ocean.surface());
      EXPECT_EQ(surface->get_bare_pointer(&swell_id, &element), 0) << "the swell left the engine";
      // Computes one more frame, a thirtieth of a second on, with the changed set of elements.
      ocean.new_time(1, 1.0 / 30);
    } else {
      EXPECT_EQ(block_of(ocean), before);
      EXPECT_EQ(ocean.settings.swells.size(), 1u);
    }
  }
}

TEST_F(OceanPanelTest, PresetsAndTheClipboardReproduceWhatTheySavedWithTheRowsEdits) {
  for (bool clipboard : {false, true}) {
    SCOPED_TRACE(clipboard ? "Copy and Paste" : "Save and Load");
    OceanDisplacementInstance source(HOST_ITEM_NONE);
    fill_ocean(source);
    // An edit in a row, not confirmed by OK, is what Save writes.
    OceanDisplacementInstance edited(HOST_ITEM_NONE);
    fill_ocean(edited);
    edited.settings.swells[1]->params.lattice_size = 1024;
    test_host().file_answers = {preset()};
    {
      OceanDisplacementPanel panel(test_global_lookup);
      panel.edit(source.settings);
      stage(panel, {});
      // A row's lattice_size is an index into its choice, not a size. For a swell index 3 is 1024,
      // the size given to the edited instance above.
      static_cast<SwellRow *>(panel.rows_of(OceanDisplacementPanel::KIND_SWELL)[1])
          ->params.lattice_size = 3;
      LabelButton *button = panel.button(clipboard ? "Copy" : "Save");
      stage(panel, click_on(button));
      // The source is left without the edit, so the comparison at the end can succeed just if Save
      // or Copy read the rows.
      finish(panel, source, false);
    }
    if (!clipboard) {
      ASSERT_EQ(test_host().file_requests.size(), 1u);
      EXPECT_EQ(test_host().file_requests[0], "Save Halcyra data");
      // Emptied so that the request found at the end comes from Load.
      test_host().file_requests.clear();
    }
    // Into a fresh ocean, twice: the second load replaces the first.
    OceanDisplacementInstance fresh(HOST_ITEM_NONE);
    {
      OceanDisplacementPanel panel(test_global_lookup);
      panel.edit(fresh.settings);
      stage(panel, {});
      // A load that added to what is there would give doubled records and fail the block
      // comparison at the end.
      for (int i = 0; i < 2; ++i) {
        // The answer is supplied again for the second round, since a Load asks for a file name.
        test_host().file_answers = {preset()};
        stage(panel, click_on(panel.button(clipboard ? "Paste" : "Load")));
      }
      EXPECT_EQ(panel.edited().glassiness->envelope()->key_count(), 2);
      // The toggles show what was loaded.
      EXPECT_STREQ(static_cast<ToggleRow *>(panel.setting("Disabled"))->button()->label1.text(),
                   "On");
      EXPECT_STREQ(
          static_cast<ToggleRow *>(panel.setting("World coordinates"))->button()->label1.text(),
          "Off");
      // The choice shows an index: 512 is entry 2 and 1024 is entry 3.
      EXPECT_EQ(static_cast<ChoiceRow *>(panel.setting("Wave complexity"))->popup()->selection(),
                2);  // "512"
      stage(panel, {}, true);
      finish(panel, fresh, true);
    }
    // Compared with the edited instance and not with the source, so the row's unconfirmed size of
    // 1024 has to survive the file.
    EXPECT_EQ(block_of(fresh), block_of(edited));
    if (!clipboard) {
      EXPECT_EQ(test_host().file_requests.back(), "Load Halcyra data");
    }
  }
}

// A preset is the instance's own block but for the differences the block's
// writer lists: a value's key line is the key alone, the distance cutoff
// comes first of the values, and lattice_size is the "Wave complexity"
// index.
std::vector<std::string> as_preset(std::vector<std::string> block, int complexity) {
  // Finds the first line that begins with the text. A trailing space in the argument keeps a key
  // from matching a longer one with the same start.
  auto find = [&](const std::string &start) {
    for (size_t i = 0; i < block.size(); ++i)
      if (block[i].rfind(start, 0) == 0) return i;
    ADD_FAILURE() << "no line " << start;
    // The failure is already recorded, so index 0 just lets the caller go on. It is spelled as
    // size_t because both returns of the lambda must have one type.
    return size_t{0};
  };
  for (const char *key : {"wind_speed2", "distancecutoff", "wind_direction2", "glassy_scale2",
                          "linear_rescale2", "reference_time2"}) {
    const size_t i = find(key + std::string(" "));
    // Confirms that the line ends in " 0" before that part is dropped, so that a different block
    // layout is reported and not hidden.
    EXPECT_EQ(block[i], key + std::string(" 0"));
    block[i] = key;
  }
  // The distance cutoff's key line and value record go before wind_speed2.
  const size_t speed = find("wind_speed2"), cutoff = find("distancecutoff");
  // Takes the lines from distancecutoff up to wind_direction2, which relies on these two values
  // following one another in the block.
  std::vector<std::string> moved(block.begin() + cutoff, block.begin() + find("wind_direction2"));
  block.erase(block.begin() + cutoff, block.begin() + cutoff + moved.size());
  block.insert(block.begin() + speed, moved.begin(), moved.end());
  // The first match is replaced, so the primary surface's size has to come before those of the
  // records.
  block[find("lattice_size ")] = "lattice_size " + std::to_string(complexity);
  return block;
}

std::vector<std::string> file_lines(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  // getline drops the line ends, so a comparison of these lines does not notice whether the last
  // one had a newline.
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

TEST_F(OceanPanelTest, APresetIsTheInstancesBlockApartFromTheListedDifferences) {
  struct Case {
    const char *what;
    // A plain function pointer takes both fill_ocean and the lambdas, as long as the lambdas
    // capture nothing.
    void (*make)(OceanDisplacementInstance &);
    int complexity;
  };
  const Case cases[] = {
      {"defaults", [](OceanDisplacementInstance &) {}, 0},
      {"every kind of record, an envelope", fill_ocean, 2},
      {"a round looping sea",
       [](OceanDisplacementInstance &o) {
         // 1024 is entry 3 of the choice, which is the complexity given for this case.
         o.settings.primary.lattice_size = 1024;
         o.settings.primary.random_seed_small = 17;
         o.settings.environment.surface_type_flag = 1;
         o.settings.environment.radius_of_surface = 6400.5;
         o.settings.environment.time_periodic_flag = 1;
         o.settings.environment.time_period = 12.25;
         o.settings.distance_cutoff->set_constant(250.0);
         make_envelope(o.settings.wind_direction.get());
         o.settings.wakes.push_back(named<OceanWake>("Tug"));
       },
       3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OceanDisplacementInstance ocean(HOST_ITEM_NONE);
    c.make(ocean);
    {
      OceanDisplacementPanel panel(test_global_lookup);
      panel.edit(ocean.settings);
      // The preset is written without a layout or a run, so no edit can come between the
      // instance's block and the file.
      panel.save_preset(preset().c_str());
      finish(panel, ocean, false);
    }
    EXPECT_EQ(file_lines(preset()), as_preset(block_of(ocean), c.complexity));
  }
}

// What a panel holds, as Save writes it.
std::string saved_text(OceanDisplacementPanel &panel, const std::string &path) {
  // Writes the panel's state to a file and reads it back as bytes. Comparing two such texts shows
  // whether a load changed anything in the panel.
  EXPECT_TRUE(panel.save_preset(path.c_str()));
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Tests compare this count before and after a step, because the messages pile up over the life of
// the test.
size_t error_count() {
  size_t n = 0;
  for (const HostMessage &m : test_host().messages) n += m.kind == "error";
  return n;
}

TEST_F(OceanPanelTest, APresetThatIsNotWholeChangesNothingAndSaysSo) {
  struct Case {
    const char *what;
    std::string text;  // the preset's text; none: no file
    bool loads;
  };
  const std::string header =
      "Osmira Ocean\ndisabled 0\nworldcoords 0\nlattice_size 2\nrandom_seed_large 7 ;\n";
  // A line of 100000 characters, far longer than a normal preset line, to try the reader on
  // overlong input.
  const std::string very_long(100000, 'x');
  const Case cases[] = {
      {"no file", "", false},
      {"empty", "", false},
      {"foreign", "PNG\x1a\nsomething else\n" + very_long + "\n", false},
      {"cut before the header", "junk\n", false},
      {"cut in the header", "junk\nOsmira Ocean\ndisabled 1\nworldcoords 0", false},
      {"cut in a record", header + "OceanWake\nWake07\nlattice_size 512\nboat_len", false},
      {"no end", header + "OceanWake\nWake07\n" + very_long + "\nOceanWake\n", false},
      {"whole", "", true},
  };
  // A file of its own, so that taking a snapshot does not overwrite the preset or clipboard file
  // about to be loaded.
  const std::string snapshot = temp_folder() + "snapshot.hcr";
  // A whole preset: what Save writes for one wake "Wake07".
  std::string whole;
  {
    OceanDisplacementInstance one(HOST_ITEM_NONE);
    one.settings.wakes.push_back(named<OceanWake>("Wake07"));
    one.settings.world_coordinates = 0;
    OceanDisplacementPanel panel(test_global_lookup);
    panel.edit(one.settings);
    whole = saved_text(panel, snapshot);
  }
  for (bool paste : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (paste ? " (Paste)" : " (Load)"));
      const std::string file = paste ? clipboard() : preset();
      // The previous case may have left its file here, and the "no file" case needs it gone.
      std::remove(file.c_str());
      // The loop variable is a reference, so the address identifies the first entry, "no file".
      // The "empty" case has the same text but does get a file, of zero bytes.
      if (&c != &cases[0]) {
        std::ofstream f(file, std::ios::binary);
        // The case that loads has no text in the table; the preset saved above is written for it.
        f << (c.loads ? whole : c.text);
      }
      OceanDisplacementInstance ocean(HOST_ITEM_NONE);
      fill_ocean(ocean);
      const std::vector<std::string> before = block_of(ocean);
      OceanDisplacementPanel panel(test_global_lookup);
      panel.edit(ocean.settings);
      // The panel's state before the load, which a failed load must leave exactly the same.
      const std::string shown = saved_text(panel, snapshot);
      const size_t errors = error_count();
      if (paste) {
        stage(panel, click_on(panel.button("Paste")));
      } else {
        test_host().file_answers = {file};
        stage(panel, click_on(panel.button("Load")));
      }
      if (c.loads) {
        // The text after the check is evaluated just when the check fails, so an empty message
        // list does no harm on success.
        EXPECT_EQ(error_count(), errors)
            << test_host().messages.back().text << " " << test_host().messages.back().second;
        EXPECT_EQ(panel.edited().world_coordinates, 0);
        // The fill had two wakes and two swells. One wake and no swells show that a load replaces
        // the records.
        ASSERT_EQ(panel.rows_of(OceanDisplacementPanel::KIND_WAKE).size(), 1u);
        EXPECT_STREQ(panel.rows_of(OceanDisplacementPanel::KIND_WAKE)[0]->text(), "Wake07");
        EXPECT_TRUE(panel.rows_of(OceanDisplacementPanel::KIND_SWELL).empty());
      } else {
        // Exactly one more error: the failure is reported, and not several times over.
        EXPECT_EQ(error_count(), errors + 1);
        EXPECT_EQ(saved_text(panel, snapshot), shown);
        EXPECT_EQ(panel.rows_of(OceanDisplacementPanel::KIND_WAKE).size(), 2u);
        EXPECT_EQ(panel.rows_of(OceanDisplacementPanel::KIND_SWELL).size(), 2u);
        // OK after the failed load hands back what the instance had.
        stage(panel, {}, true);
        ocean.apply_options(panel.settings());
        // The panel was given an OK after the failure, so this also catches a half-loaded state
        // that would be handed over later.
        EXPECT_EQ(block_of(ocean), before);
      }
    }
  }
  std::remove(snapshot.c_str());
}

TEST_F(OceanPanelTest, AFailedSaveOrCopySaysSoAndKeepsTheOldFileWhole) {
  // Three ways to fail: the target folder does not exist, no temporary name is free next to the
  // target, or writing stops part way.
  enum How { kNoFolder, kNoRoomBeside, kDiskFull };
  struct Case {
    const char *what;
    How how;
    bool copy;
  };
  const Case cases[] = {
    {"Save into a missing folder", kNoFolder, false},
    {"Save where the file beside cannot be made", kNoRoomBeside, false},
    {"Copy where the file beside cannot be made", kNoRoomBeside, true},
#if defined(__linux__)
    {"Save on a full disk", kDiskFull, false},
    {"Copy on a full disk", kDiskFull, true},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = c.copy ? clipboard() : preset();
    // Nothing creates this folder, so the file cannot be opened for writing.
    if (c.how == kNoFolder) target = temp_folder() + "missing/preset.hcr";
    const std::string old_text = "Osmira Ocean\nan older preset\nEndOsmiraOcean\n";
    if (c.how != kNoFolder) {
      // The old text is 44 bytes, more than the 40 the full-disk case allows, so it is written and
      // closed before the limit is lowered.
      std::ofstream f(target, std::ios::binary);
      f << old_text;
    }
    // Every name a file beside could take is held by a folder.
    std::vector<std::string> beside;
    // The names run from target.0.partial to target.99.partial. The list has to match the names
    // the save tries, or the blocked cases would find a free one.
    for (int n = 0; n < 100; ++n) beside.push_back(target + "." + std::to_string(n) + ".partial");
    if (c.how == kNoRoomBeside) {
      for (const std::string &b : beside) ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    }
    OceanDisplacementInstance ocean(HOST_ITEM_NONE);
    fill_ocean(ocean);
    OceanDisplacementPanel panel(test_global_lookup);
    panel.edit(ocean.settings);
    const size_t errors = error_count();
#if defined(__linux__)
    // A disk that takes 40 bytes of a file, then no more.
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error the panel can report.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (c.how == kDiskFull) {
      struct rlimit limit = old_limit;
      // Just the soft limit is lowered, because a process without privileges could not raise the
      // hard limit again.
      limit.rlim_cur = 40;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
#endif
    if (c.copy) {
      stage(panel, click_on(panel.button("Copy")));
    } else {
      test_host().file_answers = {target};
      stage(panel, click_on(panel.button("Save")));
    }
#if defined(__linux__)
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and handler are put back before the checks, so that other file writes in this process
    // are not cut short.
    std::signal(SIGXFSZ, old_handler);
#endif
    EXPECT_EQ(error_count(), errors + 1);
    // The blocking folders are removed here for the next case. In the other cases a file under one
    // of these names would be a leftover of the failed write.
    for (const std::string &b : beside) {
      if (c.how == kNoRoomBeside)
        ::rmdir(b.c_str());
      else
        EXPECT_FALSE(std::ifstream(b).good()) << "the file beside is left behind";
    }
    std::ifstream f(target, std::ios::binary);
    // With the folder missing there must be no file at the target; in the other cases the old one
    // must still open.
    EXPECT_EQ(f.good(), c.how != kNoFolder);
    if (c.how != kNoFolder) {
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()),
                old_text);
    }
  }
}

TEST_F(OceanPanelTest, NamesStayUniqueWithinEachKindAndBounded) {
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  ocean.settings.wakes.push_back(named<OceanWake>("Wake01"));
  ocean.settings.wakes.push_back(named<OceanWake>("Wake03"));
  ocean.settings.ripples.push_back(named<OceanRipple>("R"));
  ocean.settings.ripples.push_back(named<OceanRipple>("R1"));
  ocean.settings.ripples.push_back(named<OceanRipple>("Other"));
  // A swell holds the name the next wake should get, to show that names are compared within one
  // kind.
  ocean.settings.swells.push_back(named<OceanSwell>("Wake02"));
  OceanDisplacementPanel panel(test_global_lookup);
  panel.edit(ocean.settings);
  panel.add_record(CMD_ADD_WAKE, nullptr);
  panel.add_record(CMD_ADD_WAKE, nullptr);
  // Wake01 and Wake03 are taken, so the first addition fills the gap with Wake02 and the second
  // goes on to Wake04.
  EXPECT_STREQ(panel.edited().wakes[2]->name(), "Wake02") << "a swell's name does not count";
  EXPECT_STREQ(panel.edited().wakes[3]->name(), "Wake04");

  OceanRecordRow *other = panel.rows_of(OceanDisplacementPanel::KIND_RIPPLE)[2];
  other->set_text("R");
  // R and R1 are taken by the other two ripples, so the third ends up as R2. The new name has to
  // reach both the row's text and the record.
  panel.rename_record(other);
  EXPECT_STREQ(other->text(), "R2");
  EXPECT_STREQ(panel.edited().ripples[2]->name(), "R2");

  const std::string long_name(5000, 'n');
  panel.rows_of(OceanDisplacementPanel::KIND_RIPPLE)[0]->set_text(long_name.c_str());
  panel.rename_record(panel.rows_of(OceanDisplacementPanel::KIND_RIPPLE)[0]);
  // The name of 5000 characters must come out no longer than the limit, in the record and not just
  // in the row.
  EXPECT_LE(std::strlen(panel.edited().ripples[0]->name()), size_t(kOceanNameLimit));
  // A cancel leaves the instance's records their names.
  finish(panel, ocean, false);
  EXPECT_STREQ(ocean.settings.ripples[2]->name(), "Other");
  EXPECT_EQ(ocean.settings.wakes.size(), 2u);
}

TEST_F(OceanPanelTest, TypingANameAnotherRecordHasGivesTheNextFreeNumber) {
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  for (const char *name : {"R", "R1", "Other"})
    ocean.settings.ripples.push_back(named<OceanRipple>(name));
  {
    OceanDisplacementPanel panel(test_global_lookup);
    panel.edit(ocean.settings);
    stage(panel, {});
    OceanRecordRow *other = panel.rows_of(OceanDisplacementPanel::KIND_RIPPLE)[2];
    TreeLabel *header = panel.header(OceanDisplacementPanel::KIND_RIPPLE);
    // Brings the row into view first, since the click on its name field is worked out from its
    // place on screen.
    at(panel, other);
    std::vector<StandinInput> script = click_on(other->name_row()->edit());
    // The typed letter replaces "Other" instead of extending it, or the name would be free and get
    // no number.
    for (char c : std::string("R")) script = script + key(c);
    // The click on the header comes before the host's OK, so the name is settled by leaving the
    // field and not by Enter.
    stage(panel, script + click_on(header), true);
    EXPECT_STREQ(other->text(), "R2");
    // The name field has to show the numbered name as well, not the text that was typed.
    EXPECT_STREQ(other->name_row()->edit()->text(), "R2");
    finish(panel, ocean, true);
  }
  EXPECT_STREQ(ocean.settings.ripples[2]->name(), "R2");
}

TEST_F(OceanPanelTest, AnEnvelopeValueOpensTheEnvelopeEditorOnItsOwnEnvelope) {
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  fill_ocean(ocean);
  make_envelope(ocean.settings.wakes[0]->boat_depth.get());
  OceanDisplacementPanel panel(test_global_lookup);
  panel.edit(ocean.settings);
  WakeRow *wake = static_cast<WakeRow *>(panel.rows_of(OceanDisplacementPanel::KIND_WAKE)[0]);
  ValueControl *glassiness = static_cast<ValueControl *>(panel.setting("Glassiness"));
  ValueControl *depth = static_cast<ValueControl *>(wake->control("Boat depth"));
  // A null here would be used in the loop below, so the test stops.
  ASSERT_NE(depth, nullptr);
  for (ValueControl *control : {glassiness, depth}) {
    // The count before is also the index of the next panel, which is how the editor's record is
    // found after it has closed.
    const size_t before = standin_panel_count();
    // The editor runs inside on_event, so the OK that closes it has to be queued before the event
    // is sent.
    standin_set_script({host_ok()});
    // The event goes to the owner of the value: the wake's row for its boat depth, the panel
    // itself for glassiness.
    Control *target = control == depth ? static_cast<Control *>(wake) : &panel;
    EXPECT_GT(target->on_event(EV_EDIT_ENVELOPE, 1, reinterpret_cast<EventArg>(control)), 0);
    ASSERT_EQ(standin_panel_count(), before + 1);
    EXPECT_EQ(standin_panel_at(before)->title, "Envelope Editor");
    // The editor is closed with OK and no edits, so the value must keep both keys.
    EXPECT_EQ(control->param_value()->envelope()->key_count(), 2);
  }
  EXPECT_NE(panel.edited().glassiness.get(), ocean.settings.glassiness.get())
      << "the panel edits its own copy";
  finish(panel, ocean, false);
}

TEST_F(OceanPanelTest, AboutAndHelpOpenFromTheirButtons) {
  // Clears shell requests from earlier tests, because the check below expects exactly one.
  os_standin_reset();
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  OceanDisplacementPanel panel(test_global_lookup);
  panel.edit(ocean.settings);
  stage(panel, {});
  StandinPanel *host = standin_panel(panel.host_panel());
  const size_t before = standin_panel_count();
  // A non-zero value is planted so that the 0 found after the button shows that it was written.
  host->attribute_23 = 5;
  // The About box takes the host's OK in between.
  stage(panel, click_on(panel.button("About")) + std::vector<StandinInput>{host_ok()});
  ASSERT_EQ(standin_panel_count(), before + 1);
  EXPECT_EQ(standin_panel_at(before)->title, about_title().text());
  EXPECT_EQ(host->attribute_23, 0);
  host->attribute_23 = 5;
  stage(panel, click_on(panel.button("Help")));
  EXPECT_EQ(os_shell_opens().size(), 1u) << "the help file is asked for";
  EXPECT_EQ(host->attribute_23, 0);
  finish(panel, ocean, false);
  os_standin_reset();
}

TEST_F(OceanPanelTest, GoldenPanelWithAWakeOpen) {
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  fill_ocean(ocean);
  OceanDisplacementPanel panel(test_global_lookup);
  panel.edit(ocean.settings);
  stage(panel, {});
  OceanRecordRow *wake = panel.rows_of(OceanDisplacementPanel::KIND_WAKE)[1];
  // The wake is opened before its last field is scrolled to, as the field rows lie inside it.
  panel.grid()->expand(wake);
  at(panel, wake->field_rows().back());
  // A second run without input paints the opened and scrolled panel, which is the picture
  // compared.
  stage(panel, {});
  EXPECT_EQ(compare_panel_golden(*standin_panel(panel.host_panel()), "ocean_panel_wake"), "");
  finish(panel, ocean, false);
}

TEST_F(OceanPanelTest, OkReadsTheRowsBackWithTheirChangeFlagsAndAClone) {
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  fill_ocean(ocean);
  OceanDisplacementPanel panel(test_global_lookup);
  panel.edit(ocean.settings);
  // Pointers to the panel's records are kept so that they can be read after on_ok, which has to
  // write into these same records.
  OceanSwell *seeded = panel.edited().swells[0];
  OceanSwell *resized = panel.edited().swells[1];
  auto swells = panel.rows_of(OceanDisplacementPanel::KIND_SWELL);
  static_cast<SwellRow *>(swells[0])->params.random_seed = 99;
  static_cast<SwellRow *>(swells[1])->params.lattice_size = 3;  // "1024", not yet confirmed
  // Passing a row makes a clone of it, while a null row asks for a new record. The clone is made
  // after the edit, so it should take the unconfirmed size.
  panel.add_record(CMD_ADD_SWELL, swells[1]);
  panel.add_record(CMD_ADD_WAKE, nullptr);  // a new wake (1536) shows as "256"
  panel.on_ok();
  EXPECT_EQ(seeded->change_flags, OCEAN_RESET_PARAMETERS) << "the seed does not rebuild";
  EXPECT_EQ(seeded->params.random_seed, 99);
  // A new size needs a rebuild as well as a parameter reset, while the new seed above needs the
  // reset alone.
  EXPECT_EQ(resized->change_flags, OCEAN_REBUILD | OCEAN_RESET_PARAMETERS);
  EXPECT_EQ(resized->params.lattice_size, 1024);
  EXPECT_EQ(panel.edited().swells[2]->params.lattice_size, 1024) << "the clone took the row's edit";
  EXPECT_EQ(panel.edited().wakes[2]->params.lattice_size, 256);
  // An untouched wake still gets the reset flag but not the rebuild flag.
  EXPECT_EQ(panel.edited().wakes[0]->change_flags, OCEAN_RESET_PARAMETERS);
  EXPECT_EQ(panel.edited().reflectors[0]->change_flags, OCEAN_REBUILD);
  finish(panel, ocean, true);
  // Both lists go from two to three: the cloned swell and the new wake reach the instance.
  EXPECT_EQ(ocean.settings.swells.size(), 3u);
  EXPECT_EQ(ocean.settings.wakes.size(), 3u);
}

}  // namespace

// A lattice size the choice cannot show (a wake's default 1536, a ripple's
// 401) is kept through an OK without an edit; a size the user picks is
// written as picked.
TEST_F(OceanPanelTest, OkWithoutAnEditKeepsALatticeSizeTheChoiceCannotShow) {
  OceanDisplacementInstance ocean(HOST_ITEM_NONE);
  ocean.settings.wakes.push_back(named<OceanWake>("Liner"));
  ocean.settings.wakes.back()->params.lattice_size = 1536;
  ocean.settings.wakes.push_back(named<OceanWake>("Tug"));
  // Both wakes start at 1536, so the difference at the end comes from the pick alone.
  ocean.settings.wakes.back()->params.lattice_size = 1536;
  ocean.settings.ripples.push_back(named<OceanRipple>("Splash"));
  ocean.settings.ripples.back()->params.lattice_size = 401;
  ocean.settings.swells.push_back(named<OceanSwell>("Odd swell"));
  // 2048 is another size the choice has no entry for.
  ocean.settings.swells.back()->params.lattice_size = 2048;
  {
    OceanDisplacementPanel panel(test_global_lookup);
    panel.edit(ocean.settings);
    stage(panel, {});
    // Pick "512" for the second wake.
    OceanRecordRow *tug = panel.rows_of(OceanDisplacementPanel::KIND_WAKE)[1];
    panel.grid()->expand(tug);
    ChoiceRow *lattice = static_cast<ChoiceRow *>(tug->control("Lattice size"));
    at(panel, lattice);
    // Entry 1 is "512" in a wake's list. This stage also gives the OK, so one confirmation covers
    // the picked row and the untouched ones.
    EXPECT_TRUE(panel_accepted(stage(panel, choose_entry(lattice->popup(), 1), true)));
    finish(panel, ocean, true);
  }
  // The first wake was never opened, so it keeps 1536 and is not set to an entry of the choice.
  EXPECT_EQ(ocean.settings.wakes[0]->params.lattice_size, 1536);
  EXPECT_EQ(ocean.settings.wakes[1]->params.lattice_size, 512);
  EXPECT_EQ(ocean.settings.ripples[0]->params.lattice_size, 401);
  EXPECT_EQ(ocean.settings.swells[0]->params.lattice_size, 2048);
}
