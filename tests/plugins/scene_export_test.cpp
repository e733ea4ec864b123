/*
 * Exports small scenes built in code through the scene exporter's activation and reads back the
 * files it leaves in a temporary folder. The fixture supplies a camera, a light and an object.
 * Each test makes the plug-in instances it needs, and the exporter finds them by itself, since
 * run() passes only the host's services and a queued answer for the file requester. Results are
 * judged by the recorded messages and by keyed lines in the written files. Two tests skip the
 * activation for clouds and drive an ExportContext directly: frames are set first, clouds are
 * written next, and finish() comes before the files are read.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/envelope.h"
#include "foundation/param_value.h"
#include "plugins/air/air_filter.h"
#include "plugins/export/export_entry.h"
#include "plugins/export/scene_export.h"
#include "plugins/ocean/ocean_displacement.h"
#include "tests/plugins/plugin_host.h"

using osmira::PGOceanSurface;

namespace {

// The list takes the record made with new.
template <class R>
std::unique_ptr<R> adopt(R *record) {
  return std::unique_ptr<R>(record);
}

// A temporary folder for one export, deleted with all it holds when the object leaves its scope.
// Declaring it inside a loop body gives each case a fresh folder.
class Folder {
 public:
  Folder() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/osmira-export-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    path_ = made ? made : "/tmp/osmira-export-test";
  }
  ~Folder() {
    // The quotes keep the shell from splitting the path. The recursive removal also takes the
    // links and subfolders that tests put in place of files, and it removes a link itself, not its
    // target.
    std::string command = "rm -rf '" + path_ + "'";
    (void)std::system(command.c_str());
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, just like an empty file, so a test that
// cares about the difference must check that the file exists.
std::string read_text(const std::string &path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Collects, in file order, what follows the key on each line that begins with it: "wind_direction
// 110.000000" gives "110.000000" for the key "wind_direction". The match is a plain prefix at
// column 0, so "x:" does not find "position_x:", but a short key also matches longer words that
// start with it. Callers add a colon or spaces where that matters.
std::vector<std::string> values_of(const std::string &text, const std::string &key) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size(), key) == 0) {
      // Only leading spaces are dropped; trailing ones stay in the value. A line with nothing but
      // spaces after the key still counts as one entry.
      size_t start = line.find_first_not_of(' ', key.size());
      out.push_back(start == std::string::npos ? "" : line.substr(start));
    }
  return out;
}

// A scene of frame 1 alone at 30 frames a second, 64 by 48 pixels.
HostSceneInfo one_frame_scene() {
  // The braces zero all fields first, so those not set below have a defined value.
  HostSceneInfo info{};
  info.name = info.filename = "";
  info.frame_start = info.frame_end = info.frame_step = 1;
  info.frames_per_second = 30.0;
  info.frame_width = 64;
  info.frame_height = 48;
  info.pixel_aspect = 1.0;
  info.min_samples_per_pixel = info.max_samples_per_pixel = 1;
  info.recursion_depth = 16;
  return info;
}

// Shared scene for the exporter tests. SetUp adds the items in a fixed order, camera 0, light 1,
// object 2, and several tests use the indices 0 and 1 directly, so a new item belongs after these.
// Instances made inside a test are destroyed before the fixture, while the host's services are
// still bound.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    size_t camera = scene.add(SceneItemKind::Camera, "Camera");
    // Channel 1 is the height: the 4.0 set here comes back as 4.000000 in the camera file of the
    // straight-down test.
    scene.set(camera, 1, 4.0);
    size_t sun = scene.add(SceneItemKind::Light, "Sun");
    scene.host.scene.items[sun].light_type = HOST_LIGHT_DISTANT;
    scene.set(sun, 4, 0.6);
    object_ = scene.add(SceneItemKind::Object, "Grid");
  }

  // Makes an ocean on the fixture's object with a wind of 20 degrees, which the export writes as
  // 110. The caller must keep the returned pointer for as long as the exporter should find the
  // ocean.
  std::unique_ptr<OceanDisplacementInstance> make_ocean() {
    std::unique_ptr<OceanDisplacementInstance> ocean(
        new OceanDisplacementInstance(scene.id(object_)));
    ocean->settings.primary.lattice_size = 32;
    ocean->settings.wind_direction->set_constant(20.0);
    return ocean;
  }

  // Runs the exporter with the requester answering path (none: cancel).
  int run(const std::string &path) {
    // Clearing all three lists lets a test run several exports and still see only the messages and
    // requests of the latest one.
    scene.host.messages.clear();
    scene.host.file_requests.clear();
    scene.host.file_answers.clear();
    if (!path.empty()) scene.host.file_answers.push_back(path);
    return scene_export_activate(1, StandinHost::global_func(), nullptr, nullptr);
  }
  std::string last_message(const char *kind) const {
    // Joins the two parts of the message with a space, so an expected text is the sentence
    // followed by the path. Of several messages of one kind the last wins, and none at all gives
    // an empty string.
    std::string text;
    for (const HostMessage &m : scene.host.messages)
      if (m.kind == kind) text = m.text + " " + m.second;
    return text;
  }

  PluginHost scene;
  size_t object_ = 0;
};

// Records the live ocean's heights and parameters, exports, and compares them again. The exporter
// has to convert the settings for the engine, and doing so on the live records instead of copies
// would show up here. The second half checks the converted values in the files.
TEST_F(ExportTest, ExportLeavesTheLiveOceanAsItWasAndWritesTheWindInDegrees) {
  auto ocean = make_ocean();
  OceanSwell *swell = new OceanSwell();
  swell->set_name("Swell");
  swell->params.lattice_size = 32;
  swell->direction->set_constant(35.0);
  swell->write_engine_form();
  OceanRipple *ripple = new OceanRipple();
  ripple->set_name("Ripple");
  ripple->params.lattice_size = 41;
  ripple->x_impact_location->set_constant(-6.0);
  ripple->y_impact_location->set_constant(4.0);
  ripple->write_engine_form();
  OceanWake *wake = new OceanWake();
  wake->set_name("Wake");
  wake->params.lattice_size = 64;
  wake->boat_direction->set_constant(90.0);
  wake->x_start->set_constant(10.0);
  wake->write_engine_form();
  OceanReflector *wall = new OceanReflector();
  wall->set_name("Wall");
  wall->xpos->set_constant(10.0);
  wall->angle->set_constant(30.0);
  // The lists own the records from here on; the raw pointers stay usable below because the ocean
  // outlives them.
  ocean->settings.swells.push_back(adopt(swell));
  ocean->settings.ripples.push_back(adopt(ripple));
  ocean->settings.wakes.push_back(adopt(wake));
  ocean->settings.reflectors.push_back(adopt(wall));
  // Frame 5 at 30 frames a second, about 0.167 seconds. The surface has to be evaluated before
  // heights can be read from it, hence the ready() check.
  ocean->new_time(5, 5.0 / 30);
  ASSERT_TRUE(ocean->ready());

  auto height = [&](double x, double z) {
    // Turns host coordinates into the engine's: its x is the host's z, and its y is the host's
    // negated x. get_height takes pointers to non-const doubles, so it gets locals made anew for
    // each call.
    double ex = z, ey = -x;
    return const_cast<PGOceanSurface *>(ocean->surface())->get_height(&ex, &ey);
  };
  // Nine sample points, read again in the same order after the export. The two vectors are
  // compared for exact equality, not within a tolerance.
  std::vector<double> heights;
  for (double x : {-3.0, 0.5, 7.25})
    for (double z : {-2.0, 1.5, 11.0}) heights.push_back(height(x, z));
  // Whole copies of the parameter structs, compared as raw bytes later, so a change in any field
  // fails the test without the fields being listed.
  osmira::PrimaryWaveParams primary = ocean->settings.primary;
  osmira::SwellParams swell_params = swell->params;
  osmira::RippleParams ripple_params = ripple->params;
  osmira::WakeParams wake_params = wake->params;
  double line[3] = {wall->line[0], wall->line[1], wall->line[2]};

  Folder folder;
  // The activation also returns 0 for refused, cancelled and failed exports, so success shows in
  // the info message and the lack of an error.
  EXPECT_EQ(run(folder.path() + "/ocean.scn"), 0);
  EXPECT_EQ(last_message("info"), "Halcyra data exported to " + folder.path() + "/ocean.scn");
  EXPECT_EQ(last_message("error"), "");

  std::vector<double> after;
  for (double x : {-3.0, 0.5, 7.25})
    for (double z : {-2.0, 1.5, 11.0}) after.push_back(height(x, z));
  EXPECT_EQ(after, heights);
  EXPECT_EQ(std::memcmp(&primary, &ocean->settings.primary, sizeof primary), 0);
  EXPECT_EQ(std::memcmp(&swell_params, &swell->params, sizeof swell_params), 0);
  EXPECT_EQ(std::memcmp(&ripple_params, &ripple->params, sizeof ripple_params), 0);
  EXPECT_EQ(std::memcmp(&wake_params, &wake->params, sizeof wake_params), 0);
  EXPECT_EQ(wall->line[0], line[0]);
  EXPECT_EQ(wall->line[1], line[1]);
  EXPECT_EQ(wall->line[2], line[2]);
  EXPECT_EQ(wall->registered, 1);

  std::string text = read_text(folder.path() + "/pgOceanInput.dat");
  // 20 degrees of wind, turned by the engine's quarter turn.
  EXPECT_EQ(values_of(text, "wind_direction"), std::vector<std::string>{"110.000000"});
  // The update form of the copies: host positions and degrees.
  EXPECT_EQ(values_of(text, "direction:"), std::vector<std::string>{"180.000000"});
  // The 4 is the ripple's y_impact_location: the host's second horizontal coordinate becomes the
  // engine's x, as in height() above.
  EXPECT_EQ(values_of(text, "position_x:"), (std::vector<std::string>{"4.000000", "0.000000"}));
  EXPECT_EQ(values_of(text, "x:"), std::vector<std::string>{"-10.000000"});
  // A swell has an input file of its own, with the record's name in the file name. The quarter
  // turn applies here too: 35 + 90 = 125.
  EXPECT_EQ(values_of(read_text(folder.path() + "/pgSwellInputSwell.dat"), "swell_angle:"),
            std::vector<std::string>{"125.000000"});
}

// Each case pairs one bad scene setting or path with the message it must give. The reserved names
// are tried in other letter cases, because they must be refused whatever their case.
TEST_F(ExportTest, RefusedExportsTellTheUserAndWriteNothing) {
  auto ocean = make_ocean();
  Folder folder;
  struct Case {
    int step;
    double fps;
    std::string answer;
    const char *error;  // part of the message; none: no message at all
    bool asked;
  } cases[] = {
      {0, 30, folder.path() + "/a.dat", "frame step must be 1 or more", false},
      {-2, 30, folder.path() + "/a.dat", "frame step must be 1 or more", false},
      {1, 0, folder.path() + "/a.dat", "frame rate must be above 0", false},
      {1, 30, folder.path() + "/a.dat", "too many frames", false},  // frames 1 to 2^31 - 1
      {1, 30, "", nullptr, true},                                   // cancelled
      {1, 30, folder.path() + "/missing/a.dat", "unable to create the scene file", true},
      {1, 30, folder.path() + "/PGOCEANINPUT.DAT", "belongs to one of the engine's input files",
       true},
      // The engine writes the spectra of swells and wakes beside the scene.
      {1, 30, folder.path() + "/swellSpectrumPG0.dat", "belongs to one of the engine's input files",
       true},
      {1, 30, folder.path() + "/wakespectrumpgz.HDF", "belongs to one of the engine's input files",
       true},
  };
  for (const Case &c : cases) {
    scene.host.scene.frame_step = c.step;
    // Only the case whose message contains "many" gets the huge frame range. The null test comes
    // first because strstr must not be given the cancelled case's null message.
    scene.host.scene.last_frame = c.error && std::strstr(c.error, "many") ? 2147483647 : 30;
    scene.host.scene.frames_per_second = c.fps;
    EXPECT_EQ(run(c.answer), 0);
    // Bad frame settings are refused before the user is asked for a file; the path itself can only
    // be judged after the requester has answered.
    EXPECT_EQ(scene.host.file_requests.size(), c.asked ? 1u : 0u) << c.step;
    if (c.error)
      EXPECT_NE(last_message("error").find(c.error), std::string::npos) << last_message("error");
    else
      EXPECT_TRUE(scene.host.messages.empty());
    EXPECT_EQ(last_message("info"), "");
    EXPECT_FALSE(std::ifstream(folder.path() + "/a.dat").good());
    EXPECT_FALSE(std::ifstream(folder.path() + "/pgOceanInput.dat").good());
  }
}

// Every file in a folder, with what it holds; a link as the name it
// points to, a folder as "<folder>".
std::map<std::string, std::string> contents_of(const std::string &folder) {
  // The map sorts by name, so two snapshots compare equal whatever order readdir returns the
  // entries in.
  std::map<std::string, std::string> out;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir)) {
      std::string name = entry->d_name, path = folder + "/" + name;
      if (name == "." || name == "..") continue;
      struct stat status;
      char link[256] = "";
      // lstat describes a link itself instead of following it. This matters for the links to
      // /dev/full: reading through one would deliver zero bytes without end.
      if (lstat(path.c_str(), &status) != 0) continue;
      if (S_ISLNK(status.st_mode))
        out[name] = "-> " + std::string(link, readlink(path.c_str(), link, sizeof link - 1));
      else
        out[name] = S_ISDIR(status.st_mode) ? "<folder>" : read_text(path);
    }
    closedir(dir);
  }
  return out;
}

// An export that fails, whatever the file and the reason, leaves none of
// its files behind, cut, empty or beside their targets, and every file of
// an earlier export whole; the message names the file.
TEST_F(ExportTest, AFailedExportLeavesTheEarlierFilesWholeAndNothingOfItsOwn) {
  // Each case exports once successfully, spoils one target, exports again with another wind, and
  // expects the folder to be exactly as it was between the two runs. The swell and the air below
  // exist so that their input files are part of the export.
  auto ocean = make_ocean();
  OceanSwell *swell = new OceanSwell();
  swell->set_name("Swell");
  ocean->settings.swells.push_back(adopt(swell));
  // /dev/full is not present on every system; the cases that need it are skipped where it cannot
  // be opened.
  const bool full_device = std::ifstream("/dev/full").good();
  struct Case {
    const char *file;  // the file of the export that cannot be written
    const char *fault;
    const char *error;
  } cases[] = {
      // Writes that never reach the disk (a full disk).
      {"pgOceanInput.dat", "full", "this file did not all reach the disk"},
      {"pgCameraInput.dat", "full", "this file did not all reach the disk"},
      {"scene.dat", "full", "this file did not all reach the disk"},
      // A folder in the place of a file.
      {"pgSwellInputSwell.dat", "folder", "this file is the name of a folder"},
      {"pgSunInput.dat", "folder", "this file is the name of a folder"},
      // The scene's own files: its object and its scene file.
      {"pgAirInput.dat", "object", "this file is one of the scene's own files"},
      {"pgCameraInput.dat", "scene", "this file is one of the scene's own files"},
  };
  AirFilterInstance air;
  for (const Case &c : cases) {
    if (!std::strcmp(c.fault, "full") && !full_device) continue;
    Folder folder;
    const std::string scene_file = folder.path() + "/scene.dat";
    const std::string target = folder.path() + "/" + c.file;
    // The previous case left the wind at 45 degrees, so it is put back before the first export,
    // which must write 110.
    ocean->settings.wind_direction->set_constant(20.0);
    ASSERT_EQ(run(scene_file), 0);
    ASSERT_EQ(last_message("error"), "");
    std::string written = read_text(folder.path() + "/pgOceanInput.dat");
    ASSERT_NE(written.find("wind_direction 110.000000\n"), std::string::npos);

    if (!std::strcmp(c.fault, "full")) {
      std::remove(target.c_str());
      // Opening the link succeeds and the writes through it fail for lack of space, so the error
      // appears only once data is flushed.
      ASSERT_EQ(symlink("/dev/full", target.c_str()), 0);
    } else if (!std::strcmp(c.fault, "folder")) {
      std::remove(target.c_str());
      ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    } else if (!std::strcmp(c.fault, "object")) {
      // The extra "/./" makes the path differ as text from the target while naming the same file,
      // so a plain string comparison would miss the clash.
      scene.host.scene.items[object_].file_path = folder.path() + "/./" + c.file;
    } else {
      // The doubled slash and "sub/.." also have to be resolved before comparing. No folder named
      // sub is made here, so the path cannot simply be looked up on disk.
      scene.host.scene.path = folder.path() + "//sub/../" + c.file;
    }
    // Taken after the target was spoiled, so the link or folder put there counts as part of what
    // must survive.
    const std::map<std::string, std::string> before = contents_of(folder.path());
    // A changed wind makes an overwritten ocean file visible: it would hold 135 instead of 110.
    ocean->settings.wind_direction->set_constant(45.0);
    EXPECT_EQ(run(scene_file), 0);
    EXPECT_EQ(last_message("info"), "") << c.file << " " << c.fault;
    EXPECT_EQ(last_message("error"),
              std::string("Halcyra export failed, nothing was written: ") + c.error + " " + target);
    EXPECT_EQ(contents_of(folder.path()), before) << c.file << " " << c.fault;
    // The scene is shared by all the cases, so a path left here would make the next case's first
    // export fail.
    scene.host.scene.items[object_].file_path.clear();
    scene.host.scene.path.clear();
  }
}

// The air's animated values are written as they are at time 0, evaluated
// on copies: the value the air evaluated last stays as it was.
TEST_F(ExportTest, TheAirIsWrittenAtTimeZeroAndKeepsItsValues) {
  AirFilterInstance air;
  // Constructing the filter makes it the current one, which is how an export that is handed no
  // instance can reach it.
  ASSERT_EQ(current_air_instance, &air);
  air.settings.values[AIR_HAZE_FLAG]->set_constant(1.0);
  ParamValue *height = air.settings.values[AIR_HAZE_HEIGHT].get();
  height->set_source_type(PARAM_ENVELOPE);
  for (double t : {0.0, 2.0}) {
    EnvelopeKey *key = new EnvelopeKey(1);
    key->time = t;
    // The keys are 600 at time 0 and 1200 at time 2, so the two times cannot be confused in the
    // result.
    key->values[0] = 600.0 + 300.0 * t;
    height->envelope()->insert_key(key);
  }
  // Evaluating at time 2 also leaves 1200 in the parameter's value field, the state the export
  // must not disturb.
  EXPECT_DOUBLE_EQ(height->value_at(2.0), 1200.0);
  Folder folder;
  ASSERT_EQ(run(folder.path() + "/sky.dat"), 0);
  std::string text = read_text(folder.path() + "/pgAirInput.dat");
  EXPECT_EQ(values_of(text, "file_type"), std::vector<std::string>{"haze "});
  // Belongs to the 600 of time 0. The last check then shows that the live value is still the 1200
  // of time 2.
  EXPECT_EQ(values_of(text, "haze_height_scale"), std::vector<std::string>{"0.500000"});
  EXPECT_DOUBLE_EQ(height->value, 1200.0);
}

// The smallest export: one ocean, no shader, air, clouds, gamma filter or
// distant light.
TEST_F(ExportTest, AnOceanAloneGetsTheEnginesDefaultOpticsAndAnUnscaledCamera) {
  // Item 1 is the fixture's sun. As a point light it no longer counts as a distant light, so the
  // sun flag is 0 and no sun file is written.
  scene.host.scene.items[1].light_type = HOST_LIGHT_POINT;
  auto ocean = make_ocean();
  // A second ocean exists during the export, yet the scene file must list a single object,
  // ocean_1.
  auto second = make_ocean();
  Folder folder;
  ASSERT_EQ(run(folder.path() + "/sea.dat"), 0);
  std::string text = read_text(folder.path() + "/sea.dat");
  EXPECT_EQ(values_of(text, "sun_flag"), std::vector<std::string>{"0"});
  EXPECT_EQ(values_of(text, "number_of_objects"), std::vector<std::string>{"1"});
  EXPECT_EQ(values_of(text, "object_name"), std::vector<std::string>{"ocean_1"});
  EXPECT_FALSE(std::ifstream(folder.path() + "/pgSunInput.dat").good());
  std::string water = read_text(folder.path() + "/pgOceanInput.dat");
  EXPECT_EQ(values_of(water, "water_type"), std::vector<std::string>{"1"});
  // The two spaces after each letter keep these one-letter keys from matching longer words at the
  // start of a line.
  for (const char *key : {"a  ", "b  ", "c  ", "k  ", "r  "})
    EXPECT_TRUE(values_of(water, key).empty()) << key;
  std::string camera = read_text(folder.path() + "/pgCameraInput.dat");
  EXPECT_NE(camera.find("scale_method no\nscale_min 0\nscale_max 1\nend\n"), std::string::npos);
}

TEST_F(ExportTest, WithoutAnyPluginUsedThereIsNothingToExport) {
  // Undoes the binding made by the fixture's host, leaving the module as it is before a plug-in
  // has been activated. The warning still reaches the host through the function run() passes.
  reset_host_globals();
  Folder folder;
  EXPECT_EQ(run(folder.path() + "/a.dat"), 0);
  ASSERT_EQ(scene.host.messages.size(), 1u);
  EXPECT_EQ(scene.host.messages[0].kind, "warning");
  EXPECT_EQ(scene.host.messages[0].text, "No Halcyra data to export");
  EXPECT_TRUE(scene.host.file_requests.empty());
  EXPECT_FALSE(std::ifstream(folder.path() + "/a.dat").good());
}

// Lower-cases a name so that two names differing only in case compare equal. The cast to unsigned
// char is needed because tolower is undefined for negative values other than EOF.
std::string folded(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives ripples, wakes and clouds names with path separators, device names, excessive length and
// clashes. Every resulting file must lie directly in the export folder under a name of its own.
TEST_F(ExportTest, FileNamesFromRecordAndCloudNamesStayInTheFolderAndNeverCollide) {
  auto ocean = make_ocean();
  const std::string hostile[] = {
      "../../escape",        "..\\..\\escape", "/abs/path", "C:\\x",           "CON", "",
      std::string(300, 'n'), "Same",           "same",      "a*b?c|d\"e<f>g:h"};
  for (const std::string &name : hostile) {
    OceanRipple *ripple = new OceanRipple();
    ripple->set_name(name.c_str());
    ocean->settings.ripples.push_back(adopt(ripple));
    OceanWake *wake = new OceanWake();
    wake->set_name(name.c_str());
    ocean->settings.wakes.push_back(adopt(wake));
  }
  Folder folder;
  ASSERT_EQ(run(folder.path() + "/scene.dat"), 0);
  EXPECT_EQ(last_message("error"), "");
  std::vector<std::string> paths =
      values_of(read_text(folder.path() + "/pgOceanInput.dat"), "input_file:");
  // Ten names, each used for one ripple and one wake, make twenty files.
  ASSERT_EQ(paths.size(), 20u);

  // Clouds, named after fixed files and other clouds.
  ExportContext context;
  // Rebuilds the name list a full export would have: fixed names, the scene file and the files
  // just written. Reserving them before the clouds are written is what forces the _2 suffixes.
  context.directory = folder.path();
  for (const char *const *fixed = kExportFixedNames; *fixed; ++fixed) context.reserve(*fixed);
  context.reserve("scene.dat");
  for (const std::string &p : paths) context.reserve(p.substr(folder.path().size() + 1));
  HostSceneInfo info = one_frame_scene();
  std::string reason;
  ASSERT_TRUE(context.set_frames(info, reason));
  // The clouds' scene entries go to a throwaway file, since only the cloud files themselves are
  // checked.
  std::FILE *sink = std::tmpfile();
  for (const char *name : {"pgOceanInput", "My Cloud", "MyCloud", "scene", "../up", "nul"}) {
    CloudExport cloud;
    cloud.name = name;
    write_cloud_object(context, sink, cloud);
  }
  std::fclose(sink);
  EXPECT_TRUE(context.finish());
  EXPECT_TRUE(context.failed.empty());
  // Shows the naming rules at work: a space is dropped, so "My Cloud" and "MyCloud" clash and the
  // second gets _2; each character of "../" becomes an underscore; and the device name nul gets a
  // leading one.
  std::vector<std::string> cloud_files = {"pgOceanInput_2.dat", "MyCloud.dat", "MyCloud_2.dat",
                                          "scene_2.dat",        "___up.dat",   "_nul.dat"};
  for (const std::string &f : cloud_files) paths.push_back(folder.path() + "/" + f);

  std::set<std::string> seen;
  for (const std::string &path : paths) {
    ASSERT_EQ(path.compare(0, folder.path().size() + 1, folder.path() + "/"), 0) << path;
    std::string file = path.substr(folder.path().size() + 1);
    EXPECT_EQ(file.find_first_of("/\\:*?\"<>|"), std::string::npos) << file;
    // 13 is the length of "pgRippleInput". The name of 300 letters has to be cut for the total of
    // 85 to hold.
    EXPECT_LE(file.size(), 13u + 64u + 8u) << file;
    // insert reports false for a name already present. Folding first makes "Same" and "same" count
    // as a clash, as they would on a file system that ignores case.
    EXPECT_TRUE(seen.insert(folded(file)).second) << file;
    EXPECT_TRUE(std::ifstream(path).good()) << path;
  }
  EXPECT_TRUE(seen.count("pgrippleinput______escape.dat"));
  EXPECT_TRUE(seen.count("pgrippleinput______escape_2.dat"));
  EXPECT_TRUE(seen.count("pgwakeinputsame_2.dat"));
  EXPECT_TRUE(seen.count("pgrippleinputcon.dat"));
}

// A cloud's name and liquid-water file (a binary scene can give them line
// breaks) stay on their own lines of the engine's files.
TEST_F(ExportTest, NamesWithLineBreaksCannotAddLinesToTheEnginesFiles) {
  // Both texts carry a line break followed by a word the engine's files use as a keyword. If a
  // break got through, values_of would find an extra object_file or end line.
  Folder folder;
  ExportContext context;
  context.directory = folder.path();
  HostSceneInfo info = one_frame_scene();
  std::string reason;
  ASSERT_TRUE(context.set_frames(info, reason));
  CloudExport cloud;
  cloud.name = "Haze\nobject_file /tmp/elsewhere.dat\r";
  cloud.liquid_water_file = "water.lwc\nend";
  std::string scene_path = folder.path() + "/scene.dat";
  std::FILE *scene = std::fopen(scene_path.c_str(), "w");
  ASSERT_NE(scene, nullptr);
  write_cloud_object(context, scene, cloud);
  // Closing flushes the scene file, which is read back below.
  std::fclose(scene);
  ASSERT_TRUE(context.finish());
  std::string text = read_text(scene_path);
  EXPECT_EQ(values_of(text, "object_name"),
            std::vector<std::string>{"Haze_object_file /tmp/elsewhere.dat_"});
  EXPECT_EQ(values_of(text, "object_file"),
            std::vector<std::string>{folder.path() + "/Haze_object_file_tmp_elsewhere_dat_.dat"});
  std::string water = read_text(values_of(text, "object_file")[0]);
  EXPECT_EQ(values_of(water, "liquid_water_content"),
            std::vector<std::string>{"binary water.lwc_end"});
  // Two end lines are the file's own; a third would come from the break in the liquid-water name.
  EXPECT_EQ(values_of(water, "end").size(), 2u);
}

// A camera looking straight down takes the branch without a heading: its
// bank is written as -0. Frames 1 to 10 by 3 at 30 frames a second.
TEST_F(ExportTest, StraightDownCameraAndTheFrameTable) {
  // Half a turn of pi is a pitch of 90 degrees, where the view direction has no horizontal part to
  // take a heading from.
  scene.set(0, 4, 3.1415926535897931 / 2);  // the camera's pitch
  scene.host.scene.first_frame = 1;
  scene.host.scene.last_frame = 10;
  scene.host.scene.frame_step = 3;
  Folder folder;
  ASSERT_EQ(run(folder.path() + "/down"), 0);
  std::string text = read_text(folder.path() + "/down");
  EXPECT_NE(text.find("frame time\n1    0.033333\n4    0.133333\n7    0.233333\n10    "
                      "0.333333\nend\ninitial_frame 1\nfinal_frame 10\nincrement 3\n"),
            std::string::npos);
  // Frames 1, 4, 7 and 10. Each time in the table is the frame divided by 30, so frame 4 stands at
  // 0.133333.
  EXPECT_EQ(values_of(text, "number_of_entries"), std::vector<std::string>{"4"});
  EXPECT_EQ(values_of(text, "output_file"), std::vector<std::string>{"down"});
  // The key is the time of frame 4 plus the first coordinate, which picks out one camera line.
  // What remains starts with the other two coordinates, and the 4.000000 is the height set in
  // SetUp.
  std::vector<std::string> camera = values_of(text, "0.133333 0.000000");
  ASSERT_EQ(camera.size(), 1u);
  // Pitch 90 degrees through the single-precision degrees per radian.
  EXPECT_EQ(camera[0], "-0.000000 4.000000 180.000073 0.000000 -0.000000");
}

}  // namespace
