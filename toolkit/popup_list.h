// The toolkit's drop-down menu: a bordered list of MenuItems with optional
// icons and scroll arrows, chosen by mouse or keys; it reports a choice
// and its closing to its listener.
#pragma once

#include <cstdint>

#include "foundation/item_lists.h"
#include "toolkit/control.h"

class PopupList : public Control {
 public:
  explicit PopupList(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;

  virtual void close();
  virtual void press(const Point &p);
  virtual void choose(const Point &p);
  virtual void track(const Point &p);
  virtual void paint();
  virtual void focus_lost();
  virtual void shown();
  virtual void resized();

  // A negative index clears the selection; an index of an item becomes
  // the selection and is scrolled into view.  Returns the selection.
  int32_t select(int32_t index);
  int32_t selection() const { return selected_; }
  int32_t first_shown() const { return first_shown_; }
  int32_t visible_rows() const { return visible_rows_; }
  int32_t row_at(const Point &p) const;
  void scroll(int32_t d);
  void auto_size();
  void layout();
  int32_t item_count() const { return items ? items->count() : 0; }

  int32_t row_limit = -1;
  uint8_t auto_size_flag = 1;
  int32_t minimum_width = 0;
  NamedItemList *items = nullptr;  // not owned
  uint32_t selection_colour = 0;

 private:
  uint8_t up_shown_ = 0;
  uint8_t down_shown_ = 0;
  Rect up_rect_;
  Rect down_rect_;
  Rect list_rect_;
  int32_t visible_rows_ = 0;
  uint8_t was_inside_ = 0;
  int32_t selected_ = -1;
  int32_t first_shown_ = 0;
  int32_t text_height_ = 8;
  int32_t rows_in_list() const;
};
