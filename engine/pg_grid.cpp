/*
 * Stores one rectangular height field and answers height, slope and normal queries at surface
 * points. A query shifts the point by half_extent into grid-local coordinates, blends the four
 * surrounding nodes, then applies the curvature term unless told to skip it. The normal methods
 * build on the gradient methods, which read the same node array. Sizes, inverse spacings and half
 * extents are set together by take_sizes, and the array must be allocated from those same counts.
 */
#include "engine/pg_grid.h"

#include <cmath>
#include <cstdlib>

#include "engine/diagnostics.h"
#include "engine/interpolation.h"

namespace osmira {

float *allocate_grid_array(int32_t nx, int32_t ny) {
  if (nx < 1 || ny < 1) return nullptr;
  // Counting in 64 bits keeps the product of two int32 counts from wrapping; the next test then
  // keeps the byte size within size_t.
  const uint64_t count = (uint64_t(nx) + 2) * uint64_t(ny);
  if (count > uint64_t(SIZE_MAX) / sizeof(float)) return nullptr;
  return static_cast<float *>(std::calloc(size_t(count), sizeof(float)));
}

void free_grid_array(float *data) { std::free(data); }

// Leaves data alone, so the caller must replace the array to match. Spacings must be non-zero.
// With nx 4 and dx 0.5 the inverse is 2 and the half extent 1.
void PGGrid::take_sizes(int32_t nx_, int32_t ny_, double dx_, double dy_) {
  diff_step = 1;
  nx = nx_;
  ny = ny_;
  dx = dx_;
  dy = dy_;
  inv_spacing[0] = 1.0 / dx;
  inv_spacing[1] = 1.0 / dy;
  half_extent[0] = nx * dx / 2.0;
  half_extent[1] = ny * dy / 2.0;
}

PGGrid::PGGrid(const GridParams &p)
    : diff_step(1),
      reference_b(0.0),
      reference_a(0.0),
      nx(0),
      ny(0),
      dx(0.0),
      dy(0.0),
      inv_spacing{0.0, 0.0},
      half_extent{0.0, 0.0},
      data(nullptr),
      wrap_x(p.wrap),
      wrap_y(p.wrap),
      curvature_on(0),
      surface_radius(kEngineInfinity) {
  take_sizes(p.nx, p.ny, p.dx, p.dy);
  data = allocate_grid_array(nx, ny);
  // The object survives a failed allocation with null data, and its queries then see a flat field.
  if (!data) no_op("Out of Memory", 0, 0);
}

PGGrid::PGGrid(int32_t nx_, int32_t ny_, double dx_, double dy_)
    : PGGrid(GridParams{nx_, ny_, dx_, dy_, 1}) {}

PGGrid::~PGGrid() { free_grid_array(data); }

// The old heights are gone even when the new allocation fails. The curvature fields and reference
// point keep their values.
int PGGrid::reset_primary_grid(int32_t nx_, int32_t ny_, double dx_, double dy_) {
  free_grid_array(data);
  data = nullptr;
  take_sizes(nx_, ny_, dx_, dy_);
  wrap_x = 1;
  wrap_y = 1;
  data = allocate_grid_array(nx, ny);
  if (!data) {
    no_op("PGGrid: error allocating primary grid ", 0, 0);
    return 0;
  }
  return 1;
}

double PGGrid::get_height(double x, double y, const int32_t *skip) const {
  double sum = 0.0;
  if (data) {
    int ci[4], cj[4];
    double w[4];
    bilinear_weights(x + half_extent[0], y + half_extent[1], inv_spacing, ci, cj, w);
    if (wrap_x && wrap_y) {
      sum = sample_wrapped(data, nx, ny, ci[0], cj[0], w);
    } else {
      for (int k = 0; k < 4; ++k) {
        int i = wrap_x ? wrap_index(ci[k], nx) : ci[k];
        int j = wrap_y ? wrap_index(cj[k], ny) : cj[k];
        // An outside corner counts in full whatever its weight, so a cell that only touches the
        // edge already reads as hugely negative.
        if (i < 0 || i >= nx || j < 0 || j >= ny)
          sum -= kEngineInfinity;
        else
          sum += w[k] * data[i + static_cast<long long>(nx) * j];
      }
    }
  }
  // Parabolic drop of a sphere: 100 from the origin with radius 5000 gives 10000 * 0.5 / 5000 = 1.
  if (curvature_applies(skip)) sum -= (x * x + y * y) * 0.5 / surface_radius;
  return sum;
}

void PGGrid::node_slope(double u, double v, double *gx, double *gy) const {
  *gx = 0.0;
  *gy = 0.0;
  if (!data) return;
  const int k = diff_step;
  int ci[4], cj[4];
  double w[4];
  // A backward difference belongs to the point half a step before its node, so sampling half a
  // step ahead centres the slope on u. The y slope needs the same shift in v, hence fresh weights.
  bilinear_weights(u + 0.5 * k * dx, v, inv_spacing, ci, cj, w);
  // 1 / (k dx); for the usual step 1 that is the stored inverse spacing.
  const double inv_x = k == 1 ? inv_spacing[0] : 1.0 / (k * dx);
  const double inv_y = k == 1 ? inv_spacing[1] : 1.0 / (k * dy);
  const double sx =
      sample_differences(data, nx, ny, ci[0], cj[0], k, wrap_x != 0, wrap_y != 0, true, inv_x, w);
  bilinear_weights(u, v + 0.5 * k * dy, inv_spacing, ci, cj, w);
  const double sy =
      sample_differences(data, nx, ny, ci[0], cj[0], k, wrap_x != 0, wrap_y != 0, false, inv_y, w);
  *gx = sx;
  *gy = sy;
}

void PGGrid::get_gradient(double x, double y, double *gx, double *gy, const int32_t *skip) const {
  node_slope(x + half_extent[0], y + half_extent[1], gx, gy);
  if (curvature_applies(skip)) {
    *gx += -x / surface_radius;
    *gy += -y / surface_radius;
  }
}

void PGGrid::get_numeric_gradient(double x, double y, double hx, double hy, double *gx,
                                  double *gy) const {
  // A step below one spacing is raised to it, so the difference spans at least a cell.
  if (hx < dx) hx = dx;
  if (hy < dy) hy = dy;
  const int32_t zero = 0;
  *gx = (get_height(x + hx / 2, y, &zero) - get_height(x - hx / 2, y, &zero)) / hx;
  *gy = (get_height(x, y + hy / 2, &zero) - get_height(x, y - hy / 2, &zero)) / hy;
}

void PGGrid::gradient_at(const double *x, const double *y, double *gx, double *gy) const {
  const int32_t zero = 0;
  get_gradient(*x, *y, gx, gy, &zero);
}

void PGGrid::numeric_gradient_at(const double *hx, const double *hy, const double *x,
                                 const double *y, double *gx, double *gy) const {
  get_numeric_gradient(*x, *y, *hx, *hy, gx, gy);
}

namespace {

// Turns the old normal into slopes, adds the surface's and normalises. From (0, 0, 1), a slope gx
// of 1 gives about (-0.707, 0, 0.707). The result's nz is positive whatever the sign that came in.
void tilt(double gx, double gy, double *nx, double *ny, double *nz) {
  const double a = -*nx / *nz, b = -*ny / *nz;
  const double m = gx + a, n = gy + b;
  const double t = 1.0 / std::sqrt(m * m + n * n + 1.0);
  *nx = -m * t;
  *ny = -n * t;
  *nz = t;
}

}  // namespace

void PGGrid::tilt_normal(const double *x, const double *y, double *nx_, double *ny_,
                         double *nz_) const {
  // A horizontal normal has no finite slope to add to, so it is returned unchanged.
  if (*nz_ == 0.0) return;
  double gx, gy;
  gradient_at(x, y, &gx, &gy);
  tilt(gx, gy, nx_, ny_, nz_);
}

void PGGrid::tilt_normal_numeric(const double *x, const double *y, const double *hx,
                                 const double *hy, double *nx_, double *ny_, double *nz_) const {
  if (*nz_ == 0.0) return;
  double gx, gy;
  get_numeric_gradient(*x, *y, *hx, *hy, &gx, &gy);
  tilt(gx, gy, nx_, ny_, nz_);
}

void PGGrid::get_height_range(double *min, double *max) const {
  double lo = kEngineInfinity, hi = -kEngineInfinity;
  if (data) {
    // Heights fill only the first nx * ny floats; the rest is transform room. With null data the
    // minimum stays above the maximum.
    const size_t n = size_t(nx) * size_t(ny);
    for (size_t k = 0; k < n; ++k) {
      if (data[k] < lo) lo = data[k];
      if (data[k] > hi) hi = data[k];
    }
  }
  *min = lo;
  *max = hi;
}

void PGGrid::set_reference_point(const double *a, const double *b) {
  reference_b = *b;
  reference_a = *a;
}

}  // namespace osmira
