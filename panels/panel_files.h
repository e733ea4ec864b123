// What the option panels need to read and write their own files without
// losing anything: a message to the user through the host's "Info
// Messages", and a file written beside its target that takes the target's
// place only once it is whole, so that a full disk or an unwritable folder
// leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

#include "sdk/host_module.h"
#include "sdk/host_services.h"

// An error line through the host's "Info Messages" (the one acquired, else
// the one the lookup function gives); nothing when the host has none.
void tell_panel_error(HostGlobalFunc lookup, const char *text, const char *second);

class FileReplacement {
 public:
  // Opens a file beside path (see open_beside) for writing as text; file()
  // is none when that fails.
  explicit FileReplacement(const char *path);
  // A file not committed is closed and removed: the target stays as it was.
  ~FileReplacement();
  FileReplacement(const FileReplacement &) = delete;
  FileReplacement &operator=(const FileReplacement &) = delete;

  std::FILE *file() const { return file_; }
  // Closes the file and, when every write and the close succeeded, puts it
  // in the target's place. False (the file beside removed, the target
  // untouched) on any failure.
  bool commit();

 private:
  std::string target_, beside_;
  std::FILE *file_ = nullptr;
};
