/*
 * Turns the choice of a label's one menu item into a command sent to the panel, and numbers names
 * within a length limit.
 */
#include "panels/add_item_button.h"

#include <cstdio>
#include <cstring>

#include "panels/cloud_menu.h"
#include "toolkit/popup_list.h"

AddItemButton::AddItemButton(Control *parent, Control *panel, const char *text, uint32_t command)
    : TreeLabel(parent), panel_(panel), command_(command) {
  const char *const items[] = {text};
  attach_popup(cloud_menu(items, 1));
}

void AddItemButton::on_menu_chosen() {
  if (attached_popup() && attached_popup()->selection() == 0 && panel_)
    panel_->send_event(command_, 0, 0);
}

std::string numbered_name(const std::string &text, int number, size_t longest) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  // `longest` must be at least the number of digits. With 8, "Cumulus" and 12 give "Cumulu12".
  return text.substr(0, longest - std::strlen(digits)) + digits;
}
