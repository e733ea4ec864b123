/*
 * Stores key times and channel values as separate heap rows and interpolates between them on
 * request. Loading empties the table first, then publishes the new rows only once every copy has
 * succeeded. Evaluation picks one time segment and applies it to all channels.
 */
#include "engine/key_frame_table.h"

#include <cstring>
#include <new>

#include "engine/diagnostics.h"

namespace osmira {

void KeyFrameTable::clear() {
  if (rows_ && !borrowed_) {
    for (int c = 0; c <= channels_; ++c) delete[] rows_[c];
    delete[] rows_;
  }
  rows_ = nullptr;
  keys_ = 0;
  channels_ = 0;
  borrowed_ = 0;
}

int KeyFrameTable::set_keys(int keys, int channels, const double *const *rows) {
  clear();
  if (keys < 0 || channels < 0 || (keys > 0 && !rows)) {
    no_op("KeyFrameTable::set_keys invalid key or channel count ", keys, channels);
    return 0;
  }
  if (keys == 0) {
    // The channel count is kept so that evaluate still writes that many zeros.
    channels_ = channels;
    return 1;
  }
  double **table = new (std::nothrow) double *[size_t(channels) + 1];
  if (!table) {
    no_op("unable to allocate space for key frames ", 0, 0);
    return 0;
  }
  for (int c = 0; c <= channels; ++c) table[c] = nullptr;
  for (int c = 0; c <= channels; ++c) {
    table[c] = new (std::nothrow) double[size_t(keys)];
    if (!table[c]) {
      for (int k = 0; k < c; ++k) delete[] table[k];
      delete[] table;
      no_op("unable to allocate space for key frames ", 0, 0);
      return 0;
    }
    std::memcpy(table[c], rows[c], sizeof(double) * size_t(keys));
  }
  rows_ = table;
  keys_ = keys;
  channels_ = channels;
  return 1;
}

void KeyFrameTable::evaluate(double t, double *out) const {
  if (keys_ == 0 || !rows_) {
    for (int c = 0; c < channels_; ++c) out[c] = 0.0;
    return;
  }
  if (keys_ == 1) {
    for (int c = 0; c < channels_; ++c) out[c] = rows_[c + 1][0];
    return;
  }
  const double *time = rows_[0];
  // Defaults to the last segment, which times past the end extend: keys 0 and 10 with values 2 and
  // 4 give 5 at t = 15.
  int a = keys_ - 2;
  if (t <= time[0]) {
    a = 0;
  } else if (!(t >= time[keys_ - 1])) {
    for (int k = 0; k < keys_ - 1; ++k) {
      if (time[k] < t && t <= time[k + 1]) {
        a = k;
        break;
      }
    }
  }
  const double span = time[a + 1] - time[a];
  for (int c = 0; c < channels_; ++c) {
    const double *v = rows_[c + 1];
    // Avoids dividing by zero; the search above cannot pick a zero-length segment, so this arises
    // only at the first or last one.
    if (span == 0.0)
      out[c] = t < time[a + 1] ? v[a] : v[a + 1];
    else
      out[c] = v[a] + (t - time[a]) / span * (v[a + 1] - v[a]);
  }
}

}  // namespace osmira
