// The commands that run a scene's frames: render, points and motion. Each
// runner takes the command as parsed against its record (host_commands.cpp)
// and checks its values, the scene and the output before any frame runs.
#pragma once

#include <string>
#include <vector>

#include "host/command_line/command_line.h"
#include "host/platform/run_files.h"
#include "host/scene/scene.h"

int run_render_command(const ParsedCommand &command, const CommandContext &context);
int run_points_command(const ParsedCommand &command, const CommandContext &context);
int run_motion_command(const ParsedCommand &command, const CommandContext &context);

// The output path of a frame: "%d" numbers it, "%0Nd" with at least N
// digits (at most one, and no other conversion); without one, every frame
// is written to the same path. False when the pattern holds another '%'.
bool frame_path(const std::string &pattern, int frame, std::string &path);

// Whether an output name suits a PNG picture: it ends in ".png" (in any
// case) or has no extension at all (a device, say).
bool png_name(const std::string &path);

// The reading options a command gives: its --content DIR. False with a
// reason when DIR is no folder.
bool scene_read_options(const ParsedCommand &command, SceneReadOptions &options,
                        std::string &reason);

// The scene, the module and every object file the scene loads, as inputs.
void add_scene_inputs(RunFiles &files, const Scene &scene, const std::string &module_path);
