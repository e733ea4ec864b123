/*
 * Makes constant values the caller must own, and lists or renumbers the item an instance uses.
 */
#include "plugins/plugin_values.h"

ParamValue *new_constant_value(double constant) {
  ParamValue *value = new ParamValue();
  value->set_constant(constant);
  return value;
}

namespace {
HostItemID used_items[2] = {HOST_ITEM_NONE, HOST_ITEM_NONE};
}

const HostItemID *single_item_list(HostItemID item) {
  used_items[0] = item;
  used_items[1] = HOST_ITEM_NONE;
  return used_items;
}

void change_item_id(HostItemID &item, const HostItemID *pairs) {
  if (!pairs) return;
  for (; pairs[0] != HOST_ITEM_NONE; pairs += 2)
    if (pairs[0] == item) {
      // Stopping at the first match keeps pairs (A, B), (B, C) from turning A into C.
      item = pairs[1];
      return;
    }
}
