/*
 * Copies at most size - 1 bytes and treats null text as empty.
 */
#include "panels/copy_bounded.h"

#include <cstring>

void copy_bounded(char *out, size_t size, const char *text) {
  if (!size) return;
  size_t n = 0;
  if (text)
    while (n + 1 < size && text[n]) ++n;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}
