/*
 * Holds one line of text with a caret, a selection and the first shown character, all kept as
 * character indices and turned into pixels by adding up character widths. Mouse and key handlers
 * change the indices, then scroll the caret into view and ask for a redraw. Typing and deleting go
 * through insert_char and remove_range, which set EDIT_MODIFIED; on_key and paint read that flag
 * to decide what to post. The selection runs from sel_start_ up to but not including sel_end_, and
 * is empty when they are equal.
 */
#include "toolkit/text_edit.h"

#include <string>
#include <utility>

TextEdit::TextEdit(Control *parent) : Control(parent), text_("") {
  opaque_ = 1;
  focusable_ = 1;
  undo_.assign("");
}

void TextEdit::redraw() {
  mark_for_redraw();
  invalidate();
}

int32_t TextEdit::char_width(int32_t i) {
  const char s[2] = {text_.text()[i], 0};
  return text_width(s);
}

// Pixels from the character at `from` to the one at `to`; negative when
// `to` comes first.
int32_t TextEdit::width_between(int32_t from, int32_t to) {
  int32_t w = 0;
  for (int32_t i = from; i < to; ++i) w += char_width(i);
  for (int32_t i = to; i < from; ++i) w -= char_width(i);
  return w;
}

void TextEdit::layout(const Size &size) {
  area_ = (flags_ & EDIT_BORDER) ? Rect(1, 1, size.width - 2, size.height - 2)
                                 : Rect(0, 0, size.width - 1, size.height - 1);
  margin_left_ = area_.left + 10;
  margin_right_ = area_.right - 10;
  caret_top_ = area_.top;
  caret_bottom_ = area_.bottom;
  // tail_start measures against area_, so the area has to be set first.
  first_shown_ = int16_t((flags_ & EDIT_SHOW_TAIL) ? tail_start() : 0);
}

// Walks back from the end while whole characters fit and returns the first that does. With 20
// characters of 6 pixels and room for 50, eight fit (48) and the result is 12.
int32_t TextEdit::tail_start() {
  const int32_t len = text_.length(), room = area_.width();
  int32_t w = 0, i = len;
  while (i > 0 && w + char_width(i - 1) <= room) w += char_width(--i);
  return i;
}

void TextEdit::ensure_caret_visible() {
  const int32_t len = text_.length();
  // A shortened text can leave first_shown_ past its end, where no width may be measured.
  if (first_shown_ > len) first_shown_ = 0;
  // Scrolls by whole characters until the caret is between the margins or the text runs out. With
  // area_.left 1, the left margin at 11 and 6-pixel characters, a caret on first shown character 5
  // is at x 1; stepping back to 4 and 3 moves it to 7 and 13, so two characters stay in view
  // before it.
  int32_t x = area_.left + width_between(first_shown_, caret_);
  while (x > margin_right_ && first_shown_ < len) x -= char_width(first_shown_++);
  while (x < margin_left_ && first_shown_ > 0) x += char_width(--first_shown_);
  if (first_shown_ > len) first_shown_ = 0;
}

// Returns the caret position nearest to x. With 8-pixel characters, 3 pixels into a character
// gives the place before it and 5 the place after. An x left of the area steps back into the
// hidden characters, which lets a drag scroll the text; one beyond the text gives its length.
int32_t TextEdit::char_at(int32_t x) {
  const int32_t len = text_.length();
  int32_t d = x - area_.left;
  int32_t i = first_shown_ <= len ? first_shown_ : len;
  if (d >= 0) {
    while (i < len) {
      const int32_t w = char_width(i);
      if (w / 2 >= d) break;
      d -= w;
      ++i;
    }
  } else {
    while (i > 0 && -d > char_width(i - 1) / 2) d += char_width(--i);
  }
  return i < 0 ? 0 : i;
}

void TextEdit::set_selection(int32_t a, int32_t b) {
  const int32_t len = text_.length();
  // A negative or too large b means the end of the text, so (0, -1) selects everything.
  if ((a == 0 && b == -1) || b > len || b < 0) b = len;
  if (a < 0) a = 0;
  if (a > len) a = len;
  if (a > b) std::swap(a, b);
  sel_start_ = int16_t(a);
  sel_end_ = int16_t(b);
  // Only an empty selection moves the anchor: it is the point a later drag extends from.
  if (a == b) sel_anchor_ = int16_t(a);
}

// Needs 0 <= from <= length. An empty range changes nothing and leaves EDIT_MODIFIED alone, so
// Backspace at the start of the text is no edit. Otherwise the caret and an empty selection end up
// at from.
void TextEdit::remove_range(int32_t from, int32_t to) {
  if (from >= to) return;
  std::string s(text_.text());
  s.erase(size_t(from), size_t(to - from));
  text_.assign(s.c_str());
  flags_ |= EDIT_MODIFIED;
  caret_ = int16_t(from);
  set_selection(from, from);
}

void TextEdit::remove_selection() { remove_range(sel_start_, sel_end_); }

void TextEdit::insert_char(char c) {
  std::string s(text_.text());
  if (s.size() >= 32000) return;  // the indices are 16-bit
  // The caret must lie within the text: std::string::insert throws for a position past the end.
  s.insert(size_t(caret_), 1, c);
  text_.assign(s.c_str());
  flags_ |= EDIT_MODIFIED;
  ++caret_;
  set_selection(caret_, caret_);
}

void TextEdit::set_text(const char *text) {
  if (!text) text = "";
  // Setting the same text again keeps the caret and the scroll position, and does not count as a
  // change.
  if (text_.compare(text) == 0) return;
  if (std::string(text).size() >= 32000) return;
  text_.assign(text);
  flags_ |= EDIT_MODIFIED;
  const int32_t len = text_.length();
  // The caret and the selection move only when the new text is too short for them: a caret at 10
  // goes to 4 in a text of 4 characters, but stays at 10 in one of 12.
  if (caret_ > len) caret_ = int16_t(len);
  if (sel_end_ > len || sel_start_ > len) set_selection(len, len);
  first_shown_ = int16_t((flags_ & EDIT_SHOW_TAIL) ? tail_start() : 0);
  redraw();
}

void TextEdit::set_read_only(bool read_only) {
  flags_ = read_only ? (flags_ | EDIT_READ_ONLY) : (flags_ & ~EDIT_READ_ONLY);
  redraw();
}

// Returns the former setting. Nothing scrolls here: the new one is used at the next layout, change
// by set_text or loss of focus.
bool TextEdit::set_show_tail(bool show_tail) {
  const bool previous = (flags_ & EDIT_SHOW_TAIL) != 0;
  flags_ = show_tail ? (flags_ | EDIT_SHOW_TAIL) : (flags_ & ~EDIT_SHOW_TAIL);
  return previous;
}

void TextEdit::focus_gained() {
  undo_.assign(text_);
  flags_ &= ~EDIT_MODIFIED;
  flags_ |= EDIT_ACTIVE;
  if (flags_ & EDIT_SELECT_ALL_ON_FOCUS) {
    set_selection(0, -1);
    caret_ = 0;
    ensure_caret_visible();
    // Disarmed, so that a press following the focus change only arms the field again and the full
    // selection survives it; the press after that places the caret.
    flags_ &= ~EDIT_ARMED;
  }
}

void TextEdit::focus_lost() {
  undo_.assign("");
  flags_ &= ~(EDIT_MODIFIED | EDIT_ACTIVE);
  const int32_t start = (flags_ & EDIT_SHOW_TAIL) ? tail_start() : 0;
  first_shown_ = caret_ = int16_t(start);
}

void TextEdit::press(const Point &p) {
  if (!(flags_ & EDIT_ARMED)) {
    flags_ |= EDIT_ARMED;
    return;
  }
  flags_ |= EDIT_SELECTING;
  caret_ = int16_t(char_at(p.x));
  set_selection(caret_, caret_);
  ensure_caret_visible();
  set_capture(this);
  redraw();
}

void TextEdit::release() {
  release_capture(this);
  flags_ &= ~EDIT_SELECTING;
}

void TextEdit::drag(const Point &p) {
  if (!(flags_ & EDIT_SELECTING)) return;
  const int32_t c = char_at(p.x);
  if (c == caret_) return;
  caret_ = int16_t(c);
  const int16_t anchor = sel_anchor_;
  // The anchor stays put while the other end follows the mouse: from anchor 5, a drag to 2 selects
  // 2 to 5, and going on to 8 selects 5 to 8.
  set_selection(anchor, c);
  sel_anchor_ = anchor;
  ensure_caret_visible();
  redraw();
}

void TextEdit::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  draw_box(Rect(0, 0, w - 1, h - 1), PAL_FIELD_FILL);
  if (flags_ & EDIT_BORDER) draw_border(Rect(0, 0, w - 1, h - 1), -1);
  const int32_t len = text_.length();
  const int32_t first = first_shown_ <= len ? first_shown_ : len;
  if (has_focus() && sel_start_ < sel_end_) {
    // The part of the selection scrolled out on the left is not drawn.
    const int32_t from = sel_start_ > first ? sel_start_ : first;
    if (from < sel_end_) {
      int32_t x0 = area_.left + width_between(first, from);
      int32_t x1 = area_.left + width_between(first, sel_end_) - 1;
      if (x1 > area_.right) x1 = area_.right;
      if (x0 <= x1) draw_box(Rect(x0, area_.top, x1, area_.bottom), PAL_TEXT_SELECTION);
    }
  }
  std::string shown;
  int32_t run = 0;
  for (int32_t i = first; i < len; ++i) {
    run += char_width(i);
    // A character that would cross the right edge is left out whole, and the text ends there.
    if (area_.left + run - 1 > area_.right) break;
    shown += text_.text()[i];
  }
  // Centred on the field's height, as the captions beside it are; a field
  // lower than a line keeps the text at its top.
  int32_t y = area_.top;
  if (area_.height() > text_height()) y += (area_.height() - text_height()) / 2;
  if (!shown.empty())
    draw_text(area_.left, y, (flags_ & EDIT_READ_ONLY) ? PAL_FIELD_MUTED : PAL_HIGHLIGHT,
              shown.c_str());
  if (has_focus()) {
    const int32_t x = area_.left + width_between(first, caret_ >= first ? caret_ : first);
    if (x <= area_.right) draw_line(x, caret_top_, x, caret_bottom_, PAL_FIELD_MUTED);
  }
  if (flags_ & EDIT_MODIFIED) {
    // Cleared before posting, so one change gives one notice, and a change made in answer to it
    // sets the flag anew.
    flags_ &= ~EDIT_MODIFIED;
    if (listener_)
      listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_TEXT_EDITED);
  }
}

int32_t TextEdit::on_key(int32_t key) {
  int32_t q = 0;
  qualifiers(&q);
  const bool read_only = (flags_ & EDIT_READ_ONLY) != 0;
  const int32_t len = text_.length();
  bool handled = true;
  switch (key) {
    case KEY_BACKSPACE:
      if (read_only) break;
      // At the start of the text with nothing selected this falls to remove_selection, whose empty
      // range does nothing.
      if (sel_start_ == sel_end_ && caret_ > 0)
        remove_range(caret_ - 1, caret_);
      else
        remove_selection();
      break;
    case KEY_ENTER:
      if (listener_)
        listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_TEXT_ENTER);
      // After the notice Enter acts as the Tab key in the base class.
      return Control::on_key(KEY_TAB);
    case KEY_LEFT:
    case KEY_RIGHT: {
      const int32_t old = caret_;
      int32_t c = old;
      if (q & QUALIFIER_1)
        c = key == KEY_LEFT ? 0 : len;
      else
        c = key == KEY_LEFT ? (old > 0 ? old - 1 : 0) : (old < len ? old + 1 : len);
      caret_ = int16_t(c);
      if (q & QUALIFIER_2) {
        // The old caret tells which end moves. With 3 to 7 selected and the caret at 7, a step
        // right gives 3 to 8; with the caret at 3, a step left gives 2 to 7 and a step right 4 to
        // 7.
        if (sel_start_ == sel_end_)
          set_selection(old, c);
        else if (old == sel_start_ || (old > sel_start_ && old < sel_end_))
          set_selection(c, sel_end_);
        else
          set_selection(sel_start_, c);
      } else {
        set_selection(c, c);
      }
      ensure_caret_visible();
      break;
    }
    case KEY_DELETE:
      if (read_only) break;
      if (sel_start_ == sel_end_)
        remove_range(caret_, caret_ < len ? caret_ + 1 : caret_);
      else
        remove_selection();
      break;
    default:
      if (key >= 32 && key <= 126) {
        // A read-only field passes printable keys on to the base class, while the cursor keys
        // still work in it.
        if (read_only) return Control::on_key(key);
        if (q & QUALIFIER_1) {
          if (key == 'z') {
            // Puts back the whole text stored when the focus was gained, not just the last edit.
            // undo_ itself is kept, so this can be repeated.
            text_.assign(undo_);
            flags_ |= EDIT_MODIFIED;
            caret_ = int16_t(text_.length());
            set_selection(caret_, caret_);
            first_shown_ = 0;
            ensure_caret_visible();
          }
        } else if (!(q & QUALIFIER_4)) {
          // Removing the selection first moves the caret to its start, where the typed character
          // then goes. Printable keys held with other uses of these qualifiers insert nothing but
          // still count as handled.
          remove_selection();
          insert_char(char(key));
          ensure_caret_visible();
        }
      } else {
        handled = false;
      }
      break;
  }
  if (!handled) return Control::on_key(key);
  redraw();
  if ((flags_ & EDIT_MODIFIED) && listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_TEXT_CHANGED);
  return 1;
}

int32_t TextEdit::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return 1;
    case EV_PRESS_A:
      press(*reinterpret_cast<const Point *>(b));
      return 1;
    case EV_RELEASE_A:
      release();
      return 1;
    case EV_MOUSE_MOVE:
      drag(*reinterpret_cast<const Point *>(b));
      return 1;
    case EV_FOCUS_GAINED:
      focus_gained();
      return 1;
    case EV_FOCUS_LOST:
      focus_lost();
      return 1;
    default:
      return 0;
  }
}
