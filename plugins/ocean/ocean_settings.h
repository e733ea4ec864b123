// The ocean displacement's settings as one value: the surface environment,
// the primary-wave record, the six animatable values, the two switches and
// the records of every disturbance kind. The instance owns one; its option
// panel edits a copy, which OK hands back whole.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/ocean_params.h"
#include "plugins/ocean/ocean_kinds.h"
#include "plugins/plugin_values.h"

// The records of one kind, in order, each owned by the list. Copying the
// list copies every record with what the surface knows of it (its element
// id, or the reflecting line it gave), so that an instance can tell in an
// edited copy which records its surface holds already; append_copies gives
// records new to the surface, as a record's own copy does.
template <class Kind>
class OceanRecordList {
 public:
  using Record = typename Kind::Record;
  using Owned = std::vector<std::unique_ptr<Record>>;

  // Walks the records as pointers; the list keeps them.
  class iterator {
   public:
    explicit iterator(typename Owned::const_iterator at) : at_(at) {}
    Record *operator*() const { return at_->get(); }
    iterator &operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator &other) const { return at_ != other.at_; }

   private:
    typename Owned::const_iterator at_;
  };

  OceanRecordList() = default;
  OceanRecordList(const OceanRecordList &other) { copy_from(other); }
  OceanRecordList &operator=(const OceanRecordList &other) {
    if (this != &other) {
      records_.clear();
      copy_from(other);
    }
    return *this;
  }
  OceanRecordList(OceanRecordList &&) noexcept = default;
  OceanRecordList &operator=(OceanRecordList &&) noexcept = default;

  iterator begin() const { return iterator(records_.begin()); }
  iterator end() const { return iterator(records_.end()); }
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  Record *operator[](size_t i) const { return records_[i].get(); }
  Record *back() const { return records_.back().get(); }
  bool contains(const Record *record) const {
    return std::any_of(records_.begin(), records_.end(),
                       [record](const std::unique_ptr<Record> &r) { return r.get() == record; });
  }

  // Appends the record, which the list owns from then on; returns it.
  Record *push_back(std::unique_ptr<Record> record) {
    records_.push_back(std::move(record));
    return records_.back().get();
  }
  // Takes the record out of the list and deletes it.
  void erase(const Record *record) {
    records_.erase(
        std::remove_if(records_.begin(), records_.end(),
                       [record](const std::unique_ptr<Record> &r) { return r.get() == record; }),
        records_.end());
  }
  void clear() { records_.clear(); }
  // Appends copies of the other list's records, new to every surface.
  void append_copies(const OceanRecordList &other) {
    for (const Record *record : other) records_.push_back(std::make_unique<Record>(*record));
  }

 private:
  void copy_from(const OceanRecordList &other) {
    for (const Record *record : other) {
      Record *copy = push_back(std::make_unique<Record>(*record));
      Kind::carry_engine_state(*record, *copy);
    }
  }

  Owned records_;
};

struct OceanSettings {
  // The instance's initial settings: the records' defaults, but a surface
  // radius of 1.0, a loop period of 0.0 and a lattice size of 128; the
  // five wind values from the primary-wave record, a cutoff of 10000.0.
  OceanSettings();

  osmira::PGOceanEnvironment environment;
  osmira::PrimaryWaveParams primary;  // wind direction in radians
  SettingValue wind_speed, wind_direction, glassiness, linear_rescale, reference_time,
      distance_cutoff;  // the wind direction in degrees
  int disabled = 0;
  int world_coordinates = 1;
  OceanRecordList<OceanWakeKind> wakes;
  OceanRecordList<OceanSwellKind> swells;
  OceanRecordList<OceanRippleKind> ripples;
  OceanRecordList<OceanReflectorKind> reflectors;
};
