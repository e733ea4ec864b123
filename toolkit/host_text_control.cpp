/*
 * Keeps the lines of a host text control in a null-terminated array that the descriptor points to,
 * so reset() and add_line() change in place what the host reads.
 */
#include "toolkit/host_text_control.h"

#include <cstring>

namespace {

const char kPlaceholder[] = "--------------------";

char *copy_text(const char *text) {
  const size_t n = std::strlen(text);
  char *copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

HostTextLines::HostTextLines(Control *parent, const char *type_name)
    : HostControl(parent, type_name) {
  for (int32_t i = 0; i <= kMaxLines; ++i) {
    lines_[i] = nullptr;
    words_[i] = 0;
  }
  lines_[0] = kPlaceholder;
  descriptor_.text = LWTextDesc{LWDESC_TEXT, lines_};
}

HostTextLines::~HostTextLines() { reset(); }

void HostTextLines::reset() {
  // The placeholder is not counted in count_, so this loop does not pass that static text to
  // delete[].
  for (int32_t i = 0; i < count_; ++i) {
    delete[] lines_[i];
    lines_[i] = nullptr;
    words_[i] = 0;
  }
  count_ = 0;
  lines_[0] = kPlaceholder;
}

int32_t HostTextLines::add_line(const char *text) {
  // With 31 lines stored this answers 30, and slot 31 keeps the terminating null. An empty control
  // answers -1.
  if (!text || count_ >= kMaxLines) return count_ - 1;
  lines_[count_] = copy_text(text);
  words_[count_] = 0;
  ++count_;
  lines_[count_] = nullptr;
  return count_ - 1;
}

const char *HostTextLines::line(int32_t index) const {
  // Index count_ is allowed: it gives the placeholder of an empty control, else the null.
  return index >= 0 && index <= count_ ? lines_[index] : nullptr;
}

void HostTextLines::set_text(const char *text) {
  reset();
  add_line(text);
  mark_for_redraw();
  redraw_host();
}

void HostTextLines::set_text_value(const char *text) { set_text(text); }

HostTextControl::HostTextControl(Control *parent, const char *text)
    : HostTextLines(parent, LWCTL_TEXT_NAME) {
  add_line(text);
  create("");
}
