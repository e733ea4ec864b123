/*
 * Builds a new list with one menu item per text, in order.
 */
#include "panels/cloud_menu.h"

#include "toolkit/menu_item.h"

NamedItemList *cloud_menu(const char *const *texts, int count) {
  NamedItemList *items = new NamedItemList;
  for (int i = 0; i < count; ++i) items->append(new MenuItem(texts[i]));
  return items;
}
