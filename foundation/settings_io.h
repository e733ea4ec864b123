// The primitives through which every plug-in writes and reads its settings
// in either encoding of the host's save and load states, and the
// file-backed state that presets and clipboard files use.
//
// Binary (mode 0), big-endian without alignment: int 4 bytes, float 4,
// double 8; a string is a 16-bit length L (characters + 1), the characters
// and their zero, and one pad byte when L is odd; an empty text is L = 0
// alone.  Text (any other mode): one write per primitive, " %d", " %f",
// " %lf" or the text itself, handed over with its terminating zero.
//
// End of data: number loads give 0 when the data has ended; load_string and
// load_fixed_line then give -1 and leave an empty text, so that a reader that
// loops until its end marker stops there as well.
#pragma once

#include "sdk/host_states.h"

#include <cstdio>

void save_int(const SaveState *state, int value);
int load_int(const LoadState *state);
void save_float(const SaveState *state, float value);
float load_float(const LoadState *state);
void save_double(const SaveState *state, double value);
double load_double(const LoadState *state);

// The same number loads, reporting whether the value was there: false (and
// 0) at the end of data or when a text item does not scan as a number.
bool try_load_int(const LoadState *state, int &value);
bool try_load_double(const LoadState *state, double &value);
bool try_load_float(const LoadState *state, float &value);

// A text of none is saved as the empty text.  Binary texts longer than a
// 16-bit length allows are cut.
void save_string(const SaveState *state, const char *text);
// Reads one text into the buffer, always terminated inside it (a longer
// stored text is cut to size - 1 characters and the rest skipped).  Returns
// the number of characters stored, or -1 when the data has ended.  Reads
// nothing and returns 0 without a buffer.
int load_string(const LoadState *state, char *buffer, int size);

// The fixed 80-byte lines that some settings blocks use in place of
// save_string/load_string: a printf-style text cut to fit (79 characters and
// its zero), zero-filled and written with length 80; read back with length
// 80.  load_fixed_line returns -1 (and an empty line) at the end of data.
const int kFixedLineBytes = 80;
void save_fixed_line(const SaveState *state, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
int load_fixed_line(const LoadState *state, char line[kFixedLineBytes]);

// The write and read functions of the file-backed text state; `data` is an
// open FILE.  A write stores the text literally, then a newline.  A read
// takes one whole line: at most length - 1 characters are kept (the rest of
// a longer line is dropped), CR and LF become zero bytes; the result is the
// number of characters kept, or -1 at the end of the file.
void file_state_write(void *data, const char *text, int length);
int file_state_read(void *data, char *buffer, int length);

// Text states over an open file, as the option panels build them for presets
// and clipboard files.
SaveState file_save_state(std::FILE *file);
LoadState file_load_state(std::FILE *file);
