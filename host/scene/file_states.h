// The stand-in host's save and load states over an open file: text (each
// write one line, each read one line) or binary (a byte stream).  Reads past
// the end of the file return -1, every time.  The states over memory are in
// memory_states.h.
#pragma once

#include <cstdio>

#include "sdk/host_states.h"

class FileStateStream {
 public:
  // The file is owned by the caller and opened in binary mode.
  FileStateStream(int mode, std::FILE *file) : mode_(mode), file_(file) {}

  SaveState save_state();
  LoadState load_state();

 private:
  static void write(void *self, const char *bytes, int length);
  static int read(void *self, char *buffer, int length);
  bool at_end() const;

  int mode_;
  std::FILE *file_;
};
