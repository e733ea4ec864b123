/*
 * Splits the command line and hands it to the command it names. A --module option is taken out
 * first; the first remaining word picks the command, and the rest are its arguments. The info and
 * resave commands are carried out here with a module loaded on the spot, while the scene, generic
 * and options commands receive the module's path. Resave passes each plug-in block through live
 * instances and writes the scene with the renewed blocks. Usage mistakes return 2 and failures in
 * info and resave return 1.
 */
#include "host/host_commands.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/generic_command.h"
#include "host/memory_states.h"
#include "host/module_loader.h"
#include "host/options_command.h"
#include "host/platform/os_standin.h"
#include "host/plugin_server.h"
#include "host/scene.h"
#include "host/scene_commands.h"
#include "host/standin_host.h"

namespace {

const char kUsage[] =
    "usage: osmira-host [--module PATH] info\n"
    "       osmira-host [--module PATH] resave SCENE OUT [--binary]\n";

void print_usage(std::ostream &err) {
  err << kUsage << kSceneCommandsUsage << kGenericCommandUsage << kOptionsCommandUsage;
}

// Always eight digits, padded with zeros: 255 becomes "0x000000FF".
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
  // The server table has no count; a record with a null class name ends it. The numbers printed
  // start from 1.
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
  // The buffer reads the block's lines as they stand in the scene, and a null result from load
  // means success. From here on, failed holds the first failure and the later steps are skipped
  // when it is set.
  TextStateBuffer input(body);
  const char *failed = server.load(instance, input.load_state());
  if (!failed && binary) {
    BinaryStateBuffer bytes;
    failed = server.save(instance, bytes.save_state());
    // The first instance is replaced by a fresh one, so that what is saved as text below can only
    // have come through the binary form. This happens even if the binary save failed, which leaves
    // a live instance for the common destroy at the end.
    server.destroy(instance);
    instance = server.create(owner, error);
    if (!instance) return false;
    if (!failed) failed = server.load(instance, bytes.load_state());
  }
  TextStateBuffer output;
  if (!failed) failed = server.save(instance, output.save_state());
  // Reached on success and on failure alike, so the instance is released before the result is
  // judged. The caller's renewed lines are set only on success.
  server.destroy(instance);
  if (failed) {
    error = server.name() + ": " + failed;
    return false;
  }
  renewed = output.lines();
  return true;
}

// Collects the renewed blocks first and writes the output once at the end, so a server missing
// from the module stops the command with no output written. A block whose settings fail to pass is
// less serious: it gives a warning and the exit code stays 0.
int command_resave(const LoadedModule &module, const std::string &scene_path,
                   const std::string &out_path, bool binary, std::ostream &err) {
  StandinHost host;
  host.echo_messages = true;
  std::string error;
  if (!read_scene(scene_path, host.scene, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  // Holds one entry per plug-in block, in the scene's order. Both branches of the loop below must
  // add one, or later settings would land in the wrong block.
  std::vector<std::vector<std::string>> bodies;
  for (const ScenePluginBlock &block : host.scene.plugins) {
    PluginServer server;
    if (!server.activate(module, block.class_name, block.server_name, error)) {
      err << "osmira-host: " << scene_path << ":" << block.header_line + 1 << ": " << error << "\n";
      return 1;
    }
    // A negative owner means that the block belongs to no item, and it must not be used as an
    // index.
    HostItemID owner =
        block.owner >= 0 ? host.item_id(host.scene.items[block.owner]) : HOST_ITEM_NONE;
    std::vector<std::string> renewed;
    if (pass_block(server, owner, block.body, binary, renewed, error)) {
      bodies.push_back(renewed);
    } else {
      err << "osmira-host: warning: " << scene_path << ":" << block.header_line + 1 << ": " << error
          << " Its settings are kept as they were.\n";
      bodies.push_back(block.body);
    }
  }
  if (!write_text_file(out_path, scene_text_with_blocks(host.scene, bodies), error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Needs argc to be at least 1, as the program's name is skipped. Its streams come from the caller,
// so the output can be captured.
int run_host_command(int argc, char **argv, std::ostream &out, std::ostream &err) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string module_path = default_module_path();
  std::vector<std::string> rest;
  // --module is accepted anywhere in the line, even after the command's name, and the last one
  // given wins. Everything else keeps its order in rest.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--module") {
      if (i + 1 >= args.size()) {
        err << "osmira-host: --module needs a path\n";
        return 2;
      }
      module_path = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.empty()) {
    print_usage(err);
    return 2;
  }
  // Loaded only in the info and resave branches, so a usage mistake is reported without needing a
  // module.
  LoadedModule module;
  std::string error;
  if (rest[0] == "info") {
    if (!module.load(module_path, error)) {
      err << "osmira-host: " << error << "\n";
      return 1;
    }
    return command_info(module, out);
  }
  if (is_scene_command(rest[0]))
    return run_scene_command(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()),
                             module_path, out, err);
  if (rest[0] == "generic")
    return run_generic_command(std::vector<std::string>(rest.begin() + 1, rest.end()), module_path,
                               out, err);
  if (rest[0] == "options")
    return run_options_command(std::vector<std::string>(rest.begin() + 1, rest.end()), module_path,
                               out, err);
  if (rest[0] == "resave") {
    bool binary = false;
    std::vector<std::string> paths;
    // Any word but --binary counts as a path. A mistyped option therefore makes a third path, and
    // the count below turns it into a usage message.
    for (size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == "--binary")
        binary = true;
      else
        paths.push_back(rest[i]);
    }
    if (paths.size() != 2) {
      print_usage(err);
      return 2;
    }
    if (!module.load(module_path, error)) {
      err << "osmira-host: " << error << "\n";
      return 1;
    }
    return command_resave(module, paths[0], paths[1], binary, err);
  }
  err << "osmira-host: unknown command '" << rest[0] << "'\n";
  print_usage(err);
  return 2;
}

int run_host_command(int argc, char **argv) {
  // Turned on only in this form, which is bound to the standard streams; callers that pass their
  // own streams choose for themselves.
  os_echo_message_boxes(true);
  return run_host_command(argc, argv, std::cout, std::cerr);
}
