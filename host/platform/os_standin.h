// The stand-in of the operating-system calls: what the module asked of the
// message box and the shell, recorded for tests and the host program.
#pragma once

#include <string>
#include <vector>

#include "sdk/os_calls.h"

struct OsMessageBox {
  std::string title;
  std::string text;
  unsigned type = 0;
};

struct OsShellOpen {
  std::string verb;  // empty for the default verb
  std::string file;
  int show = 0;
};

// Everything asked since the last reset.
const std::vector<OsMessageBox> &os_message_boxes();
const std::vector<OsShellOpen> &os_shell_opens();

// Forgets what was asked, and undoes a forced shell result.
void os_standin_reset();

// From now on a shell open returns this value (above 32 is success). By
// default it succeeds when the file exists on this machine.
void os_force_shell_result(int result);

// Whether message boxes are also printed on standard error (the host
// program sets this).
void os_echo_message_boxes(bool echo);
