// The Windows build of the stand-in host has no libpng at hand: this is
// the part of libpng's write interface that the host calls, writing 8-bit
// RGB or RGBA pictures with uncompressed (stored) deflate blocks.  A
// failure to write jumps to png_jmpbuf as libpng does.  Reading is not
// offered there: the read calls exist so that the host builds, and making
// a reader fails, so a picture to read is reported as unreadable.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#define PNG_LIBPNG_VER_STRING "stand-in"
#define PNG_COLOR_TYPE_RGB 2
#define PNG_COLOR_TYPE_RGBA 6
#define PNG_INTERLACE_NONE 0
#define PNG_COMPRESSION_TYPE_DEFAULT 0
#define PNG_FILTER_TYPE_DEFAULT 0

typedef unsigned char png_byte;
typedef png_byte *png_bytep;
typedef uint32_t png_uint_32;

struct png_struct_def {
  std::jmp_buf jump;
  std::FILE *file = nullptr;
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<unsigned char> raw;  // filter byte 0, then the row
};
struct png_info_def {
  int unused = 0;
};
typedef png_struct_def *png_structp;
typedef png_info_def *png_infop;

#define png_jmpbuf(png) ((png)->jump)

// The error and warning handlers are not called: a failure jumps to
// png_jmpbuf without a message.
template <class Error, class Warning>
inline png_structp png_create_write_struct(const char *, void *, Error, Warning) {
  return new (std::nothrow) png_struct_def;
}
inline png_infop png_create_info_struct(png_structp) { return new (std::nothrow) png_info_def; }
inline void png_destroy_write_struct(png_structp *png, png_infop *info) {
  if (png) {
    delete *png;
    *png = nullptr;
  }
  if (info) {
    delete *info;
    *info = nullptr;
  }
}
inline void png_init_io(png_structp png, std::FILE *file) { png->file = file; }
inline void png_set_IHDR(png_structp png, png_infop, png_uint_32 width, png_uint_32 height, int,
                         int colour, int, int, int) {
  png->width = width;
  png->height = height;
  png->channels = colour == PNG_COLOR_TYPE_RGBA ? 4 : 3;
}
// The blocks are stored, never compressed: any level writes the same.
inline void png_set_compression_level(png_structp, int) {}
inline void png_write_info(png_structp, png_infop) {}
inline void png_write_row(png_structp png, png_bytep row) {
  png->raw.push_back(0);
  png->raw.insert(png->raw.end(), row, row + size_t(png->width) * png->channels);
}

namespace standin_png {

inline uint32_t crc(const unsigned char *p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}

inline void put32(std::vector<unsigned char> &out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

inline void chunk(std::vector<unsigned char> &out, const char *type,
                  const std::vector<unsigned char> &body) {
  put32(out, static_cast<uint32_t>(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace standin_png

inline void png_write_end(png_structp png, png_infop) {
  using namespace standin_png;
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  put32(header, png->width);
  put32(header, png->height);
  const unsigned char rest[5] = {8, static_cast<unsigned char>(png->channels == 4 ? 6 : 2), 0, 0,
                                 0};
  header.insert(header.end(), rest, rest + 5);
  chunk(out, "IHDR", header);
  // A zlib stream of stored blocks and its Adler-32.
  std::vector<unsigned char> z = {0x78, 0x01};
  const std::vector<unsigned char> &raw = png->raw;
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521u;
    b = (b + a) % 65521u;
  }
  size_t at = 0;
  do {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n & 0xFF));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n & 0xFF));
    z.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  put32(z, (b << 16) | a);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  if (!png->file || std::fwrite(out.data(), 1, out.size(), png->file) != out.size())
    std::longjmp(png->jump, 1);
}

// Reading: no reader is ever made (see above).
inline png_structp png_create_read_struct(const char *, void *, void *, void *) { return nullptr; }
inline void png_destroy_read_struct(png_structp *png, png_infop *info, png_infop *) {
  png_destroy_write_struct(png, info);
}
inline void png_read_info(png_structp, png_infop) {}
inline png_uint_32 png_get_image_width(png_structp png, png_infop) { return png->width; }
inline png_uint_32 png_get_image_height(png_structp png, png_infop) { return png->height; }
inline void png_set_expand(png_structp) {}
inline void png_set_strip_16(png_structp) {}
inline void png_set_strip_alpha(png_structp) {}
inline void png_set_gray_to_rgb(png_structp) {}
inline void png_read_update_info(png_structp, png_infop) {}
inline size_t png_get_rowbytes(png_structp png, png_infop) {
  return size_t(png->width) * png->channels;
}
inline void png_read_image(png_structp png, png_bytep *) { std::longjmp(png->jump, 1); }
