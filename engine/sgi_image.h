// SGI image dumps of grids: a 512-byte big-endian header, then the channel
// planes one after another, one byte per value, scanline r holding lattice
// row r.
#pragma once

#include <cstdint>

namespace osmira {

constexpr int kSgiHeaderSize = 512;

// Creates or truncates the file and writes the header for counts[0] x
// counts[1] pixels (each 1..32767) of `channels` (1 or 3) channels.  1 or 0.
int write_sgi_header(const char *file_name, const int32_t *counts, int32_t channels);

// Writes channel plane `channel` of an existing file (opened without
// truncation) from counts[0] x counts[1] values stored row by row, scaled
// to bytes between low and high (clamped; with high equal to low a value
// above low is 255 and any other 0).  1 or 0.
int write_sgi_channel(const char *file_name, int32_t channel, const float *values,
                      const int32_t *counts, double low, double high);

// The byte of one value.
unsigned char sgi_channel_byte(float value, double low, double high);

}  // namespace osmira
