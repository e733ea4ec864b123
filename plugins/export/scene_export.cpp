/*
 * Turns the host's scene and the plug-ins' settings into the engine's text input: one scene file,
 * and beside it separate files for the sun, air, ocean, camera, clouds and most ocean
 * disturbances. write_scene_file drives the work; each section writer adds its block to the open
 * scene stream, then opens, fills and closes its own file through the ExportContext. The context
 * is the shared state: the frame list, the names already used, the scene's own paths and the files
 * written so far. set_frames has to run first, names must be reserved before unique_path hands any
 * out, and finish comes last because new contents wait in temporary files until then.
 */
#include "plugins/export/scene_export.h"

#include "foundation/beside_file.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/numeric_constants.h"
#include "foundation/host_globals.h"
#include "foundation/param_value.h"
#include "plugins/gamma/gamma_filter.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/ocean/ocean_kinds.h"
#include "plugins/ocean/ocean_records.h"
#include "sdk/host_file_request.h"
#include "sdk/os_calls.h"

using osmira::AtmosphereParams;
using osmira::OceanOpticsParams;

namespace {

// Degrees per radian, in single precision.
const float kDegrees = 57.295826f;
// The engine's value for an unbounded quantity.
const double kUnbounded = 99999999.0;
// The most frames an export writes (each is a line of several files).
const long long kMaxExportFrames = 1000000;
// The longest record or cloud name kept in a file name.
const size_t kMaxNameInFile = 64;

// a / b, or the engine's unbounded value where b is 0.
double ratio(double a, double b) { return b != 0.0 ? a / b : kUnbounded; }

double value_of(const ParamValue *value, double time) { return export_value_at(value, time); }

// The cast to unsigned char matters: tolower is undefined for a negative value, which a plain char
// above 0x7f can be.
std::string folded(const std::string &text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Device names that a file of any suffix cannot take on the module's own
// platform.
bool is_device_name(const std::string &name) {
  static const char *const kDevices[] = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  // The whole name is compared, not its start: "CON" matches, "console" does not.
  std::string f = folded(name);
  for (const char *device : kDevices)
    if (f == device) return true;
  return false;
}

// The characters of a name that are safe in a file name, at most
// kMaxNameInFile of them; others become '_'. With drop_blanks, a blank is
// skipped and the character after it taken in its place (so of two blanks
// in a row one remains).
std::string file_safe(const std::string &name, bool drop_blanks) {
  std::string out;
  // The limit counts characters kept rather than read, so skipped blanks do not use it up.
  for (size_t i = 0; i < name.size() && out.size() < kMaxNameInFile; ++i) {
    // The index moves past the blank before the character is read, so a name that ends in a blank
    // must leave the loop here or it would read beyond the end. "Big Cloud" gives "BigCloud".
    if (drop_blanks && name[i] == ' ' && ++i == name.size()) break;
    char c = name[i];
    // No separators, dots, drive marks or wildcards: the name stays one
    // plain file name inside the directory.
    bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ';
    out += safe ? c : '_';
  }
  // A trailing blank is lost on the module's platform.
  if (!out.empty() && out.back() == ' ') out.back() = '_';
  return out;
}

// A name as one line of an engine file: a line break or other control
// character in it (a binary scene can carry one) would start a line of the
// name's own making, so each becomes '_'.
std::string one_line(const std::string &text) {
  // The comparison is made unsigned so that bytes above 0x7f, such as accented letters, are kept
  // and not mistaken for control characters.
  std::string out(text);
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  return out;
}

// The row count is printed by the caller from the same frame list, so this must write exactly one
// row for each frame.
void print_frame_table(const ExportContext &context, std::FILE *scene) {
  for (int frame : context.frames) std::fprintf(scene, "%d    %f\n", frame, context.time_of(frame));
}

// The orientation angles (degrees) of an item's right, up and forward
// axes, as the engine takes them.
struct Orientation {
  // Three sine and cosine pairs, each meant for atan2: s and c for pitch, a and b for heading
  // (callers negate a), d and e for bank. With unrotated axes the pairs are (0, 1), so all three
  // angles come out as 0.
  double s, c, a, b, d, e;
  Orientation(const double right[3], const double up[3], const double forward[3]) {
    s = -forward[1];
    // Rounding can push the square of s slightly above 1; the test keeps sqrt from being given a
    // negative number.
    double cc = 1.0 - s * s;
    c = cc > 0.0 ? std::sqrt(cc) : 0.0;
    if (c > 0.0) {
      a = -forward[0] / c;
      b = forward[2] / c;
      d = right[1] / c;
      e = up[1] / c;
    } else {
      // Forward points straight up or down, so heading and bank turn about the same axis. Bank is
      // fixed at 0 and the whole turn goes to heading, read from the right and up axes. For
      // forward (0, 1, 0), up (0, 0, -1) and right (1, 0, 0), s is -1, a is 0 and b is 1, a
      // heading of 0. Dividing by s cannot be a division by 0 here, since s is 1 or more in size.
      c = 0.0;
      a = right[2];
      b = up[2] / s;
      d = 0.0;
      e = 1.0;
    }
  }
};

void item_axes(HostItemID item, double time, double position[3], double right[3], double up[3],
               double forward[3]) {
  const HostItemInfo *items = host_item_info;
  // Without the item service or an item, the result is the origin with unrotated axes. A cloud
  // with no parent or a scene with no camera therefore still gets usable rows.
  if (!items || !item) {
    for (int i = 0; i < 3; ++i) position[i] = right[i] = up[i] = forward[i] = 0.0;
    right[0] = up[1] = forward[2] = 1.0;
    return;
  }
  items->param(item, HOST_PARAM_WORLD_POSITION, time, position);
  items->param(item, HOST_PARAM_RIGHT, time, right);
  items->param(item, HOST_PARAM_UP, time, up);
  items->param(item, HOST_PARAM_FORWARD, time, forward);
}

// Gives the "no item" value when the host service is missing, so callers need only test the item.
HostItemID first_item(int type) {
  return host_item_info ? host_item_info->first(type, HOST_ITEM_NONE) : HOST_ITEM_NONE;
}

// The first light the exporter treats as the sun (a distant light).
HostItemID sun_light() {
  // Both services are needed: one to walk the lights, the other to tell their type. Later distant
  // lights are ignored.
  if (!host_item_info || !host_light_info) return HOST_ITEM_NONE;
  for (HostItemID light = first_item(HOST_ITEM_LIGHT); light; light = host_item_info->next(light))
    if (host_light_info->type(light) == HOST_LIGHT_DISTANT) return light;
  return HOST_ITEM_NONE;
}

// One tag character per swell or wake, from its place in its list.
const char kRecordTags[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// The array's closing zero is not a tag, hence the subtraction: 36 tags. Index 0 gives '0', 10
// gives 'a' and 35 gives 'z'; the remainder in record_tag keeps the lookup inside the table.
const size_t kRecordTagCount = sizeof kRecordTags - 1;
char record_tag(size_t index) { return kRecordTags[index % kRecordTagCount]; }

}  // namespace

// A missing value reads as 0. Evaluation runs on a local copy, so the value the caller passed as
// const is left as it was.
double export_value_at(const ParamValue *value, double time) {
  if (!value) return 0.0;
  ParamValue copy(*value);
  return copy.value_at(time);
}

// The null entry ends the list, as reserve_engine_names stops there; a new name has to go before
// it. The four input files are opened under these names directly, without unique_path, so
// reserving them is what stops a cloud or disturbance file from getting the same name.
const char *const kExportFixedNames[] = {"pgSunInput.dat",
                                         "pgAirInput.dat",
                                         "pgOceanInput.dat",
                                         "pgCameraInput.dat",
                                         "oceanSpectrumPG1.dat",
                                         "oceanSpectrumPG2.dat",
                                         nullptr};

// Call this before testing the user's chosen name with taken and before any unique_path call; a
// name handed out earlier could not be withdrawn.
void reserve_engine_names(ExportContext &context) {
  for (const char *const *fixed = kExportFixedNames; *fixed; ++fixed) context.reserve(*fixed);
  // The engine makes the spectrum files itself, so the scene file must not
  // take the name of one.
  for (size_t i = 0; i < kRecordTagCount; ++i) {
    // Every possible tag is reserved, whatever the number of swells and wakes in the scene,
    // because their count is not known at this point.
    context.reserve(std::string("swellSpectrumPG") + record_tag(i) + ".dat");
    context.reserve(std::string("wakeSpectrumPG") + record_tag(i) + ".hdf");
  }
}

// Copies the scene's frame range and builds the frame list that every timed table loops over. On
// false, reason holds the message and the list is empty. A range whose end lies before its start
// is accepted and gives no frames, so the tables then have a count of 0 and no rows.
bool ExportContext::set_frames(const HostSceneInfo &scene, std::string &reason) {
  first = scene.frame_start;
  last = scene.frame_end;
  step = scene.frame_step;
  fps = scene.frames_per_second;
  width = scene.frame_width;
  height = scene.frame_height;
  frames.clear();
  // This comes before the count below, which divides by the step; a step of 0 or less would also
  // keep the loop from ending.
  if (step <= 0) {
    reason = "The scene's frame step must be 1 or more to export it.";
    return false;
  }
  // Written as a negated comparison so that a NaN rate is refused too. time_of divides by this
  // rate.
  if (!(fps > 0.0) || !std::isfinite(fps)) {
    reason = "The scene's frame rate must be above 0 to export it.";
    return false;
  }
  // Widened before the subtraction, since the span between two ints may not fit in an int. Frames
  // 1 to 10 with step 3 give 9 / 3 + 1 = 4: frames 1, 4, 7 and 10. The count is checked before the
  // list is filled, so a huge range costs no memory.
  long long count = last >= first ? (static_cast<long long>(last) - first) / step + 1 : 0;
  if (count > kMaxExportFrames) {
    reason = "The scene has too many frames to export.";
    return false;
  }
  // The counter is wider than int so that adding the step near the largest int cannot overflow
  // before the loop test sees it.
  for (long long f = first; f <= last; f += step) frames.push_back(static_cast<int>(f));
  return true;
}

// Time runs from frame 0 and not from the first frame exported: at 25 frames per second, frame 50
// is 2 seconds even if the export starts there. All the tables take their times from here, so the
// rows of one frame agree.
float ExportContext::time_of(int frame) const {
  float rate = static_cast<float>(fps);
  return static_cast<float>(frame) / rate;
}

// Names are stored with case folded, so "PGSUNINPUT.DAT" and "pgSunInput.dat" count as one name.
// Reserving a name twice has no further effect.
void ExportContext::reserve(const std::string &file_name) { names.insert(folded(file_name)); }

bool ExportContext::taken(const std::string &file_name) const {
  return names.count(folded(file_name)) != 0;
}

// Builds a file name not yet used in this export, claims it at once and returns it with the
// directory in front. Two ripples called "Drop" get "pgRippleInputDrop.dat" and
// "pgRippleInputDrop_2.dat". The name must already have been through file_safe, as nothing here
// removes separators. The bare file name goes to file_name if the caller passes one.
std::string ExportContext::unique_path(const std::string &prefix, const std::string &name,
                                       const std::string &suffix, std::string *file_name) {
  std::string stem = prefix + name;
  // Only clouds can reach this case, as they pass an empty prefix: a cloud with no name becomes
  // "_.dat" and one called "aux" becomes "_aux.dat".
  if (stem.empty() || is_device_name(stem)) stem = "_" + stem;
  std::string candidate = stem + suffix;
  for (int n = 2; names.count(folded(candidate)); ++n)
    candidate = stem + "_" + std::to_string(n) + suffix;
  names.insert(folded(candidate));
  if (file_name) *file_name = candidate;
  return directory + "/" + candidate;
}

namespace {

// A path in a form that compares: separators as '/', no empty or "."
// steps, a ".." taking the step before it away, case folded (as on the
// module's own platform).
std::string comparable_path(const std::string &path) {
  // Works on the text alone, without asking the disk. "C:\Scenes\old\..\.\A.dat" becomes
  // "c:/scenes/a.dat".
  std::vector<std::string> steps;
  std::string step;
  const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
  for (size_t i = 0; i <= path.size(); ++i) {
    // One extra turn with a made-up separator ends the last step, so it needs no separate handling
    // after the loop.
    const char c = i < path.size() ? path[i] : '/';
    if (c != '/' && c != '\\') {
      step += c;
      continue;
    }
    if (step == "..") {
      // A ".." with nothing left to remove is dropped in a rooted path and kept in a relative one:
      // "/../a" gives "/a", but "../a" stays as it is and is not confused with "a".
      if (!steps.empty() && steps.back() != "..")
        steps.pop_back();
      else if (!rooted)
        steps.push_back(step);
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    step.clear();
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < steps.size(); ++i) out += (i ? "/" : "") + steps[i];
  return folded(out);
}

}  // namespace

// Null and empty names are skipped, so callers can pass on whatever the host returns. Inputs must
// be added before the first open, which refuses to write over them.
void ExportContext::add_input(const char *path) {
  if (path && *path) inputs.insert(comparable_path(path));
}

bool ExportContext::is_input(const std::string &path) const {
  return inputs.count(comparable_path(path)) != 0;
}

// The reason is kept for the first failure only, and is set before the path is added, while the
// list is still empty. failed.front() and failure therefore describe the same file, and the final
// message relies on that pairing.
void ExportContext::fail(const std::string &path, const char *why) {
  if (failed.empty()) failure = why;
  failed.push_back(path);
}

// Gives a stream for the path, or null with the failure already recorded. A caller that gets null
// just returns; one that gets a stream must hand it to close with the same path. Except for a
// device, the stream writes to a temporary file and the target is not touched until finish.
std::FILE *ExportContext::open(const std::string &path) {
  if (is_input(path)) {
    fail(path, "is one of the scene's own files");
    return nullptr;
  }
  // The invalid value covers a target that does not exist yet, the usual case, and goes straight
  // to creating the file.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      fail(path, "is the name of a folder");
      return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
      // A device takes the bytes as they come, and stays the device.
      std::FILE *file = std::fopen(path.c_str(), "w");
      if (!file) {
        fail(path, "could not be opened");
        return nullptr;
      }
      // The empty temporary name marks output that went directly to its target, so finish has
      // nothing to move or remove for it.
      written.push_back({path, ""});
      return file;
    }
    // Writing goes to another file, so a read-only target would not stop it; testing here reports
    // the problem before any file of the export has been put in place.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      fail(path, "is read-only");
      return nullptr;
    }
  }
  // A name beside the target that no file has: the target keeps what it
  // holds until the export is complete.
  std::string temporary;
  std::FILE *file = open_beside(path, &temporary);
  if (!file) {
    fail(path, "could not be created");
    return nullptr;
  }
  // Recorded as soon as the file is open, so finish can remove the temporary even when writing it
  // fails later.
  written.push_back({path, temporary});
  return file;
}

// Every stream from open must come through here before finish is called. The error flag is read
// first because the stream no longer exists after fclose. A failure is only recorded at this
// point; finish removes the temporary file.
void ExportContext::close(std::FILE *file, const std::string &path) {
  // A write that failed (a full disk) shows in the stream's error flag or
  // in the close that flushes the last of it.
  bool whole = !std::ferror(file);
  // Called even when an error has been seen, since the stream has to be released either way.
  if (std::fclose(file) != 0) whole = false;
  if (!whole) fail(path, "did not all reach the disk");
}

// Puts all the files in place, or drops what is left. One failure recorded earlier makes placed
// false from the start, so every temporary is removed and no target changes. The list is walked
// backwards because the scene file is opened first: it goes in last, once the files it refers to
// are there. If the second of three files cannot be placed, the third is already in place, and the
// temporary of the first is removed.
bool ExportContext::finish() {
  bool placed = failed.empty();
  for (size_t i = written.size(); i-- > 0;) {
    const Written &file = written[i];
    if (file.temporary.empty()) continue;
    if (placed && take_place(file.temporary, file.target)) {
      ++put_in_place;
      continue;
    }
    // Reached with placed still true only when the move has just failed, so one placement failure
    // is recorded and the files dropped after it are not.
    if (placed) fail(file.target, "could not take the place of the file there");
    placed = false;
    std::remove(file.temporary.c_str());
  }
  written.clear();
  return placed;
}

// ---------------------------------------------------------------------------

void write_sun(ExportContext &context, std::FILE *scene) {
  // Writes the sun's direction for each frame into the scene file and its irradiance, taken at
  // time 0, into the sun's own file. The caller has already printed sun_flag 1, so this block must
  // follow directly.
  HostItemID sun = sun_light();
  std::fprintf(scene, "number_of_times %d\n", static_cast<int>(context.frames.size()));
  std::fprintf(scene, "time  theta  phi\n");
  for (int frame : context.frames) {
    float t = context.time_of(frame);
    double forward[3] = {0, 0, 1};
    if (host_item_info && sun) host_item_info->param(sun, HOST_PARAM_FORWARD, t, forward);
    // The light's forward axis points away from the sun, so it is reversed to point at it. theta
    // is the angle from straight up and phi the turn around the vertical. A light shining straight
    // down, forward (0, -1, 0), has theta 0; a level one along (0, 0, 1) has theta 90 and phi 180,
    // both in rounded figures.
    double v[3] = {-forward[0], -forward[1], -forward[2]};
    double theta = kDegrees * std::atan2(std::sqrt(v[2] * v[2] + v[0] * v[0]), v[1]);
    double phi = kDegrees * std::atan2(-v[0], v[2]);
    std::fprintf(scene, "%f %f %f\n", t, theta, phi);
  }
  std::fprintf(scene, "sun_file pgSunInput.dat\n");

  const std::string path = context.directory + "/pgSunInput.dat";
  std::FILE *file = context.open(path);
  // The scene file already names this file, but the failure is in the context, and finish will
  // then discard the scene file as well. The other writers return early for the same reason.
  if (!file) return;
  // White is used when the host offers no light service. Each component is scaled by 1500 below,
  // so white is written as 1500 in all three bands.
  double colour[3] = {1, 1, 1};
  if (host_light_info && sun) host_light_info->color(sun, 0.0, colour);
  std::fprintf(file, "Pelagon_data_file sun 1 1\n");
  std::fprintf(file, "position_method_flag 0\n");
  std::fprintf(file, "number_of_bands 3\n");
  std::fprintf(file, "band_id 1 2 3\n");
  std::fprintf(file, "intrinsic_irradiance %f %f %f\n", colour[0] * 1500.0, colour[1] * 1500.0,
               colour[2] * 1500.0);
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// Air does not move, so it has a single time row, with the surface height in the engine's third,
// vertical coordinate. Haze and rainbow lines are written only when their flags are set.
void write_air_object(ExportContext &context, std::FILE *scene, const AtmosphereParams &air) {
  std::fprintf(scene, "number_of_times 1\n");
  std::fprintf(scene, "time  x   y   z      theta  phi  chi\n");
  std::fprintf(scene, "0     0   0  %f      0      0    0  \n",
               static_cast<float>(air.surface_height));
  std::fprintf(scene, "object_name air_1\n");
  std::fprintf(scene, "object_type air\n");
  std::fprintf(scene, "object_file pgAirInput.dat\n");
  std::fprintf(scene, "object_priority 0\n");

  const std::string path = context.directory + "/pgAirInput.dat";
  std::FILE *file = context.open(path);
  if (!file) return;
  std::fprintf(file, "Pelagon_data_file air 4 4\n");
  std::fprintf(file, "number_of_bands 3\n");
  std::fprintf(file, "band_id 1 2 3\n");
  std::fprintf(file, air.haze_flag ? "file_type haze \n" : "file_type clean\n");
  std::fprintf(file, "surface_type flat\n");
  std::fprintf(file, "air_height_scale 1.0\n");
  std::fprintf(file, "air_density_scale 1.0\n");
  std::fprintf(file, "air_scattering_bias %f\n", air.mol_scattering_bias);
  if (air.haze_flag) {
    // Both values are relative to a reference. A haze height of 1200 gives a scale of 1 and 600
    // gives 0.5. Density goes the other way: a visibility of 9400 gives 1, 4700 gives 2, and 0
    // gives the unbounded value instead of a division by 0.
    std::fprintf(file, "haze_height_scale %f\n", air.haze_height / 1200.0);
    std::fprintf(file, "haze_density_scale %f\n", ratio(9400.0, air.haze_visibility));
    std::fprintf(file, "haze_scattering_color %f %f %f\n", air.haze_color[0], air.haze_color[1],
                 air.haze_color[2]);
    std::fprintf(file, "haze_scattering_angle %f %f %f\n", air.haze_diffusivity,
                 air.haze_diffusivity, air.haze_diffusivity);
  }
  std::fprintf(file, "rainbow_flag %d\n", air.rainbow_flag);
  if (air.rainbow_flag) {
    std::fprintf(file, "rainbow_arc_length    %f\n", air.rainbow_radius);
    std::fprintf(file, "rainbow_intensity     %f\n", air.rainbow_strength);
    std::fprintf(file, "rainbow_band_overlap  %f\n", air.rainbow_overlap);
  }
  std::fprintf(file, "sun_radiance_limit %f\n", air.sun_radiance_limit);
  std::fprintf(file, "sun_diameter_scale %f\n", air.sun_diameter * 3.162278);
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// The overloads of write_disturbance share one parameter list, so the generic loop in
// write_ocean_object can pick one by the record's type. A wall needs no file or tag of its own,
// hence the unnamed parameters.
void write_disturbance(ExportContext &, std::FILE *ocean, const OceanReflector &record, char) {
  std::fprintf(ocean, "grid_type reflect_wall\n");
  // The two horizontal coordinates change places between the record and the engine; ripples and
  // wakes do the same. The angle is turned from radians to degrees, so half of pi is written as
  // 90.
  std::fprintf(ocean, "x:      %f\n", record.line[1]);
  std::fprintf(ocean, "y:      %f\n", record.line[0]);
  std::fprintf(ocean, "angle:  %f\n", record.line[2] * 180.0 / osmira::kPi10);
  std::fprintf(ocean, "end\n");
}

void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanRipple &record, char) {
  const osmira::RippleParams &p = record.params;
  // The path is settled before the block is printed because the block has to name it. A record
  // without a name is treated as an empty one: the first such ripple gets "pgRippleInput.dat", the
  // next "pgRippleInput_2.dat".
  std::string path = context.unique_path(
      "pgRippleInput", file_safe(record.name() ? record.name() : "", false), ".dat");
  std::fprintf(ocean, "grid_type:     ripple\n");
  std::fprintf(ocean, "n_points:      %d\n", p.lattice_size);
  std::fprintf(ocean, "not_used:      1\n");
  std::fprintf(ocean, "dx:            %f\n", p.lattice_spacing);
  std::fprintf(ocean, "dy:            %f\n", p.lattice_spacing);
  std::fprintf(ocean, "spectrum_file: not_used\n");
  std::fprintf(ocean, "generate_file: yes\n");
  std::fprintf(ocean, "input_file:    %s\n", path.c_str());
  std::fprintf(ocean, "position_x:    %f\n", p.y_impact_location);
  std::fprintf(ocean, "position_y:    %f\n", p.x_impact_location);
  std::fprintf(ocean, "end\n");

  std::FILE *file = context.open(path);
  if (!file) return;
  std::fprintf(file, "Start_Time:    %f\n", p.impact_time);
  std::fprintf(file, "Init_Radius:   %f\n", p.radius);
  std::fprintf(file, "Init_Velocity: %f\n", p.impact_velocity);
  std::fprintf(file, "Grid_Size:     %d\n", p.lattice_size);
  std::fprintf(file, "Grid_Delta:    %f\n", p.lattice_spacing);
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// Adds the swell's block to the ocean file and its shape to a file of its own. The tag gives each
// swell's spectrum file its name, which the engine is told to generate.
void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanSwell &record,
                       char tag) {
  const osmira::SwellParams &p = record.params;
  std::string path = context.unique_path(
      "pgSwellInput", file_safe(record.name() ? record.name() : "", false), ".dat");
  // The formatted name has 20 characters, so it fits with its closing zero; snprintf would cut a
  // longer prefix short.
  char spectrum[32];
  std::snprintf(spectrum, sizeof spectrum, "swellSpectrumPG%c.dat", tag);
  context.reserve(spectrum);
  std::fprintf(ocean, "grid_type swell\n");
  std::fprintf(ocean, "n_points_x:    %d\n", p.lattice_size);
  std::fprintf(ocean, "n_points_y:    %d\n", p.lattice_size);
  std::fprintf(ocean, "dx:            %f\n", p.lattice_spacing);
  std::fprintf(ocean, "dy:            %f\n", p.lattice_spacing);
  std::fprintf(ocean, "spectrum_file: %s\n", spectrum);
  std::fprintf(ocean, "generate_file: yes\n");
  std::fprintf(ocean, "input_file:    %s\n", path.c_str());
  std::fprintf(ocean, "end\n");

  std::FILE *file = context.open(path);
  if (!file) return;
  std::fprintf(file, "swell_height:     %f\n", p.height);
  std::fprintf(file, "swell_wavelength: %f\n", p.wave_length);
  std::fprintf(file, "long_width:       %f\n", p.long_width);
  std::fprintf(file, "trans_width:      %f\n", p.trans_width);
  // Directions are shifted by a quarter turn, in keeping with the exchanged horizontal axes: 0 is
  // written as 90. The wake and wind directions get the same shift.
  std::fprintf(file, "swell_angle:      %f\n", p.direction + 90.0);
  std::fprintf(file, "random_seed:      %d\n", p.random_seed);
  std::fprintf(file, "end\n");
  context.close(file, path);
}

void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanWake &record,
                       char tag) {
  const osmira::WakeParams &p = record.params;
  std::string path = context.unique_path(
      "pgWakeInput", file_safe(record.name() ? record.name() : "", false), ".dat");
  char spectrum[32];
  std::snprintf(spectrum, sizeof spectrum, "wakeSpectrumPG%c.hdf", tag);
  context.reserve(spectrum);
  std::fprintf(ocean, "grid_type wake\n");
  std::fprintf(ocean, "n_points_x:    %d\n", p.lattice_size);
  std::fprintf(ocean, "n_points_y:    %d\n", p.lattice_size);
  std::fprintf(ocean, "dx:            %f\n", p.lattice_spacing);
  std::fprintf(ocean, "dy:            %f\n", p.lattice_spacing);
  // The ocean file's block asks for no spectrum here. The spectrum's name and the request to
  // generate it go into the wake's own file below.
  std::fprintf(ocean, "spectrum_file: not_used\n");
  std::fprintf(ocean, "generate_file: no\n");
  std::fprintf(ocean, "input_file:    %s\n", path.c_str());
  std::fprintf(ocean, "position_x:    %f\n", p.y_start);
  std::fprintf(ocean, "position_y:    %f\n", p.x_start);
  std::fprintf(ocean, "direction:     %f\n", p.boat_direction + 90.0);
  std::fprintf(ocean, "velocity:      %f\n", p.boat_speed);
  std::fprintf(ocean, "end\n");

  std::FILE *file = context.open(path);
  if (!file) return;
  std::fprintf(file, "Pelagon_data_file wake 1 1\n");
  std::fprintf(file, "generate_file: yes\n");
  std::fprintf(file, "hdf_file:      %s\n", spectrum);
  std::fprintf(file, "boat_type:     rectangle\n");
  std::fprintf(file, "boat_length:   %f\n", p.boat_length);
  std::fprintf(file, "boat_width:    %f\n", p.boat_width);
  std::fprintf(file, "boat_depth:    %f\n", p.boat_depth);
  // The sign is reversed as well as the scale: a damping of 2 is written as -0.2.
  std::fprintf(file, "taper_factor:  %f\n", p.damping * -0.1);
  std::fprintf(file, "us:            10\n");
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// Writes the still ocean object to the scene file and everything about its surface to
// pgOceanInput.dat, which stays open while the disturbances add their blocks to it and open files
// of their own. Without a shader's optics, the defaults of OceanOpticsParams are used.
void write_ocean_object(ExportContext &context, std::FILE *scene,
                        const OceanDisplacementInstance &ocean,
                        const OceanOpticsParams *optics_in) {
  OceanOpticsParams optics;
  if (optics_in) optics = *optics_in;
  // The wind-sea record at time 0, from copies of the instance's values.
  const OceanSettings &settings = ocean.settings;
  // The values that can vary with time are evaluated into this copy, so the lines below must read
  // w and not settings.primary, whose fields are left alone.
  osmira::PrimaryWaveParams w = settings.primary;
  w.wind_speed = value_of(settings.wind_speed.get(), 0.0);
  double wind_degrees = value_of(settings.wind_direction.get(), 0.0);
  w.glassy_scale = value_of(settings.glassiness.get(), 0.0);
  w.linear_rescale = value_of(settings.linear_rescale.get(), 0.0);
  w.reference_time = value_of(settings.reference_time.get(), 0.0);
  const osmira::PGOceanEnvironment &env = settings.environment;

  std::fprintf(scene, "number_of_times 1\n");
  std::fprintf(scene, "time  x   y   z   theta  phi  chi\n");
  std::fprintf(scene, "0     0   0   0   0      0    0  \n");
  std::fprintf(scene, "object_name ocean_1\n");
  std::fprintf(scene, "object_type ocean\n");
  std::fprintf(scene, "object_file pgOceanInput.dat\n");
  std::fprintf(scene, "object_priority 10\n");

  const std::string path = context.directory + "/pgOceanInput.dat";
  std::FILE *file = context.open(path);
  if (!file) return;
  std::fprintf(file, "Pelagon_data_file ocean 7 7\n");
  // The small-spacing grid comes first as the main ocean and the large-spacing one follows as its
  // single auxiliary ocean. Both have the same number of points, but separate seeds and spectrum
  // files.
  std::fprintf(file, "n_points_x %d 1\n", w.lattice_size);
  std::fprintf(file, "n_points_y %d 1\n", w.lattice_size);
  std::fprintf(file, "delta_x %f\n", w.small_lattice_spacing);
  std::fprintf(file, "delta_y %f\n", w.small_lattice_spacing);
  std::fprintf(file, "spectrum_file oceanSpectrumPG2.dat\n");
  std::fprintf(file, "generate_file yes\n");
  std::fprintf(file, "random_seed %d\n", w.random_seed_small);
  std::fprintf(file, "end\n");
  std::fprintf(file, "num_aux_oceans 1\n");
  std::fprintf(file, "n_points_x %d\n", w.lattice_size);
  std::fprintf(file, "n_points_y %d\n", w.lattice_size);
  std::fprintf(file, "delta_x %f\n", w.large_lattice_spacing);
  std::fprintf(file, "delta_y %f\n", w.large_lattice_spacing);
  std::fprintf(file, "spectrum_file oceanSpectrumPG1.dat\n");
  std::fprintf(file, "generate_file yes\n");
  std::fprintf(file, "random_seed %d\n", w.random_seed_large);
  std::fprintf(file, "end\n");

  // Counted before any block is written because the number has to come first in the file. It goes
  // over the same lists as the loop below, so the count equals the number of blocks.
  int disturbances = 0;
  for_each_ocean_kind(
      [&](auto kind) { disturbances += static_cast<int>(decltype(kind)::list(settings).size()); });
  std::fprintf(file, "number_disturbances %d\n", disturbances);
  if (disturbances > 0) std::fprintf(file, "render_disturbances flat\n");
  // Reflecting lines, ripples, swells, then wakes; each record at time 0,
  // on a copy: the live record keeps its engine form and its line on the
  // surface.
  for_each_ocean_kind_by([](auto kind) { return decltype(kind)::export_rank; },
                         [&](auto kind) {
                           using Kind = decltype(kind);
                           // The index starts again for each kind. The first swell and the first
                           // wake both get tag '0', and their differing spectrum prefixes keep the
                           // files apart.
                           const auto &list = Kind::list(settings);
                           for (size_t i = 0; i < list.size(); ++i) {
                             typename Kind::Record copy(*list[i]);
                             copy.update(0.0, nullptr);
                             write_disturbance(context, file, copy, record_tag(i));
                           }
                         });

  std::fprintf(file, "box_depth 20.0\n");
  std::fprintf(file, "reference_time 0.0\n");
  // A radius is written only for a round surface, and the period below only for a periodic one.
  if (env.surface_type_flag == 1) {
    std::fprintf(file, "surface_type round\n");
    std::fprintf(file, "surface_radius %f\n", env.radius_of_surface);
  } else {
    std::fprintf(file, "surface_type flat\n");
  }
  std::fprintf(file, "max_distance %f\n", 10000.0);
  std::fprintf(file, "double_distance %f\n", 500.0);
  std::fprintf(file, "wind_type fixed\n");
  // The wind direction in degrees, as every other direction of the file.
  std::fprintf(file, "wind_direction %f\n", wind_degrees + 90.0);
  std::fprintf(file, "wind_speed %f\n", w.wind_speed);
  if (env.time_periodic_flag) {
    std::fprintf(file, "make_periodic yes\n");
    std::fprintf(file, "periodicity   %f\n", env.time_period);
  } else {
    std::fprintf(file, "make_periodic no\n");
  }
  std::fprintf(file, "waves glassy\n");
  std::fprintf(file, "scale %f\n", w.glassy_scale);
  std::fprintf(file, "water_type %d\n", optics.water_type);
  std::fprintf(file, "external_exact no\n");
  std::fprintf(file, "glitter yes\n");
  std::fprintf(file, "whitecaps no\n");
  std::fprintf(file, "textures no\n");
  // An exact comparison: just 1.0 itself switches rescaling off, and any other value, 0 included,
  // is written out.
  if (w.linear_rescale == 1.0) {
    std::fprintf(file, "rescale no\n");
  } else {
    std::fprintf(file, "rescale yes\n");
    std::fprintf(file, "linear_scale    %f\n", w.linear_rescale);
    std::fprintf(file, "quadratic_scale 0.0\n");
  }
  std::fprintf(file, "exclude_items no\n");
  std::fprintf(file, "number_of_bands 3\n");
  std::fprintf(file, "band_ids 1 2 3\n");
  std::fprintf(file, "index_of_refraction %f %f %f\n", optics.refractive_index[0],
               optics.refractive_index[1], optics.refractive_index[2]);
  // Only water type 0 carries its own coefficients. For other types these lines are left out and
  // the type number stands alone.
  if (optics.water_type == 0) {
    std::fprintf(file, "a  0 0 0\n");
    std::fprintf(file, "b  0 0 0\n");
    std::fprintf(file, "c  0 0 0\n");
    float k[3], r[3];
    for (int i = 0; i < 3; ++i) {
      // k is the inverse of the attenuation length: a length of 10 gives 0.1, and 0 gives the
      // unbounded value. r grows with the square of the refractive index: an index of 1.34 and a
      // colour of 1 give about 0.282.
      k[i] = static_cast<float>(ratio(1.0, optics.attenuation_length[i]));
      double n = optics.refractive_index[i];
      r[i] = static_cast<float>(n * n * osmira::kPi10 * optics.upwelling_colour[i] / 20.0);
    }
    std::fprintf(file, "k  %f %f %f\n", k[0], k[1], k[2]);
    std::fprintf(file, "r  %f %f %f\n", r[0], r[1], r[2]);
  }
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// Writes one position row per frame, following the cloud's parent item, and then the cloud's grid
// and optics to its own file.
void write_cloud_object(ExportContext &context, std::FILE *scene, const CloudExport &cloud) {
  std::fprintf(scene, "number_of_times %d\n", static_cast<int>(context.frames.size()));
  std::fprintf(scene, "time         x         y        z      theta     phi      chi\n");
  for (int frame : context.frames) {
    float t = context.time_of(frame);
    double p[3], r[3], u[3], f[3];
    item_axes(cloud.parent, t, p, r, u, f);
    Orientation o(r, u, f);
    // The engine's axes are the host's z, minus x, and y, so a host position of (1, 2, 3) is
    // written as 3 -1 2. The angles follow as bank, pitch reversed, and heading reversed.
    std::fprintf(scene, "%f %f %f %f %f %f %f\n", t, static_cast<float>(p[2]),
                 static_cast<float>(-p[0]), static_cast<float>(p[1]),
                 static_cast<float>(kDegrees * std::atan2(o.d, o.e)),
                 static_cast<float>(-(kDegrees * std::atan2(o.s, o.c))),
                 static_cast<float>(-(kDegrees * std::atan2(-o.a, o.b))));
  }
  // The cloud's file: its name without blanks, kept inside the directory.
  std::string path = context.unique_path("", file_safe(cloud.name, true), ".dat");
  // The engine sees the name nearly as the user typed it, while the file gets the stricter form,
  // possibly numbered. The file is therefore named by its path and cannot be worked out from the
  // object's name.
  std::fprintf(scene, "object_name %s\n", one_line(cloud.name).c_str());
  std::fprintf(scene, "object_type cloud\n");
  std::fprintf(scene, "object_file %s\n", path.c_str());
  std::fprintf(scene, "object_priority 10\n");

  std::FILE *file = context.open(path);
  if (!file) {
    std::printf("Unable to create file %s\n", path.c_str());
    std::printf("Check directory priveledges and available disk space\n");
    return;
  }
  std::fprintf(file, "Pelagon_data_file volume 2 2\n");
  std::fprintf(file, "nx  %d\n", cloud.nx);
  std::fprintf(file, "ny  %d\n", cloud.ny);
  std::fprintf(file, "nz  %d\n", cloud.nz);
  // The spacing is the length divided by the gaps between points, one fewer than the points: 11
  // points over 100 give 10. A grid one point thick has no gaps and gets the unbounded value.
  std::fprintf(file, "dx  %f\n", ratio(cloud.lx, cloud.nx - 1));
  std::fprintf(file, "dy  %f\n", ratio(cloud.ly, cloud.ny - 1));
  std::fprintf(file, "dz  %f\n", ratio(cloud.lz, cloud.nz - 1));
  std::fprintf(file, "number_of_bands 3 \n");
  std::fprintf(file, "band_id  1 2 3    \n");
  // Visibility is turned into its inverse, 50 giving 0.02. A visibility of 0 gives 100 here and
  // not the value that ratio would return. The same three numbers serve for absorption and for the
  // visibility coefficient.
  double inverse[3];
  for (int i = 0; i < 3; ++i)
    inverse[i] = cloud.visibility[i] != 0.0 ? 1.0 / cloud.visibility[i] : 100.0;
  std::fprintf(file, "absorption              %f %f %f\n", inverse[0], inverse[1], inverse[2]);
  std::fprintf(file, "scattering_coefficient  %f %f %f\n", cloud.scattering[0] / 15.0,
               cloud.scattering[1] / 15.0, cloud.scattering[2] / 15.0);
  std::fprintf(file, "visibility_coefficient  %f %f %f\n", inverse[0], inverse[1], inverse[2]);
  std::fprintf(file, "self_illumination       %f %f %f\n", cloud.self_illumination[0],
               cloud.self_illumination[1], cloud.self_illumination[2]);
  std::fprintf(file, "phase_function_file     analytic\n");
  std::fprintf(file, "diffusivity             %f %f %f\n", cloud.diffusivity, cloud.diffusivity,
               cloud.diffusivity);
  if (cloud.rainbow_flag) {
    std::fprintf(file, "rainbow_flag        1\n");
    std::fprintf(file, "rainbow_radius      %f\n", cloud.rainbow_radius);
    std::fprintf(file, "rainbow_intensity   %f\n", cloud.rainbow_strength);
    std::fprintf(file, "rainbow_overlap     %f\n", cloud.rainbow_overlap);
  } else {
    std::fprintf(file, "rainbow_flag        0\n");
  }
  std::fprintf(file, "density_threshold       %f\n", cloud.threshold_density);
  std::fprintf(file, "scattering_flag         multiple\n");
  std::fprintf(file, "integration_scale       %f\n", cloud.integration_scale);
  std::fprintf(file, "transmission_cutoff     %f\n", cloud.transmission_cut);
  std::fprintf(file, "small_scale_int_thresh  %f\n", cloud.small_scale_threshold);
  std::fprintf(file, "end\n");
  // A second header within the same file: the volume part has just ended and the cloud part starts
  // here, with an end line of its own.
  std::fprintf(file, "Pelagon_data_file cloud 1 1\n");
  // The temporary string from one_line lasts until the whole fprintf call is finished, so the
  // pointer taken from it is still valid when printed.
  std::fprintf(
      file, "liquid_water_content binary %s\n",
      cloud.liquid_water_file.empty() ? "???????.dat" : one_line(cloud.liquid_water_file).c_str());
  std::fprintf(file, "small_scale_fluctuation no\n");
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// Writes the first camera's path to the scene file and its image size, field of view and
// brightness scaling to pgCameraInput.dat. A scene without a camera still gets the block, with the
// origin and unrotated axes from item_axes.
void write_camera(ExportContext &context, std::FILE *scene, const GammaFilterInstance *gamma) {
  HostItemID camera = first_item(HOST_ITEM_CAMERA);
  std::fprintf(scene, "number_of_cameras 1\n");
  std::fprintf(scene, "number_of_times %d\n", static_cast<int>(context.frames.size()));
  std::fprintf(scene, "time         x         y        z      theta     phi      chi\n");
  for (int frame : context.frames) {
    float t = context.time_of(frame);
    double p[3], r[3], u[3], f[3];
    item_axes(camera, t, p, r, u, f);
    Orientation o(r, u, f);
    // Position is mapped as for clouds, but the angles come in another order: pitch plus 90, then
    // heading and bank, both reversed. A level camera looking along the host's z axis gets theta
    // 90 and 0 for the other two.
    std::fprintf(scene, "%f %f %f %f %f %f %f\n", t, p[2], -p[0], p[1],
                 kDegrees * std::atan2(o.s, o.c) + 90.0, -(kDegrees * std::atan2(-o.a, o.b)),
                 -(kDegrees * std::atan2(o.d, o.e)));
  }
  std::fprintf(scene, "object_type camera\n");
  std::fprintf(scene, "object_file pgCameraInput.dat\n");

  const std::string path = context.directory + "/pgCameraInput.dat";
  std::FILE *file = context.open(path);
  if (!file) return;
  // Both angles stay 0 without a camera or its service. The host's angles are in radians, so about
  // 0.7854 is written as 45 degrees. They are read at time 0 only, so a zoom during the shot is
  // not followed.
  double fov_x = 0, fov_y = 0;
  if (host_camera_info && camera) host_camera_info->fov_angles(camera, 0.0, &fov_x, &fov_y);
  std::fprintf(file, "Pelagon_data_file camera 1 1\n");
  std::fprintf(file, "pixels_x %d\n", context.width);
  std::fprintf(file, "pixels_y %d\n", context.height);
  std::fprintf(file, "fov_x %f\n", fov_x * kDegrees);
  std::fprintf(file, "fov_y %f\n", fov_y * kDegrees);
  std::fprintf(file, "image_method 1\n");
  std::fprintf(file, "image_fraction_flag 0\n");
  std::fprintf(file, "n_sub_x 1\n");
  std::fprintf(file, "n_sub_y 1\n");
  std::fprintf(file, "number_of_bands 3\n");
  std::fprintf(file, "band_id 1 2 3\n");
  std::fprintf(file, "memory_slices %d\n", 5);
  std::fprintf(file, "format rgb\n");
  // Only the power method carries a gamma value. With a filter its own limits are always written,
  // even when its scaling is neither power nor log; without one the range is 0 to 1.
  if (gamma && gamma->settings.scalingtype == GAMMA_SCALE_POWER) {
    std::fprintf(file, "scale_method gamma %f\n", gamma->settings.gammavalue);
    std::fprintf(file, "scale_min %f\n", gamma->settings.minscale);
    std::fprintf(file, "scale_max %f\n", gamma->settings.maxscale);
  } else if (gamma && gamma->settings.scalingtype == GAMMA_SCALE_LOG) {
    std::fprintf(file, "scale_method log\n");
    std::fprintf(file, "scale_min %f\n", gamma->settings.minscale);
    std::fprintf(file, "scale_max %f\n", gamma->settings.maxscale);
  } else if (gamma) {
    std::fprintf(file, "scale_method no\n");
    std::fprintf(file, "scale_min %f\n", gamma->settings.minscale);
    std::fprintf(file, "scale_max %f\n", gamma->settings.maxscale);
  } else {
    std::fprintf(file, "scale_method no\n");
    std::fprintf(file, "scale_min 0\n");
    std::fprintf(file, "scale_max 1\n");
  }
  std::fprintf(file, "end\n");
  context.close(file, path);
}

// Writes the scene file from top to bottom on a stream the caller has opened and will close. The
// side files are made on the way, and their failures are collected in the context rather than
// returned, so the caller must check finish.
void write_scene_file(ExportContext &context, std::FILE *scene, const char *base,
                      const ExportSources &sources) {
  std::fprintf(scene, "Pelagon_data_file scene 2 2\n");
  std::fprintf(scene, "output_file %s\n", base);
  std::fprintf(scene, "output_format -b-.-f-.-t-\n");
  std::fprintf(scene, "number_of_bands 3\n");
  std::fprintf(scene, "band_id wavelength width\n");
  std::fprintf(scene, "1       0.701      0.158\n");
  std::fprintf(scene, "2       0.535      0.085\n");
  std::fprintf(scene, "3       0.473      0.037\n");
  // The flag tells the engine whether a sun block follows. write_sun looks the light up again by
  // the same rule, so both find the same one.
  if (sun_light()) {
    std::fprintf(scene, "sun_flag 1\n");
    write_sun(context, scene);
  } else {
    std::fprintf(scene, "sun_flag 0\n");
  }
  // The number must match the blocks written by the next three lines, so a new kind of object has
  // to be added in both places.
  int objects =
      (sources.air ? 1 : 0) + (sources.ocean ? 1 : 0) + static_cast<int>(sources.clouds.size());
  std::fprintf(scene, "number_of_objects %d\n", objects);
  if (sources.air) write_air_object(context, scene, *sources.air);
  if (sources.ocean) write_ocean_object(context, scene, *sources.ocean, sources.optics);
  for (const CloudExport &cloud : sources.clouds) write_cloud_object(context, scene, cloud);
  write_camera(context, scene, sources.gamma);
  std::fprintf(scene, "usr_fields 0\n");
  // The number of rows that print_frame_table writes below, from the same list.
  std::fprintf(scene, "number_of_entries %d\n", static_cast<int>(context.frames.size()));
  std::fprintf(scene, "tod_flag 0\n");
  std::fprintf(scene, "frame time\n");
  print_frame_table(context, scene);
  std::fprintf(scene, "end\n");
  // The range is given as the scene has it, so the final frame need not be one that was exported:
  // 1 to 11 with step 3 lists frames 1, 4, 7 and 10, yet 11 is written here.
  std::fprintf(scene, "initial_frame %d\n", context.first);
  std::fprintf(scene, "final_frame %d\n", context.last);
  std::fprintf(scene, "increment %d\n", context.step);
}
