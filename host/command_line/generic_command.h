// The "generic" command: runs a "LayoutGeneric" server of the module on a
// loaded scene, as a user runs one from the host's menu.
#pragma once

#include "host/command_line/command_line.h"

// Runs "generic SCENE SERVER [--answer PATH] [--frame N]". The answer is
// what the host's file requester returns (without one a request is
// cancelled); the scene is brought to the frame first (its first frame by
// default; one outside the scene's range is refused). Returns the
// program's exit code: 1 when the server reported an error.
int run_generic_command(const ParsedCommand &command, const CommandContext &context);
