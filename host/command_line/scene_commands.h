// The commands that run a scene's frames: render, points and motion. Each
// runner takes the command as parsed against its record (host_commands.cpp)
// and checks its values, the scene and the output before any frame runs.
#pragma once

#include <string>
#include <vector>

#include "host/command_line/command_line.h"

int run_render_command(const ParsedCommand &command, const CommandContext &context);
int run_points_command(const ParsedCommand &command, const CommandContext &context);
int run_motion_command(const ParsedCommand &command, const CommandContext &context);

// The output path of a frame: "%d" numbers it (at most one, and no other
// conversion); without one, every frame is written to the same path. False
// when the pattern holds another '%'.
bool frame_path(const std::string &pattern, int frame, std::string &path);

// Checks that an output can be written without harm before any work: it
// is not a folder, not the same file as any of the inputs, and its folder
// exists and can be written in. On failure returns false with a reason.
bool check_output_path(const std::string &path, const std::vector<std::string> &inputs,
                       std::string &reason);
