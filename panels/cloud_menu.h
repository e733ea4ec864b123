// The cloud panel's menus as lists of menu items (kept apart from the
// host-list headers, whose item type has the same name).
#pragma once

#include "foundation/item_lists.h"

NamedItemList *cloud_menu(const char *const *texts, int count);
