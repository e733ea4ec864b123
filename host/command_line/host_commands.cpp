#include "host/command_line/host_commands.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_line/generic_command.h"
#include "host/command_line/options_command.h"
#include "host/command_line/scene_commands.h"
#include "host/module/module_loader.h"
#include "host/module/plugin_server.h"
#include "host/module/standin_host.h"
#include "host/platform/os_standin.h"
#include "host/scene/memory_states.h"
#include "host/scene/scene.h"

namespace {

std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

int command_info(const LoadedModule &module, std::ostream &out) {
  const HostModuleDescriptor *d = module.descriptor();
  char machine[16];
  std::snprintf(machine, sizeof machine, "0x%X", d->machine);
  out << "sync word: " << hex(d->sync_word) << "\n";
  out << "version: " << d->version << "\n";
  out << "machine: " << machine << "\n";
  int index = 1;
  for (const HostServerRecord *r = d->servers; r->class_name; ++r, ++index)
    out << index << " " << r->class_name << " " << r->server_name << "\n";
  return 0;
}

// Passes one block's settings through a fresh instance: load, then save
// (through the binary encoding on the way when asked). Returns false when
// the server made no instance or its load or save failed (its settings
// would then be incomplete); the reason is in error.
bool pass_block(const PluginServer &server, HostItemID owner, const std::vector<std::string> &body,
                bool binary, std::vector<std::string> &renewed, std::string &error) {
  HostInstance instance = server.create(owner, error);
  if (!instance) return false;
  TextStateBuffer input(body);
  const char *failed = server.load(instance, input.load_state());
  if (!failed && binary) {
    BinaryStateBuffer bytes;
    failed = server.save(instance, bytes.save_state());
    server.destroy(instance);
    instance = server.create(owner, error);
    if (!instance) return false;
    if (!failed) failed = server.load(instance, bytes.load_state());
  }
  TextStateBuffer output;
  if (!failed) failed = server.save(instance, output.save_state());
  server.destroy(instance);
  if (failed) {
    error = server.name() + ": " + failed;
    return false;
  }
  renewed = output.lines();
  return true;
}

// Whether the module serves any server of the class. Blocks of the
// host's own classes (lights, cameras and the like) are not the module's.
bool module_serves_class(const LoadedModule &module, const std::string &class_name) {
  for (const HostServerRecord *r = module.descriptor()->servers; r->class_name; ++r)
    if (class_name == r->class_name) return true;
  return false;
}

int command_resave(const LoadedModule &module, const std::string &scene_path,
                   const std::string &out_path, bool binary, const CommandContext &context) {
  std::ostream &err = context.err;
  StandinHost host;
  host.echo_messages = true;
  std::string error;
  if (!read_scene(scene_path, host.scene, error)) return run_error(err, error);
  // The scene may be resaved over itself (the file is replaced whole);
  // never over an object it loads or the module.
  std::vector<std::string> inputs = {context.module_path};
  for (const SceneItem &item : host.scene.items)
    if (!item.file.empty()) {
      std::string full = scene_file_path(host.scene.folder, item.file, error);
      if (!full.empty()) inputs.push_back(full);
    }
  if (!check_output_path(out_path, inputs, error)) return run_error(err, error);
  std::vector<std::vector<std::string>> bodies;
  for (const ScenePluginBlock &block : host.scene.plugins) {
    if (!module_serves_class(module, block.class_name)) {
      bodies.push_back(block.body);  // the host's own: kept as it is
      continue;
    }
    PluginServer server;
    std::string where = scene_path + ":" + std::to_string(block.header_line + 1) + ": ";
    if (!server.activate(module, block.class_name, block.server_name, error))
      return run_error(err, where + error);
    HostItemID owner =
        block.owner >= 0 ? host.item_id(host.scene.items[block.owner]) : HOST_ITEM_NONE;
    std::vector<std::string> renewed;
    if (pass_block(server, owner, block.body, binary, renewed, error)) {
      bodies.push_back(renewed);
    } else {
      err << "osmira-host: warning: " << where << error << " Its settings are kept as they were.\n";
      bodies.push_back(block.body);
    }
  }
  if (!write_file_bytes(out_path, scene_bytes_with_blocks(host.scene, bodies), error))
    return run_error(err, error);
  return 0;
}

int run_info_command(const ParsedCommand &, const CommandContext &context) {
  LoadedModule module;
  std::string error;
  if (!module.load(context.module_path, error)) return run_error(context.err, error);
  return command_info(module, context.out);
}

int run_resave_command(const ParsedCommand &command, const CommandContext &context) {
  LoadedModule module;
  std::string error;
  if (!module.load(context.module_path, error)) return run_error(context.err, error);
  return command_resave(module, command.operands[0], command.operands[1], command.has("--binary"),
                        context);
}

}  // namespace

const std::vector<CommandSpec> &host_command_specs() {
  static const std::vector<CommandSpec> commands = {
      {"info", {}, {}, "", run_info_command},
      {"resave", {"SCENE", "OUT"}, {{"--binary", ""}}, "[--binary]", run_resave_command},
      {"render",
       {"SCENE"},
       {{"--frame", "N"},
        {"--frames", "A-B"},
        {"--size", "WxH"},
        {"--aa", "N"},
        {"--threads", "N"},
        {"--rays", "own|embree"},
        {"-o", "OUT.png"}},
       "[--frame N | --frames A-B] [--size WxH] [--aa N] [--threads N] [--rays own|embree] "
       "-o OUT.png",
       run_render_command},
      {"points",
       {"SCENE"},
       {{"--object", "NAME"}, {"--frame", "N"}},
       "--object NAME --frame N",
       run_points_command},
      {"motion",
       {"SCENE"},
       {{"--item", "NAME"}, {"--frames", "A-B"}},
       "--item NAME --frames A-B",
       run_motion_command},
      {"generic",
       {"SCENE", "SERVER"},
       {{"--answer", "PATH"}, {"--frame", "N"}},
       "[--answer PATH] [--frame N]",
       run_generic_command},
      kOptionsCommandSpec,
  };
  return commands;
}

int run_host_command(int argc, char **argv, CommandContext &context) {
  std::vector<std::string> words;
  bool module_given = false, help = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--module") {
      if (module_given) return usage_error(context.err, "--module is given twice");
      if (i + 1 >= argc) return usage_error(context.err, "--module needs PATH");
      module_given = true;
      context.module_path = argv[++i];
    } else if (word == "--help" || word == "-h") {
      help = true;
    } else {
      words.push_back(word);
    }
  }
  const std::vector<CommandSpec> &commands = host_command_specs();
  if (help || (!words.empty() && words[0] == "help")) {
    if (!help && words.size() > 1)
      return usage_error(context.err, "unexpected argument '" + words[1] + "' (help takes none)");
    context.out << usage_text(commands)
                << "--module PATH picks the module; by default the osmira.p beside the "
                   "program.\n";
    return 0;
  }
  if (words.empty()) return usage_error(context.err, "no command given");
  for (const CommandSpec &spec : commands) {
    if (spec.name != words[0]) continue;
    ParsedCommand parsed;
    std::string reason;
    if (!parse_command(spec, std::vector<std::string>(words.begin() + 1, words.end()), parsed,
                       reason))
      return usage_error(context.err, reason);
    return spec.run(parsed, context);
  }
  return usage_error(context.err, "unknown command '" + words[0] + "'");
}

int run_host_command(int argc, char **argv, std::ostream &out, std::ostream &err) {
  CommandContext context{default_module_path(), out, err};
  return run_host_command(argc, argv, context);
}

int run_host_command(int argc, char **argv) {
  os_echo_message_boxes(true);
  CommandContext context{default_module_path(), std::cout, std::cerr};
  context.terminal = isatty(STDERR_FILENO) != 0;
  return run_host_command(argc, argv, context);
}
