// Small pieces that every plug-in instance shares: its owned animatable
// values and the one item it works on.
#pragma once

#include <memory>

#include "foundation/param_value.h"
#include "sdk/host_services.h"

// An animatable value that an instance or a record owns.
using OwnedValue = std::unique_ptr<ParamValue>;

// An owned animatable value inside a settings value: copying the settings
// copies the value deeply (its envelope or item channel with it), so that a
// panel can edit a whole copy of an instance's settings and hand it back.
class SettingValue {
 public:
  SettingValue() = default;
  explicit SettingValue(ParamValue *value) : value_(value) {}
  SettingValue(const SettingValue &other) : value_(copy_of(other.get())) {}
  SettingValue &operator=(const SettingValue &other) {
    if (this != &other) value_.reset(copy_of(other.get()));
    return *this;
  }
  SettingValue(SettingValue &&) noexcept = default;
  SettingValue &operator=(SettingValue &&) noexcept = default;

  ParamValue *get() const { return value_.get(); }
  ParamValue *operator->() const { return value_.get(); }
  ParamValue &operator*() const { return *value_; }
  explicit operator bool() const { return value_ != nullptr; }
  void reset(ParamValue *value = nullptr) { value_.reset(value); }

 private:
  static ParamValue *copy_of(const ParamValue *value) {
    return value ? new ParamValue(*value) : nullptr;
  }
  OwnedValue value_;
};

// A new value holding a constant.
ParamValue *new_constant_value(double constant);

// The list of the one item an instance uses and none, in one buffer that
// every call rewrites.
const HostItemID *single_item_list(HostItemID item);

// Walks (old id, new id) pairs until an old id of none; at the first pair
// whose old id is the item's, the item takes the new id.
void change_item_id(HostItemID &item, const HostItemID *pairs);
