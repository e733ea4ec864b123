/*
 * Keeps a bound file name in step with a text edit, taking new names from typing or from the
 * host's file requester. Typing only sets a flag; the text is checked and stored when the edit
 * loses focus, while a requested file is stored at once. Both paths set the row's own text too and
 * then announce the change with send_value_changed(). With nothing bound the row is disabled and
 * neither path stores a name.
 */
#include "panels/file_row.h"

#include <cstring>

#include "foundation/host_globals.h"
#include "panels/copy_bounded.h"
#include "sdk/host_services.h"
#include "toolkit/file_dialog.h"

void report_panel_error(const char *text, const char *second) {
  const HostMessageFuncs *messages = host_service<const HostMessageFuncs>(HOST_SERVICE_MESSAGES);
  if (messages && messages->error) messages->error(text, second);
}

FileRow::FileRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 80;
  copy_bounded(filter_, sizeof filter_, "*.*");
  button_ = new LabelButton(this);
  button_->label1.assign("File...");
  button_->style = 3;
  button_->set_focusable(1);
  edit_ = new TextEdit(this);
  edit_->set_focusable(1);
  edit_->set_show_tail(true);
}

FileRow::~FileRow() {
  LabelButton *b = button_;
  button_ = nullptr;
  delete b;
}

int32_t FileRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_NOTIFY) {
    if (button_ && a == reinterpret_cast<EventArg>(button_) && b == NOTIFY_CLICKED) {
      browse();
      ++result;
    }
    if (a == reinterpret_cast<EventArg>(edit_) && b == NOTIFY_TEXT_EDITED) {
      mark_modified();
      ++result;
    }
    // The edit reports its focus loss as a notification that carries the event code in b.
    if (a == reinterpret_cast<EventArg>(edit_) && b == EV_FOCUS_LOST) {
      commit_typed();
      ++result;
    }
  } else if (type == EV_RESIZED) {
    layout(*reinterpret_cast<const Size *>(a));
    ++result;
  }
  return result;
}

void FileRow::refresh() {
  edit_->set_text(bound_ ? bound_->text() : "");
  set_enabled(bound_ ? 1 : 0);
  LabelBox::refresh();
}

void FileRow::layout(const Size &size) {
  const int32_t w = size.width, h = size.height;
  // The button is as wide as its caption needs: a text width of 30 puts its right edge at 42 and
  // starts the edit at 43. Negative coordinates in a tiny row become 0.
  const int32_t t = text_width("File...");
  auto clamp0 = [](int32_t v) { return v > 0 ? v : 0; };
  if (button_) button_->set_rect(Rect(0, 0, clamp0(t + 12), clamp0(h - 1)));
  edit_->set_rect(Rect(clamp0(t + 13), 0, clamp0(w - 1), clamp0(h - 1)));
}

void FileRow::commit_typed() {
  if (!modified_) return;
  // Cleared before the checks, so another focus loss with no edit in between does nothing.
  modified_ = 0;
  if (!bound_) return;
  TextString typed;
  edit_->get_text(&typed);
  // The terminating zero needs a byte as well, so the longest name accepted is kMaxPathBytes - 1.
  if (typed.length() >= int(kMaxPathBytes)) {
    report_panel_error("The file name is too long.", typed.text());
    edit_->set_text(bound_->text());
    return;
  }
  bound_->assign(typed);
  set_text(typed.text());
  send_value_changed(bound_);
}

void FileRow::browse() {
  FileRequest request;
  request.title = "Select";
  request.pattern = filter_;
  // Each buffer holds the length passed with it and its terminating zero.
  request.length = int(kMaxPathBytes) - 1;
  FileChoice choice;
  const FileAnswer answer = request_panel_file(host_panel_, request, choice);
  char *full = choice.full;
  if (answer == FileAnswer::chosen && bound_) {
    const char *content = host_directory_path("Content");
    // Rewrites the chosen name in its own buffer; without a content directory it is stored as the
    // requester gave it.
    if (content) full_path_in_directory(full, content, sizeof choice.full);
    bound_->assign(full);
    set_text(full);
    edit_->set_text(full);
    send_value_changed(bound_);
  }
  invalidate();
}

void FileRow::mark_modified() { modified_ = 1; }

void FileRow::bind(TextString *variable) {
  bound_ = variable;
  refresh();
}

void FileRow::set_filter(const char *pattern) {
  copy_bounded(filter_, sizeof filter_, pattern ? pattern : "");
}
