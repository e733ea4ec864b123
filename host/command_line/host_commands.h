// The osmira-host program's commands.
#pragma once

#include <iosfwd>
#include <vector>

#include "host/command_line/command_line.h"

// Every command of the program, in the order the usage lists them.
const std::vector<CommandSpec> &host_command_specs();

// Runs the command line; messages go to out and err. Returns the exit code:
// 0 done, 1 an error while running, 2 a usage error.
int run_host_command(int argc, char **argv, std::ostream &out, std::ostream &err);
// The same with the context's terminal and progress settings (its module
// path is the default one, replaced by --module).
int run_host_command(int argc, char **argv, CommandContext &context);
// The program: standard output and error, progress when standard error is
// a terminal.
int run_host_command(int argc, char **argv);
