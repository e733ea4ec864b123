/*
 * Takes one scene command from its arguments to an exit code: the options are parsed and checked,
 * the module is loaded, the scene is read into a StandinHost, and a FrameRunner built from host
 * and module produces the frames. Usage errors return 2 before anything is loaded; later failures
 * return 1. Points and motion print their numbers to out, while render writes PNG files, and
 * errors, progress and timings go to err. Points and motion displace a frame before they read its
 * points or poses.
 */
#include "host/scene_commands.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "host/frame_runner.h"
#include "host/module_loader.h"
#include "host/renderer.h"
#include "host/standin_host.h"

const char kSceneCommandsUsage[] =
    "       osmira-host [--module PATH] render SCENE [--frame N | --frames A-B] "
    "[--size WxH] [--aa N] [--threads N] -o OUT.png\n"
    "       osmira-host [--module PATH] points SCENE --object NAME --frame N\n"
    "       osmira-host [--module PATH] motion SCENE --item NAME --frames A-B\n";

namespace {

// The whole text must be one decimal number: end catches an empty text and trailing characters
// such as 12x. errno is cleared first because strtol sets it on overflow but never resets it, and
// the INT range check matters where long is wider than int. value is untouched on failure.
bool parse_int(const std::string &text, int &value) {
  char *end = nullptr;
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || errno || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

// "A-B" (A may be negative) or a single frame.
bool parse_range(const std::string &text, int &first, int &last) {
  // Searching from index 1 leaves a leading minus to A: -5-10 splits into -5 and 10, and -5 alone
  // is a single frame. 5--2 parses as 5 and -2 and is refused because A exceeds B.
  size_t dash = text.find('-', 1);
  if (dash == std::string::npos) {
    if (!parse_int(text, first)) return false;
    last = first;
    return true;
  }
  return parse_int(text.substr(0, dash), first) && parse_int(text.substr(dash + 1), last) &&
         first <= last;
}

bool parse_size(const std::string &text, int &width, int &height) {
  size_t x = text.find('x');
  // A second x makes the height part fail to parse, as in 640x480x2. With both sides capped at
  // 16384 the pixel count is at most 268,435,456, which fits an int.
  return x != std::string::npos && parse_int(text.substr(0, x), width) &&
         parse_int(text.substr(x + 1), height) && width > 0 && height > 0 && width <= 16384 &&
         height <= 16384;
}

// The output path of a frame: "%d" numbers it (at most one, and no other
// conversion); without one, every frame is written to the same path.
bool frame_path(const std::string &pattern, int frame, std::string &path) {
  size_t at = pattern.find('%');
  if (at == std::string::npos) {
    path = pattern;
    return true;
  }
  // A % at the very end compares as one character and fails too, as do %04d and %%. With frame 12,
  // out%d.png becomes out12.png, without padding.
  if (pattern.compare(at, 2, "%d") != 0 || pattern.find('%', at + 2) != std::string::npos)
    return false;
  path = pattern.substr(0, at) + std::to_string(frame) + pattern.substr(at + 2);
  return true;
}

struct Options {
  std::string scene, object, item, out;
  int first = 0, last = 0, width = 0, height = 0;
  int aa = 0;  // 0: the scene's antialiasing
  bool frames_given = false;
  int threads = 0;  // 0: every core
};

int usage(std::ostream &err, const std::string &reason) {
  err << "osmira-host: " << reason << "\nusage:\n" << kSceneCommandsUsage;
  return 2;
}

// Returns an index into scene.items, which the runner takes as its target, or -1. Names match
// exactly and the first of several equal ones wins.
int find_item(const Scene &scene, const std::string &name, bool objects_only) {
  for (size_t i = 0; i < scene.items.size(); ++i)
    if (scene.items[i].name == name &&
        (!objects_only || scene.items[i].kind == SceneItemKind::Object))
      return static_cast<int>(i);
  return -1;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

bool is_scene_command(const std::string &command) {
  return command == "render" || command == "points" || command == "motion";
}

int run_scene_command(const std::string &command, const std::vector<std::string> &args,
                      const std::string &module_path, std::ostream &out, std::ostream &err) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Tested before each ++i below, so a trailing option never reads past args.
    bool has_value = i + 1 < args.size();
    if (a == "--frame" || a == "--frames") {
      if (!has_value || !parse_range(args[++i], options.first, options.last) ||
          (a == "--frame" && options.first != options.last))
        return usage(err, a + " needs " + (a == "--frame" ? "a frame number" : "A-B"));
      options.frames_given = true;
    } else if (a == "--size") {
      if (!has_value || !parse_size(args[++i], options.width, options.height))
        return usage(err, "--size needs WxH");
    } else if (a == "--aa") {
      if (!has_value || !parse_int(args[++i], options.aa) || options.aa < 1 || options.aa > 16)
        return usage(err, "--aa needs N from 1 to 16");
    } else if (a == "--threads") {
      if (!has_value || !parse_int(args[++i], options.threads) || options.threads < 1)
        return usage(err, "--threads needs a count of at least 1");
    } else if (a == "-o") {
      if (!has_value) return usage(err, "-o needs a file name");
      options.out = args[++i];
    } else if (a == "--object" || a == "--item") {
      if (!has_value) return usage(err, a + " needs a name");
      (a == "--object" ? options.object : options.item) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage(err, "unknown option '" + a + "'");
    } else if (options.scene.empty()) {
      options.scene = a;
    } else {
      return usage(err, "unexpected argument '" + a + "'");
    }
  }
  if (options.scene.empty()) return usage(err, command + " needs a scene");
  if (command == "render" && options.out.empty()) return usage(err, "render needs -o OUT.png");
  if (command == "points" && (options.object.empty() || !options.frames_given))
    return usage(err, "points needs --object NAME and --frame N");
  if (command == "motion" && (options.item.empty() || !options.frames_given))
    return usage(err, "motion needs --item NAME and --frames A-B");
  std::string check;
  // A trial run with frame 0: whether the pattern is accepted does not depend on the number, so
  // the render loop can ignore frame_path's result.
  if (command == "render" && !frame_path(options.out, 0, check))
    return usage(err, "the output name may hold one '%d' and no other '%'");

  // Locals are destroyed in reverse order, so the module outlives the host and the runner made
  // from both.
  LoadedModule module;
  std::string error;
  if (!module.load(module_path, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  StandinHost host;
  host.echo_messages = true;
  if (!read_scene(options.scene, host.scene, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  Scene &scene = host.scene;
  // parse_size accepts only two positive sizes, so width alone tells whether --size was given.
  if (options.width > 0) {
    // The render's size is the scene's frame size for every plug-in.
    scene.frame_width = options.width;
    scene.frame_height = options.height;
  }
  // Only render gets here without frames, and it then draws the scene's first frame alone, not its
  // whole range.
  if (!options.frames_given) options.first = options.last = scene.first_frame;
  int target = -1;
  if (command == "points" && (target = find_item(scene, options.object, true)) < 0) {
    err << "osmira-host: the scene has no object '" << options.object << "'\n";
    return 1;
  }
  if (command == "motion" && (target = find_item(scene, options.item, false)) < 0) {
    err << "osmira-host: the scene has no item '" << options.item << "'\n";
    return 1;
  }
  FrameRunner runner(host, module);
  if (options.threads > 0) runner.settings.threads = options.threads;
  if (!runner.start(error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  // %.17g prints enough digits to read back the same double and takes at most 24 characters, so a
  // motion line needs at most 162 and fits.
  char line[256];
  if (command == "points") {
    runner.displace(options.first);
    for (const std::array<double, 3> &p : runner.points(static_cast<size_t>(target))) {
      std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p[0], p[1], p[2]);
      out << line;
    }
    return out ? 0 : 1;
  }
  if (command == "motion") {
    for (int frame = options.first; frame <= options.last; ++frame) {
      // The pose is read once this frame's displacement and motion have both run.
      runner.displace(frame);
      runner.move_items(frame);
      double position[3], rotation[3];
      runner.pose(static_cast<size_t>(target), position, rotation);
      std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g %.17g %.17g %.17g\n", frame,
                    position[0], position[1], position[2], rotation[0], rotation[1], rotation[2]);
      out << line;
    }
    return out ? 0 : 1;
  }
  // render
  host.echo_monitor = true;
  if (options.aa > 0) runner.settings.antialiasing = options.aa;
  int frames = options.last - options.first + 1;
  FrameBuffers buffers;
  double png_seconds = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  for (int frame = options.first; frame <= options.last; ++frame) {
    if (frames > 1)
      err << "osmira-host: frame " << frame << " (" << frame - options.first + 1 << " of " << frames
          << ")\n";
    runner.render(frame, scene.frame_width, scene.frame_height, buffers);
    std::string path;
    frame_path(options.out, frame, path);
    std::chrono::steady_clock::time_point png_start = std::chrono::steady_clock::now();
    // A failed write ends the run: PNGs of earlier frames stay on disk and later frames are not
    // rendered.
    if (!write_png(path, buffers.width, buffers.height, buffers.bytes(), error)) {
      err << "osmira-host: " << error << "\n";
      return 1;
    }
    png_seconds += seconds(png_start);
  }
  runner.finish_render();
  const FrameTimings &t = runner.timings;
  char timing[256];
  // The total runs from just before the first frame, so loading the module and reading the scene
  // are not in it.
  std::snprintf(timing, sizeof timing,
                "osmira-host: %d frame(s) in %.2f s: displacement %.2f s, motion %.2f s, "
                "frame calls %.2f s, hierarchy %.2f s, render %.2f s, filters %.2f s, "
                "PNG %.2f s\n",
                frames, seconds(start), t.displacement, t.motion, t.frame_calls, t.build, t.render,
                t.filters, png_seconds);
  err << timing;
  return 0;
}
