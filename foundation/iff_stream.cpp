/*
 * Walks a nested chunk file one header at a time: open_chunk pushes a chunk, the read methods
 * consume it, and close_chunk skips the remainder and pops it. Bytes go through read_exact or
 * close_chunk, which add them to position_ and, through count_used, to the used count of every
 * open chunk. The bounds checks and the end-of-container test rest on those counts, so moving the
 * FILE directly between calls would falsify them.
 */
#include "foundation/iff_stream.h"

#include <cstring>

std::uint16_t iff_swap16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

// 0x11223344 becomes 0x44332211: the masked terms give 0x2200 and 0x330000, the outer shifts the
// other two bytes.
std::uint32_t iff_swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

bool IffChunk::is(const char *four) const { return std::memcmp(id, four, 4) == 0; }

bool IffChunk::type_is(const char *four) const { return std::memcmp(type, four, 4) == 0; }

namespace {

bool is_container(const char id[4]) {
  return !std::memcmp(id, "FORM", 4) || !std::memcmp(id, "LIST", 4) ||
         !std::memcmp(id, "CAT ", 4) || !std::memcmp(id, "PROP", 4);
}

bool may_nest(const char id[4]) {
  return !std::memcmp(id, "FORM", 4) || !std::memcmp(id, "CAT ", 4) || !std::memcmp(id, "PROP", 4);
}

std::uint32_t big_endian32(const unsigned char b[4]) {
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
         std::uint32_t(b[3]);
}

}  // namespace

IffStream::~IffStream() { close(); }

int IffStream::attach(std::FILE *stream, int mode) {
  // Closing may still seek in the previous stream, so that one must be open if any of its chunks
  // are.
  close();
  stream_ = stream;
  mode_ = mode;
  position_ = 0;
  remaining_ = -1;
  if (stream_) {
    // The bytes left in the file bound every chunk size read later.
    const long here = std::ftell(stream_);
    if (here >= 0 && std::fseek(stream_, 0, SEEK_END) == 0) {
      const long end = std::ftell(stream_);
      if (end >= here) remaining_ = end - here;
    }
    if (here >= 0) std::fseek(stream_, here, SEEK_SET);
  }
  return 0;
}

// A byte of an inner chunk also lies in all its ancestors, so each of them is charged. The walk
// moves the cursor of open_.
void IffStream::count_used(std::int64_t n) {
  for (void *p = open_.next(1); p; p = open_.next(0)) static_cast<IffChunk *>(p)->used += n;
}

bool IffStream::read_exact(void *bytes, std::int64_t n) {
  if (!stream_ || n < 0) return false;
  const size_t got = std::fread(bytes, 1, static_cast<size_t>(n), stream_);
  position_ += static_cast<std::int64_t>(got);
  count_used(static_cast<std::int64_t>(got));
  return static_cast<std::int64_t>(got) == n;
}

int IffStream::open_chunk() {
  if (!stream_) return IFF_SHORT_READ;
  if (current_) {
    if (current_->used > current_->size) return IFF_OVERRUN;
    if (current_->used == current_->size) {
      // The used-up container is popped here, so the caller must not close it again.
      close_chunk();
      return IFF_END_OF_CONTAINER;
    }
    if (!may_nest(current_->id)) return IFF_OVERRUN;
  }

  unsigned char header[8];
  if (!read_exact(header, 8)) return IFF_SHORT_READ;
  IffChunk chunk;
  std::memcpy(chunk.id, header, 4);
  // The signed 64-bit size lets the room left go negative: a parent with 4 bytes left stands at -4
  // after this header, so any child size is refused.
  chunk.size = big_endian32(header + 4);

  // The chunk must fit inside its parent and inside the file.
  if (current_ && chunk.size > current_->size - current_->used) return IFF_OVERRUN;
  if (remaining_ >= 0 && chunk.size > remaining_ - position_) return IFF_SHORT_READ;

  if (is_container(chunk.id)) {
    if (chunk.size < 4) return IFF_OVERRUN;
    if (!read_exact(chunk.type, 4)) return IFF_SHORT_READ;
    chunk.used = 4;
  } else if (!current_) {
    return IFF_NOT_IN_CONTAINER;
  } else {
    std::memcpy(chunk.type, current_->type, 4);
  }
  IffChunk *pushed = new IffChunk(chunk);
  open_.prepend(pushed);
  current_ = pushed;
  return IFF_OK;
}

int IffStream::close_chunk() {
  if (!current_) return 0;
  // An odd size is followed by a pad byte: size 5 with 2 used skips 3 + 1 = 4.
  std::int64_t skip = current_->size - current_->used + (current_->size & 1);
  if (skip > 0) {
    count_used(skip);
    // The open chunks were charged the declared length above, but the move stops at the file's
    // end, because fseek can succeed beyond it.
    if (remaining_ >= 0 && skip > remaining_ - position_) skip = remaining_ - position_;
    if (skip > 0 && std::fseek(stream_, static_cast<long>(skip), SEEK_CUR) != 0) {
      // Not seekable: read and drop.
      char sink[512];
      std::int64_t left = skip;
      while (left > 0) {
        const size_t want = left > 512 ? 512 : static_cast<size_t>(left);
        const size_t got = std::fread(sink, 1, want, stream_);
        if (got == 0) break;
        left -= static_cast<std::int64_t>(got);
      }
    }
    position_ += skip;
  }
  // next(1) puts the cursor on the innermost chunk; count_used may have left it elsewhere.
  open_.next(1);
  open_.remove_current();
  delete current_;
  current_ = static_cast<IffChunk *>(open_.next(1));
  return 0;
}

void IffStream::close() {
  while (current_) close_chunk();
  stream_ = nullptr;
}

int IffStream::read(void *bytes, int n) {
  if (n <= 0) return 0;
  return read_exact(bytes, n) ? n : -1;
}

int IffStream::read_int32s(std::int32_t *values, int n) {
  if (n <= 0) return 0;
  // The raw bytes land in the caller's array and are converted in place, so after -1 it may hold
  // unconverted data.
  if (!read_exact(values, std::int64_t(n) * 4)) return -1;
  for (int i = 0; i < n; ++i) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(values + i);
    values[i] = static_cast<std::int32_t>(big_endian32(b));
  }
  return n;
}

int IffStream::read_int16s(std::int16_t *values, int n) {
  if (n <= 0) return 0;
  if (!read_exact(values, std::int64_t(n) * 2)) return -1;
  for (int i = 0; i < n; ++i) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(values + i);
    values[i] = static_cast<std::int16_t>((b[0] << 8) | b[1]);
  }
  return n;
}
