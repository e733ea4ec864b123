/*
 * Breaks the text into lines by measured character widths and draws the whole lines that fit,
 * beginning at first_line_. New text and a new size both lead to rewrap, which rebuilds the line
 * starts and sets up the scroll bar; cursor keys and the bar's notifications meet in scroll_to,
 * which limits the position. The line starts are offsets into text_, so text_ must not change
 * without a rewrap before the next paint or call of line.
 */
#include "toolkit/text_area.h"

TextArea::TextArea(Control *parent) : Control(parent), bar_(new ScrollBar(this)), text_("") {
  bar_->set_vertical(true);
  bar_->set_hidden(1);
}

void TextArea::append_text(const char *text) {
  text_.append(text ? text : "");
  rewrap();
  mark_for_redraw();
  invalidate();
}

void TextArea::layout(const Size &size) {
  line_height_ = text_height() + 2;
  // A text height of 10 gives lines of 12, and an area 100 high then shows (100 - 3) / 12 = 8 of
  // them. Both values must be set before rewrap, which uses them for the fit and for the bar's
  // page.
  visible_ = (size.height - 3) / line_height_;
  bar_->set_rect(Rect(size.width - 21, 0, size.width - 1, size.height - 1));
  rewrap();
}

void TextArea::rewrap() {
  starts_.clear();
  if (text_.length() == 0) {
    bar_->set_hidden(1);
    first_line_ = 0;
    return;
  }
  const int32_t w = rect_.width();
  // The first pass assumes the bar is there: 21 pixels for it and 4 for the margins.
  wrap(w - 25);
  // A text that fits needs no scroll bar: it takes the whole width and
  // shows from its first line.  (Measured against the area's own height,
  // wherever the area sits in its parent.)
  const bool fits = line_count() * line_height_ < rect_.height() - 2;
  if (fits) {
    wrap(w - 4);
    first_line_ = 0;
  }
  bar_->set_hidden(fits ? 1 : 0);
  bar_->set_range(0, line_count() - 1);
  bar_->set_page(visible_);
  if (first_line_ > line_count() - 1) first_line_ = line_count() - 1 > 0 ? line_count() - 1 : 0;
  bar_->set_position(first_line_);
}

// Fills starts_ with the offset of each line's first character; run is the width from start up to
// and including character i.
void TextArea::wrap(int32_t width) {
  starts_.clear();
  const char *t = text_.text();
  const int32_t len = text_.length();
  int32_t start = 0, run = 0;
  starts_.push_back(0);
  for (int32_t i = 0; i < len; ++i) {
    if (t[i] == '\n') {
      start = i + 1;
      run = 0;
      // A line end that closes the text opens no further line: "a\n" is one line, "a\n\n" is two.
      if (start < len) starts_.push_back(start);
      continue;
    }
    const char one[2] = {t[i], 0};
    const int32_t cw = text_width(one);
    run += cw;
    // A line keeps at least one character, however narrow the width is.
    if (run <= width || i == start) continue;
    // Back to the last blank after the line's start; without one the
    // overflowing character begins the next line.
    int32_t brk = i;
    for (int32_t j = i; j > start; --j)
      if (t[j] == ' ') {
        brk = j + 1;
        break;
      }
    // Take "one two" at 10 pixels a character and a width of 50: the "w" brings run to 60, the
    // blank at 3 makes 4 the new start, and run is measured again over "tw" as 20. The blank stays
    // at the end of the first line.
    start = brk;
    starts_.push_back(start);
    run = 0;
    for (int32_t j = start; j <= i; ++j) {
      const char c[2] = {t[j], 0};
      run += text_width(c);
    }
  }
}

std::string TextArea::line(int32_t index) const {
  if (index < 0 || index >= line_count()) return "";
  const int32_t from = starts_[size_t(index)];
  const int32_t to = index + 1 < line_count() ? starts_[size_t(index) + 1] : text_.length();
  std::string s(text_.text() + from, size_t(to - from));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

void TextArea::scroll_to(int32_t l) {
  // The last position still fills the view: 30 lines with 8 visible stop at 22.
  const int32_t last = line_count() - visible_ > 0 ? line_count() - visible_ : 0;
  if (l > last) l = last;
  if (l < 0) l = 0;
  if (l == first_line_) return;
  // Set before the bar is moved, so a notification of the same position ends at the test above.
  first_line_ = l;
  bar_->set_position(l);
  mark_for_redraw();
  invalidate();
}

void TextArea::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  const int32_t right = bar_->is_hidden() ? w - 1 : w - 1 - bar_->rect().width();
  draw_border(Rect(0, 0, right, h - 1), 1);
  int32_t y = 2;
  for (int32_t i = first_line_; i < line_count() && y + line_height_ <= h - 1; ++i) {
    draw_text(2, y, PAL_TEXT, line(i).c_str());
    y += line_height_;
  }
}

int32_t TextArea::on_key(int32_t key) {
  int32_t q = 0;
  qualifiers(&q);
  const int32_t last = line_count() - visible_ > 0 ? line_count() - visible_ : 0;
  if (key == KEY_UP) {
    scroll_to((q & QUALIFIER_1) ? 0 : first_line_ - 1);
    return 1;
  }
  if (key == KEY_DOWN) {
    scroll_to((q & QUALIFIER_1) ? last : first_line_ + 1);
    return 1;
  }
  return Control::on_key(key);
}

int32_t TextArea::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return 1;
    case EV_NOTIFY:
      if (a == reinterpret_cast<EventArg>(bar_)) {
        if (b == NOTIFY_SCROLLED) scroll_to(bar_->position());
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
