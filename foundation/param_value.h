// Animatable settings: a double that is a constant, follows a channel of a
// layout item, or follows a key-frame envelope, evaluated at the frame's time
// and clamped to limits; and the text record in which each one is saved
// inside a plug-in's settings block.
#pragma once

#include "foundation/envelope.h"
#include "sdk/host_states.h"

#include <cfloat>

class TrackedItem;

class AnimatedValue {
 public:
  AnimatedValue() = default;
  virtual ~AnimatedValue();

  // With a source, the source's value at the time, else the stored value;
  // then clamped (a value that does not compare, a NaN, takes the
  // minimum), stored and returned.
  virtual double value_at(double time);

  double value = 0.0;
  ValueSource *source = nullptr;  // owned
  double minimum = -DBL_MAX;
  double maximum = DBL_MAX;

 protected:
  // Copies the value and the limits; the source is the copier's business.
  AnimatedValue(const AnimatedValue &other)
      : value(other.value), minimum(other.minimum), maximum(other.maximum) {}
  AnimatedValue &operator=(const AnimatedValue &) = delete;
};

enum ParamSourceType {
  PARAM_CONSTANT = 0,
  PARAM_LAYOUT_ITEM = 1,
  PARAM_HOST_ENVELOPE = 2,  // a record keyword only
  PARAM_EQUATION = 3,       // a record keyword only
  PARAM_ENVELOPE = 4,
};

// Follows one channel of a tracked layout item.
class ItemChannelSource : public ValueSource {
 public:
  double evaluate(double time) override;

  int channel = 0;
  TrackedItem *tracked = nullptr;  // owned by the tracker registry
};

class ParamValue : public AnimatedValue {
 public:
  ParamValue() = default;
  // Copies value and limits and clones the source: the same tracked item
  // and channel, or a deep copy of the envelope with the value's limits.
  ParamValue(const ParamValue &other);
  ParamValue &operator=(const ParamValue &other);
  ~ParamValue() override = default;

  double constant() const { return value; }
  double set_constant(double v) { return value = v; }
  int source_type() const { return type_; }
  // A new type replaces the source: an item-channel source on channel 0
  // with no item, or an empty one-channel envelope with the value's
  // limits; any other type becomes a constant.  The same type keeps the
  // source as it is.
  void set_source_type(int type);

  ItemChannelSource *item_source() const;
  Envelope *envelope() const;

 private:
  int type_ = PARAM_CONSTANT;
};

// The record: its first item is one string, "C <value>", "LAYOUTITEM 1" with
// the item's name and channel, "ENVACCESS 1", "EQUATION 1", or
// "KVENVELOPE 1" with the envelope's channel count, end behaviour, key
// count and keys.  Both return 1.
int write_param_value(const SaveState *state, const ParamValue *value);
int read_param_value(const LoadState *state, ParamValue *value);
