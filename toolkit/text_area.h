// A read-only, word-wrapped text with a vertical scroll bar (the About
// box).
#pragma once

#include <string>
#include <vector>

#include "foundation/text_string.h"
#include "toolkit/scroll_bar.h"

class TextArea : public Control {
 public:
  explicit TextArea(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;
  virtual void paint();
  virtual void layout(const Size &size);

  // Appends and wraps again.
  void append_text(const char *text);
  void scroll_to(int32_t line);
  int32_t line_count() const { return int32_t(starts_.size()); }
  int32_t first_line() const { return first_line_; }
  int32_t visible_lines() const { return visible_; }
  // The text of a wrapped line without its line end.
  std::string line(int32_t index) const;
  ScrollBar *scroll_bar() const { return bar_; }

 private:
  void rewrap();
  void wrap(int32_t width);

  ScrollBar *bar_;
  std::vector<int32_t> starts_;
  int32_t first_line_ = 0;
  int32_t line_height_ = 10;
  int32_t visible_ = 0;
  TextString text_;
};
