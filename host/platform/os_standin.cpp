#include "host/platform/os_standin.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>

namespace {

std::vector<OsMessageBox> message_boxes;
std::vector<OsShellOpen> shell_opens;
bool shell_result_forced = false;
int forced_shell_result = 0;
bool echo_boxes = false;

const int kShellFileNotFound = 2;
const int kShellSuccess = 42;

}  // namespace

const std::vector<OsMessageBox> &os_message_boxes() { return message_boxes; }
const std::vector<OsShellOpen> &os_shell_opens() { return shell_opens; }

void os_standin_reset() {
  message_boxes.clear();
  shell_opens.clear();
  shell_result_forced = false;
}

void os_force_shell_result(int result) {
  shell_result_forced = true;
  forced_shell_result = result;
}

void os_echo_message_boxes(bool echo) { echo_boxes = echo; }

#if defined(_WIN32)
// On Windows the module calls the system's message box and shell; the
// records stay empty.  Under Wine without a display the message box
// returns at once.
#else
extern "C" int MessageBoxA(HWND, const char *text, const char *caption, UINT type) {
  OsMessageBox box;
  box.title = caption ? caption : "";
  box.text = text ? text : "";
  box.type = type;
  if (echo_boxes)
    std::fprintf(stderr, "[message box] %s: %s\n", box.title.c_str(), box.text.c_str());
  message_boxes.push_back(box);
  return IDOK;
}

extern "C" HINSTANCE ShellExecuteA(HWND, const char *verb, const char *file, const char *,
                                   const char *, INT show) {
  OsShellOpen open;
  open.verb = verb ? verb : "";
  open.file = file ? file : "";
  open.show = show;
  shell_opens.push_back(open);
  int result;
  if (shell_result_forced) {
    result = forced_shell_result;
  } else {
    struct stat status;
    result = (file && stat(file, &status) == 0) ? kShellSuccess : kShellFileNotFound;
  }
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(result));
}

// As the system answers: a link is looked through to what it names; a
// device, a pipe or a socket is a device; a file this process may not
// write is read-only.
extern "C" DWORD GetFileAttributesA(const char *path) {
  struct stat status;
  if (!path || stat(path, &status) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(status.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return access(path, W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target (a link too) is
// refused, as the system does; with it, the rename replaces it in one step.
extern "C" BOOL MoveFileExA(const char *from, const char *to, DWORD flags) {
  if (!from || !to) return 0;
  struct stat status;
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to, &status) == 0) return 0;
  return std::rename(from, to) == 0;
}
#endif
