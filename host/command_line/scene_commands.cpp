/*
 * Runs the render, points and motion commands on one scene. A command line is first checked into a
 * RenderRequest or a FrameChoice, so mistakes in it are reported before anything is loaded. A
 * SceneJob then loads the module and reads the scene, and the chosen frames are held against the
 * scene's range. A FrameRunner built on that job does the frame work: it must be started first,
 * and a frame is displaced before its items are moved. Render writes PNG files, while points and
 * motion print text lines to the context's output stream.
 */
#include "host/command_line/scene_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "host/module/module_loader.h"
#include "host/module/standin_host.h"
#include "host/platform/run_files.h"
#include "host/render/frame_runner.h"
#include "host/render/renderer.h"

namespace {

// Time elapsed since a starting point, on the steady clock, so a change of the system's date or
// time during a render doesn't disturb the figures.
double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Searches in scene order and returns the index of the first match, so of several items with one
// name the earliest is used. With objects_only set, an item of another kind with the same name is
// passed over. The result is -1 when nothing matches, and callers must test for it before casting
// the index to size_t.
int find_item(const Scene &scene, const std::string &name, bool objects_only) {
  for (size_t i = 0; i < scene.items.size(); ++i)
    if (scene.items[i].name == name &&
        (!objects_only || scene.items[i].kind == SceneItemKind::Object))
      return static_cast<int>(i);
  return -1;
}

// "the scene has no object 'x'; its objects are: a, b" (or that it has none).
std::string no_such_item(const Scene &scene, const std::string &name, bool objects_only) {
  const char *kind = objects_only ? "object" : "item";
  // Filtered by the same rule as find_item, so the names listed are ones the user could have given
  // with success.
  std::string names;
  for (const SceneItem &item : scene.items)
    if (!objects_only || item.kind == SceneItemKind::Object)
      names += (names.empty() ? "" : ", ") + ("'" + item.name + "'");
  return "the scene has no " + std::string(kind) + " '" + name + "'; " +
         (names.empty() ? "it has no " + std::string(kind) + "s"
                        : "its " + std::string(kind) + "s are " + names);
}

// The frames a command asked for: --frame N or --frames A-B (or neither,
// when the command allows it, for the scene's first frame).
struct FrameChoice {
  // False means the command named no frames; first and last then stay 0 until check_frames
  // replaces them with the scene's first frame.
  bool given = false;
  // Both ends are included: 10 and 12 stand for three frames. A single frame has first equal to
  // last.
  int first = 0, last = 0;
  std::string option;  // as given, for messages
};

// Turns the frame options into one inclusive range. Giving neither option is no error here: a
// command that needs one tests for it before calling. The scene isn't known yet, so the range
// itself is checked later by check_frames.
bool parse_frames(const ParsedCommand &command, FrameChoice &frames, std::string &reason) {
  if (command.has("--frame") && command.has("--frames")) {
    reason = "--frame and --frames together: give one of them";
    return false;
  }
  if (command.has("--frame")) {
    frames.given = true;
    // Keeps the user's own wording, since check_frames and parse_render put it at the head of
    // their messages.
    frames.option = "--frame " + command.value("--frame");
    if (!parse_frame_option("--frame", command.value("--frame"), frames.first, reason))
      return false;
    frames.last = frames.first;
  } else if (command.has("--frames")) {
    frames.given = true;
    frames.option = "--frames " + command.value("--frames");
    if (!parse_frames_option("--frames", command.value("--frames"), frames.first, frames.last,
                             reason))
      return false;
  }
  return true;
}

// The module and the scene of a command, loaded; a frame choice checked
// against the scene's range. A frame outside the range is refused: the
// scene's keys and its plug-ins' settings are made for its own frames, and
// a frame past them renders a sea and a motion nobody asked for.
struct SceneJob {
  // Members are destroyed in reverse order, so the host goes before the module. Keep the module
  // declared first, and keep a FrameRunner declared after the job it refers to.
  LoadedModule module;
  StandinHost host;

  // Goes from the cheapest check to the dearest: the options, then the module, then the scene,
  // stopping at the first failure with its reason in error. The command must have at least one
  // operand, as the first is taken for the scene's path.
  bool open(const CommandContext &context, const ParsedCommand &command, std::string &error) {
    SceneReadOptions options;
    if (!scene_read_options(command, options, error)) return false;
    if (!module.load(context.module_path, error)) return false;
    host.echo_messages = true;
    return read_scene(command.operands[0], host.scene, error, options);
  }

  // Fills in the default range or checks the given one, so it has to run after open has read the
  // scene. The caller's FrameChoice is changed only when no frames were given.
  bool check_frames(FrameChoice &frames, std::string &reason) const {
    const Scene &scene = host.scene;
    if (!frames.given) {
      frames.first = frames.last = scene.first_frame;
      return true;
    }
    // Testing the two ends is enough, since the frames between them then lie inside too. With a
    // scene of frames 0 to 60, "--frames 50-61" passes at 50 and is refused at 61, and the message
    // names 61.
    for (int frame : {frames.first, frames.last})
      if (frame < scene.first_frame || frame > scene.last_frame) {
        reason = frames.option + ": frame " + std::to_string(frame) +
                 " is outside the scene's frames " + std::to_string(scene.first_frame) + " to " +
                 std::to_string(scene.last_frame);
        return false;
      }
    return true;
  }
};

// The most threads a render may be given.
const int kMostThreads = 1024;

// What a render was asked for, checked.
struct RenderRequest {
  // The output is kept as a pattern, not a finished path; frame_path makes a path from it for each
  // frame.
  std::string scene, out;
  FrameChoice frames;
  int width = 0, height = 0;  // 0: the scene's frame size
  int threads = 0;            // 0: every core
  int aa = 0;                 // 0: the scene's antialiasing
  RayQueries rays = default_ray_queries();
};

// Checks what can be judged from the command line alone and leaves 0 in the numeric fields whose
// option is absent, which run_render takes as "not asked for". It stops at the first mistake, with
// the reason set and the request partly filled.
bool parse_render(const ParsedCommand &command, RenderRequest &request, std::string &reason) {
  request.scene = command.operands[0];
  if (!command.has("-o")) {
    reason = "render needs -o OUT.png";
    return false;
  }
  request.out = command.value("-o");
  std::string check;
  // A trial run with frame 0 that validates the pattern. Later calls with the same pattern can
  // therefore leave frame_path's result unread.
  if (!frame_path(request.out, 0, check)) {
    reason = "-o " + request.out +
             ": the name may hold one '%d' (or '%04d' for numbers of 4 digits) and no other '%'";
    return false;
  }
  // The expanded name is tested, not the pattern, so a number in the extension counts: "sea.%d"
  // becomes "sea.0" and is refused.
  if (!png_name(check)) {
    reason = "-o " + request.out + ": the picture is written as PNG: give a name ending in .png";
    return false;
  }
  if (command.has("--size") &&
      !parse_size_option("--size", command.value("--size"), request.width, request.height, reason))
    return false;
  if (command.has("--threads") && !parse_count_option("--threads", command.value("--threads"), 1,
                                                      kMostThreads, request.threads, reason))
    return false;
  if (command.has("--aa") &&
      !parse_count_option("--aa", command.value("--aa"), 1, 16, request.aa, reason))
    return false;
  if (command.has("--rays")) {
    const std::string &rays = command.value("--rays");
    if (rays == "own") {
      request.rays = RayQueries::own;
    } else if (rays == "embree" && embree_available()) {
      request.rays = RayQueries::embree;
    } else {
      // Two cases end here: the known word "embree" in a build without it, and a word that is
      // neither choice. They get different messages so that a user doesn't look for a typing
      // mistake in a correct option.
      reason = rays == "embree" ? "--rays embree: this build has no Embree"
                                : "--rays " + rays + ": 'own' or 'embree'";
      return false;
    }
  }
  if (!parse_frames(command, request.frames, reason)) return false;
  // Without a '%' the frames of a range would share one path and overwrite each other. When no
  // frames were given, first and last are both 0 here, so a plain name passes, which suits the
  // single frame that check_frames then picks.
  if (request.frames.first != request.frames.last && request.out.find('%') == std::string::npos) {
    reason = "-o " + request.out + ": " + request.frames.option +
             " writes more than one frame: number them with '%d' or '%04d' in the name";
    return false;
  }
  return true;
}

// Shows the rows done on standard error once the frame has taken longer
// than the context allows, on a terminal only; the line is rewritten in
// place and ended when the frame is done.
class RowProgress {
 public:
  RowProgress(const CommandContext &context, int frame) : context_(context), frame_(frame) {}
  // The line in progress has no newline of its own, so one is added here, and only if something
  // was shown; otherwise the next message would run on after the row count.
  ~RowProgress() {
    if (shown_) context_.err << "\n";
  }
  void operator()(const char *stage, int done, int rows) {
    if (!context_.terminal) return;
    // The delay is tested until the first line appears; after that each call updates the line,
    // whatever the time.
    if (!shown_ && seconds(start_) < context_.progress_after_seconds) return;
    shown_ = true;
    // The carriage return goes back to the start of the line, and the eight trailing spaces cover
    // what a longer earlier text left there. The flush is needed because no newline ends the line.
    context_.err << "\rosmira-host: frame " << frame_ << ": " << stage << " " << done << " of "
                 << rows << " rows" << std::string(8, ' ') << std::flush;
  }

 private:
  const CommandContext &context_;
  int frame_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Renders and writes the frames in ascending order. The request must have passed parse_render and
// check_frames, and files must already hold the scene's inputs. A failure ends the run at once,
// leaving the pictures of earlier frames in place.
int run_render(const RenderRequest &request, SceneJob &job, RunFiles &files,
               const CommandContext &context) {
  StandinHost &host = job.host;
  Scene &scene = host.scene;
  std::string error;
  // Width alone is tested, as 0 means that no size was asked for; the height comes from the same
  // option.
  if (request.width > 0) {
    // The render's size is the scene's frame size for every plug-in.
    scene.frame_width = request.width;
    scene.frame_height = request.height;
  }
  set_default_ray_queries(request.rays);
  FrameRunner runner(host, job.module);
  if (request.threads > 0) runner.settings.threads = request.threads;
  if (!runner.start(error)) return run_error(context.err, error);
  // After the scene's own antialiasing, which start reads.
  if (request.aa > 0) runner.settings.antialiasing = request.aa;
  host.echo_monitor = true;
  const FrameChoice &frames = request.frames;
  int count = frames.last - frames.first + 1;
  FrameBuffers buffers;
  double png_seconds = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // The buffers are reused from frame to frame, so a frame's picture has to be written before the
  // next render call.
  for (int frame = frames.first; frame <= frames.last; ++frame) {
    if (count > 1)
      context.err << "osmira-host: frame " << frame << " (" << frame - frames.first + 1 << " of "
                  << count << ")\n";
    {
      RowProgress progress(context, frame);
      // The callback holds a reference to a progress object that lives for this block only. It is
      // cleared below before that object is destroyed, or the runner would keep a dangling
      // reference.
      runner.settings.progress = [&progress](const char *stage, int done, int rows) {
        progress(stage, done, rows);
      };
      runner.render(frame, scene.frame_width, scene.frame_height, buffers);
      runner.settings.progress = nullptr;
    }
    std::string path;
    frame_path(request.out, frame, path);
    // The images the frame loaded are inputs too.
    for (const auto &image : host.images) {
      // An image whose file isn't found gives an empty path and adds no input. The reason is
      // dropped, as nothing needs protecting in that case.
      std::string ignored, full = find_scene_file(scene, image->file, ignored);
      if (!full.empty()) files.add_input(full, "an image of the scene");
    }
    // Tested again although the paths were claimed before rendering: images become known only once
    // a frame has loaded them. It must stay ahead of write_png, which would otherwise replace a
    // picture the scene reads.
    if (files.names_input(path, error)) return run_error(context.err, "-o " + error);
    std::chrono::steady_clock::time_point png_start = std::chrono::steady_clock::now();
    if (!write_png(path, buffers.width, buffers.height, buffers.bytes(), error))
      return run_error(context.err, error);
    png_seconds += seconds(png_start);
  }
  // Called once after the last frame, and before the timings are read for the summary.
  runner.finish_render();
  const FrameTimings &t = runner.timings;
  char timing[256];
  std::snprintf(timing, sizeof timing,
                "osmira-host: %d frame(s) in %.2f s: displacement %.2f s, motion %.2f s, "
                "frame calls %.2f s, hierarchy %.2f s, render %.2f s, filters %.2f s, "
                "PNG %.2f s\n",
                count, seconds(start), t.displacement, t.motion, t.frame_calls, t.build, t.render,
                t.filters, png_seconds);
  context.err << timing;
  return 0;
}

}  // namespace

// Copies the text before and after the conversion and puts the number between them. For
// "sea%04d.png" and frame 12, the '%' is at 3, the width read is 4, the 'd' is at 6, and the path
// becomes "sea0012.png". On a malformed pattern, path is left untouched.
bool frame_path(const std::string &pattern, int frame, std::string &path) {
  size_t at = pattern.find('%');
  if (at == std::string::npos) {
    path = pattern;
    return true;
  }
  // "%d", or "%0Nd" for numbers of at least N digits (N from 1 to 9).
  size_t end = at + 1;
  int width = 0;
  // The bound on end + 1 keeps both characters inside the string. "%0d" fails this test, since 'd'
  // is no digit from 1 to 9, and is then refused below because '0' stands where 'd' is expected.
  if (end + 1 < pattern.size() && pattern[end] == '0' && pattern[end + 1] >= '1' &&
      pattern[end + 1] <= '9') {
    width = pattern[end + 1] - '0';
    end += 2;
  }
  if (end >= pattern.size() || pattern[end] != 'd' ||
      pattern.find('%', end + 1) != std::string::npos)
    return false;
  char number[32];
  // The star takes the width from the argument; a width of 0 pads nothing, so plain "%d" gives 12
  // for frame 12. A number longer than the width is written in full.
  std::snprintf(number, sizeof number, "%0*d", width, frame);
  path = pattern.substr(0, at) + number + pattern.substr(end + 1);
  return true;
}

bool png_name(const std::string &path) {
  // Only the part after the last slash counts, so a dot in a folder's name isn't taken for an
  // extension: "v1.2/sea" has none.
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // A dot at the very start marks a hidden file's name, not an extension, so such a name passes as
  // well.
  if (dot == std::string::npos || dot == 0) return true;  // no extension: /dev/null, say
  std::string extension = name.substr(dot + 1);
  // The cast to unsigned char is required, as tolower is undefined for negative values other than
  // EOF, which a plain char beyond ASCII can be.
  for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "png";
}

bool scene_read_options(const ParsedCommand &command, SceneReadOptions &options,
                        std::string &reason) {
  // Without the option the caller's options keep their defaults and this succeeds.
  if (!command.has("--content")) return true;
  options.content_folder = command.value("--content");
  struct stat status;
  if (stat(options.content_folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    reason = "--content " + options.content_folder + ": not a folder";
    return false;
  }
  return true;
}

void add_scene_inputs(RunFiles &files, const Scene &scene, const std::string &module_path) {
  files.add_input(scene.path, "the scene");
  files.add_input(module_path, "the module");
  // Items with no file path are skipped, as there is no file to protect for them.
  for (const SceneItem &item : scene.items)
    if (!item.file_path.empty()) files.add_input(item.file_path, "an object of the scene");
}

// Mistakes in the command line go through usage_error, and failures found while working go through
// run_error. The order matters: an output that can't be used is reported before the time is spent
// on loading and rendering.
int run_render_command(const ParsedCommand &command, const CommandContext &context) {
  RenderRequest request;
  std::string reason;
  if (!parse_render(command, request, reason)) return usage_error(context.err, reason);
  // The output's folder first, before the module and the scene are read
  // (when no frame number names the folder); each frame's output against
  // every input of the render once the scene names them.
  size_t slash = request.out.find_last_of('/'), number = request.out.find('%');
  // True when the folder is the same for every frame: there is no number, no folder, or the number
  // comes after the last slash. "out/sea%d.png" is tested now; "out%d/sea.png" has to wait for the
  // real frame numbers.
  if (number == std::string::npos || slash == std::string::npos || number > slash) {
    std::string path;
    frame_path(request.out, request.frames.first, path);
    // An empty set of inputs, so this first test judges the output path by itself. The set that
    // knows the scene's files is built after loading.
    RunFiles none;
    if (!none.claim_output(path, "-o", reason)) return run_error(context.err, "-o " + reason);
  }
  SceneJob job;
  if (!job.open(context, command, reason)) return run_error(context.err, reason);
  if (!job.check_frames(request.frames, reason)) return run_error(context.err, reason);
  RunFiles files;
  add_scene_inputs(files, job.host.scene, context.module_path);
  // Claims the whole range before the first render, so a bad path for the last frame stops the
  // command before any frame has been computed. Frames 1 to 3 of "sea%d.png" claim sea1.png,
  // sea2.png and sea3.png.
  for (int frame = request.frames.first; frame <= request.frames.last; ++frame) {
    std::string path;
    frame_path(request.out, frame, path);
    if (!files.claim_output(path, "-o", reason)) return run_error(context.err, "-o " + reason);
  }
  return run_render(request, job, files, context);
}

// Prints one line of x, y and z for each point of an object at one frame. Requiring --frame also
// rules out a range, because parse_frames refuses the two options together.
int run_points_command(const ParsedCommand &command, const CommandContext &context) {
  FrameChoice frames;
  std::string reason;
  if (!command.has("--object") || !command.has("--frame"))
    return usage_error(context.err, "points needs --object NAME and --frame N");
  if (!parse_frames(command, frames, reason)) return usage_error(context.err, reason);
  SceneJob job;
  if (!job.open(context, command, reason)) return run_error(context.err, reason);
  if (!job.check_frames(frames, reason)) return run_error(context.err, reason);
  const std::string &name = command.value("--object");
  int target = find_item(job.host.scene, name, true);
  if (target < 0) return run_error(context.err, no_such_item(job.host.scene, name, true));
  FrameRunner runner(job.host, job.module);
  if (!runner.start(reason)) return run_error(context.err, reason);
  // The points where the frame puts them: displaced, then carried with the
  // item's motion, item-motion plug-ins included.
  runner.displace(frames.first);
  runner.move_items(frames.first);
  char line[256];
  for (const std::array<double, 3> &p : runner.points(static_cast<size_t>(target))) {
    // Seventeen significant digits let a double be read back to exactly the same value, so outputs
    // can be compared without rounding loss.
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p[0], p[1], p[2]);
    context.out << line;
  }
  // A failed write leaves the stream in a failed state, which is tested once here and gives exit
  // code 1.
  return context.out ? 0 : 1;
}

// Prints a line per frame: its number, then three position and three rotation values. Any kind of
// item may be named, unlike in the points command, which takes objects only.
int run_motion_command(const ParsedCommand &command, const CommandContext &context) {
  FrameChoice frames;
  std::string reason;
  if (!command.has("--item") || !command.has("--frames"))
    return usage_error(context.err, "motion needs --item NAME and --frames A-B");
  if (!parse_frames(command, frames, reason)) return usage_error(context.err, reason);
  SceneJob job;
  if (!job.open(context, command, reason)) return run_error(context.err, reason);
  if (!job.check_frames(frames, reason)) return run_error(context.err, reason);
  const std::string &name = command.value("--item");
  int target = find_item(job.host.scene, name, false);
  if (target < 0) return run_error(context.err, no_such_item(job.host.scene, name, false));
  FrameRunner runner(job.host, job.module);
  if (!runner.start(reason)) return run_error(context.err, reason);
  char line[256];
  for (int frame = frames.first; frame <= frames.last; ++frame) {
    // Both steps run for each frame before the pose is read, in the same order as in the points
    // command; move_items has to come before pose, or the line would not show this frame's motion.
    runner.displace(frame);
    runner.move_items(frame);
    double position[3], rotation[3];
    runner.pose(static_cast<size_t>(target), position, rotation);
    std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g %.17g %.17g %.17g\n", frame, position[0],
                  position[1], position[2], rotation[0], rotation[1], rotation[2]);
    context.out << line;
  }
  return context.out ? 0 : 1;
}
