#include "host/command_line/host_commands.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#include <iostream>
#endif

int main(int argc, char **argv) {
  const int code = run_host_command(argc, argv);
#if defined(_WIN32)
  // The module has been shut down and unloaded: end here, with the output
  // flushed.  Under Wine the process's own exit (the C runtime's and the
  // threads' teardown) now and then never returns after a render on many
  // threads.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), UINT(code));
#endif
  return code;
}
