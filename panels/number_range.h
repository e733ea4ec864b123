// The range of a row's number: its two ends, and whether each clamps (a
// value beyond it is held at it) or only bounds the arrows and dragging (a
// value beyond it is refused).
#pragma once

#include <cfloat>

// The default is the field's own: every number, clamped at the largest.
struct Range {
  double low = -DBL_MAX, high = DBL_MAX;
  bool clamp_low = true, clamp_high = true;

  // A range other than the default.
  constexpr bool bounded() const {
    return low != -DBL_MAX || high != DBL_MAX || !clamp_low || !clamp_high;
  }
};

// Both ends clamp.
constexpr Range clamped(double low, double high) { return Range{low, high, true, true}; }
// The low end clamps; the high end only bounds the arrows and dragging.
constexpr Range at_least(double low, double high) { return Range{low, high, true, false}; }
