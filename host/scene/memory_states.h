// Save and load states over memory: text (one line per write or read, -1 at
// the end of the data) and binary (a byte stream).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sdk/host_states.h"

class TextStateBuffer {
 public:
  TextStateBuffer() = default;
  explicit TextStateBuffer(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  SaveState save_state();
  LoadState load_state();

  const std::vector<std::string> &lines() const { return lines_; }
  size_t lines_read() const { return next_line_; }

 private:
  static void write(void *data, const char *bytes, int length);
  static int read(void *data, char *buffer, int length);

  std::vector<std::string> lines_;
  size_t next_line_ = 0;
};

class BinaryStateBuffer {
 public:
  SaveState save_state();
  LoadState load_state();

  const std::vector<unsigned char> &bytes() const { return bytes_; }

 private:
  static void write(void *data, const char *bytes, int length);
  static int read(void *data, char *buffer, int length);

  std::vector<unsigned char> bytes_;
  size_t next_byte_ = 0;
};
