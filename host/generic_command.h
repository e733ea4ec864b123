// The "generic" command: runs a "LayoutGeneric" server of the module on a
// loaded scene, as a user runs one from the host's menu.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs "generic" with the arguments that follow the command's name:
// SCENE SERVER [--answer PATH] [--frame N]. The answer is what the host's
// file requester returns (without one a request is cancelled); the scene is
// brought to the frame first (its first frame by default). Returns the
// program's exit code: 1 when the server reported an error.
int run_generic_command(const std::vector<std::string> &args, const std::string &module_path,
                        std::ostream &out, std::ostream &err);

extern const char kGenericCommandUsage[];
