// The PNG calls of the stand-in: libpng itself, or on Windows, where there
// is no libpng, the small writer of the same interface.
#pragma once

#include <csetjmp>

#if defined(_WIN32)
#include "host/platform/win32/png_writer.h"
#else
#include <png.h>
#endif

// Error and warning handlers for png_create_write_struct: an error jumps
// back to png_jmpbuf without printing (the caller gives the one line of
// reason), and warnings are not printed.
inline void standin_png_error(png_structp png, const char *) { std::longjmp(png_jmpbuf(png), 1); }
inline void standin_png_warning(png_structp, const char *) {}
