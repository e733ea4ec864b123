/*
 * Runs one generic server of the module on a scene and turns the outcome into an exit code. The
 * arguments are parsed in full first, then the module is loaded and the server looked up, so a
 * wrong server name is found before the scene is read. The scene goes into a host, a frame runner
 * is started on it and displaces it to the wanted frame, and only then is the server activated.
 * Usage mistakes give 2; failures and errors reported by the server give 1.
 */
#include "host/generic_command.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>

#include "host/frame_runner.h"
#include "host/module_loader.h"
#include "host/standin_host.h"
#include "sdk/host_handlers.h"

const char kGenericCommandUsage[] =
    "       osmira-host [--module PATH] generic SCENE SERVER [--answer PATH] [--frame N]\n";

namespace {

int usage(std::ostream &err, const std::string &reason) {
  err << "osmira-host: " << reason << "\nusage:\n" << kGenericCommandUsage;
  return 2;
}

}  // namespace

int run_generic_command(const std::vector<std::string> &args, const std::string &module_path,
                        std::ostream &out, std::ostream &err) {
  std::string scene_path, server_name, answer, frame_text;
  // These record that an option was given at all, so "--frame 0" can be told from no --frame,
  // which means the scene's first frame.
  bool answered = false, framed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--answer" || a == "--frame") {
      // The next argument is taken as the value whatever it looks like, so "--frame -5" is read as
      // frame -5 and not as an unknown option. A repeated option replaces the earlier value.
      if (i + 1 >= args.size()) return usage(err, a + " needs a value");
      (a == "--answer" ? answer : frame_text) = args[++i];
      (a == "--answer" ? answered : framed) = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage(err, "unknown option '" + a + "'");
    } else if (scene_path.empty()) {
      scene_path = a;
    } else if (server_name.empty()) {
      server_name = a;
    } else {
      return usage(err, "unexpected argument '" + a + "'");
    }
  }
  if (scene_path.empty() || server_name.empty()) return usage(err, "generic needs SCENE SERVER");
  int frame = 0;
  if (framed) {
    char *end = nullptr;
    errno = 0;
    long parsed = std::strtol(frame_text.c_str(), &end, 10);
    // Refuses text with no digits, text left over after the number ("12x" stops at the 'x'), and
    // values out of range. errno catches what a long can't hold, and the int bounds matter where
    // long is wider than int.
    if (end == frame_text.c_str() || *end || errno || parsed < INT_MIN || parsed > INT_MAX)
      return usage(err, "--frame needs a frame number");
    frame = static_cast<int>(parsed);
  }

  LoadedModule module;
  std::string error;
  if (!module.load(module_path, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  const HostServerRecord *server = module.find_server(HOST_CLASS_LAYOUT_GENERIC, server_name);
  if (!server || !server->activate) {
    err << "osmira-host: the module has no " << HOST_CLASS_LAYOUT_GENERIC << " server '"
        << server_name << "'\n";
    return 1;
  }
  StandinHost host;
  host.echo_messages = true;
  if (!read_scene(scene_path, host.scene, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  // Queued before activation, since the server may ask for a file while it runs.
  if (answered) host.file_answers.push_back(answer);
  FrameRunner runner(host, module);
  if (!runner.start(error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  runner.displace(framed ? frame : host.scene.first_frame);
  server->activate(1, StandinHost::global_func(), nullptr, nullptr);
  // The verdict comes from the messages collected in the host, not from activate's return value.
  // One message of kind "error" is enough for exit code 1.
  for (const HostMessage &message : host.messages)
    if (message.kind == "error") return 1;
  return out ? 0 : 1;
}
