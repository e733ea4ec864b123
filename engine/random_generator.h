// Seeded random generator of the wave elements' phases.  Type 902 (the
// default) is the three-generator shuffle generator ran1 with the constants
// of its FORTRAN version; type 901 reproduces the classic C library
// recurrence.  Its sequence depends only on the seed and the order of draws.
#pragma once

#include <cstdint>

namespace osmira {

class RandomGenerator {
 public:
  RandomGenerator();

  void set_type(int type);  // 901 or 902
  void seed(int seed);
  double uniform();   // [0, 1) for type 902 (up to 1 + 2e-9 by its constants), [0, 1] for 901
  double gaussian();  // mean 0, variance 1; always finite

  int type() const { return type_; }

 private:
  double draw_902();
  double draw_901();

  int32_t type_;
  int32_t m1_, m2_, m3_;
  int32_t ia1_, ia2_, ia3_;
  int32_t ic1_, ic2_, ic3_;
  double rm1_, rm2_;
  int have_spare_;
  double spare_;
  int seeded_;
  int32_t seed_;
  int32_t ix1_, ix2_, ix3_;
  double table_[97];
  // State of the type-901 recurrence, kept apart from the 902 states: 1
  // until a type-901 seed, as the C library's generator starts.
  uint32_t c_state_;
};

}  // namespace osmira
