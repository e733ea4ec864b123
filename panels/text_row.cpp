/*
 * Keeps a bound string and its edit in step. Binding or refreshing copies the string into the
 * edit. Typing merely marks the row modified; losing the focus makes commit store the text and
 * report the change.
 */
#include "panels/text_row.h"

TextRow::TextRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 80;
  edit_ = new TextEdit(this);
  edit_->set_focusable(1);
}

int32_t TextRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_NOTIFY && a == reinterpret_cast<EventArg>(edit_)) {
    if (b == EV_FOCUS_LOST) {
      commit();
      ++result;
    } else if (b == NOTIFY_TEXT_CHANGED) {
      modified_ = 1;
      ++result;
    }
  } else if (type == EV_RESIZED) {
    layout(*reinterpret_cast<const Size *>(a));
    ++result;
  }
  return result;
}

void TextRow::refresh() {
  edit_->set_text(bound_ ? bound_->text() : "");
  set_enabled(bound_ ? 1 : 0);
  LabelBox::refresh();
}

void TextRow::layout(const Size &size) { edit_->set_rect(whole_row_rect(size)); }

void TextRow::bind(TextString *variable) {
  bound_ = variable;
  refresh();
}

void TextRow::commit() {
  // Without this test, merely leaving the field would store the text again and report a change.
  if (!modified_) return;
  TextString typed;
  edit_->get_text(&typed);
  // Cleared before the blank test, so a refused entry is not tried again at the next focus loss.
  modified_ = 0;
  // A name must show something: an empty (or all blank) entry is refused
  // and the edit shows the name it had.
  const char *t = typed.text();
  while (*t == ' ' || *t == '\t') ++t;
  if (!*t) {
    edit_->set_text(bound_ ? bound_->text() : "");
    return;
  }
  set_text(typed.text());
  if (bound_) bound_->assign(typed);
  send_value_changed(bound_);
}
