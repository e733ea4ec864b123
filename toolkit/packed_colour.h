// Colours packed as the host's panels take them: 0xAABBGGRR, red in the
// low byte; the fourth byte is alpha where a colour keeps one, else 0.
#pragma once

#include <cstdint>

inline uint32_t rgb_colour(int r, int g, int b) {
  return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}

// One byte of a packed colour: 0 red, 1 green, 2 blue, 3 alpha.
inline int colour_channel(uint32_t packed, int channel) {
  return int((packed >> (8 * channel)) & 255u);
}

// Red, green and blue bytes packed (alpha 0), and back.
inline uint32_t pack_colour_bytes(const unsigned char rgb[3]) {
  return rgb_colour(rgb[0], rgb[1], rgb[2]);
}
inline void unpack_colour_bytes(uint32_t packed, unsigned char rgb[3]) {
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>(colour_channel(packed, c));
}

// A triple of 0 to 1 packed: each byte trunc(value x 255), held to 0-255 so
// that a stored colour beyond 0-1 still gives a byte (alpha 0).
uint32_t pack_unit_colour(const double rgb[3]);
// Back: rgb holds the colour as it was stored when it was packed. When
// `packed` is still the colour that triple packs to (nobody picked another),
// the triple is kept exactly as it was, so that a panel's OK without an
// edit loses nothing; else each value becomes byte / 255. Alpha is ignored.
void unpack_unit_colour(uint32_t packed, double rgb[3]);
