// An outline label whose menu's one item asks the panel for a new item, and
// the names the panel gives the items it adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/tree_label.h"

class AddItemButton : public TreeLabel {
 public:
  // `text` is the menu's one item (a lasting string); choosing it sends
  // `command` (a = 0, b = 0) to the panel.
  AddItemButton(Control *parent, Control *panel, const char *text, uint32_t command);
  void on_menu_chosen() override;

 private:
  Control *panel_;
  uint32_t command_;
};

// A name of at most `longest` characters: the text, cut to leave room for
// the number, then the number.
std::string numbered_name(const std::string &text, int number, size_t longest);
