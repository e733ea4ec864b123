// Host-native lists: "ListBoxControl" and "CustomPopupControl".  The host
// asks the wrapper for the item count and the item names through the
// callbacks of the descriptor.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/item_lists.h"
#include "toolkit/host_control.h"
#include "toolkit/menu_item.h"

// An item of a host list: its text and what the owner attached to it.
struct HostListItem : NamedItem {
  void *user_data = nullptr;
  explicit HostListItem(const char *text) : NamedItem(text) {}
};

class HostListControl : public HostControl {
 public:
  // type_name: "ListBoxControl" (width and visible rows) or
  // "CustomPopupControl" (width).  The owner creates the host control.
  HostListControl(Control *parent, const char *type_name, int32_t host_width, int32_t visible_rows);
  ~HostListControl() override;

  virtual int32_t add_item(const char *text);

  void clear_items();
  int32_t remove_item(int32_t index);
  int32_t find_item(const char *text);
  int32_t item_text(int32_t index, TextString *out);
  void *item_data(int32_t index);
  int32_t set_item_data(int32_t index, void *data);
  int32_t item_count();
  int32_t selected_index();

  static int count_callback(void *user_data);
  static const char *name_callback(void *user_data, int index);

 protected:
  void request_redraw();

  NamedItemList items_;
  NamedItemList names_;
  std::vector<uint32_t> states_;
};

class HostListBox : public HostListControl {
 public:
  HostListBox(Control *parent, int32_t visible_rows, int32_t width);

 protected:
  void insets(int32_t *l, int32_t *r, int32_t *t, int32_t *b) override;
};
