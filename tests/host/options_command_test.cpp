// The "options" command: the panel of one block of a scene, driven by an
// input script, with its picture and the scene as the instance saves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "host/command_line/host_commands.h"
#include "host/command_line/options_command.h"
#include "host_test_support.h"

namespace {

// Runs the "options" command in process through run() on the example ocean scene and checks its
// exit code, its two output streams and the files it leaves. Tests that save a scene cut one
// plugin block out of the text with block() and compare it with a baseline made the same way, or
// look in it for the line an edit should have changed. Scripts are written to a ScratchFolder
// local to the test, so one test's files do not serve another. The last test calls
// parse_input_script directly and checks the items it makes without opening a panel.
const std::string kOcean = std::string(OSMIRA_EXAMPLES_DIR) + "/ocean.lws";

using module_command::CommandRun;
using module_command::run;

// The lines of the block that starts with the header, up to its EndPlugin.
std::string block(const std::string &scene, const std::string &header) {
  // The header is matched as plain text, so it may be the start of a longer line. The result
  // begins with the header and stops just before "EndPlugin". When no EndPlugin follows, the
  // subtraction gives a huge count and substr clamps it to the end of the scene.
  const size_t start = scene.find(header);
  if (start == std::string::npos) return "";
  return scene.substr(start, scene.find("EndPlugin", start) - start);
}

const char kOceanHeader[] = "Plugin DisplacementHandler 2 KV_HalcyraOcean";

// With no script the panel ends as a cancel, which is still a success: exit code 0 and "cancelled"
// on standard output.
TEST(OptionsCommand, ACancelledPanelWritesItsPictureAndLeavesTheBlockAsTheInstanceSavesIt) {
  ScratchFolder scratch;
  CommandRun r = run({"options", kOcean, "--plugin", "2", "--png", scratch.file("panel.png"), "-o",
                      scratch.file("out.lws")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "cancelled\n");
  const std::string png = read_file(scratch.file("panel.png"));
  // A PNG starts with an 8-byte signature, then 8 bytes of chunk length and type, then 4 bytes
  // each of width and height, 24 in all, so a longer file holds more than its size fields. "PNG"
  // sits at offset 1 because the signature's first byte is not a letter.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The baseline is a resave and not the example's own text, because saving may word the block
  // differently from the file it was loaded from.
  ASSERT_EQ(run({"resave", kOcean, scratch.file("resaved.lws")}).code, 0);
  const std::string resaved = block(read_file(scratch.file("resaved.lws")), kOceanHeader);
  // block() gives "" for a header it can't find, and two empty strings would compare equal, so the
  // baseline must hold something first.
  EXPECT_FALSE(resaved.empty());
  EXPECT_EQ(block(read_file(scratch.file("out.lws")), kOceanHeader), resaved);
}

TEST(OptionsCommand, AScriptedEditAndOkChangesTheBlock) {
  ScratchFolder scratch;
  // The "World coordinates" toggle, then the host's OK.
  write_file(scratch.file("script.txt"), "# switch world coordinates off\nclick 287 38\nok\n");
  CommandRun r = run({"options", kOcean, "--plugin", "2", "--script", scratch.file("script.txt"),
                      "-o", scratch.file("out.lws")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "ok\n");
  const std::string changed = block(read_file(scratch.file("out.lws")), kOceanHeader);
  EXPECT_NE(changed.find("worldcoords 0"), std::string::npos) << changed;
  // The other blocks are as they were.
  const std::string levelcast = "Plugin DisplacementHandler 1 KV_Levelcast";
  // This baseline is the example file itself, not a resave: a block whose panel was not opened
  // must come through with its text unchanged.
  EXPECT_EQ(block(read_file(scratch.file("out.lws")), levelcast),
            block(read_file(kOcean), levelcast));
}

TEST(OptionsCommand, EscapeCancelsAndSaysSo) {
  ScratchFolder scratch;
  // An edit, then Escape: the module closes its panel as a cancel.
  write_file(scratch.file("script.txt"), "click 287 38\nkey Escape\n");
  // The click is the one that saves "worldcoords 0" in the test above. Here Escape ends the panel
  // in place of the host's OK, so the edit must not reach the saved block.
  CommandRun r = run({"options", kOcean, "--plugin", "2", "--script", scratch.file("script.txt"),
                      "-o", scratch.file("out.lws")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "cancelled\n");
  EXPECT_EQ(block(read_file(scratch.file("out.lws")), kOceanHeader).find("worldcoords 0"),
            std::string::npos);
}

// Floatwise's "Save motion file" floats the buoy on the scene's own ocean,
// which lives while the panel is open.
TEST(OptionsCommand, FloatwiseRecordsItsMotionOverTheScenesOcean) {
  ScratchFolder scratch;
  write_file(scratch.file("script.txt"), "click 184 348\nok\n");
  // The path given with --answer is where the motion file is then read from. No -o is given, since
  // the saved scene plays no part here.
  CommandRun r = run({"options", kOcean, "--plugin", "4", "--script", scratch.file("script.txt"),
                      "--answer", scratch.file("buoy.mot")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string motion = read_file(scratch.file("buoy.mot"));
  // Taking five characters of an empty string is valid and gives "", so an empty motion file fails
  // this check instead of throwing. The run's error text is shown because it may say why.
  ASSERT_EQ(motion.substr(0, 5), "LWMO\n") << r.err;
  EXPECT_GT(std::count(motion.begin(), motion.end(), '\n'), 8);
}

TEST(OptionsCommand, ListNamesEveryBlockAndAMissingBlockListsThem) {
  CommandRun list = run({"options", kOcean, "--list"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("  2  DisplacementHandler  KV_HalcyraOcean  "), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("KV_Levelcast"), std::string::npos) << list.out;
  // A number that names no block fails with exit code 1, and the message repeats the rows that
  // --list prints, down to their spacing.
  CommandRun missing = run({"options", kOcean, "--plugin", "99"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("there is no block 99. They are:"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("  2  DisplacementHandler  KV_HalcyraOcean  "), std::string::npos);
}

TEST(OptionsCommand, EveryPanelOfTheExampleOpensTheSameWay) {
  ScratchFolder scratch;
  // Block 5 is left out because it opens no options panel; BadArgumentsAndScriptsAreOneClearLine
  // checks the message it gives.
  for (const char *block : {"1", "2", "3", "4", "6", "7", "8"}) {
    CommandRun r = run({"options", kOcean, "--plugin", block, "--png", scratch.file("p.png")});
    EXPECT_EQ(r.code, 0) << block << ": " << r.err;
    EXPECT_EQ(r.out, "cancelled\n") << block;
    EXPECT_TRUE(file_exists(scratch.file("p.png"))) << block;
    // Each pass writes to the same name, so the picture is removed here; otherwise the next
    // block's file_exists check would pass on this one's picture.
    std::remove(scratch.file("p.png").c_str());
  }
}

// For every panel of the example: an edit (a rename where the panel has
// names) and the host's OK changes the scene, the same edit and Cancel
// leaves it byte for byte as a cancel without an edit does.
TEST(OptionsCommand, AnEditThenCancelLeavesEveryBlockAsItWas) {
  struct Case {
    const char *block;
    const char *what;
    // Script lines without the closing item. The text must end in a newline, since "ok" or
    // "cancel" is appended straight after it.
    const char *edit;
  };
  const Case cases[] = {
      {"1", "Levelcast far clip distance", "click 239 19\ntype 55\nkey Enter\n"},
      {"2", "ocean world coordinates", "click 287 38\n"},
      {"2", "ocean wake rename",
       "click 370 317\nclick 370 317\nclick 370 317\nclick 370 317\nclick 370 317\n"
       "click 370 317\nclick 289 209\ntype Ferry\nkey Enter\n"},
      {"3", "shader wave scale", "click 279 19\ntype 2\nkey Enter\n"},
      {"4", "Floatwise change rotation", "click 244 38\n"},
      {"6", "air haze diffusivity", "click 239 95\ntype 0.25\nkey Enter\n"},
      {"7", "cloud rename", "click 289 35\ntype Cirrus\nkey Enter\n"},
      {"8", "gamma scale value", "click 239 38\ntype 0.5\nkey Enter\n"},
  };
  ScratchFolder scratch;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A run without a script cancels with no edit, and its output is the baseline for this block.
    CommandRun plain = run({"options", kOcean, "--plugin", c.block, "-o", scratch.file("as.lws")});
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string as_it_was = read_file(scratch.file("as.lws"));
    // Indexed by the loop's ok flag: out[0] is the scene after Cancel and out[1] the scene after
    // OK.
    std::string out[2];
    for (int ok = 0; ok < 2; ++ok) {
      write_file(scratch.file("script.txt"), std::string(c.edit) + (ok ? "ok\n" : "cancel\n"));
      CommandRun r = run({"options", kOcean, "--plugin", c.block, "--script",
                          scratch.file("script.txt"), "-o", scratch.file("out.lws")});
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.out, ok ? "ok\n" : "cancelled\n");
      out[ok] = read_file(scratch.file("out.lws"));
    }
    // Without this check a click that hit no control would let the Cancel comparison below pass
    // while proving nothing.
    EXPECT_NE(out[1], as_it_was) << "the edit changed nothing";
    EXPECT_EQ(out[0], as_it_was);
  }
}

TEST(OptionsCommand, BadArgumentsAndScriptsAreOneClearLine) {
  ScratchFolder scratch;
  write_file(scratch.file("bad.txt"), "move 1 2\nwiggle 3\n");
  write_file(scratch.file("args.txt"), "click 1\n");
  struct Case {
    std::vector<std::string> args;
    // In these cases 2 is a command line that is wrong in itself, such as block number 0 or a .jpg
    // picture, and 1 is a well-formed one that fails against the scene, the script or the disk.
    int code;
    const char *message;
  };
  const Case cases[] = {
      {{"options", kOcean}, 2, "options needs --plugin N"},
      {{"options", kOcean, "--plugin", "0"}, 2, "--plugin needs a block number"},
      {{"options", kOcean, "--plugin", "99"}, 1, "there is no block 99"},
      {{"options", kOcean, "--plugin", "5"}, 1, "KV_HalcyraVolumeShader opened no options panel"},
      {{"options", kOcean, "--plugin", "2", "--script", scratch.file("bad.txt")},
       1,
       "script line 2: unknown item 'wiggle'"},
      {{"options", kOcean, "--plugin", "2", "--script", scratch.file("args.txt")},
       1,
       "script line 1: bad arguments to 'click'"},
      {{"options", kOcean, "--plugin", "2", "--script", scratch.file("none.txt")},
       1,
       "cannot read"},
      // Outputs are checked before the panel runs: no "ok" and nothing
      // written.
      {{"options", kOcean, "--plugin", "2", "-o", scratch.file("missing/dir/p.lws")},
       1,
       "missing/dir/p.lws: the folder "},
      {{"options", kOcean, "--plugin", "2", "--png", scratch.file("panel.jpg")},
       2,
       "the picture is written as PNG: give a name ending in .png"},
  };
  for (const Case &c : cases) {
    CommandRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.message;
  }
  EXPECT_FALSE(file_exists(scratch.file("panel.jpg")));
}

// A script of one run through the ocean's panel: its exit code, what it
// printed and the ocean's block it saved.
struct ScriptRun {
  CommandRun run;
  // Empty when the run saved no scene.
  std::string ocean;
};
ScriptRun run_ocean_script(const ScratchFolder &scratch, const std::string &script) {
  write_file(scratch.file("script.txt"), script);
  ScriptRun r;
  r.run = run({"options", kOcean, "--plugin", "2", "--script", scratch.file("script.txt"), "-o",
               scratch.file("out.lws")});
  r.ocean = block(read_file(scratch.file("out.lws")), kOceanHeader);
  // Callers run several scripts in one folder, so the saved scene is removed; a later run that
  // writes none would otherwise be read as having saved this one.
  std::remove(scratch.file("out.lws").c_str());
  return r;
}

TEST(OptionsCommand, ScriptsNameControlsByTheCaptionsOnTheirRows) {
  ScratchFolder scratch;
  struct Case {
    const char *script;
    // Matched as a substring, so it can span lines, and numbers are spelled as the module saves
    // them: a typed 7 becomes "7.000000".
    const char *saved;  // a line the saved block holds
  } cases[] = {
      {"click \"World coordinates\"\nok\n", "worldcoords 0"},
      {"choose \"Wave complexity\" 512\nok\n", "lattice_size 512"},
      {"click \"Wind speed\"\ntype 7\nkey Enter\nok\n", "C 7.000000"},
      // Off the first rows: walked into view with the arrow key.
      {"click \"Wakes\"\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
       "key Down\nmenu \"Ripples\" \"Add Ripple\"\nok\n",
       "OceanRipple\nRipple01"},
  };
  for (const Case &c : cases) {
    const ScriptRun r = run_ocean_script(scratch, c.script);
    ASSERT_EQ(r.run.code, 0) << c.script << r.run.err;
    EXPECT_EQ(r.run.out, "ok\n");
    EXPECT_NE(r.ocean.find(c.saved), std::string::npos) << c.script << r.ocean;
  }
}

TEST(OptionsCommand, ACaptionOrEntryNotShownStopsTheScriptNamingItAndWhatIsShown) {
  ScratchFolder scratch;
  struct Case {
    const char *script;
    const char *message;
    const char *listed;  // one of the texts the message lists
  } cases[] = {
      {"click \"Wind sped\"\nok\n",
       "script line 1: there is no caption \"Wind sped\" on the panel; it shows \"Disabled\"",
       "\"Wind speed\""},
      // Below the rows shown: not on the panel until scrolled to.
      {"menu \"Swells\" \"Add Swell\"\nok\n", "there is no caption \"Swells\"", "\"Wakes\""},
      {"wait 1\nchoose \"Wave complexity\" 999\nok\n",
       "script line 2: the choice or menu of \"Wave complexity\" shows no entry \"999\"; it shows",
       "\"512\""},
  };
  for (const Case &c : cases) {
    const ScriptRun r = run_ocean_script(scratch, c.script);
    EXPECT_EQ(r.run.code, 1) << c.script;
    EXPECT_NE(r.run.err.find(c.message), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find(c.listed), std::string::npos) << r.run.err;
    // These scripts end in "ok", but the failing line stops them before it, so no scene is saved.
    EXPECT_TRUE(r.ocean.empty()) << "no scene is written";
  }
}

TEST(OptionsCommand, AShotWritesThePictureAtThatStepOfTheScript) {
  ScratchFolder scratch;
  // The file name after shot is not quoted: it runs to the end of the line.
  write_file(scratch.file("script.txt"), "shot " + scratch.file("before.png") +
                                             "\nclick \"World coordinates\"\nshot " +
                                             scratch.file("after.png") + "\nok\n");
  CommandRun r = run({"options", kOcean, "--plugin", "2", "--script", scratch.file("script.txt"),
                      "--png", scratch.file("closed.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string before = read_file(scratch.file("before.png")),
                    after = read_file(scratch.file("after.png"));
  ASSERT_GT(before.size(), 24u);
  EXPECT_EQ(before.substr(1, 3), "PNG");
  EXPECT_NE(before, after) << "the toggle changed between the two";
  // Only the OK comes between the second shot and the closing, so the --png picture must match
  // that shot byte for byte.
  EXPECT_EQ(after, read_file(scratch.file("closed.png")));

  write_file(scratch.file("bad.txt"), "shot " + scratch.file("no/such/folder.png") + "\nok\n");
  r = run({"options", kOcean, "--plugin", "2", "--script", scratch.file("bad.txt")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("script line 1: cannot write"), std::string::npos) << r.err;
}

// The README's worked example, exactly as the README gives it.
TEST(OptionsCommand, TheReadmesSwellScriptAddsANamedSwell) {
  std::istringstream readme(read_file(std::string(OSMIRA_EXAMPLES_DIR) + "/../README.md"));
  std::string script, line;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (line == "    # Add a swell to the ocean and name it.") inside = true;
    if (!inside) continue;
    // The example ends at the first line not indented by four spaces, which includes an empty one.
    // The marker line itself is kept, as a comment the script format accepts.
    if (line.rfind("    ", 0) != 0) break;
    script += line.substr(4) + "\n";
  }
  ASSERT_NE(script.find("menu \"Swells\""), std::string::npos) << "the README's example is gone";
  // The README's command runs the example's copy of it.
  EXPECT_EQ(read_file(std::string(OSMIRA_EXAMPLES_DIR) + "/swell.txt"), script);
  ScratchFolder scratch;
  const ScriptRun r = run_ocean_script(scratch, script);
  ASSERT_EQ(r.run.code, 0) << r.run.err;
  EXPECT_EQ(r.run.out, "ok\n");
  const size_t long_swell = r.ocean.find("OceanSwell\nLong swell\n");
  ASSERT_NE(long_swell, std::string::npos) << r.ocean;
  // The search starts at the first match, so "Ground swell" must come after "Long swell" in the
  // block.
  EXPECT_NE(r.ocean.find("OceanSwell\nGround swell\n", long_swell), std::string::npos) << r.ocean;
}

TEST(OptionsCommand, TheScriptFormat) {
  std::vector<StandinInput> items;
  std::string error;
  ASSERT_TRUE(parse_input_script(
      "# a comment\n\nclick 10 20\ndown 1 2 64\nkey a\nkeyup 13\ntype ab\nwait 50\n"
      "choose 5 6 2\nqualifiers 4\ncallback\nok\r\ncancel\n",
      items, error))
      << error;
  std::vector<std::pair<int, int>> kinds;  // kind, value
  for (const StandinInput &i : items) kinds.emplace_back(i.kind, i.value);
  // One script line can make several items: click gives a move, a press and a release, key gives a
  // press and a release, and "type ab" gives a pair for each letter. The comment and the blank
  // line give none, and the carriage return after "ok" is ignored.
  const std::vector<std::pair<int, int>> expected = {
      {StandinInput::MOVE, 0},          {StandinInput::DOWN, 0x20},
      {StandinInput::UP, 0x20},         {StandinInput::DOWN, 64},
      {StandinInput::KEY_DOWN, 'a'},    {StandinInput::KEY_UP, 'a'},
      {StandinInput::KEY_UP, 13},       {StandinInput::KEY_DOWN, 'a'},
      {StandinInput::KEY_UP, 'a'},      {StandinInput::KEY_DOWN, 'b'},
      {StandinInput::KEY_UP, 'b'},      {StandinInput::WAIT, 50},
      {StandinInput::CHOOSE, 2},        {StandinInput::QUALIFIERS, 4},
      {StandinInput::HOST_CALLBACK, 0}, {StandinInput::HOST_OK, 0},
      {StandinInput::HOST_CANCEL, 0}};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(items[0].x, 10);
  EXPECT_EQ(items[0].y, 20);
  // Keys by name; one character is always that character.
  ASSERT_TRUE(parse_input_script(
      "key Tab\nkeydown Backspace\nkeydown Enter\nkeydown Escape\nkeydown Up\nkeydown Down\n"
      "keydown Left\nkeydown Right\nkeydown Delete\nkeydown F1\nkeydown 8\n",
      items = {}, error))
      << error;
  std::vector<int> codes;
  for (const StandinInput &i : items) codes.push_back(i.value);
  // The first line is key and not keydown, so Tab appears twice. The last entry is the character
  // '8', not code 8, whereas the two digits of "keyup 13" above were read as a code.
  EXPECT_EQ(codes, (std::vector<int>{9, 9, 8, 13, 27, 0x1012, 0x1013, 0x1010, 0x1011, 0x1020,
                                     0x1001, '8'}));
  EXPECT_FALSE(parse_input_script("key Tabs\n", items, error));
  EXPECT_FALSE(parse_input_script(std::string(5000, 'x') + "\n", items, error));
  EXPECT_FALSE(parse_input_script("wait -5\n", items, error));

  // Captions in double quotes; an entry with or without them; a picture's
  // file name is the rest of the line.
  ASSERT_TRUE(
      parse_input_script("click \"Wind speed\"\nchoose \"Wave complexity\" 512\n"
                         "menu \"Swells\" \"Add Swell\"\nshot  my panel.png \n",
                         items = {}, error))
      << error;
  // A caption line makes one item, unlike a click at a position, which makes three. The count is
  // asserted because the loop below indexes items by it.
  ASSERT_EQ(items.size(), 4u);
  // Kind, text, entry and script line. Spaces around the picture's name are dropped while the one
  // inside it stays.
  const std::vector<std::tuple<int, std::string, std::string, int>> named = {
      {StandinInput::CLICK_CAPTION, "Wind speed", "", 1},
      {StandinInput::CHOOSE_CAPTION, "Wave complexity", "512", 2},
      {StandinInput::MENU_CAPTION, "Swells", "Add Swell", 3},
      {StandinInput::SHOT, "my panel.png", "", 4}};
  for (size_t i = 0; i < named.size(); ++i)
    EXPECT_EQ(std::make_tuple(int(items[i].kind), items[i].text, items[i].entry, items[i].line),
              named[i]);
  // In order: a quote left open, an empty caption, a word too many after a caption, a missing
  // entry, a word too many after an entry, and a shot with no file name.
  for (const char *bad : {"click \"Wind speed\n", "click \"\"\n", "click \"Wind speed\" 5\n",
                          "choose \"Wave complexity\"\n", "menu \"Swells\" \"Add\" x\n", "shot\n"})
    EXPECT_FALSE(parse_input_script(bad, items = {}, error)) << bad;
}

}  // namespace
