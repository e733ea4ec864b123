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
float* allocate_grid_array(int32_t nx, int32_t ny);
void free_grid_array(float* data);

// Index i taken into 0..n-1 periodically.
inline int wrap_index(int i, int n) {
  int r = i % n;
  return r < 0 ? r + n : r;
}

class PGGrid {
 public:
  explicit PGGrid(const GridParams& params);
  PGGrid(int32_t nx, int32_t ny, double dx, double dy);  // wraps both axes

  // Frees the node array, takes the new counts and spacings (wrap on, step
  // 1), allocates a zeroed array.  1, or 0 with a null array.
  int reset_primary_grid(int32_t nx, int32_t ny, double dx, double dy);

  // Operations in slot order.  A non-zero *skip (a null skip counts as 0)
  // leaves out the curvature term.
  virtual void get_gradient(double x, double y, double* gx, double* gy, const int32_t* skip) const;
  virtual ~PGGrid();
  virtual double get_height(double x, double y, const int32_t* skip) const;
  virtual void get_numeric_gradient(double x, double y, double hx, double hy, double* gx,
                                    double* gy) const;
  virtual void gradient_at(const double* x, const double* y, double* gx, double* gy) const;
  virtual void numeric_gradient_at(const double* hx, const double* hy, const double* x,
                                   const double* y, double* gx, double* gy) const;
  virtual void tilt_normal(const double* x, const double* y, double* nx, double* ny,
                           double* nz) const;
  virtual void tilt_normal_numeric(const double* x, const double* y, const double* hx,
                                   const double* hy, double* nx, double* ny, double* nz) const;
  virtual void get_height_range(double* min, double* max) const;
  virtual void set_reference_point(const double* a, const double* b);
  // Image dumps: heights (1 channel), or heights and x and y slopes
  // (3 channels), sampled on a lattice of x count by y count points at the
  // given steps around the centre, scaled between the bounds.  1 or 0.
  virtual int write_height_image(const char* file_name, double low, double high, double centre_x,
                                 double centre_y, int32_t x_count, int32_t y_count, double step_x,
                                 double step_y) const;
  virtual int write_height_and_slope_image(const char* file_name, double height_low,
                                           double height_high, double slope_low,
                                           double slope_high, double centre_x, double centre_y,
                                           int32_t x_count, int32_t y_count, double step_x,
                                           double step_y) const;

  PGGrid(const PGGrid&) = delete;
  PGGrid& operator=(const PGGrid&) = delete;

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
  float* data;
  int32_t wrap_x;
  int32_t wrap_y;
  int32_t curvature_on;
  double surface_radius;

 protected:
  void take_sizes(int32_t nx, int32_t ny, double dx, double dy);
  bool curvature_applies(const int32_t* skip) const {
    return curvature_on == 1 && (skip == nullptr || *skip == 0);
  }
  // Node-difference slope of the primary array at grid-local (u, v).
  void node_slope(double u, double v, double* gx, double* gy) const;
  // Samples `values` on the dump lattice: 0 heights, 1 x slopes, 2 y slopes.
  void sample_lattice(int what, float* values, double centre_x, double centre_y, int32_t x_count,
                      int32_t y_count, double step_x, double step_y) const;
};

}  // namespace osmira
