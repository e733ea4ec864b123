#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/complex_f.h"
#include "engine/interpolation.h"
#include "engine/key_frame_table.h"
#include "engine/random_generator.h"
#include "tests/engine/diagnostic_capture.h"

using osmira::RandomGenerator;
using osmira_test::DiagnosticCapture;

namespace {

// ran1 with the FORTRAN constants, written independently of the engine.
struct Ran1Reference {
  int64_t ix1, ix2, ix3;
  double r[97];
  static int64_t md(int64_t a, int64_t m) { return ((a % m) + m) % m; }
  explicit Ran1Reference(int64_t s) {
    ix1 = md(54773 - s, 259200);
    ix1 = md(7141 * ix1 + 54773, 259200);
    ix2 = md(ix1, 134456);
    ix1 = md(7141 * ix1 + 54773, 259200);
    ix3 = md(ix1, 243000);
    for (int j = 0; j < 97; ++j) {
      ix1 = md(7141 * ix1 + 54773, 259200);
      ix2 = md(8121 * ix2 + 28411, 134456);
      r[j] = (double(ix1) + double(ix2) * 7.4373773e-6) * 3.8580247e-6;
    }
  }
  double next() {
    ix1 = md(7141 * ix1 + 54773, 259200);
    ix2 = md(8121 * ix2 + 28411, 134456);
    ix3 = md(4561 * ix3 + 51349, 243000);
    int64_t j = (97 * ix3) / 243000;
    double t = r[j];
    r[j] = (double(ix1) + double(ix2) * 7.4373773e-6) * 3.8580247e-6;
    return t;
  }
};

}  // namespace

TEST(RandomGenerator, Type902FollowsRan1ForNegativeAndPositiveSeeds) {
  for (int s : {-1, -12345, 0, 1, 42, 54773, 1000000, INT_MIN, INT_MAX}) {
    RandomGenerator g;
    g.seed(s);
    Ran1Reference ref(s);
    for (int k = 0; k < 500; ++k) {
      double expected = ref.next();
      double got = g.uniform();
      ASSERT_EQ(got, expected) << "seed " << s << " draw " << k;  // bit for bit
      ASSERT_GE(got, 0.0);
    }
  }
  // Re-seeding restarts the sequence identically.
  RandomGenerator g;
  g.seed(7);
  std::vector<double> first;
  for (int k = 0; k < 50; ++k) first.push_back(g.uniform());
  g.seed(7);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(g.uniform(), first[k]);
}

TEST(RandomGenerator, Type901IsTheClassicRecurrence) {
  RandomGenerator g;
  g.set_type(901);
  g.seed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int r : expected) EXPECT_DOUBLE_EQ(g.uniform(), r * 3.051850947599719e-05);
  // The Gaussian is the sum of twelve draws minus 6.
  RandomGenerator a, b;
  a.set_type(901);
  b.set_type(901);
  a.seed(99);
  b.seed(99);
  double sum = 0.0;
  for (int k = 0; k < 12; ++k) sum += b.uniform();
  EXPECT_DOUBLE_EQ(a.gaussian(), sum - 6.0);
  // Other types are not stored.
  g.set_type(5);
  EXPECT_EQ(g.type(), 901);

  // The two types keep their own states: a 902 seed leaves the 901
  // recurrence at its start (state 1), and what a switch to 902 draws does
  // not depend on an earlier 901 seed (a large one must not reach the 902
  // arithmetic).
  RandomGenerator m;
  m.seed(123456);
  m.set_type(901);
  EXPECT_DOUBLE_EQ(m.uniform(), 41 * 3.051850947599719e-05);
  RandomGenerator small, large;
  for (RandomGenerator *r : {&small, &large}) r->set_type(901);
  small.seed(5);
  large.seed(2000000000);
  for (RandomGenerator *r : {&small, &large}) r->set_type(902);
  for (int k = 0; k < 200; ++k) ASSERT_EQ(small.uniform(), large.uniform()) << k;
}

TEST(RandomGenerator, GaussianUsesTwoDrawsThenTheSpare) {
  RandomGenerator g, u;
  g.seed(-3);
  u.seed(-3);
  double u1 = u.uniform(), u2 = u.uniform();
  double r = std::sqrt(-2.0 * std::log(u2));
  EXPECT_DOUBLE_EQ(g.gaussian(), r * std::cos(6.283185307 * u1));
  EXPECT_DOUBLE_EQ(g.gaussian(), r * std::sin(6.283185307 * u1));
  // The third Gaussian draws anew: the generators stay in step.
  g.gaussian();
  u.uniform();
  u.uniform();
  EXPECT_EQ(g.uniform(), u.uniform());
  // Re-seeding drops the spare.
  g.seed(-3);
  EXPECT_DOUBLE_EQ(g.gaussian(), r * std::cos(6.283185307 * u1));
}

TEST(RandomGenerator, DrawAboveOneKeepsTheGaussianFinite) {
  // With its eight-digit scale factors the generator can return a hair above
  // 1: seed 6112 does so at draw 2195, which is the second draw of a
  // Gaussian pair.
  RandomGenerator u;
  u.seed(6112);
  double last = 0.0;
  for (int k = 0; k <= 2195; ++k) last = u.uniform();
  EXPECT_GT(last, 1.0);
  RandomGenerator g;
  g.seed(6112);
  for (int k = 0; k < 2200; ++k) ASSERT_TRUE(std::isfinite(g.gaussian())) << k;
}

TEST(RandomGenerator, GaussiansFiniteForManySeeds) {
  RandomGenerator g;
  double sum = 0.0, sum2 = 0.0;
  int count = 0;
  for (int s = 1; s <= 100000; ++s) {
    g.seed(s);
    for (int k = 0; k < 8; ++k) {
      double v = g.gaussian();
      ASSERT_TRUE(std::isfinite(v)) << "seed " << s;
      sum += v;
      sum2 += v * v;
      ++count;
    }
  }
  EXPECT_NEAR(sum / count, 0.0, 0.01);
  EXPECT_NEAR(sum2 / count, 1.0, 0.01);
}

TEST(RandomGenerator, UnseededDrawsAnswerZeroWithAMessage) {
  DiagnosticCapture capture;
  RandomGenerator g;
  EXPECT_EQ(g.uniform(), 0.0);
  EXPECT_EQ(g.gaussian(), 0.0);
  ASSERT_EQ(DiagnosticCapture::texts().size(), 2u);
  EXPECT_EQ(DiagnosticCapture::texts()[0], "attempt to use uninitialized random number generator");
}

TEST(Interpolation, FloorIndexAndWeights) {
  EXPECT_EQ(osmira::floor_index(2.7), 2);
  EXPECT_EQ(osmira::floor_index(0.0), 0);
  EXPECT_EQ(osmira::floor_index(-0.5), -1);
  EXPECT_EQ(osmira::floor_index(-2.0), -3);  // whole negatives: one less
  // Beyond the int range and NaN: bounded indices, no overflow.
  const double big[] = {1e300,
                        -1e300,
                        3e9,
                        -3e9,
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  for (double x : big) {
    int i = osmira::floor_index(x);
    EXPECT_LE(std::abs(static_cast<long long>(i)), 1LL << 30) << x;
  }

  const double inv[2] = {0.5, 0.25};  // dx 2, dy 4
  int cols[4], rows[4];
  double w[4];
  struct Case {
    double x, y;
    int i, j;
    double fu, fv;
  };
  const Case cases[] = {
      {4.0, 8.0, 2, 2, 0.0, 0.0},  // a node: all weight on (i, j)
      {5.0, 9.0, 2, 2, 0.5, 0.25},
      {-1.0, -4.0, -1, -2, 0.5, 1.0},  // whole negative v: weight on the upper row
  };
  for (const Case &c : cases) {
    EXPECT_EQ(osmira::bilinear_weights(c.x, c.y, inv, cols, rows, w), 4);
    const int ci[4] = {c.i, c.i, c.i + 1, c.i + 1}, rj[4] = {c.j, c.j + 1, c.j, c.j + 1};
    const double ew[4] = {(1 - c.fu) * (1 - c.fv), (1 - c.fu) * c.fv, c.fu * (1 - c.fv),
                          c.fu * c.fv};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(cols[k], ci[k]);
      EXPECT_EQ(rows[k], rj[k]);
      EXPECT_DOUBLE_EQ(w[k], ew[k]);
    }
  }
  // Far outside, the weights are still a partition of one.
  osmira::bilinear_weights(-1e300, 1e300, inv, cols, rows, w);
  EXPECT_DOUBLE_EQ(w[0] + w[1] + w[2] + w[3], 1.0);

  int idx[2];
  double lw[2];
  EXPECT_EQ(osmira::linear_weights(2.5, 2.0, idx, lw), 2);
  EXPECT_EQ(idx[0], 5);
  EXPECT_EQ(idx[1], 6);
  EXPECT_DOUBLE_EQ(lw[0], 1.0);
  EXPECT_DOUBLE_EQ(lw[1], 0.0);
}

TEST(ComplexF, ProductAndQuotient) {
  osmira::ComplexF a, b, c;
  a.set(3.0f, -2.0f);
  b.set(0.5f, 4.0f);
  c.set_product(a, b);
  EXPECT_FLOAT_EQ(c.re, 3.0f * 0.5f + 2.0f * 4.0f);
  EXPECT_FLOAT_EQ(c.im, 3.0f * 4.0f - 2.0f * 0.5f);
  osmira::ComplexF q;
  q.set_quotient(c, b);
  EXPECT_NEAR(q.re, 3.0f, 1e-6);
  EXPECT_NEAR(q.im, -2.0f, 1e-6);
  osmira::ComplexF one;
  one.set(1.0f, 0.0f);
  q.set_quotient(a, one);
  EXPECT_EQ(q.re, a.re);
  EXPECT_EQ(q.im, a.im);
  // The result may be one of the operands.
  a.set_product(a, a);
  EXPECT_FLOAT_EQ(a.re, 5.0f);
  EXPECT_FLOAT_EQ(a.im, -12.0f);
  q.set_zero();
  EXPECT_EQ(q.re, 0.0f);
  EXPECT_EQ(q.im, 0.0f);
}

TEST(KeyFrameTable, InterpolatesAndExtrapolatesLinearly) {
  const double times[] = {0.0, 1.0, 3.0};
  const double ch1[] = {0.0, 10.0, 30.0};
  const double ch2[] = {5.0, 5.0, 1.0};
  const double *rows[] = {times, ch1, ch2};
  osmira::KeyFrameTable table;
  ASSERT_EQ(table.set_keys(3, 2, rows), 1);
  struct Case {
    double t, v1, v2;
  };
  const Case cases[] = {{-1.0, -10.0, 5.0}, {0.0, 0.0, 5.0},  {0.5, 5.0, 5.0},  {1.0, 10.0, 5.0},
                        {2.0, 20.0, 3.0},   {3.0, 30.0, 1.0}, {5.0, 50.0, -3.0}};
  for (const Case &c : cases) {
    double out[2];
    table.evaluate(c.t, out);
    EXPECT_DOUBLE_EQ(out[0], c.v1) << c.t;
    EXPECT_DOUBLE_EQ(out[1], c.v2) << c.t;
  }
  table.clear();
  EXPECT_EQ(table.keys(), 0);

  const double t1[] = {2.0}, v1[] = {7.0};
  const double *one[] = {t1, v1};
  ASSERT_EQ(table.set_keys(1, 1, one), 1);
  double out = 0.0;
  table.evaluate(-100.0, &out);
  EXPECT_EQ(out, 7.0);
}

TEST(KeyFrameTable, NoKeysAndEqualTimesStayFinite) {
  osmira::KeyFrameTable table;
  ASSERT_EQ(table.set_keys(0, 2, nullptr), 1);
  double out[2] = {-1.0, -1.0};
  table.evaluate(1.0, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);

  // Equal key times: a step, never a division by zero.
  const double times[] = {1.0, 1.0, 1.0};
  const double vals[] = {2.0, 4.0, 8.0};
  const double *rows[] = {times, vals};
  ASSERT_EQ(table.set_keys(3, 1, rows), 1);
  for (double t : {0.0, 1.0, 2.0}) {
    double v;
    table.evaluate(t, &v);
    EXPECT_TRUE(std::isfinite(v)) << t;
  }
  double v;
  table.evaluate(0.0, &v);
  EXPECT_EQ(v, 2.0);
  table.evaluate(2.0, &v);
  EXPECT_EQ(v, 8.0);
  // A step inside the table.
  const double t2[] = {0.0, 1.0, 1.0, 2.0};
  const double v2[] = {0.0, 1.0, 5.0, 6.0};
  const double *rows2[] = {t2, v2};
  ASSERT_EQ(table.set_keys(4, 1, rows2), 1);
  table.evaluate(1.5, &v);
  EXPECT_DOUBLE_EQ(v, 5.5);
  table.evaluate(1.0, &v);
  EXPECT_DOUBLE_EQ(v, 1.0);

  DiagnosticCapture capture;
  EXPECT_EQ(table.set_keys(-1, 1, rows), 0);
  EXPECT_EQ(table.keys(), 0);
  EXPECT_EQ(DiagnosticCapture::texts().size(), 1u);
}
