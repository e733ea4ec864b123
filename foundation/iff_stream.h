// Reading IFF files (EA IFF 85): big-endian chunks of a four-character id
// and a 32-bit size, nested in "FORM", "LIST", "CAT " and "PROP" containers.
// The stream keeps a stack of the open chunks and how much of each has been
// consumed, so that a reader can skip what it does not understand.
#pragma once

#include "foundation/ptr_list.h"

#include <cstdint>
#include <cstdio>

std::uint16_t iff_swap16(std::uint16_t v);
std::uint32_t iff_swap32(std::uint32_t v);

// Results of IffStream::open_chunk.
enum {
  IFF_OK = 0,
  IFF_SHORT_READ = -1,        // the file ended inside a header, or a chunk runs past its end
  IFF_END_OF_CONTAINER = -2,  // the enclosing container is used up and has been closed
  IFF_NOT_IN_CONTAINER = -8,  // a plain chunk at the top level
  IFF_OVERRUN = -9,           // a chunk overran its parent, or nested in a non-container
};

struct IffChunk {
  char id[4] = {' ', ' ', ' ', ' '};
  // A container's form type, or the type of the container enclosing a
  // plain chunk.
  char type[4] = {' ', ' ', ' ', ' '};
  std::int64_t size = 0;  // bytes after the size field (a container's type included)
  std::int64_t used = 0;  // bytes of this chunk consumed so far

  bool is(const char *four) const;
  bool type_is(const char *four) const;
};

class IffStream {
 public:
  IffStream() = default;
  ~IffStream();
  IffStream(const IffStream &) = delete;
  IffStream &operator=(const IffStream &) = delete;

  // Binds an open binary stream (owned by the caller); mode 0 reads.
  int attach(std::FILE *stream, int mode);
  IffChunk *current_chunk() const { return current_; }
  // Reads the next chunk header; IFF_OK or one of the error results above.
  int open_chunk();
  // Skips the rest of the innermost chunk (and its pad byte) and pops it.
  int close_chunk();
  // Closes every open chunk and forgets the stream.
  void close();

  // Plain reads, counted as used in every open chunk.  Each returns the
  // number of items read, or -1 when the file ended first.
  int read(void *bytes, int n);
  int read_int32s(std::int32_t *values, int n);
  int read_int16s(std::int16_t *values, int n);

 private:
  void count_used(std::int64_t n);
  bool read_exact(void *bytes, std::int64_t n);

  int mode_ = 0;
  IffChunk *current_ = nullptr;
  std::FILE *stream_ = nullptr;
  std::int64_t position_ = 0;    // bytes consumed since attach
  std::int64_t remaining_ = -1;  // bytes left in the file at attach, -1 when unknown
  PtrList open_;                 // owned IffChunk, innermost first
};
