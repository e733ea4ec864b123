// The keyed lines of the plug-ins' settings blocks: fixed 80-byte lines of a
// key, a number and an optional mark (";" ends a block's header), written
// so that every number fits its line and read so that whole numbers come
// back exactly.
#pragma once

#include "foundation/settings_io.h"

// One line read as a word, a number and a character.
struct SettingsLine {
  char word[kFixedLineBytes] = {0};
  char number[kFixedLineBytes] = {0};
  bool has_number = false;
  // The third item: kept from the previous line when a line has none
  // (starts as none, 0).
  char mark = 0;

  // The number passed through single precision, as the blocks store reals.
  double real() const;
  // A whole number written as one is read exactly; another number is
  // truncated toward zero (and held to the int range).
  int integer() const;
  bool is(const char *key) const;
};

// Reads the next fixed line into line (keeping its mark when the new line
// has none). Returns false when the data has ended.
bool read_settings_line(const LoadState *state, SettingsLine &line);

// Scans a line's text into line, in the same way.
void scan_settings_line(const char *text, SettingsLine &line);

// Text of a real for a fixed line: "%f", or, when that is too long for the
// line, the shortest exponent form that keeps the value's single precision.
struct RealText {
  explicit RealText(double value);
  char text[48];
};

// Copies at most 79 characters of a name into an 80-byte zero-filled record,
// so that the record keeps its terminating zero.
void name_record(const char *name, char record[kFixedLineBytes]);
