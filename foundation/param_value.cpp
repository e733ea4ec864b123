/*
 * Evaluates animatable settings and moves them to and from their saved records. Evaluation asks
 * the source, if there is one, for its value at the given time, then clamps and keeps the result.
 * type_ tells which class source points to, so the two must change together; copying, assignment
 * and set_source_type keep them in step. Writer and reader must agree on the order of the items,
 * since nothing after a record's opening keyword names them.
 */
#include "foundation/param_value.h"

#include "foundation/item_tracker.h"
#include "foundation/module_entry.h"
#include "foundation/settings_io.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// ---------------------------------------------------------------- values

AnimatedValue::~AnimatedValue() { delete source; }

double AnimatedValue::value_at(double time) {
  double v = source ? source->evaluate(time) : value;
  // With limits 0 and 1, 1.5 becomes 1 and -0.2 becomes 0; a NaN fails the >= test and so also
  // lands on 0.
  if (!(v >= minimum))
    v = minimum;
  else if (v > maximum)
    v = maximum;
  // Because the result is kept, a setting whose source is later removed stays at its last
  // evaluated number as a constant.
  value = v;
  return v;
}

double ItemChannelSource::evaluate(double time) {
  if (!tracked) return 0.0;
  // The cache must be brought to this time first, since channel() only reads what it holds.
  tracked->update(time);
  return tracked->channel(channel);
}

ParamValue::ParamValue(const ParamValue &other) : AnimatedValue(other) {
  if (ItemChannelSource *item = other.item_source()) {
    ItemChannelSource *copy = new ItemChannelSource;
    copy->channel = item->channel;
    copy->tracked = item->tracked;
    source = copy;
    type_ = PARAM_LAYOUT_ITEM;
  } else if (Envelope *env = other.envelope()) {
    Envelope *copy = new Envelope(*env);
    copy->minimum = minimum;
    copy->maximum = maximum;
    source = copy;
    type_ = PARAM_ENVELOPE;
  }
}

ParamValue &ParamValue::operator=(const ParamValue &other) {
  if (this != &other) {
    // The clone is complete before anything here changes, so a throwing allocation leaves this
    // value as it was. After the swaps the old source is deleted along with copy.
    ParamValue copy(other);
    std::swap(value, copy.value);
    std::swap(source, copy.source);
    std::swap(minimum, copy.minimum);
    std::swap(maximum, copy.maximum);
    std::swap(type_, copy.type_);
  }
  return *this;
}

ItemChannelSource *ParamValue::item_source() const {
  return type_ == PARAM_LAYOUT_ITEM ? static_cast<ItemChannelSource *>(source) : nullptr;
}

Envelope *ParamValue::envelope() const {
  return type_ == PARAM_ENVELOPE ? static_cast<Envelope *>(source) : nullptr;
}

void ParamValue::set_source_type(int type) {
  if (type == type_) return;
  delete source;
  // The constant case below installs no new source, so the deleted pointer must not stay behind.
  source = nullptr;
  if (type == PARAM_LAYOUT_ITEM) {
    source = new ItemChannelSource;
    type_ = type;
  } else if (type == PARAM_ENVELOPE) {
    Envelope *env = new Envelope(1, 0.0, 0.0, 1.0);
    env->minimum = minimum;
    env->maximum = maximum;
    source = env;
    type_ = type;
  } else {
    type_ = PARAM_CONSTANT;
  }
}

// ---------------------------------------------------------------- record

namespace {

// A record line: room for "C " and any double with six decimals.
const int kRecordLine = 512;
const int kItemName = 256;

void write_envelope_body(const SaveState *s, const Envelope *env) {
  save_int(s, env->channel_count);
  save_int(s, normalized_end_behavior(env->end_behavior));
  save_int(s, env->key_count());
  // next() moves the list's cursor, so walking the keys needs a non-const list although no key
  // changes.
  PtrList &keys = const_cast<PtrList &>(env->keys);
  for (void *p = keys.next(1); p; p = keys.next(0)) {
    const EnvelopeKey *k = static_cast<const EnvelopeKey *>(p);
    save_double(s, k->time);
    // The record holds a linear flag, the reverse of spline: spline 1 is saved as 0, other values
    // as 1.
    save_int(s, k->spline != 1 ? 1 : 0);
    // The reader expects exactly channel_count numbers per key, so a key with 1 value in a
    // 3-channel envelope is padded with two zeros.
    for (int c = 0; c < env->channel_count; ++c)
      save_double(s, c < k->channel_count ? k->values[c] : 0.0);
  }
}

// Reads the envelope body; the keys read replace the envelope's keys.  A
// refused channel or key count stops the reading and keeps the keys; a body
// cut short keeps the keys read whole.
void read_envelope_body(const LoadState *s, Envelope *env) {
  int channels = 0, behavior = 0, count = 0;
  if (!try_load_int(s, channels) || channels < 1 || channels > Envelope::kMaxChannels) return;
  if (!try_load_int(s, behavior)) return;
  if (!try_load_int(s, count) || count < 0 || count > Envelope::kMaxKeys) return;
  env->set_channel_count(channels);
  env->end_behavior = normalized_end_behavior(behavior);

  std::vector<std::unique_ptr<EnvelopeKey>> read;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<EnvelopeKey> key(new EnvelopeKey(channels));
    int linear = 0;
    bool whole = try_load_double(s, key->time) && try_load_int(s, linear);
    key->spline = linear != 0 ? 0 : 1;
    for (int c = 0; whole && c < channels; ++c) whole = try_load_double(s, key->values[c]);
    // The partial key is freed by its unique_ptr: with a count of 3 and data ending inside the
    // third key, two are kept.
    if (!whole) break;
    read.push_back(std::move(key));
  }
  env->replace_keys(read);
}

}  // namespace

int write_param_value(const SaveState *s, const ParamValue *value) {
  char line[kRecordLine];
  switch (value->source_type()) {
    case PARAM_LAYOUT_ITEM: {
      save_string(s, "LAYOUTITEM 1");
      const ItemChannelSource *item = value->item_source();
      const TrackedItem *tracked = item ? item->tracked : nullptr;
      save_string(s, tracked ? tracked->name.text() : "(none)");
      save_int(s, item ? item->channel : 0);
      break;
    }
    case PARAM_HOST_ENVELOPE:
      save_string(s, "ENVACCESS 1");
      break;
    case PARAM_EQUATION:
      save_string(s, "EQUATION 1");
      break;
    case PARAM_ENVELOPE:
      save_string(s, "KVENVELOPE 1");
      write_envelope_body(s, value->envelope());
      break;
    default:
      // Six decimals survive, so 0.1234567 is read back as 0.123457.
      std::snprintf(line, sizeof line, "C %lf", value->constant());
      save_string(s, line);
      break;
  }
  return 1;
}

int read_param_value(const LoadState *s, ParamValue *value) {
  char line[kRecordLine];
  if (load_string(s, line, sizeof line) < 0) return 1;
  // Splits at the first blank: "C 0.500000" gives the keyword "C" and the argument "0.500000".
  char *blank = std::strchr(line, ' ');
  if (!blank) return 1;
  *blank = '\0';
  const char *keyword = line;
  const char *argument = blank + 1;

  if (std::strcmp(keyword, "C") == 0) {
    double v;
    if (std::sscanf(argument, "%lf", &v) == 1) value->set_constant(v);
  } else if (std::strcmp(keyword, "LAYOUTITEM") == 0) {
    int version = 0;
    // Another version leaves the value unchanged and the rest of the record unread.
    if (std::sscanf(argument, "%d", &version) == 1 && version == 1) {
      value->set_source_type(PARAM_LAYOUT_ITEM);
      ItemChannelSource *item = value->item_source();
      char name[kItemName];
      // A record cut before its name binds nothing.
      if (load_string(s, name, sizeof name) >= 0 && item_tracker_registry)
        item->tracked = item_tracker_registry->acquire_by_name(name);
      item->channel = load_int(s);
    }
  } else if (std::strcmp(keyword, "KVENVELOPE") == 0) {
    int version = 0;
    if (std::sscanf(argument, "%d", &version) == 1 && version == 1) {
      // An envelope already present is reused, which is why a refused body leaves its old keys in
      // place.
      value->set_source_type(PARAM_ENVELOPE);
      read_envelope_body(s, value->envelope());
    }
  }
  // "ENVACCESS" and "EQUATION" carry nothing further; other keywords are
  // not ours.
  return 1;
}
