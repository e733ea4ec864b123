#include "engine/exp_fast.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace osmira;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Where long double carries more digits than double (x86's 80-bit format),
// its exp is a reference some 11 bits finer than a double, and the bound is
// the 1 ulp we promise; a normal result, rounded once, is held to the 0.52
// ulp it gets, so that a lost term (the table's rest, a degree of the
// series), which would still keep within 1 ulp, shows.  Where long double
// is no wider, the reference is the library's own exp, itself not always
// correctly rounded (within 1 ulp of e^x), so a result within 1 ulp of e^x
// may lie up to 2 ulp from it.
const bool kFineReference = std::numeric_limits<long double>::digits > 53;
const long double kBound = kFineReference ? 1.0L : 2.0L;
const long double kNormalBound = kFineReference ? 0.52L : 2.0L;

long double reference_exp(double x) {
  return kFineReference ? std::exp(static_cast<long double>(x))
                        : static_cast<long double>(std::exp(x));
}

// The distance of `got` from the true value in units of the last place of
// the double nearest it: subnormals share one spacing, +inf counts as the
// next step past the largest double, and so does any e^x beyond it.
long double ulp_error(double got, long double want) {
  const long double top = std::ldexp(1.0L, 1024);
  const long double g = got == kInf ? top : got;
  if (want > top) want = top;
  const long double w = std::fabs(want);
  const int exponent = w >= DBL_MIN ? std::ilogb(w) : -1022;
  return std::fabs(g - want) / std::ldexp(1.0L, (exponent > 1023 ? 1023 : exponent) - 52);
}

// Every argument's error against the reference, failing on the first few
// beyond the bound with the argument that gave it.
void expect_within_bound(const std::vector<double> &xs) {
  int failures = 0;
  long double worst = 0.0L;
  for (const double x : xs) {
    const long double want = reference_exp(x);
    const long double err = ulp_error(exp_fast(x), want);
    const bool normal = want >= DBL_MIN && want <= DBL_MAX;
    if (err > worst) worst = err;
    if (!(err <= (normal ? kNormalBound : kBound)) && failures++ < 10)
      ADD_FAILURE() << "exp_fast(" << std::hexfloat << x << ") = " << exp_fast(x)
                    << std::defaultfloat << ", " << double(err) << " ulp from e^x";
  }
  EXPECT_EQ(failures, 0) << "worst " << double(worst) << " ulp";
}

TEST(ExpFast, EdgesOfTheRange) {
  const struct {
    double x, want;
  } cases[] = {
      {0.0, 1.0},      {-0.0, 1.0},         {kInf, kInf},         {-kInf, 0.0},   {710.0, kInf},
      {1e300, kInf},   {DBL_MAX, kInf},     {-746.0, 0.0},        {-800.0, 0.0},  {-1e300, 0.0},
      {-DBL_MAX, 0.0}, {DBL_TRUE_MIN, 1.0}, {-DBL_TRUE_MIN, 1.0}, {0x1p-60, 1.0}, {-0x1p-60, 1.0},
  };
  for (const auto &c : cases) {
    const double got = exp_fast(c.x);
    EXPECT_EQ(got, c.want) << "x = " << c.x;
    EXPECT_FALSE(std::signbit(got)) << "x = " << c.x;
  }
  EXPECT_TRUE(std::isnan(exp_fast(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(exp_fast(-std::numeric_limits<double>::quiet_NaN())));
  // The last finite result, and the least subnormal.
  EXPECT_LT(exp_fast(709.78), kInf);
  EXPECT_GT(exp_fast(-745.1), 0.0);
}

TEST(ExpFast, WithinOneUlpOverWhatTheMarchesPass) {
  // A dense grid over the arguments of cloud and air attenuation, with
  // every finite result up to overflow; the step is no simple fraction of
  // ln2 / 128, so the grid falls everywhere within the table's intervals.
  std::vector<double> xs;
  const double step = 0x1.0a3d70a3d70a4p-12;  // about 2.5e-4
  for (double x = -800.0; x < 710.0; x += step) xs.push_back(x);
  expect_within_bound(xs);
}

TEST(ExpFast, WithinOneUlpWhereTheReductionAndTheScalingTurn) {
  std::vector<double> xs;
  // Either side of the half-way points between table entries, where the
  // nearest integer k may go either way and r is largest.
  const double ln2_128 = 0.693147180559945309417 / 128.0;
  for (int32_t k = -137800; k <= 131000; k += 37) {
    double up = (k + 0.5) * ln2_128, down = up;
    for (int i = 0; i < 4; ++i) {
      xs.push_back(up), xs.push_back(down);
      up = std::nextafter(up, kInf), down = std::nextafter(down, -kInf);
    }
  }
  // The last finite results, the edge of the normal range and the
  // subnormals down to the least, a double at a time and then in steps.
  const double ends[] = {709.782712893384, -708.3964185322641, -745.1332191019412};
  for (const double end : ends) {
    double up = end, down = end;
    for (int i = 0; i < 2000; ++i) {
      xs.push_back(up), xs.push_back(down);
      up = std::nextafter(up, kInf), down = std::nextafter(down, -kInf);
    }
    for (double x = end - 1.0; x < end + 1.0; x += 0x1p-14) xs.push_back(x);
  }
  // Small arguments of either sign, a few per binade down to the least
  // subnormal, where e^x is 1 + x.
  for (int b = -1074; b <= 0; ++b)
    for (const double m : {1.0, 1.25, 1.5, 1.75})
      xs.push_back(std::ldexp(m, b)), xs.push_back(-std::ldexp(m, b));
  expect_within_bound(xs);
}

}  // namespace
