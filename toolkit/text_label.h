// A plain one-line text in one palette colour.
#pragma once

#include "foundation/text_string.h"
#include "toolkit/control.h"

class TextLabel : public Control {
 public:
  TextLabel(Control *parent, const char *text, int32_t colour);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void paint();

  // Replaces the text and redraws when it differs.
  void set_text(const char *text);
  const char *text() const { return text_.text(); }

 private:
  TextString text_;
  int32_t colour_;
};
