#include "host/scene/scene.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "host/platform/win32/posix_compat.h"

#include "host/platform/output_file.h"
#include "host/platform/same_file.h"

namespace {

std::vector<std::string> split(const std::string &line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

bool to_int(const std::string &text, int &value) {
  char *end = nullptr;
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

bool to_double(const std::string &text, double &value) {
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// An item id as the host writes it: eight hexadecimal digits.
bool is_item_id(const std::string &word) {
  return word.size() == 8 && word.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string base_name(const std::string &file) {
  size_t slash = file.find_last_of("/\\");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

class SceneParser {
 public:
  SceneParser(Scene &scene, const SceneReadOptions &options, std::string &error)
      : scene_(scene), options_(options), error_(error) {}

  bool parse() {
    const std::vector<std::string> &lines = scene_.lines;
    if (lines.empty() || trim(lines[0]) != "LWSC")
      return fail(0, "not a LightWave scene (no LWSC header)");
    if (lines.size() < 2 || !to_int(trim(lines[1]), scene_.version))
      return fail(1, "no scene version");
    if (scene_.version < 3)
      return fail(1, "scene version " + std::to_string(scene_.version) +
                         " is not read (version 3 or later)");
    for (index_ = 2; index_ < lines.size(); ++index_) {
      std::vector<std::string> words = split(lines[index_]);
      if (words.empty()) continue;
      if (!line(words)) return false;
    }
    return check_parents();
  }

 private:
  static std::string trim(const std::string &text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
  }

  // The current line after its first count words, without the spaces
  // around it: a file or item name, which may hold spaces of its own.
  std::string after_words(size_t count) {
    const std::string &line = scene_.lines[index_];
    size_t at = 0;
    for (size_t k = 0; k < count; ++k) {
      at = line.find_first_not_of(" \t\r", at);
      at = at == std::string::npos ? line.size() : line.find_first_of(" \t\r", at);
      if (at == std::string::npos) at = line.size();
    }
    size_t first = line.find_first_not_of(" \t\r", at);
    name_offset_ = first == std::string::npos ? line.size() : first;
    return trim(line.substr(at));
  }

  bool fail(size_t line, const std::string &reason) {
    error_ = scene_.path + ":" + std::to_string(line + 1) + ": " + reason;
    return false;
  }

  bool need(const std::vector<std::string> &words, size_t count) {
    if (words.size() >= count) return true;
    return fail(index_, "'" + words[0] + "' needs " + std::to_string(count - 1) + " value(s)");
  }

  bool ints(const std::vector<std::string> &words, std::initializer_list<int *> out) {
    if (!need(words, out.size() + 1)) return false;
    size_t k = 1;
    for (int *value : out)
      if (!to_int(words[k++], *value))
        return fail(index_, "'" + words[0] + "' needs a whole number");
    return true;
  }

  bool doubles(const std::vector<std::string> &words, std::initializer_list<double *> out) {
    if (!need(words, out.size() + 1)) return false;
    size_t k = 1;
    for (double *value : out)
      if (!to_double(words[k++], *value)) return fail(index_, "'" + words[0] + "' needs a number");
    return true;
  }

  SceneItem &add_item(SceneItemKind kind) {
    int index = items_of_kind_[static_cast<int>(kind)]++;
    scene_.items.emplace_back();
    SceneItem &item = scene_.items.back();
    item.kind = kind;
    item.id = scene_item_id(kind, index);
    current_ = static_cast<int>(scene_.items.size()) - 1;
    return item;
  }

  SceneItem *current(SceneItemKind kind) {
    if (current_ < 0 || scene_.items[current_].kind != kind) return nullptr;
    return &scene_.items[current_];
  }

  bool load_object(const std::string &file) {
    std::string reason;
    std::string full = find_scene_file(scene_, file, reason);
    // Without geometry (a resave) an object that is not found is only a
    // line of the scene.
    if (full.empty() && options_.geometry) return fail(index_, reason);
    SceneItem &item = add_item(SceneItemKind::Object);
    item.file = file;
    item.file_path = full;
    item.file_line = index_;
    item.file_offset = name_offset_;
    item.name = base_name(file);
    if (options_.geometry && !read_object_file(full, item.mesh, reason))
      return fail(index_, reason);
    return true;
  }

  bool envelope(SceneChannel &channel) {
    const std::vector<std::string> &lines = scene_.lines;
    size_t start = index_;
    for (++index_; index_ < lines.size(); ++index_) {
      std::vector<std::string> words = split(lines[index_]);
      if (words.empty()) continue;
      if (words[0] == "}") {
        // Keys in time order; keys of one time keep the scene's order.
        std::stable_sort(channel.keys.begin(), channel.keys.end(),
                         [](const std::pair<double, double> &a,
                            const std::pair<double, double> &b) { return a.first < b.first; });
        return true;
      }
      if (words[0] == "Key") {
        double value, time;
        if (words.size() < 3 || !to_double(words[1], value) || !to_double(words[2], time))
          return fail(index_, "'Key' needs a value and a time");
        channel.keys.push_back({time, value});
      }
    }
    return fail(start, "envelope without its closing '}'");
  }

  bool plugin(const std::vector<std::string> &words) {
    if (words.size() < 4) return fail(index_, "'Plugin' needs a class, a number and a server");
    ScenePluginBlock block;
    block.class_name = words[1];
    block.server_name = words[3];
    block.header_line = index_;
    bool item_class = block.class_name == "DisplacementHandler" ||
                      block.class_name == "ShaderHandler" ||
                      block.class_name == "ItemMotionHandler";
    block.owner = item_class ? current_ : -1;
    if (item_class && current_ < 0)
      return fail(index_, "'" + block.class_name + "' block outside any item");
    const std::vector<std::string> &lines = scene_.lines;
    for (++index_; index_ < lines.size(); ++index_) {
      if (trim(lines[index_]) == "EndPlugin") {
        block.end_line = index_;
        scene_.plugins.push_back(block);
        return true;
      }
      block.body.push_back(lines[index_]);
    }
    return fail(block.header_line, "plug-in block without its 'EndPlugin'");
  }

  // The scene's frames: range, step, rate and size. Sets known to false
  // for any other line.
  bool frame_line(const std::vector<std::string> &words, bool &known) {
    const std::string &key = words[0];
    if (key == "FirstFrame") return ints(words, {&scene_.first_frame});
    if (key == "LastFrame") return ints(words, {&scene_.last_frame});
    if (key == "FrameStep") {
      if (!ints(words, {&scene_.frame_step})) return false;
      if (scene_.frame_step <= 0) return fail(index_, "'FrameStep' must be positive");
      return true;
    }
    if (key == "FramesPerSecond") {
      if (!doubles(words, {&scene_.frames_per_second})) return false;
      if (!(scene_.frames_per_second > 0))
        return fail(index_, "'FramesPerSecond' must be positive");
      return true;
    }
    if (key == "FrameSize") {
      if (!ints(words, {&scene_.frame_width, &scene_.frame_height})) return false;
      if (scene_.frame_width <= 0 || scene_.frame_height <= 0 || scene_.frame_width > 16384 ||
          scene_.frame_height > 16384)
        return fail(index_, "'FrameSize' out of range");
      return true;
    }
    known = false;
    return true;
  }

  // The lines that add items: objects, nulls, lights and the camera. Sets
  // known to false for any other line.
  bool item_line(const std::vector<std::string> &words, bool &known) {
    const std::string &key = words[0];
    if (key == "LoadObjectLayer") {
      // From version 5 on the host writes the object's item id between
      // the layer and the file: "LoadObjectLayer <layer> <item id> <file>".
      if (scene_.version >= 5) {
        if (words.size() < 4 || !is_item_id(words[2]))
          return fail(index_, "'LoadObjectLayer' needs a layer, an item id and a file");
        return load_object(after_words(3));
      }
      if (!need(words, 3)) return false;
      return load_object(after_words(2));
    }
    if (key == "LoadObject") {
      if (!need(words, 2)) return false;
      return load_object(after_words(1));
    }
    if (key == "AddNullObject") {
      if (!need(words, 2)) return false;
      // Version 5 and later put the item id before the name.
      bool id = scene_.version >= 5 && words.size() >= 3 && is_item_id(words[1]);
      add_item(SceneItemKind::Object).name = after_words(id ? 2 : 1);
      return true;
    }
    if (key == "AddLight") {
      SceneItem &light = add_item(SceneItemKind::Light);
      light.name = "Light";
      return true;
    }
    if (key == "AddCamera") {
      SceneItem &camera = add_item(SceneItemKind::Camera);
      camera.name = "Camera";
      return true;
    }
    known = false;
    return true;
  }

  // The current item's settings: names, light and camera settings, pivot,
  // parent and keyed channels. Sets known to false for any other line.
  bool item_setting_line(const std::vector<std::string> &words, bool &known) {
    const std::string &key = words[0];
    if (key == "LightName" || key == "CameraName") {
      SceneItem *item = current(key == "LightName" ? SceneItemKind::Light : SceneItemKind::Camera);
      if (!item) return fail(index_, "'" + key + "' outside its item");
      if (!need(words, 2)) return false;
      item->name = after_words(1);
      return true;
    }
    if (key == "UnseenByCamera") {
      SceneItem *object = current(SceneItemKind::Object);
      if (!object) return fail(index_, "'UnseenByCamera' outside an object");
      int unseen = 0;
      if (!ints(words, {&unseen})) return false;
      object->unseen_by_camera = unseen != 0;
      return true;
    }
    if (key == "LightType") {
      SceneItem *light = current(SceneItemKind::Light);
      if (!light) return fail(index_, "'LightType' outside a light");
      return ints(words, {&light->light_type});
    }
    if (key == "LightColor") {
      SceneItem *light = current(SceneItemKind::Light);
      if (!light) return fail(index_, "'LightColor' outside a light");
      std::array<double, 3> &c = light->light_color;
      if (!doubles(words, {&c[0], &c[1], &c[2]})) return false;
      // Older scenes give the colour in bytes.
      if (c[0] > 1 || c[1] > 1 || c[2] > 1)
        for (double &v : c) v /= 255.0;
      return true;
    }
    if (key == "LightIntensity" || key == "LgtIntensity") {
      SceneItem *light = current(SceneItemKind::Light);
      if (!light) return fail(index_, "'" + key + "' outside a light");
      return doubles(words, {&light->light_intensity});
    }
    if (key == "ZoomFactor") {
      SceneItem *camera = current(SceneItemKind::Camera);
      if (!camera) return fail(index_, "'ZoomFactor' outside the camera");
      if (!doubles(words, {&camera->zoom_factor})) return false;
      if (!(camera->zoom_factor > 0)) return fail(index_, "'ZoomFactor' must be positive");
      return true;
    }
    if (key == "PivotPosition") {
      if (current_ < 0) return fail(index_, "'PivotPosition' outside any item");
      std::array<double, 3> &p = scene_.items[current_].pivot;
      return doubles(words, {&p[0], &p[1], &p[2]});
    }
    if (key == "ParentItem") {
      if (current_ < 0) return fail(index_, "'ParentItem' outside any item");
      if (!need(words, 2)) return false;
      // The scene names a parent as the kind in the top hexadecimal digit
      // (1 object, 2 light, 3 camera) and the item's 0-based index below.
      char *end = nullptr;
      errno = 0;
      unsigned long value = std::strtoul(words[1].c_str(), &end, 16);
      unsigned long top = value >> 28;
      if (end == words[1].c_str() || *end != '\0' || errno || value > 0xFFFFFFFFul || top < 1 ||
          top > 3)
        return fail(index_, "'ParentItem' needs an item id");
      SceneItemKind kind = top == 1   ? SceneItemKind::Object
                           : top == 2 ? SceneItemKind::Light
                                      : SceneItemKind::Camera;
      scene_.items[current_].parent = scene_item_id(kind, static_cast<int>(value & 0x0FFFFFFFul));
      parent_lines_.push_back({current_, index_});
      return true;
    }
    if (key == "Channel") {
      int channel = -1;
      if (!ints(words, {&channel})) return false;
      if (current_ < 0) return fail(index_, "'Channel' outside any item");
      size_t next = index_ + 1;
      while (next < scene_.lines.size() && split(scene_.lines[next]).empty()) ++next;
      if (next >= scene_.lines.size() || trim(scene_.lines[next]).rfind("{ Envelope", 0) != 0)
        return fail(index_, "'Channel' without its envelope");
      index_ = next;
      SceneChannel ignored;
      bool read = channel >= 0 && channel < 9;
      return envelope(read ? scene_.items[current_].channels[channel] : ignored);
    }
    if (key == "SurfaceColor" || key == "SurfaceMirror" || key == "SurfaceTransparency" ||
        key == "SurfaceEta") {
      if (current_ < 0 || scene_.items[current_].kind != SceneItemKind::Object)
        return fail(index_, "'" + key + "' outside any object");
      SceneItem &item = scene_.items[current_];
      if (key == "SurfaceColor") {
        double r, g, b;
        if (!doubles(words, {&r, &g, &b})) return false;
        item.surface_color = {r, g, b};
        return true;
      }
      double value;
      if (!doubles(words, {&value})) return false;
      (key == "SurfaceMirror"         ? item.surface_mirror
       : key == "SurfaceTransparency" ? item.surface_transparency
                                      : item.surface_eta) = value;
      return true;
    }
    known = false;
    return true;
  }

  bool line(const std::vector<std::string> &words) {
    const std::string &key = words[0];
    bool known = true;
    bool read = frame_line(words, known);
    if (known) return read;
    known = true;
    read = item_line(words, known);
    if (known) return read;
    known = true;
    read = item_setting_line(words, known);
    if (known) return read;
    if (key == "Plugin") return plugin(words);
    if (key == "EndPlugin") return fail(index_, "'EndPlugin' without its 'Plugin'");
    return true;  // a line the stand-in does not know: kept as it is
  }

  // Every parent names an item of the scene, no item is its own ancestor,
  // and no item has more than kDeepestParentChain ancestors (an item's
  // place is worked out through its parents, one level at a time).
  bool check_parents() {
    std::unordered_map<uint32_t, size_t> index_of;
    for (size_t i = 0; i < scene_.items.size(); ++i) index_of[scene_.items[i].id] = i;
    for (const auto &entry : parent_lines_)
      if (!index_of.count(scene_.items[entry.first].parent))
        return fail(entry.second, "'ParentItem' names no item of the scene");
    for (const auto &entry : parent_lines_) {
      uint32_t parent = scene_.items[entry.first].parent;
      for (size_t depth = 0; parent; ++depth) {
        if (depth >= scene_.items.size())
          return fail(entry.second, "'ParentItem' makes the item its own ancestor");
        if (depth >= kDeepestParentChain)
          return fail(entry.second, "'ParentItem' makes a chain of more than " +
                                        std::to_string(kDeepestParentChain) + " parents");
        parent = scene_.items[index_of[parent]].parent;
      }
    }
    return true;
  }

  static constexpr size_t kDeepestParentChain = 1000;

  Scene &scene_;
  const SceneReadOptions &options_;
  std::string &error_;
  size_t index_ = 0;
  size_t name_offset_ = 0;  // where after_words found the name
  int current_ = -1;
  int items_of_kind_[3] = {0, 0, 0};
  std::vector<std::pair<int, size_t>> parent_lines_;  // item, line
};

}  // namespace

double SceneChannel::value_at(double time, double fallback) const {
  if (keys.empty()) return fallback;
  if (time <= keys.front().first) return keys.front().second;
  if (time >= keys.back().first) return keys.back().second;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].first) {
      const auto &a = keys[i - 1];
      const auto &b = keys[i];
      double span = b.first - a.first;
      if (span <= 0) return b.second;
      return a.second + (b.second - a.second) * (time - a.first) / span;
    }
  }
  return keys.back().second;
}

const SceneItem *Scene::find_item(uint32_t id) const {
  for (const SceneItem &item : items)
    if (item.id == id) return &item;
  return nullptr;
}

uint32_t scene_item_id(SceneItemKind kind, int index) {
  uint32_t top = kind == SceneItemKind::Object ? 0x1u : kind == SceneItemKind::Light ? 0x2u : 0x3u;
  return (top << 28) | static_cast<uint32_t>(index + 1);
}

namespace {

// The folder of a name ("." for a bare name).
std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string slashes(const std::string &name) {
  std::string out = name;
  for (char &c : out)
    if (c == '\\') c = '/';
  return out;
}

bool absolute_name(const std::string &name) {
  return !name.empty() && (name[0] == '/' || (name.size() > 1 && name[1] == ':'));
}

// Names a path by its parts, without empty or "." parts.
std::vector<std::string> parts_of(const std::string &path) {
  std::vector<std::string> parts;
  std::istringstream stream(path);
  std::string part;
  while (std::getline(stream, part, '/'))
    if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

std::string full_path(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

std::vector<std::string> scene_search_folders(const Scene &scene) {
  std::vector<std::string> folders = {scene.folder.empty() ? std::string(".") : scene.folder};
  // The folders above the scene's, as the host looks for its content
  // folder, up to the top.
  std::string above = full_path(folders[0]);
  while (above.size() > 1) {
    size_t slash = above.find_last_of('/');
    above = slash == 0 ? "/" : above.substr(0, slash);
    folders.push_back(above);
    if (slash == std::string::npos) break;
  }
  if (!scene.content_folder.empty()) folders.push_back(scene.content_folder);
  return folders;
}

std::string find_scene_file(const Scene &scene, const std::string &name, std::string &error) {
  std::string relative = slashes(name);
  if (relative.empty()) {
    error = "the scene names no file";
    return "";
  }
  std::vector<std::string> candidates;
  if (absolute_name(relative)) {
    candidates.push_back(relative);
  } else {
    for (const std::string &folder : scene_search_folders(scene))
      candidates.push_back(folder == "/" ? "/" + relative : folder + "/" + relative);
  }
  for (const std::string &candidate : candidates) {
    struct stat status;
    if (stat(candidate.c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) return candidate;
    // A folder, a device or a pipe is never read as a scene's file.
    error = "the scene names '" + name + "', and " + candidate + " is not a plain file";
    return "";
  }
  error = "the scene names '" + name + "', which is not found" +
          (absolute_name(relative)
               ? std::string()
               : " in the scene's folder, a folder above it" +
                     std::string(scene.content_folder.empty() ? " (--content DIR gives another)"
                                                              : " or " + scene.content_folder));
  return "";
}

std::string relative_file_name(const std::string &folder, const std::string &file) {
  std::string from = full_path(folder), to = full_path(file);
  if (from.empty() || to.empty()) return to.empty() ? file : to;
  std::vector<std::string> a = parts_of(from), b = parts_of(to);
  size_t common = 0;
  while (common < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
  // Names that share nothing but the top are given whole.
  if (common == 0) return to;
  std::string name;
  for (size_t k = common; k < a.size(); ++k) name += "../";
  for (size_t k = common; k < b.size(); ++k) name += b[k] + (k + 1 < b.size() ? "/" : "");
  return name;
}

void relocate_scene_files(Scene &scene, const std::string &out_path) {
  Scene moved;
  moved.folder = folder_of(out_path);
  moved.content_folder = scene.content_folder;
  for (const SceneItem &item : scene.items) {
    if (item.file.empty() || item.file_path.empty() || item.file_line >= scene.lines.size())
      continue;
    std::string ignored;
    std::string found = find_scene_file(moved, item.file, ignored);
    if (!found.empty() && same_file(found, item.file_path)) continue;
    std::string &line = scene.lines[item.file_line];
    size_t end = line.find_last_not_of(" \t\r");
    if (end == std::string::npos || end < item.file_offset) continue;
    line = line.substr(0, item.file_offset) + relative_file_name(moved.folder, item.file_path) +
           line.substr(end + 1);
  }
}

bool read_scene(const std::string &path, Scene &scene, std::string &error,
                const SceneReadOptions &options) {
  scene = Scene();
  scene.path = path;
  scene.content_folder = options.content_folder;
  size_t slash = path.find_last_of('/');
  scene.folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::ifstream file;
  if (is_regular_file(path)) file.open(path, std::ios::binary);
  if (!file.is_open()) {
    error = "cannot open scene " + path;
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    std::string end = file.eof() ? "" : "\n";
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      end = "\r" + end;
    }
    scene.lines.push_back(line);
    scene.line_ends.push_back(end);
  }
  SceneParser parser(scene, options, error);
  return parser.parse();
}

std::vector<std::string> scene_text_with_blocks(
    const Scene &scene, const std::vector<std::vector<std::string>> &bodies) {
  std::vector<std::string> out;
  size_t line = 0;
  for (size_t b = 0; b < scene.plugins.size(); ++b) {
    const ScenePluginBlock &block = scene.plugins[b];
    for (; line <= block.header_line; ++line) out.push_back(scene.lines[line]);
    const std::vector<std::string> &body = b < bodies.size() ? bodies[b] : block.body;
    out.insert(out.end(), body.begin(), body.end());
    line = block.end_line;
  }
  for (; line < scene.lines.size(); ++line) out.push_back(scene.lines[line]);
  return out;
}

std::string scene_bytes_with_blocks(const Scene &scene,
                                    const std::vector<std::vector<std::string>> &bodies) {
  auto end_of = [&](size_t line) {
    return line < scene.line_ends.size() ? scene.line_ends[line] : std::string("\n");
  };
  std::string out;
  size_t line = 0;
  for (size_t b = 0; b < scene.plugins.size(); ++b) {
    const ScenePluginBlock &block = scene.plugins[b];
    for (; line <= block.header_line; ++line) out += scene.lines[line] + end_of(line);
    if (b < bodies.size()) {
      std::string end = end_of(block.header_line);
      for (const std::string &body_line : bodies[b]) out += body_line + end;
      line = block.end_line;
    }
  }
  for (; line < scene.lines.size(); ++line) out += scene.lines[line] + end_of(line);
  return out;
}

bool write_text_file(const std::string &path, const std::vector<std::string> &lines,
                     std::string &error) {
  std::string bytes;
  for (const std::string &line : lines) bytes += line + "\n";
  return write_file_bytes(path, bytes, error);
}

bool write_file_bytes(const std::string &path, const std::string &bytes, std::string &error) {
  return write_output_bytes(path, bytes, error);
}
