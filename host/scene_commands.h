// The commands that run a scene's frames: render, points and motion.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs "render", "points" or "motion" with the arguments that follow the
// command's name. Returns the program's exit code; usage errors give 2.
int run_scene_command(const std::string &command, const std::vector<std::string> &args,
                      const std::string &module_path, std::ostream &out, std::ostream &err);

// Whether the command is one of the three.
bool is_scene_command(const std::string &command);

extern const char kSceneCommandsUsage[];
