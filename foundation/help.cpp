#include "foundation/help.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/host_globals.h"
#include "foundation/module_entry.h"
#include "sdk/os_calls.h"

namespace {

const size_t kPathBufferSize = 512;
const size_t kMessageBufferSize = 512;

void show_error(const char *text) {
  if (host_messages && host_messages->error)
    host_messages->error(text, nullptr);
  else
    MessageBoxA(nullptr, text, "Halcyra Error", MB_OK | MB_TASKMODAL);
}

}  // namespace

bool help_page_path(const char *page, char *path, size_t size) {
  if (!page) page = "help.htm";
  const char *directory = host_directory_path("Content");
  // An empty answer is no answer: it would make the path start at the root.
  if (!directory || !directory[0]) directory = "\\NewTek";
  size_t length = std::strlen(directory);
  const char *separator = directory[length - 1] == '\\' ? "" : "\\";
  const char *product = product_name ? product_name : "Halcyra";
  int written =
      std::snprintf(path, size, "%s%sOnlineDocs\\%s\\%s", directory, separator, product, page);
  return written >= 0 && static_cast<size_t>(written) < size;
}

void open_help(const char *page) {
  char path[kPathBufferSize];
  bool whole = help_page_path(page, path, sizeof path);
  // A cut path could name another file: it is never opened.
  if (whole) {
    HINSTANCE result = ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<intptr_t>(result) > 32) return;
  }
  char message[kMessageBufferSize];
  // A path too long to open is shown cut to what the message holds.
  const int room = static_cast<int>(sizeof message - sizeof "Unable to locate help file: ''.");
  std::snprintf(message, sizeof message, "Unable to locate help file: '%.*s'.", room, path);
  show_error(message);
}
