#include "host/host_commands.h"

int main(int argc, char **argv) { return run_host_command(argc, argv); }
