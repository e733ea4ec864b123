// Height grids of the engine's sea surfaces.
//
// PGGrid: one rectangular grid of nx x ny nodes at spacings dx, dy, centred
// on the origin of the surface plane.  Node (i, j) sits at grid-local
// (i dx, j dy), grid-local being (x + half_width, y + half_height).  Heights
// are 32-bit floats packed with row stride nx (node (i, j) at i + nx j) in an
// array of (nx + 2) x ny floats, so that an in-place real Fourier transform
// fits; the grid allocates, zeroes and frees it.  Heights and slopes come
// from bilinear interpolation; each axis wraps periodically or not; the drop
// of a curved surface is subtracted when curvature_on is 1.
#pragma once

#include <cstdint>

#include "engine/interpolation.h"

namespace osmira {

// Engine value of an infinite or undefined quantity.
constexpr double kEngineInfinity = 99999999.0;

struct GridParams {
  int32_t nx;
  int32_t ny;
  double dx;
  double dy;
  int32_t wrap;  // both axes
};

// Allocates a zeroed node array of (nx + 2) x ny floats, or null (also for
// counts below 1 or sizes beyond the address space).
float *allocate_grid_array(int32_t nx, int32_t ny);
void free_grid_array(float *data);

// Index i taken into 0..n-1 periodically.
OSMIRA_HOT_INLINE int wrap_index(int i, int n) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
  if ((n & (n - 1)) == 0) return i & (n - 1);  // power of two (two's complement)
  int r = i % n;
  return r < 0 ? r + n : r;
}

OSMIRA_HOT_INLINE int clamp_index(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Index i0 - k, i0 already in 0..n-1, taken into 0..n-1 periodically.
OSMIRA_HOT_INLINE int wrap_back(int i0, int k, int n) {
  int b = i0 - k;
  if (b < 0) b += n;
  return b < 0 ? wrap_index(b, n) : b;
}

// Indices i, i + 1 and their backward neighbours i - k, i + 1 - k along one
// axis, wrapped or clamped.
struct AxisIndices {
  int a0, a1, b0, b1;
};

OSMIRA_HOT_INLINE AxisIndices axis_indices(int i, int n, int k, bool wrap) {
  AxisIndices r;
  if (wrap) {
    r.a0 = wrap_index(i, n);
    r.a1 = r.a0 + 1 == n ? 0 : r.a0 + 1;
    r.b0 = wrap_back(r.a0, k, n);
    r.b1 = wrap_back(r.a1, k, n);
  } else {
    r.a0 = clamp_index(i, n);
    r.a1 = clamp_index(i + 1, n);
    r.b0 = clamp_index(i - k, n);
    r.b1 = clamp_index(i + 1 - k, n);
  }
  return r;
}

// Bilinear sample of a node array of n columns and m rows whose four
// corners (i, j) .. (i + 1, j + 1) both wrap, in the corner order of
// bilinear_weights.
OSMIRA_HOT_INLINE double sample_wrapped(const float *d, int n, int m, int i, int j,
                                        const double *w) {
  const int i0 = wrap_index(i, n), i1 = i0 + 1 == n ? 0 : i0 + 1;
  const int j0 = wrap_index(j, m), j1 = j0 + 1 == m ? 0 : j0 + 1;
  const float *r0 = d + static_cast<long long>(n) * j0;
  const float *r1 = d + static_cast<long long>(n) * j1;
  return w[0] * r0[i0] + w[1] * r1[i0] + w[2] * r0[i1] + w[3] * r1[i1];
}

// Bilinear sum of backward node differences with step k at the corners
// (i, j) .. (i + 1, j + 1), along x (along_x) or y, each index wrapped or
// clamped per axis, scaled by inv (1 / (k spacing)).
OSMIRA_HOT_INLINE double sample_differences(const float *d, int n, int m, int i, int j, int k,
                                            bool wrap_i, bool wrap_j, bool along_x, double inv,
                                            const double *w) {
  const long long nn = n;
  if (along_x) {
    const AxisIndices a = axis_indices(i, n, k, wrap_i);
    const AxisIndices r = axis_indices(j, m, 0, wrap_j);
    const float *r0 = d + nn * r.a0;
    const float *r1 = d + nn * r.a1;
    return w[0] * ((r0[a.a0] - r0[a.b0]) * inv) + w[1] * ((r1[a.a0] - r1[a.b0]) * inv) +
           w[2] * ((r0[a.a1] - r0[a.b1]) * inv) + w[3] * ((r1[a.a1] - r1[a.b1]) * inv);
  }
  const AxisIndices c = axis_indices(i, n, 0, wrap_i);
  const AxisIndices r = axis_indices(j, m, k, wrap_j);
  const float *p0 = d + nn * r.a0;
  const float *q0 = d + nn * r.b0;
  const float *p1 = d + nn * r.a1;
  const float *q1 = d + nn * r.b1;
  return w[0] * ((p0[c.a0] - q0[c.a0]) * inv) + w[1] * ((p1[c.a0] - q1[c.a0]) * inv) +
         w[2] * ((p0[c.a1] - q0[c.a1]) * inv) + w[3] * ((p1[c.a1] - q1[c.a1]) * inv);
}

class PGGrid {
 public:
  explicit PGGrid(const GridParams &params);
  PGGrid(int32_t nx, int32_t ny, double dx, double dy);  // wraps both axes

  // Frees the node array, takes the new counts and spacings (wrap on, step
  // 1), allocates a zeroed array.  1, or 0 with a null array.
  int reset_primary_grid(int32_t nx, int32_t ny, double dx, double dy);

  // Operations in slot order.  A non-zero *skip (a null skip counts as 0)
  // leaves out the curvature term.
  virtual void get_gradient(double x, double y, double *gx, double *gy, const int32_t *skip) const;
  virtual ~PGGrid();
  virtual double get_height(double x, double y, const int32_t *skip) const;
  virtual void get_numeric_gradient(double x, double y, double hx, double hy, double *gx,
                                    double *gy) const;
  virtual void gradient_at(const double *x, const double *y, double *gx, double *gy) const;
  virtual void numeric_gradient_at(const double *hx, const double *hy, const double *x,
                                   const double *y, double *gx, double *gy) const;
  virtual void tilt_normal(const double *x, const double *y, double *nx, double *ny,
                           double *nz) const;
  virtual void tilt_normal_numeric(const double *x, const double *y, const double *hx,
                                   const double *hy, double *nx, double *ny, double *nz) const;
  virtual void get_height_range(double *min, double *max) const;
  virtual void set_reference_point(const double *a, const double *b);
  // Image dumps: heights (1 channel), or heights and x and y slopes
  // (3 channels), sampled on a lattice of x count by y count points at the
  // given steps around the centre, scaled between the bounds.  1 or 0.
  virtual int write_height_image(const char *file_name, double low, double high, double centre_x,
                                 double centre_y, int32_t x_count, int32_t y_count, double step_x,
                                 double step_y) const;
  virtual int write_height_and_slope_image(const char *file_name, double height_low,
                                           double height_high, double slope_low, double slope_high,
                                           double centre_x, double centre_y, int32_t x_count,
                                           int32_t y_count, double step_x, double step_y) const;

  PGGrid(const PGGrid &) = delete;
  PGGrid &operator=(const PGGrid &) = delete;

  // The grid's record; owners write curvature_on and surface_radius.
  int32_t diff_step;
  double reference_b;  // stored by set_reference_point (second argument)
  double reference_a;  // (first argument); read by nothing
  int32_t nx;
  int32_t ny;
  double dx;
  double dy;
  double inv_spacing[2];  // 1/dx, 1/dy
  double half_extent[2];  // nx dx / 2, ny dy / 2
  float *data;
  int32_t wrap_x;
  int32_t wrap_y;
  int32_t curvature_on;
  double surface_radius;

 protected:
  void take_sizes(int32_t nx, int32_t ny, double dx, double dy);
  bool curvature_applies(const int32_t *skip) const {
    return curvature_on == 1 && (skip == nullptr || *skip == 0);
  }
  // Node-difference slope of the primary array at grid-local (u, v).
  void node_slope(double u, double v, double *gx, double *gy) const;
  // Samples `values` on the dump lattice: 0 heights, 1 x slopes, 2 y slopes.
  void sample_lattice(int what, float *values, double centre_x, double centre_y, int32_t x_count,
                      int32_t y_count, double step_x, double step_y) const;
};

}  // namespace osmira
