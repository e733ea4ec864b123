/*
 * Checks keyframe envelopes: evaluation between and beyond the keys, spline tangents, the key
 * list, and reading and writing the text formats. Most tests build an envelope with add_keys and
 * call evaluate, which returns a value and also refills current and derivative, so results needed
 * later must be copied before the next call. The file tests go through a TempFile and compare
 * keys, header fields and the state left after a refused read.
 */
#include "foundation/envelope.h"

#include "tests/foundation/temp_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct K {
  double time, value;
  int spline;
  double tension, continuity, bias;
};

// Inserts one heap key per row and fills channel 0 only. Nothing here deletes an accepted key; it
// is left to the envelope. ASSERT_TRUE leaves only this function on failure, so the calling test
// still runs on.
void add_keys(Envelope &env, const std::vector<K> &ks) {
  for (const K &k : ks) {
    EnvelopeKey *key = new EnvelopeKey(env.channel_count);
    key->time = k.time;
    key->values[0] = k.value;
    key->spline = k.spline;
    key->tension = k.tension;
    key->continuity = k.continuity;
    key->bias = k.bias;
    ASSERT_TRUE(env.insert_key(key));
  }
}

// The widest finite limits keep clamping out of the results. The lower one is -DBL_MAX because
// DBL_MIN is the smallest positive normal number, not the most negative one.
Envelope unbounded() { return Envelope(1, -DBL_MAX, DBL_MAX, 1.0); }

}  // namespace

// Keys (1, 2) and (3, 6): a straight line 2 + 2 (t - 1) between them.
TEST(Envelope, EndBehavioursBeforeInsideAndAfter) {
  // The span is 2. Repeat at 5.5 is 4.5 past the first key, wraps to 0.5 and reads time 1.5, value
  // 3. PingPong at 4 is 1 into the backward pass and reads time 2, value 4. Before the first key
  // both hold its value 2 instead of wrapping.
  struct Case {
    int behavior;
    double offset, time, value;
  } cases[] = {
      {ENV_STOP, 0, 0, 2},     {ENV_STOP, 0, 2, 4},       {ENV_STOP, 0, 5, 6},
      {ENV_REPEAT, 0, 0, 2},   {ENV_REPEAT, 0, 2.5, 5},   {ENV_REPEAT, 0, 4, 4},
      {ENV_REPEAT, 0, 5.5, 3}, {ENV_PINGPONG, 0, 0.5, 2}, {ENV_PINGPONG, 0, 3, 6},
      {ENV_PINGPONG, 0, 4, 4}, {ENV_PINGPONG, 0, 5.5, 3}, {ENV_PINGPONG, 0, 6.5, 5},
      {ENV_RESET, 0, 0, 2},    {ENV_RESET, 0, 2, 4},      {ENV_RESET, 0, 3.5, 0},
      {ENV_STOP, 1, 1, 4},     {ENV_STOP, -2, 4, 4},
  };
  for (const Case &c : cases) {
    Envelope env = unbounded();
    add_keys(env, {{1, 2, 1, 0, 0, 0}, {3, 6, 1, 0, 0, 0}});
    env.end_behavior = c.behavior;
    // The offset is added to the time asked for: offset 1 at time 1 reads the curve at 2 and gives
    // 4, and offset -2 at time 4 reads the same point.
    env.time_offset = c.offset;
    EXPECT_NEAR(env.evaluate(c.time), c.value, 1e-12)
        << "behaviour " << c.behavior << " offset " << c.offset << " t " << c.time;
    // The stored time is the one asked for, not the shifted or wrapped time at which the curve was
    // read.
    EXPECT_EQ(env.current.time, c.time);
    EXPECT_TRUE(std::isfinite(env.derivative.values[0]));
  }
}

TEST(Envelope, DegenerateKeySets) {
  // No keys: every channel is the minimum, derivative 0.
  Envelope empty(2, -3, 7, 1.0);
  EXPECT_EQ(empty.evaluate(1.0), -3.0);
  EXPECT_EQ(empty.current.values[1], -3.0);
  EXPECT_EQ(empty.derivative.values[0], 0.0);

  // One key (or every key at one time): Repeat and PingPong have a zero
  // span and hold the key; nothing turns into NaN.
  for (int behavior : {ENV_STOP, ENV_REPEAT, ENV_PINGPONG}) {
    Envelope one = unbounded();
    add_keys(one, {{2, 7, 1, 0, 0, 0}});
    one.end_behavior = behavior;
    for (double t : {0.0, 2.0, 9.0}) EXPECT_EQ(one.evaluate(t), 7.0) << behavior << " " << t;
  }

  // Reset past the end stores the clamped 0 and returns 0.
  Envelope reset(1, 2, 5, 1.0);
  add_keys(reset, {{0, 3, 1, 0, 0, 0}, {1, 4, 1, 0, 0, 0}});
  reset.end_behavior = ENV_RESET;
  // The limits are 2 to 5, so the stored 0 is raised to 2 while the returned value skips the
  // clamp. This is a case where the two differ.
  EXPECT_EQ(reset.evaluate(2.0), 0.0);
  EXPECT_EQ(reset.current.values[0], 2.0);

  // Limits clamp values, not derivatives.
  Envelope clamped(1, 0, 4, 1.0);
  add_keys(clamped, {{0, 0, 1, 0, 0, 0}, {1, 10, 1, 0, 0, 0}});
  // The line is at 5 halfway, which the limit cuts to 4; the slope stays 10 / 1.
  EXPECT_EQ(clamped.evaluate(0.5), 4.0);
  EXPECT_NEAR(clamped.derivative.values[0], 10.0, 1e-12);
}

TEST(Envelope, StraightAndSplineSegments) {
  // Two spline keys without neighbours: straight tangents.
  Envelope two = unbounded();
  // With both tangents equal to the step of 10, the cubic collapses to the line: at 0.5 it is 5 +
  // 0.125 * 10 - 0.125 * 10 = 5.
  add_keys(two, {{0, 0, 1, 0, 0, 0}, {1, 10, 1, 0, 0, 0}});
  EXPECT_NEAR(two.evaluate(0.5), 5.0, 1e-12);
  EXPECT_NEAR(two.derivative.values[0], 10.0, 1e-12);

  // 0, 10, 0: the tangent at the middle key is 0 and the curve peaks there.
  Envelope peak = unbounded();
  // With tension, continuity and bias 0 the middle tangent is the average of the step in, +10, and
  // the step out, -10.
  add_keys(peak, {{0, 0, 1, 0, 0, 0}, {1, 10, 1, 0, 0, 0}, {2, 0, 1, 0, 0, 0}});
  EXPECT_NEAR(peak.evaluate(1.0), 10.0, 1e-12);
  EXPECT_LT(peak.evaluate(0.9), 10.0);
  EXPECT_LT(peak.evaluate(1.1), 10.0);

  // A straight key (flag 0) makes the segment ending at it a line, while
  // its neighbours stay curved.
  Envelope lin = unbounded();
  // The third key carries flag 0, so only the segment from time 1 to 2 is a line, falling from 10
  // to 0; at 1.25 it is 7.5.
  add_keys(lin, {{0, 0, 1, 0, 0, 0}, {1, 10, 1, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, {3, 10, 1, 0, 0, 0}});
  for (double t : {1.25, 1.5, 1.75}) {
    EXPECT_NEAR(lin.evaluate(t), 10.0 - 10.0 * (t - 1.0), 1e-12) << t;
    EXPECT_NEAR(lin.derivative.values[0], -10.0, 1e-12);
  }
  // The first segment leaves with tangent 10 and arrives flat, so by the Hermite formula its
  // midpoint is 5 + 0.125 * 10 = 6.25, well off the straight line's 5.
  const double curved = lin.evaluate(0.5);
  EXPECT_GT(std::fabs(curved - 5.0), 0.1);
}

// A flag other than 0 or 1 gives zero tangents, except at an open end of
// the curve, which takes the straight-line tangent like every other key.
TEST(Envelope, UnknownSplineFlagTangents) {
  Envelope env = unbounded();
  // These keys stay on the stack: they are only passed to the tangent functions and never
  // inserted, so the envelope does not come to own them.
  EnvelopeKey z(1), a(1), b(1), n(1);
  z.time = 0, a.time = 1, b.time = 2, n.time = 3;
  a.values[0] = 10;
  n.values[0] = 10;
  b.spline = 2;
  EXPECT_EQ(env.segment_start_tangent(&z, &a, &b, 0), 0.0);
  EXPECT_EQ(env.segment_end_tangent(&a, &b, &n, 0), 0.0);
  // A null neighbour marks an open end of the curve. The tangent is then the plain step from a to
  // b, 0 - 10 = -10, even at b with its flag of 2.
  EXPECT_EQ(env.segment_start_tangent(nullptr, &a, &b, 0), -10.0);
  EXPECT_EQ(env.segment_end_tangent(&a, &b, nullptr, 0), -10.0);
}

// Kochanek-Bartels on unevenly spaced keys, computed here from the textbook
// definition of the source and destination tangents.
TEST(Envelope, KochanekBartelsMatchesIndependentComputation) {
  // The segments last 0.5, 1.5 and 1.2, so a missing correction for uneven spacing would show up
  // in the results.
  const std::vector<K> ks = {{0.0, 1.0, 1, 0.3, -0.2, 0.5},
                             {0.5, 4.0, 1, 0.25, 0.4, -0.3},
                             {2.0, -2.0, 1, -0.5, 0.1, 0.2},
                             {3.2, 3.0, 1, 0.1, -0.6, 0.7}};
  Envelope env = unbounded();
  add_keys(env, ks);

  const int n = static_cast<int>(ks.size());
  auto P = [&](int i) { return ks[i].value; };
  auto T = [&](int i) { return ks[i].time; };
  // Outgoing tangent at key i for the segment i -> i+1.
  auto out_tangent = [&](int i) {
    // The first key has no earlier neighbour, so its tangent is the plain step to the next key.
    if (i == 0) return P(1) - P(0);
    const double t = ks[i].tension, c = ks[i].continuity, b = ks[i].bias;
    const double raw = (1 - t) * (1 + c) * (1 + b) / 2 * (P(i) - P(i - 1)) +
                       (1 - t) * (1 - c) * (1 - b) / 2 * (P(i + 1) - P(i));
    // Rescales the tangent to the length of its own segment. At key 1 the neighbours are 0.5 and
    // 1.5 long, so the outgoing tangent is multiplied by 2 * 1.5 / 2 = 1.5 and the incoming one by
    // 0.5.
    return raw * 2 * (T(i + 1) - T(i)) / ((T(i) - T(i - 1)) + (T(i + 1) - T(i)));
  };
  // Incoming tangent at key i for the segment i-1 -> i.
  auto in_tangent = [&](int i) {
    if (i == n - 1) return P(i) - P(i - 1);
    const double t = ks[i].tension, c = ks[i].continuity, b = ks[i].bias;
    // The signs of continuity are swapped against the outgoing tangent. With continuity 0 both raw
    // values agree; otherwise they part and the curve may have a corner at the key.
    const double raw = (1 - t) * (1 - c) * (1 + b) / 2 * (P(i) - P(i - 1)) +
                       (1 - t) * (1 + c) * (1 - b) / 2 * (P(i + 1) - P(i));
    return raw * 2 * (T(i) - T(i - 1)) / ((T(i) - T(i - 1)) + (T(i + 1) - T(i)));
  };

  for (int seg = 0; seg + 1 < n; ++seg) {
    for (double s : {0.1, 0.37, 0.5, 0.83}) {
      const double time = T(seg) + s * (T(seg + 1) - T(seg));
      // Hermite weights for s running from 0 to 1 within the segment, which is why the tangents
      // are steps per segment and not per unit of time. At s = 0.5 the weights are 0.5 and 0.5 for
      // the values, 0.125 and -0.125 for the tangents.
      const double h00 = 2 * s * s * s - 3 * s * s + 1, h01 = -2 * s * s * s + 3 * s * s;
      const double h10 = s * s * s - 2 * s * s + s, h11 = s * s * s - s * s;
      const double expect =
          h00 * P(seg) + h01 * P(seg + 1) + h10 * out_tangent(seg) + h11 * in_tangent(seg + 1);
      EXPECT_NEAR(env.evaluate(time), expect, 1e-12) << "segment " << seg << " s " << s;

      // The stored derivative is the slope of the curve.
      const double d = env.derivative.values[0];
      const double h = 1e-6;
      // A central difference only approximates the slope, hence the looser tolerance. The samples
      // lie at least 0.05 from a key, so both points stay within one segment.
      const double slope = (env.evaluate(time + h) - env.evaluate(time - h)) / (2 * h);
      EXPECT_NEAR(d, slope, 1e-5) << "segment " << seg << " s " << s;
    }
  }
  // The curve passes through its keys.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(env.evaluate(T(i)), P(i), 1e-12);
}

TEST(Envelope, KeyListOperationsAndCopies) {
  Envelope env(1, -10, 10, 2.0);
  // The keys go in at times 2, 0 and 1; the checks below expect them sorted by time.
  add_keys(env, {{2, 1, 1, 0, 0, 0}, {0, 5, 1, 0, 0, 0}, {1, 3, 1, 0, 0, 0}});
  ASSERT_EQ(env.key_count(), 3);
  EXPECT_EQ(env.key_at(0)->time, 0.0);
  EXPECT_EQ(env.key_at(2)->time, 2.0);

  // A second key at time 1 must be refused. A refused key stays with the caller, which is what
  // lets this one live on the stack.
  EnvelopeKey dup(1);
  dup.time = 1.0;
  EXPECT_FALSE(env.insert_key(&dup));
  EXPECT_EQ(env.key_count(), 3);

  // A key exactly at the asked time counts for both searches, and null means that there is no key
  // on that side.
  EXPECT_EQ(env.first_key_at_or_after(0.5)->time, 1.0);
  EXPECT_EQ(env.first_key_at_or_after(1.0)->time, 1.0);
  EXPECT_EQ(env.first_key_at_or_after(2.5), nullptr);
  EXPECT_EQ(env.last_key_at_or_before(1.5)->time, 1.0);
  EXPECT_EQ(env.last_key_at_or_before(-1), nullptr);

  env.end_behavior = ENV_PINGPONG;
  env.time_offset = 0.25;
  Envelope copy(env);
  // Starts with three channels and a key of its own at time 7, so assign has to replace both
  // rather than merge.
  Envelope assigned(3, 0, 0, 1.0);
  add_keys(assigned, {{7, 7, 1, 0, 0, 0}});
  assigned.assign(env);
  for (Envelope *e : {&copy, &assigned}) {
    EXPECT_EQ(e->key_count(), 3);
    EXPECT_EQ(e->channel_count, 1);
    EXPECT_EQ(e->end_behavior, ENV_PINGPONG);
    EXPECT_EQ(e->time_offset, 0.25);
    EXPECT_EQ(e->minimum, -10.0);
    EXPECT_EQ(e->scale, 2.0);
    EXPECT_NE(e->key_at(0), env.key_at(0));  // deep copies
    EXPECT_NE(e->key_at(0)->values, env.key_at(0)->values);
  }
  // Changes the source after copying; the copy must still hold the 5 that was inserted at time 0.
  env.key_at(0)->values[0] = 9;
  EXPECT_EQ(copy.key_at(0)->values[0], 5.0);

  // Clearing removes the keys but keeps the limits.
  env.clear_keys();
  EXPECT_EQ(env.key_count(), 0);
  EXPECT_EQ(env.minimum, -10.0);
}

// ---------------------------------------------------------------- files

TEST(EnvelopeFile, KvenRoundTripsByteIdentically) {
  Envelope env(2, -5, 50, 1.0);
  env.time_offset = 0.5;
  env.end_behavior = ENV_PINGPONG;
  for (int i = 0; i < 3; ++i) {
    EnvelopeKey *k = new EnvelopeKey(2);
    k->time = 0.75 * i;
    k->values[0] = i * 1.5;
    k->values[1] = -i;
    // The last key is the straight one; the file writes this flag inverted, as 1 for straight and
    // 0 for spline.
    k->spline = (i == 2) ? 0 : 1;
    k->tension = 0.25 * i;
    k->continuity = -0.5;
    k->bias = 0.125;
    env.insert_key(k);
  }
  TempFile first;
  ASSERT_EQ(env.write_file(first.get()), 1);
  const std::string text = first.contents();
  EXPECT_EQ(text.substr(0, 5), "KVEN\n");
  // The record of key 1: a line with its values 1.5 and -1, then a line with time 0.75, the flag,
  // tension, continuity and bias.
  EXPECT_NE(text.find("\n1.500000 -1.000000 \n0.750000 0 0.250000 -0.500000 0.125000\n"),
            std::string::npos);
  EXPECT_NE(text.find("1.500000 1 0.500000"), std::string::npos);  // straight key
  EXPECT_EQ(text.substr(text.size() - 14), "EndBehavior 3\n");

  // Starts with one channel and limits 0 to 0, so the comparisons below hold only if the header
  // and the limits really come from the file.
  Envelope back(1, 0, 0, 1.0);
  // Writing leaves the position at the end, so the file must be rewound before it is read back.
  first.rewind();
  ASSERT_EQ(back.read_file(first.get()), 1);
  EXPECT_EQ(back.channel_count, 2);
  EXPECT_EQ(back.current.channel_count, 2);
  EXPECT_EQ(back.end_behavior, ENV_PINGPONG);
  EXPECT_EQ(back.key_at(2)->spline, 0);
  TempFile second;
  back.write_file(second.get());
  EXPECT_EQ(second.contents(), text);
  // Time 1.3 plus the offset 0.5 is 1.8, past the last key at 1.5, so this value depends on the
  // offset and the end behaviour as well as on the keys.
  EXPECT_DOUBLE_EQ(back.evaluate(1.3), env.evaluate(1.3));
}

TEST(EnvelopeFile, HostEnvelopeAndMotionLayouts) {
  // The first number after the tag is the record kind: 1 puts the values on a line above time,
  // flag and the three spline parameters, 2 puts value, time and the rest on one line. The flag is
  // inverted in memory, so a file flag of 0 is expected as spline 1.
  struct Case {
    const char *name;
    const char *text;
    int channels;
    std::vector<double> times, channel0, channel_last;
    std::vector<int> splines;
  } cases[] = {
      {"LWEN two-line keys",
       "LWEN\n1\n1\n3\n0.5\n0 0 0.0 0.0 0.0\n2.5\n1.5 1 0.2 0.0 0.0\n-1\n3 0 0 0 0\n",
       1,
       {0, 1.5, 3},
       {0.5, 2.5, -1},
       {0.5, 2.5, -1},
       {1, 0, 1}},
      {"LWEN one-line keys",
       "LWEN\n2\n1\n2\n4.0 0.0 0 0 0 0\n8.0 2.0 1 0 0 0\n",
       1,
       {0, 2},
       {4, 8},
       {4, 8},
       {1, 0}},
      // Motion files count frames: at 10 frames per second frame 3 is 0.3 s.
      {"LWMO nine channels",
       "LWMO\n1\n9\n2\n1 2 3 0 0 0 1 1 1\n0 0 0 0 0\n4 5 6 0.5 0 0 2 2 2\n3 0 0 0 0\n",
       9,
       {0, 0.3},
       {1, 4},
       {1, 2},
       {1, 1}},
      {"LWMO one-line keys",
       "LWMO\n2\n1\n2\n3 0.0 0 0 0 0\n5 5.0 0 0 0 0\n",
       1,
       {0, 0.5},
       {3, 5},
       {3, 5},
       {1, 1}},
      // An empty values line drops its key; keys out of order are sorted.
      {"LWEN dropped and unsorted keys",
       "LWEN\n1\n1\n3\n7\n2 0 0 0 0\n\n1 0 0 0 0\n6\n1 0 0 0 0\n",
       1,
       {1, 2},
       {6, 7},
       {6, 7},
       {1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Envelope env(1, -100, 100, 1.0);
    // The behaviour, the offset and the key at 9 are set to values that a successful read must
    // replace.
    env.end_behavior = ENV_REPEAT;
    env.time_offset = 3;
    add_keys(env, {{9, 9, 1, 0, 0, 0}});
    TempFile f(c.text);
    // Each case gets the same rate of 10, but only the LWMO times are divided by it; 1.5 in an
    // LWEN file stays 1.5.
    ASSERT_EQ(env.read_file(f.get(), 10.0), 1);
    EXPECT_EQ(env.channel_count, c.channels);
    EXPECT_EQ(env.derivative.channel_count, c.channels);
    ASSERT_EQ(env.key_count(), static_cast<int>(c.times.size()));  // replaced, not appended
    for (int i = 0; i < env.key_count(); ++i) {
      EXPECT_EQ(env.key_at(i)->time, c.times[i]);
      EXPECT_EQ(env.key_at(i)->values[0], c.channel0[i]);
      EXPECT_EQ(env.key_at(i)->values[c.channels - 1], c.channel_last[i]);
      EXPECT_EQ(env.key_at(i)->spline, c.splines[i]);
    }
    EXPECT_EQ(env.end_behavior, ENV_STOP);
    EXPECT_EQ(env.time_offset, 0.0);
    // The files carry no limits: the previous ones stay.
    EXPECT_EQ(env.minimum, -100.0);
    EXPECT_EQ(env.maximum, 100.0);
  }
}

TEST(EnvelopeFile, RefusedHeadersLeaveTheEnvelopeAlone) {
  const char *bad[] = {
      "",
      "KVENX\n1\n0\n",
      "ENVELOPE\n1\n1\n",
      "KVEN\n0\n1\n0\n1\n0\n",          // zero channels
      "KVEN\n100000\n1\n0\n1\n0\n",     // absurd channels
      "KVEN\n1\n-4\n0\n1\n0\n",         // negative key count
      "KVEN\n1\n999999999\n0\n1\n0\n",  // absurd key count
      "KVEN\n1\n",                      // no key count
      "LWEN\n3\n1\n1\n",                // unknown record kind
      "LWMO\n1\n0\n1\n",
      "LWEN\n1\n1\nx\n",
  };
  for (const char *text : bad) {
    // Each refused text must be rejected before anything is replaced, so the old key, behaviour
    // and channel count are checked afterwards.
    Envelope env(1, -1, 1, 1.0);
    add_keys(env, {{0, 0.5, 1, 0, 0, 0}});
    env.end_behavior = ENV_REPEAT;
    TempFile f(text);
    EXPECT_EQ(env.read_file(f.get()), 0) << text;
    EXPECT_EQ(env.key_count(), 1) << text;
    EXPECT_EQ(env.end_behavior, ENV_REPEAT) << text;
    EXPECT_EQ(env.channel_count, 1) << text;
  }
}

TEST(EnvelopeFile, EveryTruncationReadsSafely) {
  Envelope src(1, -1000, 1000, 1.0);
  add_keys(src, {{0, 1, 1, 0.5, 0, 0}, {1, -2, 0, 0, 0.5, 0}, {2.5, 7, 1, 0, 0, -0.5}});
  src.end_behavior = ENV_REPEAT;
  TempFile full;
  src.write_file(full.get());
  const std::vector<std::string> files = {
      full.contents(),
      "LWMO\n1\n9\n2\n1 2 3 0 0 0 1 1 1\n0 0 0 0 0\n4 5 6 0.5 0 0 2 2 2\n1 0 0 0 0\n",
      "LWEN\n2\n1\n2\n4.0 0.0 0 0 0 0\n8.0 2.0 1 0 0 0\n",
  };
  for (const std::string &text : files) {
    int last_count = 0;
    // Cuts the text after each possible length, from empty to complete, and reads every prefix
    // into a fresh envelope. The return value is ignored because a prefix may be either refused or
    // read in part.
    for (size_t len = 0; len <= text.size(); ++len) {
      Envelope env(1, -1000, 1000, 1.0);
      TempFile f(text.substr(0, len));
      env.read_file(f.get());
      EXPECT_GE(env.key_count(), last_count) << len;  // a longer prefix never loses keys
      EXPECT_LE(env.key_count(), 3);
      last_count = env.key_count();
      // Also runs when no key was read, where evaluate has to fall back on the minimum. The times
      // lie before, among and after the keys.
      for (double t : {-1.0, 0.5, 2.0, 9.0}) EXPECT_FALSE(std::isnan(env.evaluate(t)));
    }
    // A reader that refused everything would pass the checks in the loop; this one demands keys
    // from the complete text.
    EXPECT_GT(last_count, 0);
  }
}
