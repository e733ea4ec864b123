/*
 * Runs one named generic server of the module on a scene. The frame option is parsed first, then
 * the module and server are found, then the scene is read; the range check has to wait for the
 * scene. A FrameRunner brings the scene to the chosen frame before the server is activated, so the
 * server finds it already displaced. Bad options end with usage_error's result, later failures
 * with 1.
 */
#include "host/command_line/generic_command.h"

#include <ostream>

#include "host/command_line/scene_commands.h"
#include "host/module/module_loader.h"
#include "host/module/standin_host.h"
#include "host/render/frame_runner.h"
#include "sdk/host_handlers.h"

namespace {

// The generic activation's local record. The stand-in saves and loads no
// scene on a plug-in's behalf: both report failure.
int refuse_save_scene(const char *) { return 0; }
int refuse_load_scene(const char *, const char *) { return 0; }

}  // namespace

int run_generic_command(const ParsedCommand &command, const CommandContext &context) {
  std::ostream &out = context.out;
  std::ostream &err = context.err;
  const std::string &scene_path = command.operands[0], &server_name = command.operands[1];
  int frame = 0;
  std::string reason;
  bool framed = command.has("--frame");
  if (framed && !parse_frame_option("--frame", command.value("--frame"), frame, reason))
    return usage_error(err, reason);
  const std::string &module_path = context.module_path;

  LoadedModule module;
  std::string error;
  if (!module.load(module_path, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  const HostServerRecord *server = module.find_server(HOST_CLASS_LAYOUT_GENERIC, server_name);
  if (!server || !server->activate) {
    std::string names;
    // The server table has no count: it ends at the record whose class_name is null.
    for (const HostServerRecord *r = module.descriptor()->servers; r->class_name; ++r)
      if (std::string(r->class_name) == HOST_CLASS_LAYOUT_GENERIC)
        names += (names.empty() ? "" : ", ") + std::string(r->server_name);
    err << "osmira-host: the module has no " << HOST_CLASS_LAYOUT_GENERIC << " server '"
        << server_name << "'; "
        << (names.empty()
                ? "it has none"
                : "its " + std::string(HOST_CLASS_LAYOUT_GENERIC) + " servers are " + names)
        << "\n";
    return 1;
  }
  SceneReadOptions options;
  if (!scene_read_options(command, options, error)) return usage_error(err, error);
  StandinHost host;
  host.echo_messages = true;
  if (!read_scene(scene_path, host.scene, error, options)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  // The answer the file requester gives may not be one of the run's files.
  RunFiles files;
  add_scene_inputs(files, host.scene, module_path);
  // The host keeps a pointer, so files has to outlive the activation below.
  host.run_files = &files;
  // Both ends are allowed: a scene of frames 1 to 60 takes 1 and 60 and refuses 0 and 61.
  if (framed && (frame < host.scene.first_frame || frame > host.scene.last_frame)) {
    err << "osmira-host: --frame " << command.value("--frame") << ": frame " << frame
        << " is outside the scene's frames " << host.scene.first_frame << " to "
        << host.scene.last_frame << "\n";
    return 1;
  }
  if (command.has("--answer")) host.file_answers.push_back(command.value("--answer"));
  FrameRunner runner(host, module);
  if (!runner.start(error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  // The runner must have started before it can displace the scene.
  runner.displace(framed ? frame : host.scene.first_frame);
  HostLayoutGeneric local = {refuse_save_scene, refuse_load_scene};
  server->activate(1, StandinHost::global_func(), &local, module.server_data());
  // The exit code comes from the messages the host recorded while the server ran.
  for (const HostMessage &message : host.messages)
    if (message.kind == "error") return 1;
  // A stream that failed while writing also gives 1.
  return out ? 0 : 1;
}
