// The strip of tabs above the pages of a sheet book.  It posts
// NOTIFY_TAB_SELECTED when the selection changed.
#pragma once

#include "foundation/ptr_list.h"
#include "foundation/text_string.h"
#include "toolkit/control.h"

class TabBar : public Control {
 public:
  TabBar(Control *parent, int32_t width, int32_t height);
  ~TabBar() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;
  virtual void paint();
  virtual void press(const Point &p);

  int32_t add_tab(const char *text);
  // 1 for a valid index (the selection changed or already was), 0 else.
  int32_t select(int32_t index);
  int32_t selection() const { return selected_; }
  int32_t tab_count() const { return tabs_.count(); }
  void set_tab_enabled(int32_t index, bool enabled);
  // The tab whose advance range holds x, -1 when none.
  int32_t tab_at(int32_t x);

  int32_t line_colour = PAL_TEXT;
  int32_t selected_text_colour = PAL_HIGHLIGHT;
  int32_t text_colour = PAL_TEXT;
  int32_t background_colour = PAL_BACKGROUND;

 private:
  struct Tab {
    TextString text;
    uint8_t disabled = 0;
  };
  Tab *tab(int32_t i) { return static_cast<Tab *>(tabs_.at(i)); }

  PtrList tabs_;
  int32_t selected_ = 0;
};
