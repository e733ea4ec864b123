// The PNG calls of the stand-in: libpng itself, or on Windows, where there
// is no libpng, the small writer of the same interface.
#pragma once

#if defined(_WIN32)
#include "host/platform/win32/png_writer.h"
#else
#include <png.h>
#endif
