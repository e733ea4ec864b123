// Key-frame envelopes: multi-channel curves over time built from
// Kochanek-Bartels (tension, continuity, bias) Hermite segments and straight
// segments, with an end behaviour past the last key, a time offset and clamp
// limits.  Envelopes are read from and written to "KVEN" text files; the
// reader also takes the host's "LWEN" envelope and "LWMO" motion files.
#pragma once

#include "foundation/ptr_list.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// A time-varying source behind an animatable value.
class ValueSource {
 public:
  virtual double evaluate(double time) = 0;
  virtual ~ValueSource() = default;
};

struct EnvelopeKey {
  double time = 0.0;
  double *values = nullptr;  // one per channel, owned
  std::uint16_t channel_count = 0;
  int spline = 1;  // 1: the segment ending here is a spline, 0: straight
  double tension = 0.0, continuity = 0.0, bias = 0.0;

  explicit EnvelopeKey(int channels);
  EnvelopeKey(const EnvelopeKey &other);
  EnvelopeKey &operator=(const EnvelopeKey &other);
  ~EnvelopeKey() { free_values(); }

  void free_values();
  // Re-sizes to the given number of zeroed channels.
  void resize(int channels);
};

enum EnvelopeEndBehavior { ENV_STOP = 0, ENV_REPEAT = 1, ENV_RESET = 2, ENV_PINGPONG = 3 };

// End behaviour as stored in records and files: 0, 1 and 3 as they are,
// anything else Reset.
int normalized_end_behavior(int behavior);

class Envelope : public ValueSource {
 public:
  // Channel counts and key counts read from files and records beyond these
  // are refused.
  static const int kMaxChannels = 256;
  static const int kMaxKeys = 100000;

  Envelope(int channels, double minimum, double maximum, double scale);
  Envelope(const Envelope &other);
  Envelope &operator=(const Envelope &) = delete;

  // Returns channel 0's value at the time; every channel's value and
  // derivative are left in `current` and `derivative`.
  double evaluate(double time) override;
  ~Envelope() override;
  virtual void clear_keys();

  void assign(const Envelope &other);
  EnvelopeKey *first_key_at_or_after(double time);
  EnvelopeKey *last_key_at_or_before(double time);
  // Inserts in time order and takes ownership; a key at a time already
  // present is not inserted (false: the caller keeps it).
  bool insert_key(EnvelopeKey *key);
  // Replaces every key by the keys read from a file or record, sorted by
  // time (keys of equal times stay in the order read); keys with a
  // non-finite time are dropped.  Empties the vector.
  void replace_keys(std::vector<std::unique_ptr<EnvelopeKey>> &read);
  int key_count() const;
  EnvelopeKey *key_at(int index);

  // Sets the channel count and re-sizes both work keys to zeroed values.
  void set_channel_count(int channels);

  // Reads a "KVEN", "LWEN" or "LWMO" file.  On success the keys read replace
  // the envelope's keys and the result is 1; an unknown format or a refused
  // header (zero or absurd counts) leaves the envelope as it was and gives
  // 0.  A file that ends early keeps the keys read up to there.
  // The host's "LWMO" motion files give each key's frame number, which is
  // turned into seconds here with the scene's frame rate ("LW Scene Info
  // 2"; 30 frames per second, the host's default, when no scene answers).
  int read_file(std::FILE *file);
  // The same with the frame rate given.
  int read_file(std::FILE *file, double frames_per_second);
  // Writes a "KVEN" file; 1 when every write succeeded.
  int write_file(std::FILE *file) const;

  // Tangents of the segment from key a to key b (z before a, n after b).
  double segment_start_tangent(const EnvelopeKey *z, const EnvelopeKey *a, const EnvelopeKey *b,
                               int channel) const;
  double segment_end_tangent(const EnvelopeKey *a, const EnvelopeKey *b, const EnvelopeKey *n,
                             int channel) const;

  int channel_count;
  PtrList keys;  // owned EnvelopeKey, ascending time
  EnvelopeKey current;
  EnvelopeKey derivative;
  int end_behavior = ENV_STOP;
  double minimum, maximum;
  double scale;
  double time_offset = 0.0;

 private:
  double clamp(double v) const;
  void take_keys_from(Envelope &other);
};
