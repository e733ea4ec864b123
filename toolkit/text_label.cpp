/*
 * Paints a line of text on a background box only as wide as the text, and asks for a redraw when
 * the text changes.
 */
#include "toolkit/text_label.h"

TextLabel::TextLabel(Control *parent, const char *text, int32_t colour)
    : Control(parent), text_(text ? text : ""), colour_(colour) {}

int32_t TextLabel::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_PAINT) {
    paint();
    return 1;
  }
  return Control::on_event(type, a, b);
}

void TextLabel::paint() {
  draw_box(Rect(0, 0, text_width(text_.text()), rect_.height() - 1), PAL_BACKGROUND);
  draw_text(0, 0, colour_, text_.text());
}

void TextLabel::set_text(const char *text) {
  // Null counts as the empty text, as in the constructor.
  if (text_.compare(text ? text : "") == 0) return;
  text_.assign(text ? text : "");
  mark_for_redraw();
  invalidate();
}
