// A heap string: an owned zero-terminated buffer with its length and the
// capacity the string works with.
#pragma once

#include <cstdarg>

class TextString {
 public:
  TextString();
  TextString(const char *text);  // NOLINT: converts from plain text
  TextString(const TextString &other);
  TextString &operator=(const TextString &other) {
    assign(other);
    return *this;
  }
  ~TextString();

  // The buffer, for reading, and for writing after reserve.
  const char *text() const { return text_; }
  char *text() { return text_; }
  int length() const { return length_; }
  int capacity() const { return capacity_; }

  void assign(const char *text);
  void assign(const TextString &other);
  void append(const TextString &other);
  void append(const char *text);

  static TextString concat(const TextString &a, const TextString &b);
  static TextString concat(const TextString &a, const char *b);
  static TextString concat(const char *a, const TextString &b);

  // Makes room for n characters and a zero; the length stays as it is.
  char *reserve(int n);
  // Cuts the text at n characters; -1 (or anything beyond the text in the
  // buffer) keeps the text up to its first zero.
  void truncate(int n);

  // -1, 0 or 1 by unsigned byte order. An absent text on either side is
  // never equal: it orders before any text.
  int compare(const char *other) const;
  // The same with ASCII letters folded to lower case.
  int compare_nocase(const char *other) const;
  // True when both texts exist and are equal byte for byte.
  bool equals(const TextString &other) const;

  // printf-style formatting into the string's own buffer (at least 256
  // bytes; a longer text grows the buffer). Returns 0.
  int format(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int vformat(const char *format, va_list arguments);

 private:
  void set_default();
  void replace_buffer(int size);
  void append_bytes(const char *source, int added, bool grow);

  char *text_ = nullptr;
  int length_ = 0;
  int capacity_ = 0;
};
