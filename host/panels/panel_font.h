// The stand-in's fixed-width bitmap font: 5 x 7 glyphs in 6 x 8 cells for
// the printable characters 32 to 126, so that text widths are exact.
#pragma once

#include <cstdint>

const int kFontCellWidth = 6;
const int kFontCellHeight = 8;
const int kFontGlyphRows = 7;

// Seven rows of five bits (bit 4 is the left column) of a character; other
// characters show as a filled box.
const uint8_t *font_glyph(unsigned char c);
