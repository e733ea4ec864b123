/*
 * Reverses the bytes of 32-bit values through one shared helper and of 16-bit values by shifts,
 * whatever the host's own order.
 */
#include "engine/byte_order.h"

namespace osmira {

namespace {
// Works on copies, so in and out may be the same.
void reverse4(const void *in, void *out) {
  unsigned char b[4];
  std::memcpy(b, in, 4);
  unsigned char r[4] = {b[3], b[2], b[1], b[0]};
  std::memcpy(out, r, 4);
}
}  // namespace

void swap_bytes_int32(int32_t value, int32_t *out) { reverse4(&value, out); }

void swap_bytes_int16(int32_t value, int16_t *out) {
  uint16_t v = static_cast<uint16_t>(value);
  uint16_t r = static_cast<uint16_t>((v >> 8) | (v << 8));
  std::memcpy(out, &r, 2);
}

void swap_bytes_float(const float *value, float *out) { reverse4(value, out); }

}  // namespace osmira
