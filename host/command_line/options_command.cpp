#include "host/command_line/options_command.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "host/command_line/scene_commands.h"
#include "host/module/module_loader.h"
#include "host/module/plugin_server.h"
#include "host/module/standin_host.h"
#include "host/panels/panel_services.h"
#include "host/platform/os_standin.h"
#include "host/render/frame_runner.h"
#include "host/scene/memory_states.h"
#include "host/scene/scene.h"

// An option paired with an empty text is a plain switch; the others name the value they take.
const CommandSpec kOptionsCommandSpec = {
    "options",
    {"SCENE"},
    {{"--plugin", "N"},
     {"--script", "FILE"},
     {"--png", "PANEL.png"},
     {"-o", "OUT.lws"},
     {"--answer", "PATH"},
     {"--temp", "DIR"},
     {"--content", "DIR"},
     {"--debug-palette", ""},
     {"--list", ""}},
    "(--plugin N [--script FILE] [--png PANEL.png] [-o OUT.lws] [--answer PATH] [--temp DIR] "
    "[--content DIR] [--debug-palette] | --list)",
    run_options_command,
    "Opens the options panel of the scene's N-th plug-in block (1 is the first 'Plugin'\n"
    "line; --list lists the blocks) as the host does, runs the input script (README.md\n"
    "gives its items) and prints 'ok' or 'cancelled'. --png writes the panel's picture\n"
    "as it closed, in its window, -o the scene with the block as the instance saves it\n"
    "afterwards (object names renamed where they would not find their files from OUT's\n"
    "folder). The file requester answers --answer PATH; 'Temp' is --temp DIR (else\n"
    "$TMPDIR, else /tmp). --debug-palette draws each palette index in its own hue.",
    "build/host/osmira-host options examples/ocean.lws --plugin 2 --png build/panel.png"};

namespace {

// Bounds of a script: a line's length and the number of items.
const size_t kScriptLineLimit = 4096;
// Counts items and not lines: each typed character makes two, so "type hello" adds ten.
const size_t kScriptItemLimit = 1000000;
// Measured in bytes over the whole file, once it has been read.
const size_t kScriptBytesLimit = 16 * 1024 * 1024;

int usage(std::ostream &err, const std::string &reason) { return usage_error(err, reason); }

// Reads a whole number between low and high; out changes only on success. Base 0 lets the prefix
// choose the base: "16" and "0x10" both give 16, and "010" gives 8.
bool to_int(const std::string &text, long low, long high, int &out) {
  if (text.empty()) return false;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 0);
  // *end is not null when characters are left over, as in "12x".
  if (*end || errno || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// The keys a script names, with the host's codes.
struct NamedKey {
  const char *name;
  int code;
};
const NamedKey kNamedKeys[] = {
    {"Backspace", 8}, {"Tab", 9},        {"Enter", 13},  {"Escape", 27},   {"Space", 32},
    {"Left", 0x1010}, {"Right", 0x1011}, {"Up", 0x1012}, {"Down", 0x1013}, {"Delete", 0x1020},
    {"Help", 0x1021}, {"F1", 0x1001},    {"F2", 0x1002}, {"F3", 0x1003},   {"F4", 0x1004},
    {"F5", 0x1005},   {"F6", 0x1006},    {"F7", 0x1007}, {"F8", 0x1008},   {"F9", 0x1009},
    {"F10", 0x100A},  {"F11", 0x100B},   {"F12", 0x100C}};

// A key: one character, a key's name (Tab, Backspace, Enter, Escape, the
// arrows, Delete, F1 to F12), or its code as a number.
bool to_key(const std::string &text, int &out) {
  // A single character is tested first, so "8" is the key of that digit (code 56), while "0x8" is
  // code 8.
  if (text.size() == 1) {
    // The cast keeps bytes above 127 from becoming negative codes.
    out = static_cast<unsigned char>(text[0]);
    return true;
  }
  // Names are matched with their capitals: "tab" is no name, and fails as a number too.
  for (const NamedKey &k : kNamedKeys)
    if (text == k.name) {
      out = k.code;
      return true;
    }
  return to_int(text, 0, 0xFFFF, out);
}

// The scene's plug-in blocks, one a line: number, class, server, owner.
void list_blocks(std::ostream &out, const Scene &scene) {
  // Numbered from 1, as --plugin expects.
  for (size_t i = 0; i < scene.plugins.size(); ++i) {
    const ScenePluginBlock &b = scene.plugins[i];
    out << "  " << i + 1 << "  " << b.class_name << "  " << b.server_name << "  "
        << (b.owner >= 0 ? scene.items[size_t(b.owner)].name : std::string("(scene)")) << "\n";
  }
}

bool read_file(const std::string &path, std::string &text, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  if (text.size() > kScriptBytesLimit) {
    error = path + ": the script is too long";
    return false;
  }
  return true;
}

// Text after position `at`, less the blanks around it; a text in double
// quotes is taken without them and `rest` gets what follows.
bool quoted_text(const std::string &line, size_t at, std::string &text, std::string &rest) {
  // Fails when the first character after the blanks is no quote, when no closing quote follows or
  // when nothing stands between the two; text and rest are then unchanged. There is no escape, so
  // a caption cannot hold a double quote. For click "Save as" x, starting after the verb, text is
  // Save as and rest is the blank and x.
  const size_t begin = line.find_first_not_of(" \t", at);
  if (begin == std::string::npos || line[begin] != '"') return false;
  const size_t end = line.find('"', begin + 1);
  if (end == std::string::npos || end == begin + 1) return false;
  text = line.substr(begin + 1, end - begin - 1);
  rest = line.substr(end + 1);
  return true;
}

// Blanks and tabs only; a text of nothing else gives an empty string.
std::string trimmed(const std::string &text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

// Appends to items, and after a failure the items of the earlier lines are still there. A line
// takes one of three forms: a quoted caption, the rest of the line taken whole (shot, type), or
// separate words checked against the verb.
bool parse_input_script(const std::string &text, std::vector<StandinInput> &items,
                        std::string &error) {
  using namespace standin_input;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = "script line " + std::to_string(number) + ": ";
    if (line.size() > kScriptLineLimit) {
      error = where + "the line is too long";
      return false;
    }
    // getline removes only the line feed, so a script with CRLF line ends would otherwise keep a
    // carriage return in its last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    std::vector<std::string> a;
    // Marks where this line's items begin, for the numbering at the end of the loop.
    const size_t first_item = items.size();
    // Only white space can stand before the verb, so the first match is the verb itself.
    const size_t after_verb = line.find(verb) + verb.size();
    std::string caption, rest;
    // Without a quoted caption click and choose fall through to the branch for words, where they
    // take coordinates.
    if ((verb == "click" || verb == "choose" || verb == "menu") &&
        quoted_text(line, after_verb, caption, rest)) {
      if (verb == "click" && trimmed(rest).empty()) {
        items.push_back(click_caption(caption));
      } else {
        const std::string given = trimmed(rest);
        std::string entry = given, after;
        // The entry may be quoted or bare: "Fast one" and Fast one give the same entry. Text after
        // a closing quote empties the entry, which is refused below.
        if (quoted_text(given, 0, entry, after) && !trimmed(after).empty()) entry.clear();
        if (verb == "click" || entry.empty()) {
          error = where + "bad arguments to '" + verb + "'";
          return false;
        }
        items.push_back(verb == "menu" ? menu_caption(caption, entry)
                                       : choose_caption(caption, entry));
      }
    } else if (verb == "shot") {
      // Taken from the line and not word by word, so a file name may hold blanks.
      const std::string path = trimmed(line.substr(after_verb));
      if (path.empty()) {
        error = where + "'shot' needs a file name";
        return false;
      }
      items.push_back(shot(path));
    } else if (verb == "type") {
      // The rest of the line, after one blank, as typed characters.
      const size_t at = line.find("type") + 4;
      // Exactly one character after the verb is skipped; with two blanks before ab, the second
      // blank is typed as well. Nothing after the verb gives no items.
      const std::string typed = at < line.size() ? line.substr(at + 1) : "";
      for (char c : typed) {
        items.push_back(key_down(static_cast<unsigned char>(c)));
        items.push_back(key_up(static_cast<unsigned char>(c)));
      }
    } else {
      for (std::string w; words >> w;) a.push_back(w);
      // The third value keeps this preset when a line gives only two numbers.
      int v[3] = {0, 0, 0x20};
      // Fills v from the words and fails when their number is outside need to most or one of them
      // is no number in range.
      auto ints = [&](size_t need, size_t most) {
        if (a.size() < need || a.size() > most) return false;
        for (size_t i = 0; i < a.size(); ++i)
          if (!to_int(a[i], -100000, 100000, v[i])) return false;
        return true;
      };
      // Each branch sets ok while testing its verb. A known verb with bad arguments makes ok
      // false, so no later branch is taken and the error follows the chain; an unknown verb leaves
      // ok true and reaches the last branch.
      bool ok = true;
      if (verb == "move" && (ok = ints(2, 2))) {
        items.push_back(move(v[0], v[1]));
      } else if ((verb == "down" || verb == "up" || verb == "click") && (ok = ints(2, 3))) {
        if (verb != "up") items.push_back(down(v[0], v[1], v[2]));
        // The move goes in before the down just added: "click 10 20" becomes move, down, up, all
        // at 10, 20.
        if (verb == "click") items.insert(items.end() - 1, move(v[0], v[1]));
        if (verb != "down") items.push_back(up(v[0], v[1], v[2]));
      } else if (verb == "choose" && (ok = ints(3, 3))) {
        items.push_back(choose(v[0], v[1], v[2]));
      } else if (verb == "wait" && (ok = ints(1, 1) && v[0] >= 0)) {
        items.push_back(wait(v[0]));
      } else if (verb == "qualifiers" && (ok = ints(1, 1))) {
        items.push_back(qualifiers(v[0]));
      } else if ((verb == "key" || verb == "keydown" || verb == "keyup") &&
                 (ok = a.size() == 1 && to_key(a[0], v[0]))) {
        // "key" adds both items, down before up; the other two verbs add one each.
        if (verb != "keyup") items.push_back(key_down(v[0]));
        if (verb != "keydown") items.push_back(key_up(v[0]));
      } else if (verb == "ok" && (ok = a.empty())) {
        items.push_back(host_ok());
      } else if (verb == "cancel" && (ok = a.empty())) {
        items.push_back(host_cancel());
      } else if (verb == "callback" && (ok = a.empty())) {
        items.push_back(host_callback());
      } else if (ok) {
        error = where + "unknown item '" + verb + "'";
        return false;
      }
      if (!ok) {
        error = where + "bad arguments to '" + verb + "'";
        return false;
      }
    }
    for (size_t i = first_item; i < items.size(); ++i) items[i].line = number;
    // Tested after the whole line is added, so the list can pass the limit by one line's items
    // before it is refused.
    if (items.size() > kScriptItemLimit) {
      error = where + "the script has too many items";
      return false;
    }
  }
  return true;
}

int run_options_command(const ParsedCommand &command, const CommandContext &context) {
  std::ostream &out = context.out;
  std::ostream &err = context.err;
  const std::string &module_path = context.module_path;
  auto value = [&command](const char *option) {
    return command.has(option) ? command.value(option) : std::string();
  };
  const std::string scene_path = command.operands.empty() ? "" : command.operands[0];
  const std::string plugin_text = value("--plugin"), script_path = value("--script"),
                    png_path = value("--png"), out_path = value("-o");
  std::string temp_dir = value("--temp");
  std::vector<std::string> answers;
  if (command.has("--answer")) answers.push_back(command.value("--answer"));
  // Handled before the module is loaded, so the blocks can be listed without one.
  if (command.has("--list")) {
    Scene scene;
    std::string error;
    if (!read_scene(scene_path, scene, error)) {
      err << "osmira-host: " << error << "\n";
      return 1;
    }
    out << scene_path << " has " << scene.plugins.size() << " plug-in blocks:\n";
    list_blocks(out, scene);
    return 0;
  }
  if (plugin_text.empty()) return usage(err, "options needs --plugin N (or --list)");
  // Every palette index its own hue: shows which colour each pixel was
  // drawn with.
  standin_use_debug_palette(command.has("--debug-palette"));
  int plugin = 0;
  // The upper end is checked later, when the scene has told how many blocks it has.
  if (!to_int(plugin_text, 1, INT_MAX, plugin))
    return usage(err, "--plugin needs a block number from 1");

  std::vector<StandinInput> script;
  std::string error;
  if (!script_path.empty()) {
    std::string text;
    if (!read_file(script_path, text, error) || !parse_input_script(text, script, error)) {
      err << "osmira-host: " << script_path << ": " << error << "\n";
      return 1;
    }
  }
  // A script that leaves the panel open ends with a cancel.
  script.push_back(standin_input::host_cancel());

  SceneReadOptions options;
  if (!scene_read_options(command, options, error)) return usage(err, error);
  // Refused before the module and scene are loaded, and so before any panel work is done.
  if (!png_path.empty() && !png_name(png_path))
    return usage(err, "--png " + png_path +
                          ": the picture is written as PNG: give a name "
                          "ending in .png");
  LoadedModule module;
  if (!module.load(module_path, error)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  StandinHost host;
  host.echo_messages = true;
  if (!read_scene(scene_path, host.scene, error, options)) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  // Every output is checked before the panel runs: none may replace the
  // scene, an object, the module, the script or another output.
  RunFiles files;
  add_scene_inputs(files, host.scene, module_path);
  files.add_input(script_path, "the script");
  for (const char *option : {"--png", "-o"}) {
    const std::string path = value(option);
    if (!path.empty() && !files.claim_output(path, option, error)) {
      err << "osmira-host: " << option << " " << error << "\n";
      return 1;
    }
  }
  host.run_files = &files;
  if (static_cast<size_t>(plugin) > host.scene.plugins.size()) {
    err << "osmira-host: " << scene_path << " has " << host.scene.plugins.size()
        << " plug-in blocks; there is no block " << plugin << ". They are:\n";
    list_blocks(err, host.scene);
    return 1;
  }
  const size_t folder_end = scene_path.find_last_of('/');
  // The scene's folder with its slash: "examples/ocean.lws" gives "examples/", and a bare
  // "ocean.lws" gives "./".
  host.directories["Content"] =
      folder_end == std::string::npos ? "./" : scene_path.substr(0, folder_end + 1);
  if (temp_dir.empty()) {
    const char *tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as not set.
    temp_dir = tmp && *tmp ? tmp : "/tmp";
  }
  // temp_dir cannot be empty by now, which back() needs.
  if (temp_dir.back() != '/') temp_dir += '/';
  host.directories["Temp"] = temp_dir;
  host.file_answers = answers;

  // The scene's other plug-ins live while the panel is open, as in the
  // host: Floatwise records its motion over the scene's ocean. One that
  // cannot start leaves the panel to open without the rest.
  FrameRunner scene_plugins(host, module);
  if (!scene_plugins.start(error)) {
    err << "osmira-host: " << error << "; the panel opens without the scene's other plug-ins\n";
    // Emptied because the same string is used for the errors of the steps below.
    error.clear();
  }

  // A reference into the scene's list, used after the panel too, so the list must not change size
  // meanwhile.
  const ScenePluginBlock &block = host.scene.plugins[plugin - 1];
  PluginServer server;
  if (!server.activate(module, block.class_name, block.server_name, error)) {
    err << "osmira-host: " << scene_path << ":" << block.header_line + 1 << ": " << error << "\n";
    return 1;
  }
  const HostItemID owner =
      block.owner >= 0 ? host.item_id(host.scene.items[block.owner]) : HOST_ITEM_NONE;
  // Once this succeeds, every way out has to destroy the instance, the early returns included.
  HostInstance instance = server.create(owner, error);
  if (!instance) {
    err << "osmira-host: " << error << "\n";
    return 1;
  }
  TextStateBuffer input(block.body);
  if (const char *failed = server.load(instance, input.load_state())) {
    err << "osmira-host: " << server.name() << ": " << failed << "\n";
    server.destroy(instance);
    return 1;
  }

  // Both counts are taken before the panel opens: with 2 panels so far, this run's panel is the
  // one at index 2.
  const size_t panels_before = standin_panel_count();
  const size_t boxes_before = os_message_boxes().size();
  // Must come before open_options, during which the script is played.
  standin_set_script(script);
  const int opened = server.open_options(module, instance);
  StandinPanel *panel =
      standin_panel_count() > panels_before ? standin_panel_at(panels_before) : nullptr;
  // A fault the module's guard caught is shown in a message box
  // ("Fatal Exception: <kind>"): said as what it was.
  std::string fault;
  const std::vector<OsMessageBox> &boxes = os_message_boxes();
  // Looks only at boxes added since the count and stops at the first fault. The prefix is 17
  // characters long and the kind runs to the end of its line; with no line end the length is huge
  // and substr takes all that is left.
  for (size_t i = boxes_before; i < boxes.size() && fault.empty(); ++i)
    if (boxes[i].text.rfind("Fatal Exception: ", 0) == 0)
      fault = boxes[i].text.substr(17, boxes[i].text.find('\n') - 17);
  // Tested before the missing panel, because a fault may be why there is none and is the more
  // exact reason.
  if (!fault.empty()) {
    err << "osmira-host: " << server.name() << ": a fault was caught in its options (" << fault
        << ")" << (panel ? "; its panel was closed" : "") << "\n";
    server.destroy(instance);
    return 1;
  }
  if (opened < 0 || !panel) {
    err << "osmira-host: " << server.name() << " opened no options panel\n";
    server.destroy(instance);
    return 1;
  }
  // Stops before anything is written, so a script that went wrong leaves no picture and no scene.
  if (!standin_script_error().empty()) {
    err << "osmira-host: " << script_path << ": " << standin_script_error() << "\n";
    server.destroy(instance);
    return 1;
  }
  const bool accepted = panel->result > 0;
  int code = 0;
  // A failed picture sets the exit code, but the scene is still tried.
  if (!png_path.empty() && !standin_write_png(panel, png_path, error)) {
    err << "osmira-host: " << error << "\n";
    code = 1;
  }
  if (!out_path.empty()) {
    TextStateBuffer output;
    // Done for a cancelled panel as well: the block is written as the instance holds it then.
    const char *failed = server.save(instance, output.save_state());
    if (failed) {
      err << "osmira-host: " << server.name() << ": " << failed << "\n";
      code = 1;
    } else {
      std::vector<std::vector<std::string>> bodies;
      for (const ScenePluginBlock &b : host.scene.plugins) bodies.push_back(b.body);
      // The other blocks keep the lines that were read; only the opened block gets new ones.
      bodies[plugin - 1] = output.lines();
      // Changes file names in the scene, so it has to come before the scene's bytes are made.
      relocate_scene_files(host.scene, out_path);
      // Every other line as it was read, with its own line end.
      if (!write_file_bytes(out_path, scene_bytes_with_blocks(host.scene, bodies), error)) {
        err << "osmira-host: " << error << "\n";
        code = 1;
      }
    }
  }
  server.destroy(instance);
  // The panel's outcome once everything asked for is written.
  if (code == 0) out << (accepted ? "ok" : "cancelled") << "\n";
  return code;
}
