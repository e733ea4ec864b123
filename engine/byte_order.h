// Byte order of the engine's files: every engine data file is big-endian.
// The load/store helpers work on raw bytes so that no value ever passes
// through a floating-point register in file order (a reversed float may be
// a signalling NaN pattern, which x87 code would quieten).
#pragma once

#include <cstdint>
#include <cstring>

namespace osmira {

inline void store_be_uint32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

inline uint32_t load_be_uint32(const unsigned char *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void store_be_int32(unsigned char *p, int32_t v) {
  store_be_uint32(p, static_cast<uint32_t>(v));
}

inline int32_t load_be_int32(const unsigned char *p) {
  return static_cast<int32_t>(load_be_uint32(p));
}

inline void store_be_int16(unsigned char *p, int32_t v) {
  p[0] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> 8);
  p[1] = static_cast<unsigned char>(v);
}

inline int16_t load_be_int16(const unsigned char *p) {
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

inline void store_be_float(unsigned char *p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  store_be_uint32(p, bits);
}

inline float load_be_float(const unsigned char *p) {
  uint32_t bits = load_be_uint32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Writes `value` with its four bytes reversed.
void swap_bytes_int32(int32_t value, int32_t *out);
// Writes the low 16 bits of `value` with the two bytes exchanged.
void swap_bytes_int16(int32_t value, int16_t *out);
// Reverses the four bytes of a float32 (by pointer: the bits are copied,
// never loaded as a number).
void swap_bytes_float(const float *value, float *out);

}  // namespace osmira
