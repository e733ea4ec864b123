// The few POSIX calls the stand-in host makes, for its Windows build
// (included by the sources that make them).
#pragma once

#ifdef _WIN32
#include <limits.h>
#include <stdlib.h>

#ifndef PATH_MAX
#define PATH_MAX 260
#endif

// The full path of a name, with forward slashes like the rest of the host.
static inline char *realpath(const char *name, char *resolved) {
  if (!_fullpath(resolved, name, PATH_MAX)) return nullptr;
  for (char *c = resolved; *c; ++c)
    if (*c == '\\') *c = '/';
  return resolved;
}
#endif
