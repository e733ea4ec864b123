// The stand-in's scenes: a subset of the LightWave scene format ("LWSC"):
// frame range, step and rate; objects loaded from object files or added as
// nulls; lights; the camera; keyed position, rotation and scale channels;
// and plug-in blocks. Every line is kept, so that a scene is written back
// as it was read, with only the plug-in blocks' settings renewed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/scene/lwob.h"

// One keyed channel: (time, value) keys in time order, linear between keys
// and constant beyond the first and last.
struct SceneChannel {
  std::vector<std::pair<double, double>> keys;
  double value_at(double time, double fallback) const;
};

enum class SceneItemKind { Object, Light, Camera };

struct SceneItem {
  SceneItemKind kind = SceneItemKind::Object;
  std::string name;
  uint32_t id = 0;
  // Objects: the file as the scene names it (empty for a null) and its mesh.
  std::string file;
  // The object file's full name, as the host's object info gives it
  // (empty when it was not looked for or not found).
  std::string file_path;
  // Where the scene names the file: its line and the name's first
  // character there.
  size_t file_line = 0, file_offset = 0;
  ObjectMesh mesh;
  // "UnseenByCamera 1": the object is in the scene (a parent, a shape) but
  // not rendered.
  bool unseen_by_camera = false;
  // Position x y z, rotation heading pitch bank (radians), scale x y z.
  std::array<SceneChannel, 9> channels;
  std::array<double, 3> pivot = {0, 0, 0};
  // The parent item's id ("ParentItem"), 0 for none.
  uint32_t parent = 0;
  // Lights.
  int light_type = 0;
  std::array<double, 3> light_color = {1, 1, 1};
  double light_intensity = 1.0;
  // The camera.
  double zoom_factor = 3.2;
  // Objects: the surface the renderer hands to shaders ("SurfaceColor r g
  // b", "SurfaceMirror m", "SurfaceTransparency t", "SurfaceEta e" under
  // the object; the host keeps surfaces in object files).
  std::array<double, 3> surface_color = {0.55, 0.62, 0.66};
  double surface_mirror = 0, surface_transparency = 0, surface_eta = 1;
};

// A plug-in block: "Plugin <class> <n> <server>" ... "EndPlugin".
struct ScenePluginBlock {
  std::string class_name;
  std::string server_name;
  size_t header_line = 0;  // index of the "Plugin" line
  size_t end_line = 0;     // index of the "EndPlugin" line
  std::vector<std::string> body;
  int owner = -1;  // the item the block sits under, or -1 for the scene
};

struct Scene {
  std::string path;
  std::string folder;
  // A content folder given besides the scene's own (--content DIR).
  std::string content_folder;
  std::vector<std::string> lines;
  // Each line's end as read: "\n", "\r\n", or "" for a last line without one.
  std::vector<std::string> line_ends;
  int version = 0;
  int first_frame = 1;
  int last_frame = 60;
  int frame_step = 1;
  double frames_per_second = 30.0;
  int frame_width = 640;
  int frame_height = 480;
  std::vector<SceneItem> items;
  std::vector<ScenePluginBlock> plugins;

  const SceneItem *find_item(uint32_t id) const;
};

// Item ids: the kind in the top nibble, a 1-based index below.
uint32_t scene_item_id(SceneItemKind kind, int index);

// The folders a scene's files are looked for in, in order: the scene's
// folder, the folders above it (the host's content folder holds the scene
// in one of its folders and names files from its top), then the content
// folder given.
std::vector<std::string> scene_search_folders(const Scene &scene);

// Finds a file the scene names (an object, an image, particles): an
// absolute name as it is, else the first of the search folders that holds
// it. Only a plain file is read. Returns its path, or an empty text with a
// one-line reason in error.
std::string find_scene_file(const Scene &scene, const std::string &name, std::string &error);

// How a file is named from a folder: a relative name where they share more
// than the top folder, else the file's full name.
std::string relative_file_name(const std::string &folder, const std::string &file);

// For a scene to be written to out_path: each object line whose name would
// no longer find the same file from there names it afresh.
void relocate_scene_files(Scene &scene, const std::string &out_path);

struct SceneReadOptions {
  std::string content_folder;  // --content DIR
  // Whether object files are read; without, an object not found is kept as
  // its line (resaving needs no geometry).
  bool geometry = true;
};

// Reads a scene and the objects it loads. On failure returns false with a
// one-line reason ("scene.lws:12: ...").
bool read_scene(const std::string &path, Scene &scene, std::string &error,
                const SceneReadOptions &options = SceneReadOptions());

// The scene's text with each plug-in block's body replaced by the given
// lines (one vector per block, in order).
std::vector<std::string> scene_text_with_blocks(
    const Scene &scene, const std::vector<std::vector<std::string>> &bodies);

// The same as the bytes of a file: every line with its end as read; the
// lines of a renewed body end as the block's "Plugin" line does.
std::string scene_bytes_with_blocks(const Scene &scene,
                                    const std::vector<std::vector<std::string>> &bodies);

// Writes bytes to path as an output (host/platform/output_file.h): nothing
// is half-written, and a device is written through, never replaced.
bool write_file_bytes(const std::string &path, const std::string &bytes, std::string &error);

// Writes lines, each ended by "\n", the same way.
bool write_text_file(const std::string &path, const std::vector<std::string> &lines,
                     std::string &error);
