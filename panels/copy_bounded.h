// Copies text into a fixed buffer of the host's: cut to fit, always ended
// with a zero (nothing is written into a buffer of no size).
#pragma once

#include <cstddef>

void copy_bounded(char *out, size_t size, const char *text);
