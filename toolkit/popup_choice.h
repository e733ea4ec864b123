// A button that opens a popup list of items below itself and shows the
// chosen item's text.
#pragma once

#include "foundation/item_lists.h"
#include "toolkit/label_button.h"
#include "toolkit/popup_list.h"

class PopupChoice : public LabelButton {
 public:
  explicit PopupChoice(Control *parent = nullptr);
  // Deletes the list (wherever it is linked) and every item.
  ~PopupChoice() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void press(const Point &p) override;
  void paint() override;
  void layout_text(const Size &size) override;
  virtual void on_chosen();

  int32_t add_item(const char *text);
  void clear_items();
  void item_text(int32_t index, TextString *out);
  int32_t set_item_data(int32_t index, int32_t value);
  int32_t item_data(int32_t index);
  int32_t select(int32_t index);
  int32_t selection() const { return list_->selection(); }
  int32_t item_count() const { return items_.count(); }
  void open_list();
  PopupList *list() const { return list_; }

  uint8_t auto_label = 1;

 private:
  void show_selected_text();

  PopupList *list_;
  NamedItemList items_;
};
