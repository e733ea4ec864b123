// Small pieces that every plug-in instance shares: its owned animatable
// values and the one item it works on.
#pragma once

#include <memory>

#include "foundation/param_value.h"
#include "sdk/host_services.h"

// An animatable value that an instance or a record owns.
using OwnedValue = std::unique_ptr<ParamValue>;

// A new value holding a constant.
ParamValue *new_constant_value(double constant);

// Takes the replacement (and its ownership) in the value's place, freeing
// the old one; none (or the value itself) keeps it.
void replace_value(OwnedValue &value, ParamValue *replacement);

// The list of the one item an instance uses and none, in one buffer that
// every call rewrites.
const HostItemID *single_item_list(HostItemID item);

// Walks (old id, new id) pairs until an old id of none; at the first pair
// whose old id is the item's, the item takes the new id.
void change_item_id(HostItemID &item, const HostItemID *pairs);
