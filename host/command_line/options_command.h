// The "options" command: opens the options panel of one plug-in block of a
// scene as the host does when the user asks for it, replays an input
// script, writes the panel's picture and the scene with the block as the
// instance saves it afterwards.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"
#include "host/panels/panel_services.h"

// Runs "options SCENE --plugin N [--script FILE] [--png PANEL.png]
// [-o OUT.lws] [--answer PATH] [--temp DIR]". Prints "ok" or "cancelled".
// Returns the program's exit code.
int run_options_command(const ParsedCommand &command, const CommandContext &context);
// Its record in the program's command table.
extern const CommandSpec kOptionsCommandSpec;

// Reads an input script (the format is in README.md). False with a
// one-line reason (naming the line) when a line is not understood.
bool parse_input_script(const std::string &text, std::vector<StandinInput> &items,
                        std::string &error);
