// The one-line editable text field under every number field and text row:
// caret, mouse and key selection, scrolling inside its margins, undo to
// the text it had when it gained the focus.  It posts NOTIFY_TEXT_CHANGED
// after a key that changed the text, NOTIFY_TEXT_EDITED on the first paint
// after any change and NOTIFY_TEXT_ENTER on Enter.
#pragma once

#include <cstdint>

#include "foundation/text_string.h"
#include "toolkit/control.h"

enum TextEditFlags : uint8_t {
  EDIT_MODIFIED = 0x01,
  EDIT_READ_ONLY = 0x02,
  EDIT_ACTIVE = 0x04,
  EDIT_SELECT_ALL_ON_FOCUS = 0x08,
  EDIT_SELECTING = 0x10,
  EDIT_BORDER = 0x20,
  EDIT_ARMED = 0x40,  // the next press places the caret
  EDIT_SHOW_TAIL = 0x80,
};

class TextEdit : public Control {
 public:
  explicit TextEdit(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;

  virtual void paint();
  virtual void press(const Point &p);
  virtual void release();
  virtual void drag(const Point &p);
  virtual void layout(const Size &size);
  virtual void focus_gained();
  virtual void focus_lost();

  void set_text(const char *text);
  void get_text(TextString *out) const { out->assign(text_); }
  const char *text() const { return text_.text(); }
  void set_read_only(bool read_only);
  bool set_show_tail(bool show_tail);
  void clear_undo() { undo_.assign(""); }

  void set_selection(int32_t a, int32_t b);
  int32_t selection_start() const { return sel_start_; }
  int32_t selection_end() const { return sel_end_; }
  int32_t caret() const { return caret_; }
  int32_t first_shown() const { return first_shown_; }
  int32_t char_at(int32_t x);
  int32_t tail_start();
  void ensure_caret_visible();
  uint8_t flags() const { return flags_; }

 private:
  int32_t char_width(int32_t i);
  int32_t width_between(int32_t from, int32_t to);
  void remove_selection();
  void remove_range(int32_t from, int32_t to);
  void insert_char(char c);
  void redraw();

  TextString undo_;
  uint8_t flags_ = EDIT_SELECT_ALL_ON_FOCUS | EDIT_BORDER | EDIT_ARMED;
  int16_t sel_start_ = 0;
  int16_t sel_end_ = 0;
  int16_t sel_anchor_ = 0;
  TextString text_;
  int16_t first_shown_ = 0;
  int16_t caret_ = 0;
  Rect area_;
  int32_t margin_left_ = 10;
  int32_t margin_right_ = -10;
  int32_t caret_top_ = 0;
  int32_t caret_bottom_ = 0;
};
