// Items of the toolkit's menus and choices: a name, a state word, an
// optional icon and a user value.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/item_lists.h"

// A small RGB picture (3 bytes a pixel, black transparent) shown before an
// item's text.
struct MenuIcon {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A named item of a list; its name is its text.
using TextItem = NamedItem;

struct MenuItem : TextItem {
  uint32_t state = 0;
  MenuIcon *icon = nullptr;  // owned
  int32_t user_data = 0;

  MenuItem() = default;
  explicit MenuItem(const char *text) : NamedItem(text) {}
  ~MenuItem() override { delete icon; }
  MenuItem(const MenuItem &) = delete;
  MenuItem &operator=(const MenuItem &) = delete;
};

// Deletes every item of a list of MenuItems and empties it.
inline void delete_menu_items(NamedItemList *list) {
  if (!list) return;
  while (void *item = list->next(1)) {
    list->remove_current();
    delete static_cast<MenuItem *>(item);
  }
}
