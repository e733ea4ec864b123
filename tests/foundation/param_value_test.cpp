/*
 * Checks how a ParamValue evaluates, is copied, and is saved and loaded as text or binary when it
 * holds a constant, an envelope or a layout item. Records pass through MemoryState, and save_block
 * and load_block surround two of them with other settings, so a reader that takes too much or too
 * little is noticed in what follows. Layout items are bound through the shared
 * item_tracker_registry, so tests that acquire one first create a FakeHost and acquire its
 * globals.
 */
#include "foundation/param_value.h"

#include "foundation/settings_io.h"
#include "host/scene/file_states.h"
#include "tests/foundation/fake_host.h"
#include "tests/foundation/memory_state.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

// NaN compares false with both limits, so a clamp made of plain comparisons would let it through.
class NanSource : public ValueSource {
 public:
  double evaluate(double) override { return std::nan(""); }
};

// The key is sized for the envelope's channels, but only the first value is set. A failed
// ASSERT_TRUE leaves this helper, not the calling test.
void add_key(Envelope *env, double t, double v, int spline = 1) {
  EnvelopeKey *k = new EnvelopeKey(env->channel_count);
  k->time = t;
  k->values[0] = v;
  k->spline = spline;
  ASSERT_TRUE(env->insert_key(k));
}

// Takes ints because values such as 0xE0 would be a narrowing error in a list of signed chars.
// Appending one at a time keeps zero bytes.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// A settings block as the plug-ins write it: a key line before each record,
// and a setting after the last one.
std::string save_block(int mode, const ParamValue &a, const ParamValue &b) {
  MemoryState out(mode);
  SaveState s = out.save_state();
  save_string(&s, "wind_speed2 0");
  write_param_value(&s, &a);
  save_string(&s, "farclip2 0");
  write_param_value(&s, &b);
  // A known number after the last record: it reads back as 1234 only if both records were consumed
  // exactly.
  save_int(&s, 1234);
  return out.data();
}

// Reads in the same order as save_block writes. Return values are ignored because blocks cut at
// any byte also come through here; tail may be null when the last setting is of no interest.
void load_block(int mode, const std::string &data, ParamValue &a, ParamValue &b,
                int *tail = nullptr) {
  MemoryState in(mode, data);
  LoadState l = in.load_state();
  char key[64];
  load_string(&l, key, sizeof key);
  read_param_value(&l, &a);
  load_string(&l, key, sizeof key);
  read_param_value(&l, &b);
  const int last = load_int(&l);
  if (tail) *tail = last;
}

}  // namespace

TEST(ParamValue, EvaluationAndClamping) {
  ParamValue v;
  v.set_constant(1e300);
  EXPECT_EQ(v.value_at(3.0), 1e300);  // limits at +-DBL_MAX clamp nothing
  v.minimum = 0;
  v.maximum = 10;
  // The constant was set before the limits were narrowed, so 1e300 is brought down to 10 when the
  // value is read, not when it is set.
  EXPECT_EQ(v.value_at(0.0), 10.0);
  EXPECT_EQ(v.constant(), 10.0);
  v.set_constant(-4);
  EXPECT_EQ(v.value_at(0.0), 0.0);

  AnimatedValue &base = v;
  base.source = new NanSource;  // a NaN takes the minimum
  EXPECT_EQ(base.value_at(1.0), 0.0);

  ParamValue env;
  env.set_source_type(PARAM_ENVELOPE);  // no keys: the value's minimum
  EXPECT_EQ(env.value_at(1.0), -DBL_MAX);
  EXPECT_EQ(env.envelope()->minimum, -DBL_MAX);
  Envelope *same = env.envelope();
  env.set_source_type(PARAM_ENVELOPE);  // unchanged type keeps the source
  EXPECT_EQ(env.envelope(), same);
  // An unsupported type is not ignored: the envelope is dropped and the value falls back to a
  // constant with no source.
  env.set_source_type(PARAM_EQUATION);  // not a source type
  EXPECT_EQ(env.source_type(), PARAM_CONSTANT);
  EXPECT_EQ(env.source, nullptr);
}

TEST(ParamValue, RecordsRoundTripByteIdentically) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Boat", [](int code, double t, double out[3]) {
                   if (code == HOST_PARAM_WORLD_POSITION) out[1] = 2 * t;
                 }}};

  ParamValue constant;
  // Written with six decimals, this number has a sign, 309 digits and seven more characters, 317
  // in all.
  constant.set_constant(-DBL_MAX);  // longer than a short line buffer
  ParamValue item;
  item.set_source_type(PARAM_LAYOUT_ITEM);
  item.item_source()->tracked = item_tracker_registry->acquire_by_name("Boat");
  item.item_source()->channel = 20;
  // An item source for which no tracked record was chosen must still save and load.
  ParamValue unbound;
  unbound.set_source_type(PARAM_LAYOUT_ITEM);
  ParamValue envelope;
  envelope.set_source_type(PARAM_ENVELOPE);
  add_key(envelope.envelope(), 0.0, 1.0);
  add_key(envelope.envelope(), 1.0, 3.0, 0);
  envelope.envelope()->end_behavior = ENV_PINGPONG;
  ParamValue reset_env;
  reset_env.set_source_type(PARAM_ENVELOPE);
  // 7 is replaced on saving, so this case can compare two saves but not the end behavior itself.
  reset_env.envelope()->end_behavior = 7;  // saved as Reset
  struct Case {
    const char *name;
    const ParamValue *value;
  } cases[] = {{"constant", &constant},
               {"layout item", &item},
               {"no item", &unbound},
               {"envelope", &envelope},
               {"reset", &reset_env}};
  for (int mode : {HOST_STATE_BINARY, HOST_STATE_TEXT}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode ? " text" : " binary"));
      // Save, load into fresh values, save again: comparing the two outputs catches a lost field
      // without naming each one. The constant in second place shows that the next record still
      // starts where it should.
      const std::string first = save_block(mode, *c.value, constant);
      ParamValue a, b;
      int tail = 0;
      load_block(mode, first, a, b, &tail);
      EXPECT_EQ(tail, 1234);  // every following setting in place
      EXPECT_EQ(a.source_type(), c.value->source_type());
      EXPECT_EQ(b.constant(), -DBL_MAX);
      EXPECT_EQ(save_block(mode, a, b), first);
    }
  }
  // The loaded values evaluate like the originals.
  ParamValue a, b;
  load_block(HOST_STATE_TEXT, save_block(HOST_STATE_TEXT, item, envelope), a, b);
  EXPECT_EQ(a.item_source()->tracked, item.item_source()->tracked);
  // Channel 20 is the world y position, which the item's function gives as 2 * t, so 1.5 yields 3.
  EXPECT_DOUBLE_EQ(a.value_at(1.5), 3.0);
  // Halfway between the keys (0, 1) and (1, 3). Time 1.5 lies half a unit past the last key and is
  // reflected to 0.5, giving 2 again.
  EXPECT_DOUBLE_EQ(b.value_at(0.5), 2.0);
  EXPECT_DOUBLE_EQ(b.value_at(1.5), 2.0);  // PingPong kept
  EXPECT_EQ(b.envelope()->key_at(1)->spline, 0);
}

TEST(ParamValue, EnvelopeRecordGoldenBytes) {
  ParamValue v;
  v.set_source_type(PARAM_ENVELOPE);
  add_key(v.envelope(), 0.5, 2.0);
  v.envelope()->end_behavior = ENV_PINGPONG;
  MemoryState out(HOST_STATE_BINARY);
  SaveState s = out.save_state();
  write_param_value(&s, &v);
  // The keyword has 12 characters, and its length of 13 includes the closing zero; a pad byte
  // makes that even. Numbers are stored with the high byte first. The key flag is inverted in the
  // record: a key whose spline member is 1 is written as 0.
  const std::string expect = bytes({0, 13}) + "KVENVELOPE 1" +
                             bytes({0, 0}) +                          // L = 13, zero and pad
                             bytes({0, 0, 0, 1}) +                    // one channel
                             bytes({0, 0, 0, 3}) +                    // PingPong
                             bytes({0, 0, 0, 1}) +                    // one key
                             bytes({0x3F, 0xE0, 0, 0, 0, 0, 0, 0}) +  // time 0.5
                             bytes({0, 0, 0, 0}) +                    // spline key
                             bytes({0x40, 0, 0, 0, 0, 0, 0, 0});      // value 2.0
  EXPECT_EQ(out.data(), expect);

  MemoryState text(HOST_STATE_TEXT);
  SaveState ts = text.save_state();
  ParamValue c;
  c.set_constant(2.5);
  write_param_value(&ts, &c);
  write_param_value(&ts, &v);
  // In text, each field after the keyword takes a line of its own with a leading space, and
  // doubles have six decimals.
  EXPECT_EQ(text.data(), "C 2.500000\nKVENVELOPE 1\n 1\n 3\n 1\n 0.500000\n 0\n 2.000000\n");
}

TEST(ParamValue, ReadingRecords) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  // Each case starts from constant 9 and an envelope with the single key (0, 7), so 9 and 7 in the
  // last columns mean untouched. A constant record changes the constant but leaves the envelope in
  // charge. In the cut record the first key, 4.0, has already replaced the old one when the data
  // ends, so 4 is what remains.
  struct Case {
    const char *name;
    std::string text;
    int type;
    double constant, at_half;
  } cases[] = {
      {"constant into an envelope value", "C 2.5\n", PARAM_ENVELOPE, 2.5, 7.0},
      {"equation leaves the value alone", "EQUATION 1\n", PARAM_ENVELOPE, 9.0, 7.0},
      {"host envelope leaves the value alone", "ENVACCESS 1\n", PARAM_ENVELOPE, 9.0, 7.0},
      {"unknown keyword", "WAVES 1\n", PARAM_ENVELOPE, 9.0, 7.0},
      {"keyword without argument", "LAYOUTITEM\n(none)\n 19\n", PARAM_ENVELOPE, 9.0, 7.0},
      {"no item", "LAYOUTITEM 1\n(none)\n 19\n", PARAM_LAYOUT_ITEM, 9.0, 0.0},
      {"other version", "KVENVELOPE 2\n 1\n", PARAM_ENVELOPE, 9.0, 7.0},
      // The keys read replace the old ones and are sorted by time.
      {"envelope keys replace", "KVENVELOPE 1\n 1\n 0\n 2\n 1.0\n 0\n 3.0\n 0.0\n 0\n 1.0\n",
       PARAM_ENVELOPE, 9.0, 2.0},
      // Refused counts keep the envelope as it was.
      {"zero channels", "KVENVELOPE 1\n 0\n 0\n 1\n", PARAM_ENVELOPE, 9.0, 7.0},
      {"absurd key count", "KVENVELOPE 1\n 1\n 0\n 2000000000\n", PARAM_ENVELOPE, 9.0, 7.0},
      {"cut short", "KVENVELOPE 1\n 1\n 0\n 5\n 0.0\n 0\n 4.0\n 1.0\n", PARAM_ENVELOPE, 9.0, 4.0},
      {"end of data", "", PARAM_ENVELOPE, 9.0, 7.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParamValue v;
    v.set_constant(9.0);
    // Switching to an envelope keeps the constant set just before, which is why both can be
    // checked after the read.
    v.set_source_type(PARAM_ENVELOPE);
    add_key(v.envelope(), 0.0, 7.0);
    MemoryState in(HOST_STATE_TEXT, c.text);
    LoadState l = in.load_state();
    // The result is 1 for refused records and for empty data as well, so it does not tell whether
    // the value changed.
    EXPECT_EQ(read_param_value(&l, &v), 1);
    EXPECT_EQ(v.source_type(), c.type);
    EXPECT_EQ(v.constant(), c.constant);
    EXPECT_DOUBLE_EQ(v.value_at(0.5), c.at_half);
  }

  // "(none)" binds no item: the initial cache of world position x.
  ParamValue none;
  MemoryState in(HOST_STATE_TEXT, "LAYOUTITEM 1\n(none)\n 19\n");
  LoadState l = in.load_state();
  read_param_value(&l, &none);
  // "(none)" yields a real record without an item, not a null pointer, so evaluation still has a
  // cache to read.
  ASSERT_NE(none.item_source()->tracked, nullptr);
  EXPECT_EQ(none.item_source()->tracked->item_id, HOST_ITEM_NONE);
  EXPECT_EQ(none.item_source()->channel, 19);
}

TEST(ParamValue, CopiesShareItemsButNotKeys) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  host.items = {{HOST_ITEM_OBJECT, "Boat", nullptr}};
  ParamValue item;
  item.minimum = -5;
  item.set_source_type(PARAM_LAYOUT_ITEM);
  item.item_source()->tracked = item_tracker_registry->acquire_by_name("Boat");
  item.item_source()->channel = 7;
  ParamValue item_copy(item);
  EXPECT_EQ(item_copy.source_type(), PARAM_LAYOUT_ITEM);
  EXPECT_NE(item_copy.item_source(), item.item_source());
  // The copy has its own source object, so its channel can change separately, but both point to
  // the same tracked record.
  EXPECT_EQ(item_copy.item_source()->tracked, item.item_source()->tracked);
  EXPECT_EQ(item_copy.item_source()->channel, 7);
  EXPECT_EQ(item_copy.minimum, -5);

  ParamValue env;
  env.set_source_type(PARAM_ENVELOPE);
  add_key(env.envelope(), 0, 1);
  // The limits are set after the envelope was created, so the copy's envelope can only have them
  // from the value.
  env.minimum = 0;
  env.maximum = 2;  // the copy's envelope takes the value's limits
  ParamValue env_copy(env);
  EXPECT_NE(env_copy.envelope(), env.envelope());
  EXPECT_EQ(env_copy.envelope()->minimum, 0.0);
  EXPECT_EQ(env_copy.envelope()->maximum, 2.0);
  // Changing a key in the original must not reach the copy, which still gives the old 1.
  env.envelope()->key_at(0)->values[0] = 5;
  EXPECT_EQ(env_copy.value_at(0), 1.0);

  ParamValue assigned;
  assigned = env_copy;
  // Emptying the source of the assignment shows that assigning duplicates the keys as well. The
  // next assignment replaces an envelope with an item source.
  env_copy.envelope()->clear_keys();
  EXPECT_EQ(assigned.envelope()->key_count(), 1);
  assigned = item;
  EXPECT_EQ(assigned.source_type(), PARAM_LAYOUT_ITEM);
}

TEST(ParamValue, EveryTruncationOfABlockLoadsSafely) {
  FakeHost host;
  acquire_host_globals(&FakeHost::global);
  ParamValue item, env;
  item.set_source_type(PARAM_LAYOUT_ITEM);
  item.item_source()->tracked = item_tracker_registry->acquire_by_name("Boat");
  env.set_source_type(PARAM_ENVELOPE);
  for (int i = 0; i < 3; ++i) add_key(env.envelope(), i, i * i);
  for (int mode : {HOST_STATE_BINARY, HOST_STATE_TEXT}) {
    const std::string full = save_block(mode, item, env);
    // A longer prefix may only add keys. The count is 0 while the record is too short for b to
    // become an envelope, and reaches 3 with the whole block.
    int last_keys = 0;
    for (size_t len = 0; len <= full.size(); ++len) {
      ParamValue a, b;
      load_block(mode, full.substr(0, len), a, b);
      const int keys = b.envelope() ? b.envelope()->key_count() : 0;
      EXPECT_GE(keys, last_keys) << len;
      EXPECT_LE(keys, 3);
      last_keys = keys;
      // Evaluated after each load, so an envelope left with no keys or only some of them must
      // still give a number.
      EXPECT_FALSE(std::isnan(b.value_at(1.5)));
    }
    EXPECT_EQ(last_keys, 3);
    // A binary name cut short binds nothing: no stray records.
    if (mode == HOST_STATE_BINARY) {
      // The one record is the "Boat" acquired above. In text a cut name still reads as a complete
      // line and may bind a record of its own, so the check covers binary only, and binary has to
      // run first.
      EXPECT_EQ(item_tracker_registry->count(), 1);
    }
  }
}
