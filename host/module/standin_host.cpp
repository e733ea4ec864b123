#include "host/module/standin_host.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host/platform/win32/thread_shim.h"

#include "host/panels/panel_services.h"
#include "host/render/particle_player.h"
#include "sdk/host_image_list.h"

namespace {

StandinHost *current_host = nullptr;

// Pixel filters run on several threads at once: what a service call adds to
// the host's records is added under this lock.
std::mutex records_lock;

void add_message(const char *kind, const char *text, const char *second) {
  if (!current_host) return;
  HostMessage message{kind, text ? text : "", second ? second : ""};
  if (current_host->echo_messages)
    std::fprintf(stderr, "[%s] %s%s%s\n", kind, message.text.c_str(), second ? " " : "",
                 message.second.c_str());
  std::lock_guard<std::mutex> hold(records_lock);
  current_host->messages.push_back(message);
}

void message_info(const char *text, const char *second) { add_message("info", text, second); }
void message_error(const char *text, const char *second) { add_message("error", text, second); }
void message_warning(const char *text, const char *second) { add_message("warning", text, second); }

const HostMessageFuncs kMessages = {message_info, message_error, message_warning};

const char *directory(const char *kind) {
  if (!current_host || !kind) return nullptr;
  auto found = current_host->directories.find(kind);
  return found == current_host->directories.end() ? nullptr : found->second.c_str();
}

const SceneItem *item_of(HostItemID id) { return current_host ? current_host->item(id) : nullptr; }

SceneItemKind kind_of_type(int type, bool &valid) {
  valid = type >= HOST_ITEM_OBJECT && type <= HOST_ITEM_CAMERA;
  return type == HOST_ITEM_LIGHT    ? SceneItemKind::Light
         : type == HOST_ITEM_CAMERA ? SceneItemKind::Camera
                                    : SceneItemKind::Object;
}

HostItemID item_first(int type, HostItemID) {
  bool valid;
  SceneItemKind kind = kind_of_type(type, valid);
  if (!valid || !current_host) return HOST_ITEM_NONE;
  for (const SceneItem &item : current_host->scene.items)
    if (item.kind == kind) return current_host->item_id(item);
  return HOST_ITEM_NONE;
}

HostItemID item_next(HostItemID id) {
  const SceneItem *item = item_of(id);
  if (!item) return HOST_ITEM_NONE;
  const std::vector<SceneItem> &items = current_host->scene.items;
  for (size_t i = static_cast<size_t>(item - items.data()) + 1; i < items.size(); ++i)
    if (items[i].kind == item->kind) return current_host->item_id(items[i]);
  return HOST_ITEM_NONE;
}

int item_type(HostItemID id) {
  const SceneItem *item = item_of(id);
  if (!item) return -1;
  return item->kind == SceneItemKind::Light    ? HOST_ITEM_LIGHT
         : item->kind == SceneItemKind::Camera ? HOST_ITEM_CAMERA
                                               : HOST_ITEM_OBJECT;
}

const char *item_name(HostItemID id) {
  const SceneItem *item = item_of(id);
  return item ? item->name.c_str() : nullptr;
}

void item_param(HostItemID id, int code, double time, double out[3]) {
  out[0] = out[1] = out[2] = 0;
  const SceneItem *item = item_of(id);
  if (item) current_host->item_param(*item, code, time, out);
}

HostItemID item_parent(HostItemID id) {
  const SceneItem *item = item_of(id);
  if (!item || !item->parent || !current_host->scene.find_item(item->parent)) return HOST_ITEM_NONE;
  return reinterpret_cast<HostItemID>(static_cast<uintptr_t>(item->parent));
}

// The first item after position start (in scene order) whose parent is
// the given item.
HostItemID child_from(HostItemID parent, size_t start) {
  const SceneItem *of = item_of(parent);
  if (!of) return HOST_ITEM_NONE;
  const std::vector<SceneItem> &items = current_host->scene.items;
  for (size_t i = start; i < items.size(); ++i)
    if (items[i].parent == of->id) return current_host->item_id(items[i]);
  return HOST_ITEM_NONE;
}

HostItemID item_first_child(HostItemID parent) { return child_from(parent, 0); }

HostItemID item_next_child(HostItemID parent, HostItemID previous) {
  const SceneItem *child = item_of(previous);
  if (!child) return HOST_ITEM_NONE;
  return child_from(parent, static_cast<size_t>(child - current_host->scene.items.data()) + 1);
}

// The stand-in's scenes have no targets, goals, limits or tags.
HostItemID item_target(HostItemID) { return HOST_ITEM_NONE; }
HostItemID item_goal(HostItemID) { return HOST_ITEM_NONE; }

unsigned int item_limits(HostItemID, int, double min[3], double max[3]) {
  for (int i = 0; i < 3; ++i) {
    if (min) min[i] = 0;
    if (max) max[i] = 0;
  }
  return 0;
}

const char *item_get_tag(HostItemID, int) { return nullptr; }
void item_set_tag(HostItemID, int, const char *) {}

const HostItemInfo kItems = {
    item_first, item_next, item_first_child, item_next_child, item_parent,  item_target, item_goal,
    item_type,  item_name, item_param,       item_limits,     item_get_tag, item_set_tag};

int light_type(HostItemID id) {
  const SceneItem *item = item_of(id);
  return item && item->kind == SceneItemKind::Light ? item->light_type : -1;
}

// The light's colour at its intensity, as the host gives it.
void light_color(HostItemID id, double, double rgb[3]) {
  const SceneItem *item = item_of(id);
  for (int i = 0; i < 3; ++i) rgb[i] = item ? item->light_color[i] * item->light_intensity : 0;
}

void light_ambient(double, double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (current_host) current_host->ambient(rgb);
}

// The renderer casts no shadows and knows no cones or ranges.
int light_shadow_type(HostItemID) { return HOST_SHADOW_OFF; }

void light_cone_angles(HostItemID, double *radius, double *edge) {
  if (radius) *radius = 0;
  if (edge) *edge = 0;
}

unsigned int light_flags(HostItemID) { return 0; }

double light_range(HostItemID) { return 0; }

const HostLightInfo kLights = {light_ambient,     light_type,  light_color, light_shadow_type,
                               light_cone_angles, light_flags, light_range};

double camera_zoom(HostItemID id, double) {
  const SceneItem *item = item_of(id);
  return item ? item->zoom_factor : 1;
}

// The zoom factor is the distance of the image plane at which the frame is
// two units high (square pixels), as the renderer casts its rays.
void camera_fov(HostItemID id, double time, double *horizontal, double *vertical) {
  double zoom = camera_zoom(id, time);
  double width = current_host ? current_host->scene.frame_width : 640;
  double height = current_host ? current_host->scene.frame_height : 480;
  double aspect = width / height;
  if (horizontal) *horizontal = 2 * std::atan(aspect / zoom);
  if (vertical) *vertical = 2 * std::atan(1.0 / zoom);
}

// A pinhole camera: sharp everywhere, no motion blur. Its frame is two
// units high at the zoom distance, so on a frame 32 mm high the focal
// length is 16 mm per unit of zoom.
double camera_focal_length(HostItemID id, double time) { return camera_zoom(id, time) * 16.0; }
double camera_focal_distance(HostItemID, double) { return 1; }
double camera_f_stop(HostItemID, double) { return 0; }
double camera_blur_length(HostItemID, double) { return 0; }

const HostCameraInfo kCameras = {camera_zoom,   camera_focal_length, camera_focal_distance,
                                 camera_f_stop, camera_blur_length,  camera_fov};

const char *object_filename(HostItemID id) {
  const SceneItem *item = item_of(id);
  if (!item || item->kind != SceneItemKind::Object) return nullptr;
  return item->file_path.empty() ? item->file.c_str() : item->file_path.c_str();
}

int object_points(HostItemID id) {
  const SceneItem *item = item_of(id);
  return item ? static_cast<int>(item->mesh.points.size()) : 0;
}

int object_polygons(HostItemID id) {
  const SceneItem *item = item_of(id);
  return item ? static_cast<int>(item->mesh.polygons.size()) : 0;
}

// Objects neither cast nor receive shadows in the stand-in's renderer.
unsigned int object_shadow_options(HostItemID) { return 0; }
double object_dissolve(HostItemID, double) { return 0; }

const HostObjectInfo kObjects = {object_filename, object_points, object_polygons,
                                 object_shadow_options, object_dissolve};

HostSceneInfo scene_info_record;

// The record is rewritten only where the scene changed, so that threads
// reading it while another asks for it again read a record nobody writes.
template <class T>
void update(T &field, const T &value) {
  if (field != value) field = value;
}

// The scene's name as the host shows it: its file's name without folders.
std::string scene_name_record;

const HostSceneInfo *scene_info() {
  const Scene &scene = current_host->scene;
  int points = 0, polygons = 0;
  for (const SceneItem &item : scene.items) {
    points += static_cast<int>(item.mesh.points.size());
    polygons += static_cast<int>(item.mesh.polygons.size());
  }
  const size_t slash = scene.path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? scene.path : scene.path.substr(slash + 1);
  // The renderer samples each pixel aa x aa times, and traces the rays
  // shaders ask for (reflection and refraction), but casts no shadows.
  const int aa = current_host->antialiasing();
  std::lock_guard<std::mutex> hold(records_lock);
  if (scene_name_record != name) scene_name_record = name;
  update(scene_info_record.name, scene_name_record.c_str());
  update(scene_info_record.filename, scene.path.c_str());
  update(scene_info_record.num_points, points);
  update(scene_info_record.num_polygons, polygons);
  update(scene_info_record.render_type, static_cast<int>(HOST_RENDER_REALISTIC));
  update(scene_info_record.render_options,
         static_cast<int>(HOST_RENDER_REFLECT_TRACE | HOST_RENDER_REFRACT_TRACE));
  update(scene_info_record.frame_start, scene.first_frame);
  update(scene_info_record.frame_end, scene.last_frame);
  update(scene_info_record.frame_step, scene.frame_step);
  update(scene_info_record.frames_per_second, scene.frames_per_second);
  update(scene_info_record.frame_width, scene.frame_width);
  update(scene_info_record.frame_height, scene.frame_height);
  update(scene_info_record.pixel_aspect, 1.0);
  update(scene_info_record.min_samples_per_pixel, aa * aa);
  update(scene_info_record.max_samples_per_pixel, aa * aa);
  // No limited region: it is the whole frame.
  const int region[4] = {0, 0, scene.frame_width - 1, scene.frame_height - 1};
  for (int k = 0; k < 4; ++k) update(scene_info_record.limited_region[k], region[k]);
  update(scene_info_record.recursion_depth, current_host->ray_recursion_limit());
  return &scene_info_record;
}

void monitor_start(void *, int steps, int, int, int, const char *title, const char *text,
                   const char *status) {
  if (!current_host) return;
  current_host->monitor_steps_taken = 0;
  current_host->monitor_steps_total = steps;
  current_host->monitor_log.push_back("start " + std::to_string(steps) + " " +
                                      (title ? title : ""));
  if (current_host->echo_monitor)
    std::fprintf(stderr, "%s: %s %s\n", title ? title : "", text ? text : "", status ? status : "");
}

int monitor_step(void *, int steps) {
  if (!current_host) return 0;
  StandinHost &host = *current_host;
  host.monitor_log.push_back("step " + std::to_string(steps));
  host.monitor_steps_taken += steps;
  if (host.echo_monitor)
    std::fprintf(stderr, "\r%d / %d", host.monitor_steps_taken, host.monitor_steps_total);
  if (host.cancel_monitor_after >= 0 && host.monitor_steps_taken > host.cancel_monitor_after)
    return -1;
  return 0;
}

void monitor_finish(void *) {
  if (!current_host) return;
  current_host->monitor_log.push_back("finish");
  if (current_host->echo_monitor) std::fprintf(stderr, "\n");
}

const HostMonitorFuncs kMonitor = {nullptr, monitor_start, monitor_step, monitor_finish};

// Copies text into a buffer of length characters and its zero.
void copy_bounded(char *buffer, const std::string &text, int length) {
  if (!buffer || length < 0) return;
  size_t n = text.size() < static_cast<size_t>(length) ? text.size() : static_cast<size_t>(length);
  text.copy(buffer, n);
  buffer[n] = '\0';
}

// Answers with the next of the host's answers: its folder in path, its
// file name in name and the whole in full_name.
int file_request(const char *title, char *name, char *path, char *full_name, int length) {
  if (!current_host) return 0;
  current_host->file_requests.push_back(title ? title : "");
  if (current_host->file_answers.empty()) return 0;
  std::string answer = current_host->file_answers.front();
  current_host->file_answers.erase(current_host->file_answers.begin());
  if (answer.empty()) return 0;
  size_t slash = answer.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : answer.substr(0, slash);
  std::string file = slash == std::string::npos ? answer : answer.substr(slash + 1);
  // An answer the requester cannot hand back is refused, and said so: a
  // refusal is no cancel.
  if (static_cast<int>(answer.size()) > length || file.empty()) {
    std::string reason = file.empty() ? "the answer names no file"
                                      : "the answer is longer than the requester's " +
                                            std::to_string(length) + " characters";
    add_message("error", ("File Request: " + reason).c_str(), answer.c_str());
    return 0;
  }
  if (RunFiles *files = current_host->run_files) {
    // The requester never hands out the run's inputs, nor as a file to save
    // another output of the run; a file to save must have a folder to go to.
    std::string reason;
    bool save = title && std::strncmp(title, "Save", 4) == 0;
    if (save ? !files->claim_output(answer, "the file request", reason)
             : files->names_input(answer, reason)) {
      add_message("error", ("File Request: " + reason).c_str(), nullptr);
      return 0;
    }
  }
  copy_bounded(name, file, length);
  copy_bounded(path, folder, length);
  copy_bounded(full_name, answer, length);
  return 1;
}

// "File Request" and "Directory Info" are handed out as the functions
// themselves, their addresses in the global's pointer.
template <class Function>
void *function_address(Function function) {
  static_assert(sizeof function == sizeof(void *), "a function address fits a pointer");
  void *address;
  std::memcpy(&address, &function, sizeof address);
  return address;
}

void *global(const char *name, int) {
  if (!current_host || !name) return nullptr;
  std::string service(name);
  {
    std::lock_guard<std::mutex> hold(records_lock);
    current_host->requests.push_back(service);
  }
  if (current_host->withheld.count(service)) return nullptr;
  const void *record = nullptr;
  if (service == HOST_SERVICE_MESSAGES)
    record = &kMessages;
  else if (service == HOST_SERVICE_DIRECTORY)
    return function_address(&directory);
  else if (service == HOST_SERVICE_ITEM_INFO)
    record = &kItems;
  else if (service == HOST_SERVICE_LIGHT_INFO)
    record = &kLights;
  else if (service == HOST_SERVICE_CAMERA_INFO)
    record = &kCameras;
  else if (service == HOST_SERVICE_OBJECT_INFO)
    record = &kObjects;
  else if (service == LWPANEL_SERVICES_NAME)
    record = standin_panel_services();
  else if (service == HOST_SERVICE_SCENE_INFO)
    record = scene_info();
  else if (service == HOST_SERVICE_MONITOR)
    record = &kMonitor;
  else if (service == HOST_SERVICE_IMAGE_LIST)
    record = standin_image_list();
  else if (service == HOST_SERVICE_PARTICLES)
    record = standin_particle_services();
  else if (service == HOST_SERVICE_FILE_REQUEST)
    return function_address(&file_request);
  return const_cast<void *>(record);
}

}  // namespace

void rotation_axes(double h, double p, double b, double right[3], double up[3], double forward[3]) {
  double ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p);
  double cb = std::cos(b), sb = std::sin(b);
  right[0] = ch * cb + sh * sp * sb, right[1] = cp * sb, right[2] = -sh * cb + ch * sp * sb;
  up[0] = -ch * sb + sh * sp * cb, up[1] = cp * cb, up[2] = sh * sb + ch * sp * cb;
  forward[0] = sh * cp, forward[1] = -sp, forward[2] = ch * cp;
}

StandinHost::StandinHost() : previous_(current_host) { current_host = this; }

StandinHost::~StandinHost() {
  if (current_host == this) current_host = previous_;
}

HostGlobalFunc StandinHost::global_func() { return global; }
StandinHost *StandinHost::current() { return current_host; }

namespace {

// The first "key v ..." line of the scene; false when it has none.
bool scene_numbers(const Scene &scene, const char *key, double *values, int count) {
  std::string format = std::string(" ") + key + " %lf %lf %lf";
  for (const std::string &line : scene.lines) {
    double v[3];
    int read = std::sscanf(line.c_str(), format.c_str(), &v[0], &v[1], &v[2]);
    if (read >= count) {
      for (int k = 0; k < count; ++k) values[k] = v[k];
      return true;
    }
  }
  return false;
}

}  // namespace

int StandinHost::ray_recursion_limit() const {
  double limit = 16;
  scene_numbers(scene, "RayRecursionLimit", &limit, 1);
  return limit < 0 ? 0 : limit > 64 ? 64 : static_cast<int>(limit);
}

int StandinHost::antialiasing() const {
  double level = 1;
  scene_numbers(scene, "Antialiasing", &level, 1);
  return level < 1 ? 1 : level > 16 ? 16 : static_cast<int>(level);
}

void StandinHost::ambient(double rgb[3]) const {
  double colour[3] = {1, 1, 1}, intensity = 0.1;
  scene_numbers(scene, "AmbientColor", colour, 3);
  scene_numbers(scene, "AmbientIntensity", &intensity, 1);
  for (int k = 0; k < 3; ++k) rgb[k] = colour[k] * intensity;
}

void StandinHost::report_error(const std::string &text) {
  add_message("error", text.c_str(), nullptr);
}

HostItemID StandinHost::item_id(const SceneItem &item) const {
  return reinterpret_cast<HostItemID>(static_cast<uintptr_t>(item.id));
}

const SceneItem *StandinHost::item(HostItemID id) const {
  uintptr_t value = reinterpret_cast<uintptr_t>(id);
  if (value == 0 || value > UINT32_MAX) return nullptr;
  return scene.find_item(static_cast<uint32_t>(value));
}

namespace {

double channel_at(const SceneItem &item, int index, double time, double fallback) {
  return item.channels[index].value_at(time, fallback);
}

// The item's right, up and forward axes in its parent's space, as rows
// carrying the item's scale: heading about y, pitch about x, bank about z.
void local_axes(const SceneItem &item, double time, double axes[3][3]) {
  double h = channel_at(item, 3, time, 0), p = channel_at(item, 4, time, 0);
  double b = channel_at(item, 5, time, 0);
  double scale[3] = {channel_at(item, 6, time, 1), channel_at(item, 7, time, 1),
                     channel_at(item, 8, time, 1)};
  double rows[3][3];
  rotation_axes(h, p, b, rows[0], rows[1], rows[2]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) axes[r][c] = rows[r][c] * scale[r];
}

// The item's axes in world space and the world position of its pivot
// point, through its parents: a point p of the item lies at
// (p - pivot) x axes + origin. Parent chains are checked when the scene is
// read; the depth bound only guards a scene changed afterwards.
void world_frame(const Scene &scene, const SceneItem &item, double time, double axes[3][3],
                 double origin[3], size_t depth = 0) {
  local_axes(item, time, axes);
  for (int i = 0; i < 3; ++i) origin[i] = channel_at(item, i, time, 0);
  const SceneItem *parent = item.parent ? scene.find_item(item.parent) : nullptr;
  if (!parent || depth > scene.items.size()) return;
  double parent_axes[3][3], parent_origin[3];
  world_frame(scene, *parent, time, parent_axes, parent_origin, depth + 1);
  double local[3][3], offset[3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) local[r][c] = axes[r][c];
  for (int i = 0; i < 3; ++i) offset[i] = origin[i] - parent->pivot[i];
  for (int c = 0; c < 3; ++c) {
    origin[c] = parent_origin[c];
    for (int k = 0; k < 3; ++k) origin[c] += offset[k] * parent_axes[k][c];
    for (int r = 0; r < 3; ++r) {
      axes[r][c] = 0;
      for (int k = 0; k < 3; ++k) axes[r][c] += local[r][k] * parent_axes[k][c];
    }
  }
}

}  // namespace

void StandinHost::item_param(const SceneItem &item, int code, double time, double out[3]) const {
  out[0] = out[1] = out[2] = 0;
  switch (code) {
    case HOST_PARAM_POSITION:
      for (int i = 0; i < 3; ++i) out[i] = channel_at(item, i, time, 0);
      break;
    case HOST_PARAM_ROTATION:
      for (int i = 0; i < 3; ++i) out[i] = channel_at(item, 3 + i, time, 0);
      break;
    case HOST_PARAM_SCALE:
      for (int i = 0; i < 3; ++i) out[i] = channel_at(item, 6 + i, time, 1);
      break;
    case HOST_PARAM_PIVOT:
      for (int i = 0; i < 3; ++i) out[i] = item.pivot[i];
      break;
    case HOST_PARAM_RIGHT:
    case HOST_PARAM_UP:
    case HOST_PARAM_FORWARD:
    case HOST_PARAM_WORLD_POSITION: {
      double axes[3][3], origin[3];
      world_frame(scene, item, time, axes, origin);
      const double *row =
          code == HOST_PARAM_WORLD_POSITION ? origin : axes[code - HOST_PARAM_RIGHT];
      for (int i = 0; i < 3; ++i) out[i] = row[i];
      break;
    }
    case HOST_PARAM_WORLD_RIGHT:
    case HOST_PARAM_WORLD_UP:
    case HOST_PARAM_WORLD_FORWARD: {
      // A world direction v lies at v x inverse(axes) in the item's
      // coordinates: the world axes are the inverse's rows. A collapsed
      // item (a zero scale) has none.
      double axes[3][3], origin[3];
      world_frame(scene, item, time, axes, origin);
      double inverse[3][3];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
          const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
          inverse[r][c] = axes[r1][c1] * axes[r2][c2] - axes[r1][c2] * axes[r2][c1];
        }
      double det = 0;
      for (int k = 0; k < 3; ++k) det += axes[0][k] * inverse[k][0];
      if (!(std::fabs(det) > 1e-300)) break;
      const int row = code - HOST_PARAM_WORLD_RIGHT;
      for (int i = 0; i < 3; ++i) out[i] = inverse[row][i] / det;
      break;
    }
    default:
      break;
  }
}
