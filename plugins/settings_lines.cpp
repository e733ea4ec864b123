/*
 * Turns fixed-size text lines into a key, a number and a mark, and formats reals and names for
 * such lines. Reading loads one line and scans it, keeping the number as text so that real and
 * integer can each convert it their own way. A line without a usable number still yields its key,
 * and both conversions then give 0.
 */
#include "plugins/settings_lines.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double SettingsLine::real() const {
  if (!has_number) return 0.0;
  return static_cast<double>(static_cast<float>(std::strtod(number, nullptr)));
}

int SettingsLine::integer() const {
  if (!has_number) return 0;
  char *end = nullptr;
  errno = 0;
  // Text such as 2.7 or 1e3 stops this parse early and goes on to strtod, giving 2 and 1000.
  long long whole = std::strtoll(number, &end, 10);
  if (end != number && *end == '\0' && errno == 0) {
    if (whole > INT_MAX) return INT_MAX;
    if (whole < INT_MIN) return INT_MIN;
    return static_cast<int>(whole);
  }
  double value = std::trunc(std::strtod(number, nullptr));
  if (!(value == value)) return 0;  // NaN
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

bool SettingsLine::is(const char *key) const { return std::strcmp(word, key) == 0; }

void scan_settings_line(const char *text, SettingsLine &line) {
  line.word[0] = line.number[0] = '\0';
  line.has_number = false;
  char number[kFixedLineBytes];
  char mark = 0;
  int items = std::sscanf(text, "%79s %79s %c", line.word, number, &mark);
  if (items < 2) return;
  // The second item counts only when it starts with a number, as "%f" reads.
  char *end = nullptr;
  // strtod also accepts nan, hence the NaN test in integer.
  std::strtod(number, &end);
  if (end == number) return;
  // Only the number's own characters are kept ("1;" holds the number 1).
  size_t length = static_cast<size_t>(end - number);
  std::memcpy(line.number, number, length);
  line.number[length] = '\0';
  line.has_number = true;
  if (*end)
    line.mark = *end;  // a mark written against the number
  else if (items == 3)
    line.mark = mark;
}

bool read_settings_line(const LoadState *state, SettingsLine &line) {
  char text[kFixedLineBytes];
  if (load_fixed_line(state, text) < 0) return false;
  scan_settings_line(text, line);
  return true;
}

RealText::RealText(double value) {
  int length = std::snprintf(text, sizeof text, "%f", value);
  // snprintf returns the untruncated length, so 1e30, 38 characters as %f, is caught and becomes
  // 1e+30.
  if (length < 0 || length > 32) std::snprintf(text, sizeof text, "%.9g", value);
}

void name_record(const char *name, char record[kFixedLineBytes]) {
  // A null name leaves the record all zero.
  std::memset(record, 0, kFixedLineBytes);
  if (name) std::strncpy(record, name, kFixedLineBytes - 1);
}
