// The osmira-host program's commands.
#pragma once

#include <iosfwd>

// Runs the command line; messages go to out and err. Returns the exit code.
int run_host_command(int argc, char **argv, std::ostream &out, std::ostream &err);
int run_host_command(int argc, char **argv);
