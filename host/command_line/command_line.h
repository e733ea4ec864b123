// The osmira-host command line: each command declares its operands and
// options in one record, from which the parser checks the words given and
// the usage text is written. A command or option joins by adding a record
// (or an option to a record) and reading its value in the command's runner.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

struct CommandOption {
  std::string name;        // "--frames"
  std::string value_name;  // "A-B"; empty for an option without a value
};

struct ParsedCommand;

// Where a command's runner writes, and how: standard error is a terminal
// (progress lines are then shown once a render has run for
// progress_after_seconds).
struct CommandContext {
  std::string module_path;
  std::ostream &out;
  std::ostream &err;
  bool terminal = false;
  double progress_after_seconds = 2.0;
};

using CommandRunner = int (*)(const ParsedCommand &command, const CommandContext &context);

struct CommandSpec {
  std::string name;
  std::vector<std::string> operands;  // "SCENE", "OUT": each one required
  std::vector<CommandOption> options;
  std::string synopsis;  // the options as the usage shows them
  CommandRunner run = nullptr;
  std::string description;  // what "help COMMAND" says of it
  std::string example;      // one command line that runs as given
};

struct ParsedCommand {
  const CommandSpec *spec = nullptr;
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;  // each option given, with its value

  bool has(const std::string &option) const { return values.count(option) != 0; }
  const std::string &value(const std::string &option) const;
};

// Parses the words after the command's name against its record: every
// operand present, no other word, each option known, given once and with
// its value. On a usage error returns false with a reason of one line.
bool parse_command(const CommandSpec &spec, const std::vector<std::string> &words,
                   ParsedCommand &parsed, std::string &reason);

// The usage text of the program with these commands.
std::string usage_text(const std::vector<CommandSpec> &commands);
// The help of one command: its usage line, what it does and an example.
std::string command_help_text(const CommandSpec &command);

// A usage error: the reason, then where to find the usage. Returns 2.
int usage_error(std::ostream &err, const std::string &reason);
// An error while running: one line. Returns 1.
int run_error(std::ostream &err, const std::string &reason);

// Values of options. Each returns false with a one-line reason that names
// the option and the text given.
bool parse_frame_option(const std::string &option, const std::string &text, int &frame,
                        std::string &reason);
bool parse_frames_option(const std::string &option, const std::string &text, int &first, int &last,
                         std::string &reason);
bool parse_size_option(const std::string &option, const std::string &text, int &width, int &height,
                       std::string &reason);
bool parse_count_option(const std::string &option, const std::string &text, int lowest, int highest,
                        int &value, std::string &reason);

// The largest side of a frame the stand-in renders.
const int kLargestFrameSide = 16384;
