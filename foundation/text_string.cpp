/*
 * Keeps one heap buffer per string and replaces it when a new text does not fit. In each such step
 * the new buffer is filled before the old one is freed, because the source may lie in the string's
 * own text. Between calls capacity_ stays above length_, which leaves room for the zero. Code that
 * writes through text() after reserve must call truncate to bring length_ back in line.
 */
#include "foundation/text_string.h"

#include <cstdio>
#include <cstring>

namespace {

const int kDefaultBufferSize = 20;
const int kFormatBufferSize = 256;

int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

// Usable from a constructor because text_ starts as null and delete[] accepts that. capacity_ is 1
// although the buffer is larger, so the first non-empty assign allocates anew.
void TextString::set_default() {
  delete[] text_;
  text_ = new char[kDefaultBufferSize]();
  length_ = 0;
  capacity_ = 1;
}

// A fresh zero-filled buffer of size bytes in place of the old one.
void TextString::replace_buffer(int size) {
  char *buffer = new char[size]();
  delete[] text_;
  text_ = buffer;
  capacity_ = size;
}

TextString::TextString() { set_default(); }

TextString::TextString(const char *text) {
  if (!text) {
    set_default();
    return;
  }
  length_ = static_cast<int>(std::strlen(text));
  capacity_ = length_ + 1;
  text_ = new char[capacity_];
  std::memcpy(text_, text, capacity_);
}

// Copies through the plain text, so the copy ends at the first zero and gets an exact-fit buffer,
// not the other's capacity.
TextString::TextString(const TextString &other) : TextString(other.text_) {}

TextString::~TextString() {
  delete[] text_;
  text_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

void TextString::assign(const char *text) {
  if (!text) {
    set_default();
    return;
  }
  int length = static_cast<int>(std::strlen(text));
  if (length >= capacity_) {
    char *buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    delete[] text_;
    text_ = buffer;
    capacity_ = length + 1;
  } else {
    // memmove, since text may point into this buffer, as in dropping the first characters of the
    // string.
    std::memmove(text_, text, length + 1);
  }
  length_ = length;
}

void TextString::assign(const TextString &other) {
  if (&other == this) return;
  if (!other.text_) {
    set_default();
    return;
  }
  assign(other.text_);
}

// Appends added bytes from source, which may lie in this string's own text.
// The buffer grows to exactly the joined size when grow says so.
void TextString::append_bytes(const char *source, int added, bool grow) {
  if (grow) {
    int size = length_ + added + 1;
    char *buffer = new char[size];
    std::memcpy(buffer, text_, length_);
    // Copied before the old buffer is freed.
    std::memcpy(buffer + length_, source, added);
    delete[] text_;
    text_ = buffer;
    capacity_ = size;
  } else {
    std::memmove(text_ + length_, source, added);
  }
  length_ += added;
  // The source's own zero is not copied, so the joined text is ended here.
  text_[length_] = '\0';
}

void TextString::append(const TextString &other) {
  if (!other.text_) return;
  // Counted before the copy: when a string is appended to itself, the zero that ended it is
  // overwritten.
  int added = other.length_;
  append_bytes(other.text_, added, capacity_ < length_ + added + 1);
}

void TextString::append(const char *text) {
  if (!text) return;
  int added = static_cast<int>(std::strlen(text));
  // Unlike the overload above, this one also reallocates on an exact fit: with length 2, capacity
  // 6 and 3 characters added, 6 bytes are needed and a new buffer of 6 is made.
  append_bytes(text, added, length_ + added + 1 >= capacity_);
}

TextString TextString::concat(const TextString &a, const TextString &b) {
  TextString joined(a);
  joined.append(b);
  return joined;
}

TextString TextString::concat(const TextString &a, const char *b) {
  TextString joined(a);
  joined.append(b);
  return joined;
}

TextString TextString::concat(const char *a, const TextString &b) {
  TextString joined(a);
  joined.append(b);
  return joined;
}

char *TextString::reserve(int n) {
  if (n < capacity_) return text_;
  char *buffer = new char[n + 1]();
  // Moves only the text up to length_. Characters written beyond it are lost here unless truncate
  // has recorded them first.
  if (text_) std::memcpy(buffer, text_, length_ + 1);
  delete[] text_;
  text_ = buffer;
  capacity_ = n + 1;
  return text_;
}

void TextString::truncate(int n) {
  if (!text_) return;
  // The text in the buffer ends at its first zero, and never past the
  // capacity: a cut beyond that keeps the text as it is.
  const void *zero = std::memchr(text_, '\0', capacity_);
  // For "hello" this is 5, so n = 3 leaves "hel", while n = 9 or -1 leaves the whole text and sets
  // length_ to 5.
  int in_buffer = zero ? static_cast<int>(static_cast<const char *>(zero) - text_) : capacity_ - 1;
  if (n < 0 || n > in_buffer) n = in_buffer;
  text_[n] = '\0';
  length_ = n;
}

int TextString::compare(const char *other) const {
  if (!other) return 1;
  if (!text_) return -1;
  int result = std::strcmp(text_, other);
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Returns the difference of the first unequal folded bytes, not just -1 or 1: "a" against "C"
// gives 97 - 99 = -2. Callers should use the sign.
int TextString::compare_nocase(const char *other) const {
  if (!other) return 1;
  if (!text_) return -1;
  const unsigned char *a = reinterpret_cast<const unsigned char *>(text_);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(other);
  for (;; ++a, ++b) {
    int difference = fold(*a) - fold(*b);
    // Testing only a for its end is enough: if b ends first, the difference is already nonzero.
    if (difference != 0 || *a == '\0') return difference;
  }
}

bool TextString::equals(const TextString &other) const {
  if (!text_ || !other.text_) return false;
  return std::strcmp(text_, other.text_) == 0;
}

int TextString::format(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vformat(format, arguments);
  va_end(arguments);
  return 0;
}

int TextString::vformat(const char *format, va_list arguments) {
  // Formatted first into a scratch buffer, so that an argument may be this
  // string's own text.
  char scratch[kFormatBufferSize];
  va_list again;
  // The first vsnprintf uses up arguments, and a long text needs a second pass over them.
  va_copy(again, arguments);
  int needed = std::vsnprintf(scratch, sizeof scratch, format, arguments);
  if (needed < 0) {
    scratch[0] = '\0';
    needed = 0;
  }
  if (needed < kFormatBufferSize) {
    // The old text may be dropped here because the result already sits in scratch. A text of 255
    // characters still takes this branch; one of 256 gets its own buffer of 257.
    if (capacity_ < kFormatBufferSize) replace_buffer(kFormatBufferSize);
    std::memcpy(text_, scratch, needed + 1);
  } else {
    char *buffer = new char[needed + 1];
    std::vsnprintf(buffer, needed + 1, format, again);
    delete[] text_;
    text_ = buffer;
    capacity_ = needed + 1;
  }
  va_end(again);
  length_ = needed;
  return 0;
}
