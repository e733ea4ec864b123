/*
 * Holds the table of commands and sends the argument words to one of them. The words --module,
 * --help and -h are taken out first, the first word left picks a CommandSpec, parse_command sorts
 * the remaining words, and the spec's run function gets the result with the context. The module
 * path must be settled in the context before that call, because info and resave load the module
 * from it. Those two are carried out here, while the table points to functions declared elsewhere
 * for the rest.
 */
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

// Pads to eight digits, so 26 gives 0x0000001A; with the prefix and the closing null that is 11 of
// the buffer's 16 bytes.
std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

// The machine value is printed without padding, unlike the sync word. Servers are numbered from 1
// in table order, up to the record with a null class_name.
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
  // When create fails it has filled error, so the caller gets its reason unchanged.
  HostInstance instance = server.create(owner, error);
  if (!instance) return false;
  TextStateBuffer input(body);
  // A null result means success and any other is the reason as text; each later step runs only
  // while failed is still null.
  const char *failed = server.load(instance, input.load_state());
  if (!failed && binary) {
    // The second instance knows nothing but what the bytes hold, so a setting the binary encoding
    // drops is missing from the text saved below.
    BinaryStateBuffer bytes;
    failed = server.save(instance, bytes.save_state());
    // The swap happens even when the save failed, which leaves exactly one live instance for the
    // common destroy below.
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
  // Reached only on success: after a failure renewed is as the caller passed it.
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

// Builds one body for each plug-in block and writes the scene with them in a single step at the
// end. A return before that step leaves OUT unwritten.
int command_resave(const LoadedModule &module, const ParsedCommand &command,
                   const CommandContext &context) {
  const std::string &scene_path = command.operands[0], &out_path = command.operands[1];
  const bool binary = command.has("--binary");
  std::ostream &err = context.err;
  StandinHost host;
  host.echo_messages = true;
  std::string error;
  // A resave passes the settings through and keeps every other line: it
  // needs no geometry, and an object file that is not at hand is no error.
  SceneReadOptions options;
  options.geometry = false;
  if (!scene_read_options(command, options, error)) return usage_error(err, error);
  if (!read_scene(scene_path, host.scene, error, options)) return run_error(err, error);
  // Never over the scene, an object it loads or the module.
  RunFiles files;
  add_scene_inputs(files, host.scene, context.module_path);
  if (!files.claim_output(out_path, "OUT", error)) return run_error(err, error);
  std::vector<std::vector<std::string>> bodies;
  // Each turn either adds exactly one body or ends the command, so bodies stays in step with the
  // scene's blocks and entry i belongs to block i.
  for (const ScenePluginBlock &block : host.scene.plugins) {
    if (!module_serves_class(module, block.class_name)) {
      bodies.push_back(block.body);  // the host's own: kept as it is
      continue;
    }
    PluginServer server;
    std::string where = scene_path + ":" + std::to_string(block.header_line + 1) + ": ";
    // A server of a class the module does serve but that cannot be activated stops the resave,
    // whereas a failed pass below only warns.
    if (!server.activate(module, block.class_name, block.server_name, error))
      return run_error(err, where + error);
    // A negative owner index means the block belongs to no item.
    HostItemID owner =
        block.owner >= 0 ? host.item_id(host.scene.items[block.owner]) : HOST_ITEM_NONE;
    std::vector<std::string> renewed;
    if (pass_block(server, owner, block.body, binary, renewed, error)) {
      bodies.push_back(renewed);
    } else {
      // The warning does not change the exit code: the resave still returns 0 if the file is
      // written.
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
  return command_resave(module, command, context);
}

}  // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// Building it then, rather than at start-up, lets it copy kOptionsCommandSpec from another source
// file without depending on which file is initialised first, provided nothing calls this during
// static initialisation.
const std::vector<CommandSpec> &host_command_specs() {
  static const std::vector<CommandSpec> commands = {
      {"info",
       {},
       {},
       "",
       run_info_command,
       "Loads the module and prints its descriptor (sync word, version, machine) and its\n"
       "servers, one line each: number, class, name.",
       "build/host/osmira-host info"},
      {"resave",
       {"SCENE", "OUT"},
       {{"--binary", ""}, {"--content", "DIR"}},
       "[--binary] [--content DIR]",
       run_resave_command,
       "Loads every plug-in block of the scene into a fresh instance of its server, saves\n"
       "it back and writes the scene to OUT, every other line as it was read (--binary\n"
       "passes each instance through the binary encoding on the way). Object files are\n"
       "not read. OUT may not be the scene, an object or the module.",
       "build/host/osmira-host resave examples/ocean.lws build/ocean_resaved.lws"},
      {"render",
       {"SCENE"},
       {{"--frame", "N"},
        {"--frames", "A-B"},
        {"--size", "WxH"},
        {"--aa", "N"},
        {"--threads", "N"},
        {"--rays", "own|embree"},
        {"--content", "DIR"},
        {"-o", "OUT.png"}},
       "[--frame N | --frames A-B] [--size WxH] [--aa N] [--threads N] [--rays own|embree] "
       "[--content DIR] -o OUT.png",
       run_render_command,
       "Renders frames of the scene (by default its first) and writes each as a PNG.\n"
       "'%d' in OUT numbers the frames, '%04d' with four digits; more than one frame\n"
       "needs one. --size sets the frame size, --aa N the N x N samples a pixel,\n"
       "--threads the threads (by default every core), --rays the ray queries (Embree\n"
       "where the build has it, else our own hierarchy). Files the scene names are\n"
       "looked for in its folder, the folders above it, then --content DIR.",
       "build/host/osmira-host render examples/ocean.lws --frames 1-2 --size 320x180 -o "
       "build/ocean_%04d.png"},
      {"points",
       {"SCENE"},
       {{"--object", "NAME"}, {"--frame", "N"}, {"--content", "DIR"}},
       "--object NAME --frame N [--content DIR]",
       run_points_command,
       "Prints the object's points at the frame, one 'x y z' line each, in world\n"
       "coordinates: after displacement and after the item-motion plug-ins.",
       "build/host/osmira-host points examples/ocean.lws --object buoy --frame 1"},
      {"motion",
       {"SCENE"},
       {{"--item", "NAME"}, {"--frames", "A-B"}, {"--content", "DIR"}},
       "--item NAME --frames A-B [--content DIR]",
       run_motion_command,
       "Prints, per frame, the frame number, the item's position and its rotation\n"
       "(heading, pitch, bank in radians) after the item-motion plug-ins.",
       "build/host/osmira-host motion examples/ocean.lws --item buoy --frames 1-3"},
      {"generic",
       {"SCENE", "SERVER"},
       {{"--answer", "PATH"}, {"--frame", "N"}, {"--content", "DIR"}},
       "[--answer PATH] [--frame N] [--content DIR]",
       run_generic_command,
       "Activates the module's generic (LayoutGeneric) server on the scene at the frame\n"
       "(by default its first). The host's file requester answers --answer PATH (without\n"
       "it the request is cancelled). A SERVER the module has not is refused with the\n"
       "list of those it has (here KV_HalcyraExport, the scene exporter, which writes\n"
       "the engine's input files beside PATH).",
       "build/host/osmira-host generic examples/ocean.lws KV_HalcyraExport --answer "
       "build/ocean.dat"},
      kOptionsCommandSpec,
  };
  return commands;
}

// Takes --module and the help words wherever they stand, before a command's own parser sees the
// rest. A command option therefore cannot have one of these words as its value.
int run_host_command(int argc, char **argv, CommandContext &context) {
  std::vector<std::string> words;
  bool module_given = false, help = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--module") {
      if (module_given) return usage_error(context.err, "--module is given twice");
      if (i + 1 >= argc) return usage_error(context.err, "--module needs PATH");
      module_given = true;
      // Steps over the path as well, so it is not taken for a command or an operand.
      context.module_path = argv[++i];
    } else if (word == "--help" || word == "-h") {
      help = true;
    } else {
      words.push_back(word);
    }
  }
  const std::vector<CommandSpec> &commands = host_command_specs();
  // named is the place of the command's name: 1 in "help render", 0 in "render --help".
  if (help || (!words.empty() && words[0] == "help")) {
    // "help COMMAND" (or "COMMAND ... --help") explains one command.
    size_t named = !words.empty() && words[0] == "help" ? 1 : 0;
    // With --help the words after the name are dropped: "render a.lws --help" shrinks to "render".
    // Without it, "help render a.lws" keeps the third word and is refused below.
    if (help && words.size() > named + 1) words.resize(named + 1);
    if (words.size() > named + 1)
      return usage_error(context.err,
                         "unexpected argument '" + words[named + 1] + "' (help takes one command)");
    // Not so for a bare "help" (one word, named 1) or a bare --help (no words, named 0): both go
    // on to the general usage text.
    if (words.size() == named + 1) {
      for (const CommandSpec &spec : commands)
        if (spec.name == words[named]) {
          context.out << command_help_text(spec);
          return 0;
        }
      return usage_error(context.err, "unknown command '" + words[named] + "'");
    }
    context.out << usage_text(commands)
                << "--module PATH picks the module; by default the osmira.p beside the "
                   "program.\n'osmira-host help COMMAND' explains a command, with an "
                   "example.\n";
    return 0;
  }
  if (words.empty()) return usage_error(context.err, "no command given");
  // Names are compared whole, so a shortened command name is unknown.
  for (const CommandSpec &spec : commands) {
    if (spec.name != words[0]) continue;
    ParsedCommand parsed;
    std::string reason;
    // The command's name is left out: the parser gets only what follows it.
    if (!parse_command(spec, std::vector<std::string>(words.begin() + 1, words.end()), parsed,
                       reason))
      return usage_error(context.err, reason);
    return spec.run(parsed, context);
  }
  return usage_error(context.err, "unknown command '" + words[0] + "'");
}

// Leaves the context's terminal setting at its default and does not switch on the echo of message
// boxes, so a caller with its own streams has to set these itself.
int run_host_command(int argc, char **argv, std::ostream &out, std::ostream &err) {
  CommandContext context{default_module_path(), out, err};
  return run_host_command(argc, argv, context);
}

int run_host_command(int argc, char **argv) {
  // Switched on before any command runs, so boxes shown while the module loads are echoed too.
  os_echo_message_boxes(true);
  CommandContext context{default_module_path(), std::cout, std::cerr};
  // Standard error is what is tested, so redirecting standard output to a file does not change the
  // setting.
  context.terminal = isatty(STDERR_FILENO) != 0;
  return run_host_command(argc, argv, context);
}
