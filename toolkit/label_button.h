// A bevelled button with one or two aligned text labels.
#pragma once

#include "foundation/text_string.h"
#include "toolkit/button.h"

enum TextAlignment : int32_t { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };

class LabelButton : public Button {
 public:
  explicit LabelButton(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void paint() override;
  // Sets the rectangle in which paint() places and clips the labels; an override can keep room
  // beside the text.
  virtual void layout_text(const Size &size);

  const Rect &text_rect() const { return text_rect_; }

  TextString label1;
  TextString label2;
  int32_t align1 = ALIGN_CENTRE;
  int32_t align2 = ALIGN_RIGHT;
  // 0 draws the plain Button face; other values are passed to bevel_shade().
  int16_t style = 0;

 protected:
  Rect text_rect_;
};
