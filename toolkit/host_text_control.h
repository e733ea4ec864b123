// Host-native static text: "TextControl" showing up to 31 lines.
#pragma once

#include <cstdint>

#include "toolkit/host_control.h"

class HostTextLines : public HostControl {
 public:
  static constexpr int32_t kMaxLines = 31;

  HostTextLines(Control *parent, const char *type_name);
  ~HostTextLines() override;

  void set_text_value(const char *text) override;
  // Replaces every line by this one.
  virtual void set_text(const char *text);
  // Appends a copy of the text; the index of the last line.  No text, or
  // no room left, leaves the lines as they are.
  int32_t add_line(const char *text);
  // Back to the placeholder line.
  void reset();
  int32_t line_count() const { return count_; }
  const char *line(int32_t index) const;

 protected:
  // Null-terminated: the host reads the lines through the descriptor.
  const char *lines_[kMaxLines + 1];
  uint32_t words_[kMaxLines + 1];
  int32_t count_ = 0;
};

class HostTextControl : public HostTextLines {
 public:
  HostTextControl(Control *parent, const char *text);
};
