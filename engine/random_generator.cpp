#include "engine/random_generator.h"

#include "engine/numeric_constants.h"

#include <cmath>

#include "engine/diagnostics.h"

namespace osmira {

namespace {

// Non-negative remainder.
inline int32_t mod_pos(int32_t a, int32_t m) {
  int32_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

RandomGenerator::RandomGenerator()
    : type_(902),
      m1_(259200),
      m2_(134456),
      m3_(243000),
      ia1_(7141),
      ia2_(8121),
      ia3_(4561),
      ic1_(54773),
      ic2_(28411),
      ic3_(51349),
      rm1_(3.8580247e-6),
      rm2_(7.4373773e-6),
      have_spare_(0),
      spare_(0.0),
      seeded_(0),
      seed_(0),
      ix1_(0),
      ix2_(0),
      ix3_(0),
      table_(),
      c_state_(1) {}

void RandomGenerator::set_type(int type) {
  if (type == 901 || type == 902) type_ = type;
}

void RandomGenerator::seed(int s) {
  if (type_ == 902) {
    // ic1 - s may leave the int32 range for seeds near INT32_MIN: work in
    // 64 bits for that one step.
    int64_t start = (int64_t(ic1_) - int64_t(s)) % m1_;
    if (start < 0) start += m1_;
    ix1_ = static_cast<int32_t>(start);
    ix1_ = mod_pos(ia1_ * ix1_ + ic1_, m1_);
    ix2_ = mod_pos(ix1_, m2_);
    ix1_ = mod_pos(ia1_ * ix1_ + ic1_, m1_);
    ix3_ = mod_pos(ix1_, m3_);
    for (int k = 0; k < 97; ++k) {
      ix1_ = mod_pos(ia1_ * ix1_ + ic1_, m1_);
      ix2_ = mod_pos(ia2_ * ix2_ + ic2_, m2_);
      table_[k] = (ix1_ + ix2_ * rm2_) * rm1_;
    }
  } else {
    c_state_ = static_cast<uint32_t>(s);
  }
  seeded_ = 1;
  have_spare_ = 0;
  seed_ = s;
}

double RandomGenerator::draw_902() {
  ix1_ = mod_pos(ia1_ * ix1_ + ic1_, m1_);
  ix2_ = mod_pos(ia2_ * ix2_ + ic2_, m2_);
  ix3_ = mod_pos(ia3_ * ix3_ + ic3_, m3_);
  int j = (97 * ix3_) / m3_;
  double result = table_[j];
  table_[j] = (ix1_ + ix2_ * rm2_) * rm1_;
  return result;
}

double RandomGenerator::draw_901() {
  c_state_ = c_state_ * 214013u + 2531011u;
  int r = static_cast<int>((c_state_ >> 16) & 0x7FFF);
  return r * 3.051850947599719e-05;
}

double RandomGenerator::uniform() {
  if (!seeded_) {
    no_op("attempt to use uninitialized random number generator", 0, 0);
    return 0.0;
  }
  return type_ == 902 ? draw_902() : draw_901();
}

double RandomGenerator::gaussian() {
  if (!seeded_) {
    no_op("attempt to use uninitialized random number generator", 0, 0);
    return 0.0;
  }
  if (type_ == 901) {
    double sum = 0.0;
    for (int k = 0; k < 12; ++k) sum += draw_901();
    return sum - 6.0;
  }
  if (have_spare_) {
    have_spare_ = 0;
    return spare_;
  }
  double u1 = draw_902();
  double u2 = draw_902();
  double angle = kTwoPi9 * u1;
  // The scale factors are eight-digit decimals, so a draw can reach a hair
  // above 1 (and, in principle, exactly 0): clamp the radius' argument into
  // (0, 1] so that the logarithm never turns positive or infinite.
  const double smallest = rm1_ * rm2_;
  if (u2 > 1.0) u2 = 1.0;
  if (u2 < smallest) u2 = smallest;
  double r = std::sqrt(-2.0 * std::log(u2));
  spare_ = r * std::sin(angle);
  have_spare_ = 1;
  return r * std::cos(angle);
}

}  // namespace osmira
