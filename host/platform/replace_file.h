// Puts a finished file in the place of another, as one step: rename does
// that on POSIX systems, but on Windows it refuses an existing target, and
// MoveFileEx is asked to replace it.
#pragma once

#include <cstdio>
#include <string>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

inline bool replace_file(const std::string &from, const std::string &to) {
#if defined(_WIN32)
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}
