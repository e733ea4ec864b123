/*
 * Checks what a user of the command line sees: refusals, help texts and render progress. Each test
 * calls the command entry point in-process through one helper, which collects the exit code,
 * standard output and standard error for comparison. The tests that need input build a small scene
 * and its object in a scratch folder. The refusal test is a table of argument lists run against
 * one such folder, so it also shows that no refused command leaves a file behind or changes its
 * input.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/host_commands.h"
#include "host/scene/lwob.h"
#include "tests/host/host_test_support.h"

namespace {

using module_command::CommandRun;

// Calls the command as a shell would, with the program name put first, and returns the exit code
// with both streams kept apart. The terminal flag is passed in because the output goes to string
// streams, which are no terminal themselves.
CommandRun run(std::vector<std::string> args, bool terminal = false) {
  args.insert(args.begin(), "osmira-host");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  std::ostringstream out, err;
  CommandContext context{OSMIRA_MODULE_PATH, out, err};
  context.terminal = terminal;
  // With no waiting time, a render of a few rows reports progress however quickly it finishes.
  context.progress_after_seconds = 0;
  int code = run_host_command(static_cast<int>(argv.size()), argv.data(), context);
  return {code, out.str(), err.str()};
}

// A scene of frames 1 to 3 with a two-triangle floor under a camera.
struct SmallScene {
  // The folder must stay the first member: members are initialised in the order of declaration,
  // and both paths are made from it.
  ScratchFolder folder;
  std::string scene = folder.file("small.lws"), object = folder.file("floor.lwo");
  SmallScene() {
    ObjectMesh floor;
    floor.points = {{-50, -1, 1}, {50, -1, 1}, {50, -1, 100}, {-50, -1, 100}};
    // One polygon that names the four points in order: a floor 100 wide at height -1, from z = 1
    // to z = 100.
    floor.polygons = {{0, 1, 2, 3}};
    std::vector<unsigned char> bytes = make_lwob(floor);
    write_bytes(object, bytes);
    // The object is named without a folder. The resave case below that is refused for overwriting
    // it relies on this name leading to the file beside the scene.
    write_file(scene,
               "LWSC\n3\nFirstFrame 1\nLastFrame 3\nFramesPerSecond 30\n"
               "LoadObjectLayer 1 floor.lwo\nAddCamera\nZoomFactor 2\n");
  }
};

// The second line that follows a usage error, and is absent after an error found while running.
const char kTry[] = "try 'osmira-host --help'\n";

// Every refused command line: its exit code (2 for a usage error, which
// adds where to find the usage; 1 for an error found while running), its
// one line on standard error, nothing on standard output, no output file,
// and the inputs as they were.
TEST(CommandLine, RefusedCommandLinesSayWhyInOneLine) {
  SmallScene s;
  const std::string scene = s.scene, out = s.folder.file("out.png");
  // Both inputs are read before any command runs, so that each case can be compared with the
  // untouched contents.
  const std::string scene_text = read_file(scene), object_bytes = read_file(s.object);
  const std::string unknown = s.folder.file("unknown.lws");
  // The plug-in entry is the third line of this file, which is where the ':3:' in its expected
  // message comes from.
  write_file(unknown, "LWSC\n3\nPlugin PixelFilterHandler 1 KV_NoSuchServer\nEndPlugin\n");
  const std::string missing = s.folder.file("missing/dir/a.png");
  // The line holds only the message itself. The loop adds the program name in front and, for code
  // 2, the hint after it.
  const struct Case {
    std::vector<std::string> args;
    int code;
    std::string line;
  } cases[] = {
      {{}, 2, "no command given"},
      {{"paint"}, 2, "unknown command 'paint'"},
      {{"info", "extra"}, 2, "unexpected argument 'extra' (info takes none)"},
      {{"help", "render", "extra"}, 2, "unexpected argument 'extra' (help takes one command)"},
      {{"help", "paint"}, 2, "unknown command 'paint'"},
      {{"--module"}, 2, "--module needs PATH"},
      {{"--module", "a.p", "--module", "b.p", "info"}, 2, "--module is given twice"},
      {{"render"}, 2, "render needs SCENE"},
      {{"render", scene}, 2, "render needs -o OUT.png"},
      {{"render", scene, "extra", "-o", out}, 2, "unexpected argument 'extra'"},
      {{"render", scene, "--colour", "-o", out}, 2, "render has no option '--colour'"},
      {{"render", scene, "-o", out, "--size"}, 2, "--size needs WxH"},
      {{"render", scene, "--size", "8x8", "--size", "9x9", "-o", out}, 2, "--size is given twice"},
      {{"render", scene, "--frames", "5-1", "-o", out},
       2,
       "--frames 5-1: the first frame is after the last"},
      {{"render", scene, "--frames", "1to3", "-o", out},
       2,
       "--frames 1to3: give the first and last frame as A-B, for example 1-12"},
      {{"render", scene, "--frame", "x", "-o", out}, 2, "--frame x: not a frame number"},
      {{"render", scene, "--frame", "1", "--frames", "1-2", "-o", out},
       2,
       "--frame and --frames together: give one of them"},
      {{"render", scene, "--size", "20000x20000", "-o", out},
       2,
       "--size 20000x20000: the largest side is 16384"},
      {{"render", scene, "--size", "0x10", "-o", out},
       2,
       "--size 0x10: each side must be at least 1"},
      {{"render", scene, "--size", "big", "-o", out},
       2,
       "--size big: give the width and height as WxH, for example 640x360"},
      {{"render", scene, "-o", s.folder.file("x%s.png")},
       2,
       "-o " + s.folder.file("x%s.png") +
           ": the name may hold one '%d' (or '%04d' for numbers of 4 digits) and no other '%'"},
      {{"render", scene, "-o", s.folder.file("x%04s.png")},
       2,
       "-o " + s.folder.file("x%04s.png") +
           ": the name may hold one '%d' (or '%04d' for numbers of 4 digits) and no other '%'"},
      {{"render", scene, "--frames", "1-2", "-o", out},
       2,
       "-o " + out +
           ": --frames 1-2 writes more than one frame: number them with '%d' or '%04d' in the "
           "name"},
      {{"render", scene, "-o", s.folder.file("out.jpg")},
       2,
       "-o " + s.folder.file("out.jpg") +
           ": the picture is written as PNG: give a name ending in .png"},
      {{"points", scene, "--frame", "1"}, 2, "points needs --object NAME and --frame N"},
      {{"points", scene, "--object", "floor", "--frames", "1-2"},
       2,
       "points has no option '--frames'"},
      {{"motion", scene, "--item", "Camera", "--frames", "3-1"},
       2,
       "--frames 3-1: the first frame is after the last"},
      {{"motion", scene, "--item", "Camera"}, 2, "motion needs --item NAME and --frames A-B"},
      {{"resave", scene}, 2, "resave needs OUT"},
      // Found while running.
      {{"--module", s.folder.file("none.p"), "info"},
       1,
       "cannot load module " + s.folder.file("none.p") + ": " + s.folder.file("none.p") +
           ": cannot open shared object file: No such file or directory"},
      {{"render", s.folder.file("absent.lws"), "-o", out},
       1,
       "cannot open scene " + s.folder.file("absent.lws")},
      {{"render", scene, "--frame", "4", "-o", out},
       1,
       "--frame 4: frame 4 is outside the scene's frames 1 to 3"},
      {{"render", scene, "--frames", "0-2", "-o", s.folder.file("out%d.png")},
       1,
       "--frames 0-2: frame 0 is outside the scene's frames 1 to 3"},
      {{"motion", scene, "--item", "Camera", "--frames", "2-9"},
       1,
       "--frames 2-9: frame 9 is outside the scene's frames 1 to 3"},
      {{"resave", scene, scene},
       1,
       scene + " is the scene (" + scene + ") and would be overwritten"},
      {{"resave", scene, s.folder.path() + "/./floor.lwo"},
       1,
       s.folder.path() + "/./floor.lwo is an object of the scene (" + s.object +
           ") and would be overwritten"},
      {{"render", scene, "-o", missing},
       1,
       "-o " + missing + ": the folder " + s.folder.file("missing/dir") + " does not exist"},
      // The output's folder is checked before the scene is read.
      {{"render", s.folder.file("absent.lws"), "-o", missing},
       1,
       "-o " + missing + ": the folder " + s.folder.file("missing/dir") + " does not exist"},
      {{"render", scene, "-o", s.folder.path()}, 1, "-o " + s.folder.path() + " is a folder"},
      {{"points", scene, "--object", "nothing", "--frame", "1"},
       1,
       "the scene has no object 'nothing'; its objects are 'floor'"},
      {{"motion", scene, "--item", "nothing", "--frames", "1-2"},
       1,
       "the scene has no item 'nothing'; its items are 'floor', 'Camera'"},
      {{"resave", unknown, s.folder.file("out.lws")},
       1,
       unknown + ":3: unknown server PixelFilterHandler 'KV_NoSuchServer'"},
  };
  for (const Case &c : cases) {
    std::string shown;
    // The joined arguments label each check, since a failure in a table would otherwise not tell
    // which command it belongs to.
    for (const std::string &a : c.args) shown += a + " ";
    CommandRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << shown;
    // The whole stream is compared, not searched, so a second message or a missing line end fails
    // too.
    EXPECT_EQ(r.err, "osmira-host: " + c.line + "\n" + (c.code == 2 ? kTry : "")) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // All cases share one folder, so a file written by one case would also fail the cases after
    // it. Look at the first failure to find the command at fault.
    EXPECT_FALSE(file_exists(out)) << shown;
    // The case with frames 0-2 and 'out%d.png' would write this name for frame 1, its first frame
    // inside the scene. Its absence shows that the range is refused before any part of it is
    // rendered.
    EXPECT_FALSE(file_exists(s.folder.file("out1.png"))) << shown;
    EXPECT_FALSE(file_exists(s.folder.file("out.lws"))) << shown;
    // Some resave cases aim at the scene itself and at its object, the latter spelled with '/./'
    // so that comparing the path texts would not find the match.
    EXPECT_EQ(read_file(scene), scene_text) << shown;
    EXPECT_EQ(read_file(s.object), object_bytes) << shown;
  }
}

// The expected texts are built from the table of command specifications, so a command added there
// must also appear in the general help and have its own page with an example.
TEST(CommandLine, HelpPrintsTheUsageOfEveryCommand) {
  for (const char *help : {"--help", "help", "-h"}) {
    CommandRun r = run({help});
    EXPECT_EQ(r.code, 0) << help;
    EXPECT_EQ(r.err, "");
    // The general help must hold a usage line for each command, whichever of the three spellings
    // asked for it.
    for (const CommandSpec &spec : host_command_specs())
      EXPECT_NE(r.out.find("osmira-host [--module PATH] " + spec.name), std::string::npos)
          << spec.name;
    EXPECT_NE(r.out.find("render SCENE [--frame N | --frames A-B] [--size WxH] [--aa N] [--threads "
                         "N] [--rays own|embree] [--content DIR] -o OUT.png\n"),
              std::string::npos)
        << r.out;
  }
  // "help COMMAND", or --help beside a command, explains that command with
  // an example of it.
  for (const CommandSpec &spec : host_command_specs()) {
    CommandRun r = run({"help", spec.name});
    EXPECT_EQ(r.code, 0) << spec.name;
    // A reverse search limited to position 0 can match only at the start, so this requires the
    // page to begin with the usage line.
    EXPECT_EQ(r.out.rfind("usage: osmira-host [--module PATH] " + spec.name, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nFor example:\n    build/host/osmira-host " + spec.name),
              std::string::npos)
        << r.out;
    EXPECT_EQ(run({spec.name, "--help"}).out, r.out);
    // The help option wins wherever it stands: the extra words are not refused as unexpected
    // arguments, and the page is the same.
    EXPECT_EQ(run({spec.name, "any", "--help", "words"}).out, r.out);
  }
}

// Rows done are shown on a terminal only, per stage (the render, then each
// pixel filter), rewritten in place and ended with the frame (the context
// shows them at once here).
TEST(CommandLine, ARenderShowsItsRowsOnATerminal) {
  SmallScene s;
  // The small scene has no filter. Adding a light and an air filter gives the frame a second stage
  // to report; the scene text ends with a line break, so the added lines start cleanly.
  write_file(s.scene, read_file(s.scene) +
                          "AddLight\nLightName Sun\n"
                          "Plugin PixelFilterHandler 1 KV_HalcyraAir\nEndPlugin\n");
  for (bool terminal : {false, true}) {
    CommandRun r =
        run({"render", s.scene, "--size", "16x24", "-o", s.folder.file("f.png")}, terminal);
    ASSERT_EQ(r.code, 0) << r.err;
    // The 24 rows are the height in '16x24'. The carriage return in front is what rewrites the
    // line in place, so it is part of the expected text.
    size_t render = r.err.find("\rosmira-host: frame 1: render 24 of 24 rows");
    size_t air = r.err.find("\rosmira-host: frame 1: KV_HalcyraAir 24 of 24 rows");
    // Comparing 'found' with the flag checks both ways at once: the text must be there on a
    // terminal and must be missing otherwise.
    EXPECT_EQ(render != std::string::npos, terminal) << r.err;
    EXPECT_EQ(air != std::string::npos, terminal) << r.err;
    if (terminal) {
      EXPECT_LT(render, air);
      // The first line break of the whole output must be the first one after the filter's last
      // count. A break between the two stages, or between two counts, would come earlier and fail.
      EXPECT_EQ(r.err.find('\n'), r.err.find("\n", air));  // one line, ended once
    }
    // Without a terminal no count at all may appear, not even a partial one that the two searches
    // above would miss.
    EXPECT_EQ(r.err.find(" rows") != std::string::npos, terminal) << r.err;
  }
}

}  // namespace
