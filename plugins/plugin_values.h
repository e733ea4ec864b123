// Small pieces that every plug-in instance shares: its owned animatable
// values and the one item it works on.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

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

// An ordered list of owned records inside a settings value: copying the
// settings copies every record (by its copy constructor), so a panel edits
// its own records and hands them back whole. A record keeps its address
// while it is listed.
template <class Record>
class SettingList {
 public:
  using Owned = std::unique_ptr<Record>;

  SettingList() = default;
  SettingList(const SettingList &other) {
    records_.reserve(other.records_.size());
    for (const Owned &r : other.records_) records_.push_back(Owned(new Record(*r)));
  }
  SettingList &operator=(const SettingList &other) {
    if (this != &other) {
      SettingList copy(other);
      records_.swap(copy.records_);
    }
    return *this;
  }
  SettingList(SettingList &&) noexcept = default;
  SettingList &operator=(SettingList &&) noexcept = default;

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  Record &operator[](size_t i) const { return *records_[i]; }
  typename std::vector<Owned>::const_iterator begin() const { return records_.begin(); }
  typename std::vector<Owned>::const_iterator end() const { return records_.end(); }

  // Appends the record (none is not listed) and returns it.
  Record *append(Owned record) {
    if (!record) return nullptr;
    records_.push_back(std::move(record));
    return records_.back().get();
  }
  // Frees the record, when listed.
  void remove(const Record *record) {
    for (auto it = records_.begin(); it != records_.end(); ++it)
      if (it->get() == record) {
        records_.erase(it);
        return;
      }
  }
  void clear() { records_.clear(); }

 private:
  std::vector<Owned> records_;
};

// A new value holding a constant.
ParamValue *new_constant_value(double constant);

// The list of the one item an instance uses and none, in one buffer that
// every call rewrites.
const HostItemID *single_item_list(HostItemID item);

// Walks (old id, new id) pairs until an old id of none; at the first pair
// whose old id is the item's, the item takes the new id.
void change_item_id(HostItemID &item, const HostItemID *pairs);
