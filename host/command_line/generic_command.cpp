#include "host/command_line/generic_command.h"

#include <ostream>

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
  runner.displace(framed ? frame : host.scene.first_frame);
  HostLayoutGeneric local = {refuse_save_scene, refuse_load_scene};
  server->activate(1, StandinHost::global_func(), &local, module.server_data());
  for (const HostMessage &message : host.messages)
    if (message.kind == "error") return 1;
  return out ? 0 : 1;
}
