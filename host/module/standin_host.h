// The stand-in host's global services, answered from its scene.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/platform/run_files.h"
#include "host/render/image_list.h"
#include "host/scene/scene.h"
#include "sdk/host_file_request.h"
#include "sdk/host_module.h"
#include "sdk/host_scene_services.h"
#include "sdk/host_services.h"

struct HostMessage {
  std::string kind;  // "info", "error" or "warning"
  std::string text;
  std::string second;
};

// The unit axes (right, up, forward) of a rotation by heading (about y),
// pitch (about x) and bank (about z), in radians.
void rotation_axes(double heading, double pitch, double bank, double right[3], double up[3],
                   double forward[3]);

// A service that a global hands out as a function ("File Request",
// "Directory Info"), as the function; null when the global has none.
template <class Function>
Function global_function(HostGlobalFunc global, const char *name) {
  static_assert(sizeof(Function) == sizeof(void *), "a function address fits a pointer");
  void *address = global ? global(name, 0) : nullptr;
  Function function = nullptr;
  if (address) std::memcpy(&function, &address, sizeof function);
  return function;
}

class StandinHost {
 public:
  StandinHost();
  ~StandinHost();
  StandinHost(const StandinHost &) = delete;
  StandinHost &operator=(const StandinHost &) = delete;

  // The global-service function the module is given; it answers for the
  // current host (the one constructed last and still alive).
  static HostGlobalFunc global_func();
  static StandinHost *current();

  Scene scene;
  // Answers of "Directory Info" by kind.
  std::map<std::string, std::string> directories;
  // Services the host pretends not to have.
  std::set<std::string> withheld;
  // Every service request, in order.
  std::vector<std::string> requests;
  std::vector<HostMessage> messages;
  // Whether messages are also printed on standard error.
  bool echo_messages = false;

  // "Layout_Monitor": every start, step and finish in order ("start <steps>
  // <title>", "step <n>", "finish"); a step answers -1 (cancelled) once
  // cancel_monitor_after steps have been taken, when that is 0 or more.
  std::vector<std::string> monitor_log;
  int cancel_monitor_after = -1;
  int monitor_steps_taken = 0;
  int monitor_steps_total = 0;
  // Whether the monitor prints its progress on standard error.
  bool echo_monitor = false;

  // "LW Image List": the images loaded so far, in load order.
  std::vector<std::unique_ptr<StandinImage>> images;

  // Scene settings the renderer and "LW Scene Info 2" read:
  // "RayRecursionLimit n" (default 16; the record's recursion depth) and
  // "Antialiasing n" (n x n samples a pixel, the record's samples per
  // pixel; default 1).
  int ray_recursion_limit() const;
  int antialiasing() const;
  // The ambient light, "AmbientColor r g b" times "AmbientIntensity a".
  void ambient(double rgb[3]) const;

  // An error line through "Info Messages".
  void report_error(const std::string &text);

  // "File Request": the answers to the requests in turn, one full path
  // each (with none left a request is cancelled), and the title of every
  // request made.
  std::vector<std::string> file_answers;
  std::vector<std::string> file_requests;
  // The files of the command's run: an answer naming one of its inputs is
  // refused, and the answer to a "Save..." request becomes an output of
  // the run (refused when it names another output or has no folder to go
  // to). None: answers are handed out as given.
  RunFiles *run_files = nullptr;

  HostItemID item_id(const SceneItem &item) const;
  const SceneItem *item(HostItemID id) const;
  // The item's parameter by code at a time (see HOST_PARAM_...).
  void item_param(const SceneItem &item, int code, double time, double out[3]) const;

 private:
  StandinHost *previous_;
};
