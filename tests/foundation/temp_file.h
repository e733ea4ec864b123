// An anonymous temporary file for tests of file readers and writers.
#pragma once

#include <cstdio>
#include <string>

class TempFile {
 public:
  TempFile() : file_(std::tmpfile()) {}
  // A file holding the given bytes, positioned at its start.
  explicit TempFile(const std::string &bytes) : TempFile() {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    rewind();
  }
  ~TempFile() { std::fclose(file_); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  std::FILE *get() const { return file_; }
  void rewind() const {
    std::fflush(file_);
    std::rewind(file_);
  }
  // Every byte of the file; the position is left at its end.
  std::string contents() const {
    rewind();
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) s.append(buf, n);
    return s;
  }

 private:
  std::FILE *file_;
};
