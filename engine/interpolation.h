// Interpolation weights of every grid look-up.  Inline: they run once per
// grid and query point.
#pragma once

#if defined(__GNUC__)
#define OSMIRA_HOT_INLINE inline __attribute__((always_inline))
#else
#define OSMIRA_HOT_INLINE inline
#endif

namespace osmira {

// Indices are kept within +-2^30 so that neighbour indices (i + 1, i - step)
// never overflow; coordinates beyond that (or NaN, which gives 0) are far
// outside any grid.
constexpr double kFloorIndexLimit = 1073741824.0;

// The index at or below x: the integer part for x >= 0, the truncated value
// minus 1 for x < 0 (a negative whole number gives one less than itself; the
// weights then put the whole weight on the upper index).
OSMIRA_HOT_INLINE int floor_index(double x) {
  if (x >= 0.0) {
    if (x >= kFloorIndexLimit) return static_cast<int>(kFloorIndexLimit);
    return static_cast<int>(x);
  }
  if (x < 0.0) {
    if (x <= -kFloorIndexLimit) return -static_cast<int>(kFloorIndexLimit);
    return static_cast<int>(x) - 1;
  }
  return 0;  // NaN
}

// Fraction of u above index i; kept in [0, 1] when u was beyond the index
// limit so that the weights stay a partition of one.
OSMIRA_HOT_INLINE double index_fraction(double u, int i) {
  double f = u - i;
  if (f > 1.0) return 1.0;
  if (f < 0.0) return 0.0;
  return f;
}

// Corners (i, j), (i, j+1), (i+1, j), (i+1, j+1) of the cell holding
// (x * inv[0], y * inv[1]) with their bilinear weights.  Returns 4.
OSMIRA_HOT_INLINE int bilinear_weights(double x, double y, const double *inv, int *cols, int *rows,
                                       double *weights) {
  double u = x * inv[0];
  double v = y * inv[1];
  int i = floor_index(u);
  int j = floor_index(v);
  double fu = index_fraction(u, i);
  double fv = index_fraction(v, j);
  cols[0] = i;
  rows[0] = j;
  weights[0] = (1.0 - fu) * (1.0 - fv);
  cols[1] = i;
  rows[1] = j + 1;
  weights[1] = (1.0 - fu) * fv;
  cols[2] = i + 1;
  rows[2] = j;
  weights[2] = fu * (1.0 - fv);
  cols[3] = i + 1;
  rows[3] = j + 1;
  weights[3] = fu * fv;
  return 4;
}

// Indices (i, i+1) around x * inv with linear weights.  Returns 2.
OSMIRA_HOT_INLINE int linear_weights(double x, double inv, int *indices, double *weights) {
  double u = x * inv;
  int i = floor_index(u);
  double w1 = index_fraction(u, i);
  indices[0] = i;
  indices[1] = i + 1;
  weights[0] = 1.0 - w1;
  weights[1] = w1;
  return 2;
}

}  // namespace osmira
