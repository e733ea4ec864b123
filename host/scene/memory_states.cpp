#include "host/scene/memory_states.h"

#include <cstring>

SaveState TextStateBuffer::save_state() {
  return SaveState{HOST_STATE_TEXT, this, &TextStateBuffer::write};
}

LoadState TextStateBuffer::load_state() {
  next_line_ = 0;
  return LoadState{HOST_STATE_TEXT, this, &TextStateBuffer::read};
}

void TextStateBuffer::write(void *data, const char *bytes, int length) {
  TextStateBuffer *self = static_cast<TextStateBuffer *>(data);
  if (!bytes || length <= 0) {
    self->lines_.emplace_back();
    return;
  }
  // The line ends at its first zero byte, or after length bytes.
  const void *zero = std::memchr(bytes, '\0', static_cast<size_t>(length));
  size_t size = zero ? static_cast<size_t>(static_cast<const char *>(zero) - bytes)
                     : static_cast<size_t>(length);
  self->lines_.emplace_back(bytes, size);
}

int TextStateBuffer::read(void *data, char *buffer, int length) {
  TextStateBuffer *self = static_cast<TextStateBuffer *>(data);
  if (self->next_line_ >= self->lines_.size()) {
    if (buffer && length > 0) buffer[0] = '\0';
    return -1;
  }
  const std::string &line = self->lines_[self->next_line_++];
  if (!buffer || length <= 0) return 0;
  size_t size =
      line.size() < static_cast<size_t>(length - 1) ? line.size() : static_cast<size_t>(length - 1);
  std::memcpy(buffer, line.data(), size);
  buffer[size] = '\0';
  return static_cast<int>(size);
}

SaveState BinaryStateBuffer::save_state() {
  return SaveState{HOST_STATE_BINARY, this, &BinaryStateBuffer::write};
}

LoadState BinaryStateBuffer::load_state() {
  next_byte_ = 0;
  return LoadState{HOST_STATE_BINARY, this, &BinaryStateBuffer::read};
}

void BinaryStateBuffer::write(void *data, const char *bytes, int length) {
  BinaryStateBuffer *self = static_cast<BinaryStateBuffer *>(data);
  if (!bytes || length <= 0) return;
  self->bytes_.insert(self->bytes_.end(), bytes, bytes + length);
}

int BinaryStateBuffer::read(void *data, char *buffer, int length) {
  BinaryStateBuffer *self = static_cast<BinaryStateBuffer *>(data);
  if (self->next_byte_ >= self->bytes_.size()) return -1;
  if (!buffer || length <= 0) return 0;
  size_t left = self->bytes_.size() - self->next_byte_;
  size_t size = left < static_cast<size_t>(length) ? left : static_cast<size_t>(length);
  std::memcpy(buffer, self->bytes_.data() + self->next_byte_, size);
  self->next_byte_ += size;
  return static_cast<int>(size);
}
