#include "toolkit/packed_colour.h"

uint32_t pack_unit_colour(const double rgb[3]) {
  unsigned char bytes[3];
  for (int c = 0; c < 3; ++c) {
    const double byte = rgb[c] * 255.0;
    // Not a number counts as 0.
    bytes[c] = static_cast<unsigned char>(!(byte > 0) ? 0 : (byte > 255 ? 255 : byte));
  }
  return pack_colour_bytes(bytes);
}

void unpack_unit_colour(uint32_t packed, double rgb[3]) {
  // Bytes and "%f" lose a step on each pass (0.008 packs to 2 and reads back
  // as 0.0078, which packs to 1), so an unchanged colour keeps its values.
  if (((packed ^ pack_unit_colour(rgb)) & 0x00FFFFFFu) == 0) return;
  for (int c = 0; c < 3; ++c) rgb[c] = colour_channel(packed, c) / 255.0;
}
