#include "host/scene/file_states.h"

#include <cstring>

SaveState FileStateStream::save_state() { return SaveState{mode_, this, &FileStateStream::write}; }

LoadState FileStateStream::load_state() { return LoadState{mode_, this, &FileStateStream::read}; }

bool FileStateStream::at_end() const {
  const int ch = std::fgetc(file_);
  if (ch == EOF) return true;
  std::ungetc(ch, file_);
  return false;
}

void FileStateStream::write(void *data, const char *bytes, int length) {
  FileStateStream *self = static_cast<FileStateStream *>(data);
  if (!bytes || length < 0) return;
  const size_t n = static_cast<size_t>(length);
  if (self->mode_ == HOST_STATE_BINARY) {
    std::fwrite(bytes, 1, n, self->file_);
    return;
  }
  // One line: the text up to its first zero (or the length given).
  const void *zero = std::memchr(bytes, 0, n);
  std::fwrite(bytes, 1, zero ? static_cast<const char *>(zero) - bytes : n, self->file_);
  std::fputc('\n', self->file_);
}

int FileStateStream::read(void *data, char *buffer, int length) {
  FileStateStream *self = static_cast<FileStateStream *>(data);
  if (self->at_end()) {
    if (buffer && length > 0 && self->mode_ != HOST_STATE_BINARY) buffer[0] = '\0';
    return -1;
  }
  if (!buffer || length <= 0) return 0;
  if (self->mode_ == HOST_STATE_BINARY)
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), self->file_));
  // One line without its line end; at most length - 1 characters are kept
  // and the rest of a longer line is dropped.
  int kept = 0;
  for (int ch = std::fgetc(self->file_); ch != EOF && ch != '\n'; ch = std::fgetc(self->file_))
    if (ch != '\r' && kept < length - 1) buffer[kept++] = static_cast<char>(ch);
  buffer[kept] = '\0';
  return kept;
}
