/*
 * Draws a button with the current item's text and, on a press, hangs a popup list under the
 * topmost control of its tree. The items belong to the button, and the list reads them through a
 * pointer, so both use the same indices. The list answers with events: a chosen notice updates the
 * label and goes on to the button's own listener, a closed notice unlinks the list.
 */
#include "toolkit/popup_choice.h"

#include "toolkit/arrow_images.h"
#include "toolkit/menu_item.h"

PopupChoice::PopupChoice(Control *parent) : LabelButton(parent), list_(new PopupList(nullptr)) {
  set_push_mode(false);
  align1 = ALIGN_LEFT;
  list_->set_listener(this);
  list_->items = &items_;
}

PopupChoice::~PopupChoice() {
  // The list goes before the items because it reads them through its items pointer.
  delete list_;  // unlinks it from the panel when it is open
  delete_menu_items(&items_);
}

int32_t PopupChoice::add_item(const char *text) {
  items_.append(new MenuItem(text ? text : ""));
  return items_.count() - 1;
}

void PopupChoice::clear_items() {
  list_->select(-1);
  delete_menu_items(&items_);
}

void PopupChoice::item_text(int32_t index, TextString *out) {
  MenuItem *item = index >= 0 ? static_cast<MenuItem *>(items_.at(index)) : nullptr;
  out->assign(item ? item->name.text() : "");
}

int32_t PopupChoice::set_item_data(int32_t index, int32_t value) {
  MenuItem *item = index >= 0 ? static_cast<MenuItem *>(items_.at(index)) : nullptr;
  if (!item) return -1;
  item->user_data = value;
  return 0;
}

int32_t PopupChoice::item_data(int32_t index) {
  MenuItem *item = index >= 0 ? static_cast<MenuItem *>(items_.at(index)) : nullptr;
  return item ? item->user_data : 0;
}

void PopupChoice::show_selected_text() {
  TextString text;
  item_text(list_->selection(), &text);
  label1.assign(text);
  redraw();
}

int32_t PopupChoice::select(int32_t index) {
  list_->select(index);
  if (auto_label) show_selected_text();
  return list_->selection();
}

void PopupChoice::press(const Point &p) {
  Button::press(p);
  if (!is_held()) return;
  state &= ~uint32_t(BUTTON_ON);
  if (items_.count() > 0) open_list();
}

void PopupChoice::open_list() {
  if (!list_->is_hidden()) return;
  // As a child of the root, the list is limited by the root's size in auto_size.
  Control *root = this;
  while (root->parent()) root = root->parent();
  list_->set_parent(root);
  const int32_t w = rect_.width(), h = rect_.height();
  // Four pixels more than the rows need, two for each border: with h = 20, three items and a text
  // height of 10, it runs from 20 to 53, which is 34 pixels.
  Rect r(0, h, w - 1, items_.count() * text_height() + h + 3);
  to_global_rect(&r);
  list_->set_rect(r);
  // Must precede set_hidden, since the list's shown handler runs auto_size, which reads
  // minimum_width.
  list_->minimum_width = w;
  list_->set_hidden(0);
  set_capture(list_);
  list_->set_focus();
}

void PopupChoice::on_chosen() {
  if (auto_label) show_selected_text();
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_POPUP_CHOSEN);
}

int32_t PopupChoice::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_NOTIFY && a == reinterpret_cast<EventArg>(list_)) {
    if (b == NOTIFY_POPUP_CHOSEN) {
      on_chosen();
      return 1;
    }
    if (b == NOTIFY_POPUP_CLOSED) {
      // A closed list hangs in no tree, so only the choice ever frees it.
      if (list_->is_hidden()) list_->set_parent(nullptr);
      return 1;
    }
  }
  return LabelButton::on_event(type, a, b);
}

void PopupChoice::layout_text(const Size &size) {
  // The text ends one pixel before the arrow, which paint puts at width - 13 to width - 6.
  text_rect_ = Rect(6, 0, size.width - 14, size.height - 1);
}

void PopupChoice::paint() {
  LabelButton::paint();
  const int32_t x = rect_.width() - 1 - 12, y = (rect_.height() - 1 - 7) / 2;
  draw_image(Rect(x, y, x + 7, y + 7), arrow_image(ARROW_DOWN).pixels, 4);
}
