/*
 * Evaluates keyed curves and moves them to and from text files. Keys sit in one owned list in
 * ascending time; evaluate maps the asked time through the offset and end behaviour, finds the two
 * keys around it and blends each channel with a cubic Hermite segment. Results land in the work
 * keys current and derivative, which the next evaluate overwrites. The list carries its own
 * walking position, moved by lookups, insertion, evaluation and even const copies and writes, so
 * two walks over one envelope must not interleave. Readers gather keys outside the envelope and
 * replace the old ones only once the header is accepted.
 */
#include "foundation/envelope.h"

#include "foundation/host_globals.h"
#include "foundation/text_lines.h"
#include "sdk/host_scene_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------- keys

EnvelopeKey::EnvelopeKey(int channels) { resize(channels); }

EnvelopeKey::EnvelopeKey(const EnvelopeKey &other)
    : time(other.time),
      spline(other.spline),
      tension(other.tension),
      continuity(other.continuity),
      bias(other.bias) {
  // The member defaults (null, zero) let resize free first; it then allocates storage of this
  // key's own, so two keys never share values.
  resize(other.channel_count);
  std::copy(other.values, other.values + channel_count, values);
}

EnvelopeKey &EnvelopeKey::operator=(const EnvelopeKey &other) {
  // resize frees the old values before the copy reads them, so a self-assignment would lose its
  // data without this test.
  if (this != &other) {
    resize(other.channel_count);
    std::copy(other.values, other.values + channel_count, values);
    time = other.time;
    spline = other.spline;
    tension = other.tension;
    continuity = other.continuity;
    bias = other.bias;
  }
  return *this;
}

void EnvelopeKey::free_values() {
  delete[] values;
  // Resetting the pointer and count lets resize or the destructor free again without a double
  // delete.
  values = nullptr;
  channel_count = 0;
}

void EnvelopeKey::resize(int channels) {
  free_values();
  if (channels < 0) channels = 0;
  // The count is stored in 16 bits: without the cap, 70000 would wrap to 4464.
  if (channels > 0xFFFF) channels = 0xFFFF;
  channel_count = static_cast<std::uint16_t>(channels);
  // At least one value is allocated, so values[0] exists even with no channels. The empty
  // parentheses zero the storage, which the file readers rely on for values a line does not give.
  values = new double[channel_count > 0 ? channel_count : 1]();
}

int normalized_end_behavior(int behavior) {
  return (behavior == ENV_STOP || behavior == ENV_REPEAT || behavior == ENV_PINGPONG) ? behavior
                                                                                      : ENV_RESET;
}

// ---------------------------------------------------------------- envelope

Envelope::Envelope(int channels, double min_value, double max_value, double scale_value)
    : channel_count(channels),
      current(channels),
      derivative(channels),
      minimum(min_value),
      maximum(max_value),
      scale(scale_value) {}

Envelope::Envelope(const Envelope &other)
    : ValueSource(),
      channel_count(other.channel_count),
      current(other.current),
      derivative(other.derivative),
      end_behavior(other.end_behavior),
      minimum(other.minimum),
      maximum(other.maximum),
      scale(other.scale),
      time_offset(other.time_offset) {
  // Walking moves the list's own position, hence the cast. Do not copy an envelope from inside a
  // walk over its keys.
  PtrList &src = const_cast<PtrList &>(other.keys);
  for (void *p = src.next(1); p; p = src.next(0))
    keys.append(new EnvelopeKey(*static_cast<EnvelopeKey *>(p)));
}

// Inside a destructor this virtual call runs Envelope's own clear_keys, even when a derived class
// overrides it.
Envelope::~Envelope() { clear_keys(); }

void Envelope::clear_keys() {
  // Restarts the walk for each key, and takes the key out of the list before deleting it, so the
  // list never holds a dangling pointer.
  for (void *p = keys.next(1); p; p = keys.next(1)) {
    keys.remove_current();
    delete static_cast<EnvelopeKey *>(p);
  }
  keys.clear();
}

void Envelope::assign(const Envelope &other) {
  // Assigning to itself would delete the keys in clear_keys before they could be copied.
  if (&other == this) return;
  channel_count = other.channel_count;
  end_behavior = other.end_behavior;
  minimum = other.minimum;
  maximum = other.maximum;
  scale = other.scale;
  time_offset = other.time_offset;
  current = other.current;
  derivative = other.derivative;
  clear_keys();
  PtrList &src = const_cast<PtrList &>(other.keys);
  for (void *p = src.next(1); p; p = src.next(0))
    keys.append(new EnvelopeKey(*static_cast<EnvelopeKey *>(p)));
}

int Envelope::key_count() const { return const_cast<PtrList &>(keys).count(); }

EnvelopeKey *Envelope::key_at(int index) { return static_cast<EnvelopeKey *>(keys.at(index)); }

EnvelopeKey *Envelope::first_key_at_or_after(double time) {
  for (void *p = keys.next(1); p; p = keys.next(0))
    if (!(static_cast<EnvelopeKey *>(p)->time < time)) return static_cast<EnvelopeKey *>(p);
  return nullptr;
}

// Walks from the end, so among several keys at one time it returns the last, where
// first_key_at_or_after returns the first.
EnvelopeKey *Envelope::last_key_at_or_before(double time) {
  for (void *p = keys.previous(1); p; p = keys.previous(0))
    if (!(static_cast<EnvelopeKey *>(p)->time > time)) return static_cast<EnvelopeKey *>(p);
  return nullptr;
}

bool Envelope::insert_key(EnvelopeKey *key) {
  for (void *p = keys.next(1); p; p = keys.next(0)) {
    const double t = static_cast<EnvelopeKey *>(p)->time;
    if (t == key->time) return false;
    // The first later key marks the place: with keys at 0, 1 and 2, a key at 1.5 passes 0 and 1
    // and goes in before 2.
    if (t > key->time) {
      keys.insert_before_current(key);
      return true;
    }
  }
  keys.append(key);
  return true;
}

void Envelope::replace_keys(std::vector<std::unique_ptr<EnvelopeKey>> &read) {
  // These go before the sort, because a NaN compares false with everything and would break the
  // ordering stable_sort requires.
  read.erase(std::remove_if(read.begin(), read.end(),
                            [](const std::unique_ptr<EnvelopeKey> &k) {
                              return !k || !std::isfinite(k->time);
                            }),
             read.end());
  // The order of keys at equal times matters, since such a pair makes a jump. With keys at 0, 1, 1
  // and 2, time 1 gives the first key at 1, while any time just after it starts from the second.
  std::stable_sort(read.begin(), read.end(),
                   [](const std::unique_ptr<EnvelopeKey> &a,
                      const std::unique_ptr<EnvelopeKey> &b) { return a->time < b->time; });
  clear_keys();
  // release passes ownership to the list, so the vector no longer deletes the key.
  for (auto &k : read) keys.append(k.release());
  read.clear();
}

// Only the work keys change size; stored keys keep their own channel counts, and key_value
// supplies 0 for channels they lack.
void Envelope::set_channel_count(int channels) {
  channel_count = channels;
  current.resize(channels);
  derivative.resize(channels);
}

double Envelope::clamp(double v) const {
  if (!(v >= minimum)) return minimum;  // a NaN takes the minimum too
  if (v > maximum) return maximum;
  return v;
}

static double key_value(const EnvelopeKey *k, int c) {
  return (c < k->channel_count) ? k->values[c] : 0.0;
}

// The tangent is the value change per whole segment, not per second. The end key b decides the
// segment's type for both tangents; a straight segment, or one without an outer neighbour, uses
// the chord p1 - p0, and two chord tangents reduce the Hermite curve to a straight line.
double Envelope::segment_start_tangent(const EnvelopeKey *z, const EnvelopeKey *a,
                                       const EnvelopeKey *b, int c) const {
  const double p0 = key_value(a, c), p1 = key_value(b, c);
  if (!z || b->spline == 0) return p1 - p0;
  if (b->spline != 1) return 0.0;
  const double span = b->time - z->time;
  // Keys at equal times can leave no span to divide by, so the chord stands in.
  if (!(span > 0.0)) return p1 - p0;
  const double t = a->tension, co = a->continuity, bi = a->bias;
  // The leading factor corrects for uneven key spacing and is 1 when spacing is even. With
  // tension, continuity and bias 0, times 0, 1, 3 and values 0, 1, 3 it is 4/3, times the average
  // step 1.5, giving 2, the same as the chord.
  return 2.0 * (b->time - a->time) / span *
         ((1 - t) * (1 + co) * (1 + bi) / 2 * (p0 - key_value(z, c)) +
          (1 - t) * (1 - co) * (1 - bi) / 2 * (p1 - p0));
}

// Mirrors segment_start_tangent at the other end: the parameters come from b, the outer neighbour
// is n, and the signs of continuity are swapped, so a nonzero continuity makes the curve's slopes
// on the two sides of a key differ.
double Envelope::segment_end_tangent(const EnvelopeKey *a, const EnvelopeKey *b,
                                     const EnvelopeKey *n, int c) const {
  const double p0 = key_value(a, c), p1 = key_value(b, c);
  if (!n || b->spline == 0) return p1 - p0;
  if (b->spline != 1) return 0.0;
  const double span = n->time - a->time;
  if (!(span > 0.0)) return p1 - p0;
  const double t = b->tension, co = b->continuity, bi = b->bias;
  return 2.0 * (b->time - a->time) / span *
         ((1 - t) * (1 - co) * (1 + bi) / 2 * (p1 - p0) +
          (1 - t) * (1 + co) * (1 - bi) / 2 * (key_value(n, c) - p1));
}

namespace {

// Cubic Hermite basis (rows s^3, s^2, s, 1; columns P0, P1, T0, T1) and its
// derivative with respect to s.
const double kHermite[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};
const double kHermiteDerivative[4][4] = {
    {0, 0, 0, 0}, {6, -6, 3, 3}, {-6, 6, -4, -2}, {0, 0, 1, 0}};

// Sums power times coefficient times geometry. For s = 0.5, end values 0 and 10 and both tangents
// 10, the cubic and square rows cancel and the result is 0.5 * 10 = 5.
double hermite(const double table[4][4], double s, const double g[4]) {
  const double pw[4] = {s * s * s, s * s, s, 1.0};
  double r = 0.0;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r += pw[row] * table[row][col] * g[col];
  return r;
}

}  // namespace

double Envelope::evaluate(double time) {
  double t = time + time_offset;
  // The loops below are bounded by the work key's own count, so they stay within its allocated
  // values.
  const int channels = current.channel_count;

  EnvelopeKey *first = static_cast<EnvelopeKey *>(keys.next(1));
  EnvelopeKey *last = static_cast<EnvelopeKey *>(keys.previous(1));
  // Only times past the last key are remapped. A time equal to the last key still gets that key,
  // and a time before the first key holds the first one whatever the end behaviour.
  if (last && t > last->time) {
    const double t0 = first->time;
    const double span = last->time - t0;
    switch (end_behavior) {
      // With keys from 1 to 5, time 12 becomes 1 + fmod(11, 4) = 4.
      case ENV_REPEAT:
        // A zero (or unordered) span has nothing to repeat: the last key
        // holds.
        if (span > 0.0) t = t0 + std::fmod(t - t0, span);
        break;
      case ENV_PINGPONG:
        // One period runs forward and back, hence twice the span. With keys from 1 to 5, time 7
        // gives u = 6, past the span of 4, so it maps to 1 + 8 - 6 = 3.
        if (span > 0.0) {
          const double u = std::fmod(t - t0, 2.0 * span);
          t = (u <= span) ? t0 + u : t0 + 2.0 * span - u;
        }
        break;
      case ENV_RESET:
        for (int c = 0; c < channels; ++c) {
          current.values[c] = clamp(0.0);
          derivative.values[c] = 0.0;
        }
        current.time = t;
        return 0.0;
      default:
        break;
    }
  }

  // Bracket: a = last key strictly before t, b = first key at or after t,
  // with their outer neighbours z and n.
  EnvelopeKey *z = nullptr, *a = nullptr, *b = nullptr, *n = nullptr;
  // z trails one key behind a, and the walk ends one key after b, so both neighbours are known in
  // a single pass. A time exactly on a key makes that key b, and the segment ending there is used.
  for (void *p = keys.next(1); p; p = keys.next(0)) {
    EnvelopeKey *k = static_cast<EnvelopeKey *>(p);
    if (!b) {
      if (k->time < t) {
        z = a;
        a = k;
      } else {
        b = k;
      }
    } else {
      n = k;
      break;
    }
  }

  // Outside the keys the nearest one holds with a zero derivative; an envelope without keys gives
  // its minimum.
  if (!a || !b) {
    const EnvelopeKey *hold = a ? a : b;
    for (int c = 0; c < channels; ++c) {
      current.values[c] = clamp(hold ? key_value(hold, c) : minimum);
      derivative.values[c] = 0.0;
    }
  } else {
    const double d = b->time - a->time;
    const double s = (d > 0.0) ? (t - a->time) / d : 0.0;
    for (int c = 0; c < channels; ++c) {
      const double g[4] = {key_value(a, c), key_value(b, c), segment_start_tangent(z, a, b, c),
                           segment_end_tangent(a, b, n, c)};
      current.values[c] = clamp(hermite(kHermite, s, g));
      // Dividing by the segment length turns the slope per segment into a slope per time unit: a
      // rise of 10 over a straight segment of length 2 gives 5. The slope is that of the unclamped
      // curve, so it can be nonzero while the value rests at a limit.
      derivative.values[c] = (d > 0.0) ? hermite(kHermiteDerivative, s, g) / d : 0.0;
    }
  }
  current.time = time;
  return channels > 0 ? current.values[0] : 0.0;
}

// ---------------------------------------------------------------- files

namespace {

bool scan_int_line(std::FILE *f, int &out) {
  std::string line;
  return read_text_line(f, line) && std::sscanf(line.c_str(), "%d", &out) == 1;
}

// Fails only when there is no line; a line without a number succeeds and leaves out at the value
// the caller put there.
bool scan_double_line(std::FILE *f, double &out) {
  std::string line;
  if (!read_text_line(f, line)) return false;
  std::sscanf(line.c_str(), "%lf", &out);
  return true;
}

bool valid_channels(int n) { return n >= 1 && n <= Envelope::kMaxChannels; }

bool valid_key_count(int n) { return n >= 0 && n <= Envelope::kMaxKeys; }

// Time, linear flag, tension, continuity and bias of one key line.  A linear
// flag that does not scan is taken from the key's spline flag (1, so the key
// turns straight).
void scan_key_parameters(const char *text, EnvelopeKey &key) {
  int linear = key.spline;
  // Scanning stops at the first field that does not fit and the rest keep their defaults: "2.5 0"
  // gives time 2.5, a spline, and zero tension, continuity and bias.
  std::sscanf(text, "%lf %d %lf %lf %lf", &key.time, &linear, &key.tension, &key.continuity,
              &key.bias);
  key.spline = (linear != 1) ? 1 : 0;
}

// Blank-separated values of one line, at most the key's channel count; the
// number of values scanned.
int scan_key_values(const char *text, EnvelopeKey &key) {
  int got = 0;
  const char *p = text;
  while (got < key.channel_count) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char *end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) {
      // Not a number: the token counts, its value stays 0.
      while (*p && *p != ' ' && *p != '\t') ++p;
    } else {
      key.values[got] = v;
      p = end;
    }
    // Counting a bad token keeps later values in their channels: "1 x 3" yields 1, 0, 3 and a
    // count of 3.
    ++got;
  }
  return got;
}

}  // namespace

int Envelope::read_file(std::FILE *file) {
  const HostSceneInfo *scene = host_service<const HostSceneInfo>(HOST_SERVICE_SCENE_INFO);
  double rate = scene && scene->frames_per_second > 0 ? scene->frames_per_second : 30.0;
  return read_file(file, rate);
}

int Envelope::read_file(std::FILE *file, double frames_per_second) {
  if (!file) return 0;
  // An infinite rate would turn finite frame numbers into time 0; a NaN fails the first
  // comparison.
  if (!(frames_per_second > 0) || !std::isfinite(frames_per_second)) frames_per_second = 30.0;
  std::string line;
  if (!read_text_line(file, line)) return 0;
  // The width 7 leaves room for the terminating zero.
  char word[8] = {0};
  if (std::sscanf(line.c_str(), "%7s", word) != 1) return 0;

  std::vector<std::unique_ptr<EnvelopeKey>> read;

  if (std::strcmp(word, "KVEN") == 0) {
    int channels = 0, count = 0;
    if (!scan_int_line(file, channels) || !valid_channels(channels)) return 0;
    if (!scan_int_line(file, count) || !valid_key_count(count)) return 0;
    // Starting from the envelope's own settings means a line that is missing or does not scan
    // keeps the present value.
    double lo = minimum, hi = maximum, offset = time_offset;
    int behavior = end_behavior;
    if (scan_double_line(file, lo) && scan_double_line(file, hi) &&
        scan_double_line(file, offset)) {
      for (int i = 0; i < count; ++i) {
        std::string values, params;
        // A key needs both its lines; one cut off after its values is dropped.
        if (!read_text_line(file, values) || !read_text_line(file, params)) break;
        std::unique_ptr<EnvelopeKey> key(new EnvelopeKey(channels));
        scan_key_values(values.c_str(), *key);
        scan_key_parameters(params.c_str(), *key);
        read.push_back(std::move(key));
      }
      // The label is skipped whatever it says, and a skipped field is not counted, so a result of
      // 1 means the number was read.
      if (read_text_line(file, line) && std::sscanf(line.c_str(), "%*s %d", &behavior) == 1)
        behavior = normalized_end_behavior(behavior);
    }
    set_channel_count(channels);
    minimum = lo;
    maximum = hi;
    time_offset = offset;
    end_behavior = behavior;
    replace_keys(read);
    return 1;
  }

  if (std::strcmp(word, "LWEN") == 0 || std::strcmp(word, "LWMO") == 0) {
    const bool frames = std::strcmp(word, "LWMO") == 0;
    int kind = 0, channels = 0, count = 0;
    if (!scan_int_line(file, kind) || (kind != 1 && kind != 2)) return 0;
    if (!scan_int_line(file, channels) || !valid_channels(channels)) return 0;
    if (!scan_int_line(file, count) || !valid_key_count(count)) return 0;
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<EnvelopeKey> key(new EnvelopeKey(channels));
      // Kind 1 stores a key as two lines, values then parameters; kind 2 stores one line whose
      // first number is channel 0, leaving other channels at 0.
      if (kind == 1) {
        std::string values, params;
        if (!read_text_line(file, values) || !read_text_line(file, params)) break;
        // Both lines are already consumed here, so skipping the key keeps the following pairs
        // aligned.
        if (scan_key_values(values.c_str(), *key) == 0) continue;  // empty line: no key
        scan_key_parameters(params.c_str(), *key);
      } else {
        if (!read_text_line(file, line)) break;
        int linear = key->spline;
        std::sscanf(line.c_str(), "%lf %lf %d %lf %lf %lf", &key->values[0], &key->time, &linear,
                    &key->tension, &key->continuity, &key->bias);
        key->spline = (linear != 1) ? 1 : 0;
      }
      // Frame 45 at 30 frames per second becomes 1.5 seconds.
      if (frames) key->time /= frames_per_second;
      read.push_back(std::move(key));
    }
    // These files carry no limits: the envelope keeps the ones it had.
    set_channel_count(channels);
    time_offset = 0.0;
    end_behavior = ENV_STOP;
    replace_keys(read);
    return 1;
  }
  return 0;
}

int Envelope::write_file(std::FILE *file) const {
  if (!file) return 0;
  // The lines must keep the order read_file expects. Each write stands before "&& ok", so it runs
  // even after an earlier one failed, and a failure stays recorded.
  bool ok = std::fprintf(file, "KVEN\n%d\n%d\n", channel_count, key_count()) > 0;
  ok = std::fprintf(file, "%f\n%f\n%f\n", minimum, maximum, time_offset) > 0 && ok;
  PtrList &list = const_cast<PtrList &>(keys);
  for (void *p = list.next(1); p; p = list.next(0)) {
    const EnvelopeKey *k = static_cast<const EnvelopeKey *>(p);
    for (int c = 0; c < channel_count; ++c)
      ok = std::fprintf(file, "%f ", key_value(k, c)) > 0 && ok;
    // The file's flag is the reverse of spline: 1 means straight, as scan_key_parameters reads it.
    // With six decimals, times closer than about a millionth can become equal on reading back.
    ok = std::fprintf(file, "\n%f %d %f %f %f\n", k->time, k->spline == 0 ? 1 : 0, k->tension,
                      k->continuity, k->bias) > 0 &&
         ok;
  }
  ok = std::fprintf(file, "EndBehavior %d\n", end_behavior) > 0 && ok;
  return ok && !std::ferror(file) ? 1 : 0;
}
