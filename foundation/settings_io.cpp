/*
 * Each typed save or load tests the state's mode and takes one of two paths down to the host's
 * write and read callbacks. On the binary path a number is put into little-endian bytes and then
 * reversed, and loading undoes both steps, so the stored bytes do not depend on the host. On the
 * text path each item is one callback call. Nothing in the data names an item or its type, so
 * loads must follow the order and types of the saves. The file-backed callbacks at the end plug a
 * FILE into the text path, one item per line.
 */
#include "foundation/settings_io.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Room for any number written in text mode: " %lf" of the largest double
// takes over 300 characters.
const int kNumberText = 512;

bool is_binary(const LoadState *s) { return s->mode == HOST_STATE_BINARY; }

bool is_binary(const SaveState *s) { return s->mode == HOST_STATE_BINARY; }

// Reverses the n bytes, which save_binary has already put in little-endian order: the int 1
// arrives as 01 00 00 00 and is written as 00 00 00 01. n may be at most 8, the size of out.
void write_big_endian(const SaveState *s, const unsigned char *host_order, int n) {
  unsigned char out[8];
  for (int i = 0; i < n; ++i) out[i] = host_order[n - 1 - i];
  s->write(s->data, reinterpret_cast<const char *>(out), n);
}

// Reads n bytes and reverses them into host order; false (and zeros) when
// the data ends first.
bool read_big_endian(const LoadState *s, unsigned char *host_order, int n) {
  unsigned char in[8] = {0};
  const int got = s->read(s->data, reinterpret_cast<char *>(in), n);
  if (got != n) {
    // load_binary converts these bytes even after a short read, so zeroing them is what makes the
    // value 0.
    std::memset(host_order, 0, n);
    return false;
  }
  for (int i = 0; i < n; ++i) host_order[i] = in[n - 1 - i];
  return true;
}

bool host_is_big_endian() {
  // A little-endian host stores the low byte of 1 first, so a zero first byte means big-endian.
  const std::uint16_t probe = 1;
  unsigned char b;
  std::memcpy(&b, &probe, 1);
  return b == 0;
}

// The value's bytes in little-endian order, whatever the host's order.
template <typename T>
void to_little(const T &v, unsigned char *out) {
  std::memcpy(out, &v, sizeof(T));
  if (host_is_big_endian())
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(out[i], out[sizeof(T) - 1 - i]);
}

// Swaps inside the caller's array when the host is big-endian, so the bytes must not be used again
// afterwards.
template <typename T>
T from_little(unsigned char *in) {
  if (host_is_big_endian())
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(in[i], in[sizeof(T) - 1 - i]);
  T v;
  std::memcpy(&v, in, sizeof(T));
  return v;
}

template <typename T>
void save_binary(const SaveState *s, T v) {
  unsigned char b[sizeof(T)];
  to_little(v, b);
  write_big_endian(s, b, sizeof(T));
}

template <typename T>
bool load_binary(const LoadState *s, T &v) {
  unsigned char b[sizeof(T)];
  const bool ok = read_big_endian(s, b, sizeof(T));
  v = from_little<T>(b);
  return ok;
}

// One text item scanned with the format; false (value 0) when the data has
// ended or the item does not scan.
template <typename T>
bool load_text_number(const LoadState *s, const char *format, T &v) {
  char buf[kNumberText];
  const int got = s->read(s->data, buf, kNumberText);
  // A read that fills the buffer may bring no zero, and sscanf would then run past the end.
  buf[kNumberText - 1] = '\0';
  // The scan stops at the first character that does not fit, so "12abc" loads as 12 and counts as
  // success.
  if (got < 0 || std::sscanf(buf, format, &v) != 1) {
    v = 0;
    return false;
  }
  return true;
}

// The length passed on counts the terminating zero, so " 7" is handed over as 3 bytes.
void write_text(const SaveState *s, const char *text) {
  s->write(s->data, text, static_cast<int>(std::strlen(text)) + 1);
}

}  // namespace

void save_int(const SaveState *s, int value) {
  if (is_binary(s)) {
    save_binary<std::int32_t>(s, value);
    return;
  }
  char buf[kNumberText];
  std::snprintf(buf, sizeof buf, " %d", value);
  write_text(s, buf);
}

bool try_load_int(const LoadState *s, int &value) {
  if (!is_binary(s)) return load_text_number(s, "%d", value);
  // Going through int32_t keeps the stored size at four bytes, whatever the size of int.
  std::int32_t v;
  const bool ok = load_binary(s, v);
  value = v;
  return ok;
}

int load_int(const LoadState *s) {
  // Needs no start value: try_load_int sets it on both paths. A stored 0 and missing data look
  // alike here.
  int v;
  try_load_int(s, v);
  return v;
}

void save_float(const SaveState *s, float value) {
  if (is_binary(s)) {
    save_binary<float>(s, value);
    return;
  }
  char buf[kNumberText];
  // Text mode keeps six decimals, so 0.1234567 is stored as 0.123457; binary mode keeps the exact
  // bits.
  std::snprintf(buf, sizeof buf, " %f", static_cast<double>(value));
  write_text(s, buf);
}

bool try_load_float(const LoadState *s, float &value) {
  return is_binary(s) ? load_binary(s, value) : load_text_number(s, "%f", value);
}

float load_float(const LoadState *s) {
  float v;
  try_load_float(s, v);
  return v;
}

void save_double(const SaveState *s, double value) {
  if (is_binary(s)) {
    save_binary<double>(s, value);
    return;
  }
  char buf[kNumberText];
  std::snprintf(buf, sizeof buf, " %lf", value);
  write_text(s, buf);
}

bool try_load_double(const LoadState *s, double &value) {
  return is_binary(s) ? load_binary(s, value) : load_text_number(s, "%lf", value);
}

double load_double(const LoadState *s) {
  double v;
  try_load_double(s, v);
  return v;
}

// In binary, "ab" becomes 00 03, 'a', 'b', the zero and a pad byte, while "abc" becomes 00 04, its
// characters and the zero, without a pad. The total written is therefore even in both cases.
void save_string(const SaveState *s, const char *text) {
  if (!text) text = "";
  if (!is_binary(s)) {
    write_text(s, text);
    return;
  }
  size_t n = std::strlen(text);
  // With this cut, length is at most 0xFFFF, the most that the two head bytes can hold.
  if (n > 0xFFFE) n = 0xFFFE;
  const unsigned length = n ? static_cast<unsigned>(n + 1) : 0u;
  const unsigned char head[2] = {static_cast<unsigned char>(length >> 8),
                                 static_cast<unsigned char>(length & 0xFF)};
  s->write(s->data, reinterpret_cast<const char *>(head), 2);
  if (!length) return;
  s->write(s->data, text, static_cast<int>(n));
  const char tail[2] = {0, 0};
  s->write(s->data, tail, (length & 1) ? 2 : 1);  // the zero, and the pad
}

int load_string(const LoadState *s, char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  if (!is_binary(s)) {
    const int got = s->read(s->data, buffer, size);
    buffer[size - 1] = '\0';
    if (got < 0) {
      buffer[0] = '\0';
      return -1;
    }
    return static_cast<int>(std::strlen(buffer));
  }

  buffer[0] = '\0';
  unsigned char head[2];
  if (s->read(s->data, reinterpret_cast<char *>(head), 2) != 2) return -1;
  const int length = (head[0] << 8) | head[1];
  if (length == 0) return 0;

  // With size 4 and "abcdef" stored, length is 7 and keep is 4: "abcd" is read, the 'd' is
  // overwritten by a zero, and 7 - 4 + 1 = 4 bytes are skipped. The result is 3.
  const int keep = length <= size ? length : size;
  const int got = s->read(s->data, buffer, keep);
  if (got != keep) {
    // After a short read the zero goes behind the bytes that did arrive, or at the start when
    // there were none.
    buffer[got > 0 ? (got < size ? got : size - 1) : 0] = '\0';
    return -1;
  }
  buffer[keep - 1] = '\0';
  // Skip what did not fit, and the pad byte.
  int skip = length - keep + ((length & 1) ? 1 : 0);
  char sink[4];
  // The state offers no seek, so the leftover is read into a small sink. Left unread, it would be
  // taken for the head of the next item.
  while (skip > 0) {
    const int step = skip > 4 ? 4 : skip;
    if (s->read(s->data, sink, step) != step) return -1;
    skip -= step;
  }
  return static_cast<int>(std::strlen(buffer));
}

void save_fixed_line(const SaveState *s, const char *format, ...) {
  char line[kFixedLineBytes];
  // All 80 bytes are written, so the part behind the text has to be cleared first.
  std::memset(line, 0, sizeof line);
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  s->write(s->data, line, kFixedLineBytes);
}

int load_fixed_line(const LoadState *s, char line[kFixedLineBytes]) {
  std::memset(line, 0, kFixedLineBytes);
  const int got = s->read(s->data, line, kFixedLineBytes);
  line[kFixedLineBytes - 1] = '\0';
  if (got < 0) {
    line[0] = '\0';
    return -1;
  }
  return static_cast<int>(std::strlen(line));
}

// Stops at the text's first zero and ignores the length, so the zero padding of a fixed line does
// not reach the file.
void file_state_write(void *data, const char *text, int /*length*/) {
  std::FILE *f = static_cast<std::FILE *>(data);
  std::fputs(text ? text : "", f);
  std::fputc('\n', f);
}

int file_state_read(void *data, char *buffer, int length) {
  std::FILE *f = static_cast<std::FILE *>(data);
  if (!buffer || length <= 0) return -1;
  if (!std::fgets(buffer, length, f)) {
    buffer[0] = '\0';
    return -1;
  }
  // With length 4 and the line "abcdef", fgets keeps "abc" and the loop below eats "def" and the
  // newline.
  const size_t n = std::strlen(buffer);
  if (n == 0 || buffer[n - 1] != '\n') {
    // A line longer than the buffer: drop the rest of it, so that one
    // read is always one line.
    for (int ch = std::fgetc(f); ch != EOF && ch != '\n'; ch = std::fgetc(f)) {
    }
  }
  // Every CR and LF becomes a zero, so the count returned ends at the first of them: "ab\r\n"
  // gives 2.
  for (size_t i = 0; i < n; ++i)
    if (buffer[i] == '\r' || buffer[i] == '\n') buffer[i] = '\0';
  return static_cast<int>(std::strlen(buffer));
}

// The mode has to be text: file_state_write stops at a zero byte, which binary numbers often
// contain. The state borrows the FILE and nothing here closes it, so it must stay open while the
// state is used.
SaveState file_save_state(std::FILE *file) {
  SaveState s;
  s.mode = HOST_STATE_TEXT;
  s.data = file;
  s.write = file_state_write;
  return s;
}

LoadState file_load_state(std::FILE *file) {
  LoadState s;
  s.mode = HOST_STATE_TEXT;
  s.data = file;
  s.read = file_state_read;
  return s;
}
