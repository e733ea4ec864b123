// Key-frame table: several channels of values over ascending key times,
// interpolated linearly and extended linearly beyond the first and last keys.
#pragma once

#include <cstdint>

namespace osmira {

class KeyFrameTable {
 public:
  KeyFrameTable() = default;
  ~KeyFrameTable() { clear(); }
  KeyFrameTable(const KeyFrameTable &) = delete;
  KeyFrameTable &operator=(const KeyFrameTable &) = delete;

  // Copies channels + 1 rows of `keys` doubles (row 0 the times, row c the
  // values of channel c) into owned storage.  Returns 1, or 0 when storage
  // runs out or the counts are negative (the table is then empty).
  int set_keys(int keys, int channels, const double *const *rows);
  // Writes the `channels` values at time t.  With no keys every value is 0;
  // a segment of two equal times is a step (the earlier value before its
  // time, the later from it on).
  void evaluate(double t, double *out) const;
  void clear();

  int keys() const { return keys_; }
  int channels() const { return channels_; }

 private:
  int borrowed_ = 0;
  int32_t keys_ = 0;
  int32_t channels_ = 0;
  double **rows_ = nullptr;
};

}  // namespace osmira
