/*
 * Checks a command's words against its record and turns option texts into numbers. parse_command
 * runs first and only sorts words into operands and option values, without looking into the
 * values. The parse_..._option functions then convert one value each. They report failure by
 * returning false with a reason, which usage_error or run_error can print; the numbers they set
 * are meaningful only after true.
 */
#include "host/command_line/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>

namespace {

bool parse_int(const std::string &text, int &value) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // Requires the whole text to be a number, so "12x" fails. The comparison with INT_MIN and
  // INT_MAX matters where long is wider than int.
  if (text.empty() || end == text.c_str() || *end || errno || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

// Builds the start of a reason, as in "--frames 9-3: the first frame is after the last".
std::string quoted(const std::string &option, const std::string &text) {
  return option + " " + text + ": ";
}

}  // namespace

const std::string &ParsedCommand::value(const std::string &option) const {
  // Static, so the reference returned for an absent option stays valid. An option without a value
  // also reads as empty; has() tells the two apart.
  static const std::string none;
  auto found = values.find(option);
  return found == values.end() ? none : found->second;
}

bool parse_command(const CommandSpec &spec, const std::vector<std::string> &words,
                   ParsedCommand &parsed, std::string &reason) {
  parsed = ParsedCommand();
  // Only the address is kept, so the record must outlive the parsed command.
  parsed.spec = &spec;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string &word = words[i];
    // A dash followed by a digit is an operand, so "-5" can be given as a negative number; a lone
    // "-" is an operand too.
    if (word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9')) {
      const CommandOption *option = nullptr;
      for (const CommandOption &o : spec.options)
        if (o.name == word) option = &o;
      if (!option) {
        reason = spec.name + " has no option '" + word + "'";
        return false;
      }
      if (parsed.has(word)) {
        reason = word + " is given twice";
        return false;
      }
      std::string value;
      if (!option->value_name.empty()) {
        if (i + 1 >= words.size()) {
          reason = word + " needs " + option->value_name;
          return false;
        }
        // Takes the next word as it stands, even when it starts with a dash, so a value such as
        // "-3-8" gets through. The index moves on so that the word is not parsed again.
        value = words[++i];
      }
      // Stored even when the option has no value, since has() looks for the key.
      parsed.values[word] = value;
    } else if (parsed.operands.size() < spec.operands.size()) {
      parsed.operands.push_back(word);
    } else {
      reason = "unexpected argument '" + word + "'" +
               (spec.operands.empty() ? " (" + spec.name + " takes none)" : "");
      return false;
    }
  }
  if (parsed.operands.size() < spec.operands.size()) {
    // The number of operands given is the index of the first missing one: with one of two given,
    // operands[1] is named.
    reason = spec.name + " needs " + spec.operands[parsed.operands.size()];
    return false;
  }
  return true;
}

std::string usage_text(const std::vector<CommandSpec> &commands) {
  std::string text;
  for (size_t i = 0; i < commands.size(); ++i) {
    const CommandSpec &c = commands[i];
    // The seven spaces match the width of "usage: ", so the commands line up.
    std::string line =
        (i == 0 ? "usage: " : "       ") + std::string("osmira-host [--module PATH] ") + c.name;
    for (const std::string &operand : c.operands) line += " " + operand;
    if (!c.synopsis.empty()) line += " " + c.synopsis;
    text += line + "\n";
  }
  text += "       osmira-host --help\n";
  text += "       osmira-host help COMMAND\n";
  return text;
}

std::string command_help_text(const CommandSpec &c) {
  std::string text = "usage: osmira-host [--module PATH] " + c.name;
  for (const std::string &operand : c.operands) text += " " + operand;
  if (!c.synopsis.empty()) text += " " + c.synopsis;
  text += "\n\n" + c.description;
  // Ends the description's last line if it does not end itself, so that the example starts after
  // one blank line.
  if (!c.description.empty() && c.description.back() != '\n') text += "\n";
  if (!c.example.empty()) text += "\nFor example:\n    " + c.example + "\n";
  return text;
}

int usage_error(std::ostream &err, const std::string &reason) {
  err << "osmira-host: " << reason << "\ntry 'osmira-host --help'\n";
  return 2;
}

int run_error(std::ostream &err, const std::string &reason) {
  err << "osmira-host: " << reason << "\n";
  return 1;
}

bool parse_frame_option(const std::string &option, const std::string &text, int &frame,
                        std::string &reason) {
  if (parse_int(text, frame)) return true;
  reason = quoted(option, text) + "not a frame number";
  return false;
}

bool parse_frames_option(const std::string &option, const std::string &text, int &first, int &last,
                         std::string &reason) {
  // "A-B"; A may be negative, so the dash looked for comes after the first
  // character.
  size_t dash = text.find('-', 1);
  if (dash == std::string::npos || !parse_int(text.substr(0, dash), first) ||
      !parse_int(text.substr(dash + 1), last)) {
    reason = quoted(option, text) + "give the first and last frame as A-B, for example 1-12";
    return false;
  }
  // Equal ends are accepted and mean a single frame.
  if (first > last) {
    reason = quoted(option, text) + "the first frame is after the last";
    return false;
  }
  return true;
}

bool parse_size_option(const std::string &option, const std::string &text, int &width, int &height,
                       std::string &reason) {
  // Splits at the first x, so "640x360x2" fails because "360x2" is not a number, and "640x" fails
  // on its empty height.
  size_t x = text.find('x');
  if (x == std::string::npos || !parse_int(text.substr(0, x), width) ||
      !parse_int(text.substr(x + 1), height)) {
    reason = quoted(option, text) + "give the width and height as WxH, for example 640x360";
    return false;
  }
  if (width < 1 || height < 1) {
    reason = quoted(option, text) + "each side must be at least 1";
    return false;
  }
  // The limit itself is allowed: 16384 passes and 16385 does not.
  if (width > kLargestFrameSide || height > kLargestFrameSide) {
    reason = quoted(option, text) + "the largest side is " + std::to_string(kLargestFrameSide);
    return false;
  }
  return true;
}

bool parse_count_option(const std::string &option, const std::string &text, int lowest, int highest,
                        int &value, std::string &reason) {
  if (!parse_int(text, value)) {
    reason = quoted(option, text) + "not a whole number";
    return false;
  }
  // Both bounds are included. value already holds the parsed number when this check fails.
  if (value < lowest || value > highest) {
    reason = quoted(option, text) + "give a number from " + std::to_string(lowest) + " to " +
             std::to_string(highest);
    return false;
  }
  return true;
}
