// A row that holds a file name: a "File..." button that asks the host's
// file requester, and a text edit in which a name can be typed.
#pragma once

#include "foundation/file_paths.h"
#include "foundation/text_string.h"
#include "panels/row_control.h"
#include "toolkit/label_button.h"
#include "toolkit/text_edit.h"

class FileRow : public RowControl {
 public:
  // The longest filter pattern, without its terminating zero.
  static const int kMaxFilter = int(kMaxPathBytes) - 1;

  explicit FileRow(Control *parent);
  ~FileRow() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  // The edit shows the bound name; enabled exactly when bound.
  void refresh() override;
  virtual void layout(const Size &size);
  // Stores a typed name on focus loss (a name too long for a path is
  // refused with a message and the bound name is shown again).
  virtual void commit_typed();
  // Asks the host for a file; a choice is made a full path inside the
  // host's content directory.
  virtual void browse();
  virtual void mark_modified();
  virtual void bind(TextString *variable);
  // A longer pattern is cut to kMaxFilter characters.
  virtual void set_filter(const char *pattern);

  const char *filter() const { return filter_; }
  LabelButton *button() const { return button_; }
  TextEdit *edit() const { return edit_; }

 private:
  TextString *bound_ = nullptr;
  uint8_t modified_ = 0;
  char filter_[kMaxPathBytes];
  LabelButton *button_;
  TextEdit *edit_;
};

// An error line through the host's "Info Messages" (nothing without it).
void report_panel_error(const char *text, const char *second);
