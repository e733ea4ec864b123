/*
 * Combines the primary grid with extra aux grids and mirror images into one surface. A query takes
 * the point into each aux grid's own frame, adds the additive grids to the primary and multiplies
 * by the multiplicative ones. The same field is then sampled again at the point's mirror image in
 * each reflecting line, and curvature is applied once at the end. Aux settings sit in parallel
 * arrays whose first aux_count slots are live, so adding, removing or resetting a grid must keep
 * those arrays in step. Callers identify an aux grid by its node array pointer or its index.
 */
#include "engine/pg_grid_multi.h"

#include <cmath>
#include <cstring>

#include "engine/diagnostics.h"
#include "engine/interpolation.h"

namespace osmira {

namespace {

// Node step of an aux grid's slope differences: trunc(step dx / dx_b) + 1,
// bounded so that index arithmetic cannot overflow.
inline int aux_step(int diff_step, double dx, double dx_b) {
  double q = diff_step * dx / dx_b;
  // Written as a negated test so that a NaN quotient is caught too, which makes the cast below
  // well defined. For example, step 1 with dx 1 and dx_b 0.5 gives 3.
  if (!(q < 536870912.0)) q = 536870912.0;
  if (q < 0.0) q = 0.0;
  return static_cast<int>(q) + 1;
}

}  // namespace

PGGridMulti::PGGridMulti(const GridParams &params) : PGGrid(params) {
  line_count = 0;
  std::memset(line_x, 0, sizeof line_x);
  std::memset(line_y, 0, sizeof line_y);
  std::memset(line_angle, 0, sizeof line_angle);
  std::memset(line_cos, 0, sizeof line_cos);
  std::memset(line_sin, 0, sizeof line_sin);
  aux_count = 0;
  for (int b = 0; b < kMaxAuxGrids; ++b) {
    aux_data[b] = nullptr;
    // Spacings of 1.0 keep the reciprocals finite in slots not yet in use.
    set_aux_entry(b, 0, 0, 1.0, 1.0);
  }
}

PGGridMulti::PGGridMulti(int32_t nx_, int32_t ny_, double dx_, double dy_, int32_t nx0, int32_t ny0,
                         double dx0, double dy0)
    : PGGridMulti(GridParams{nx_, ny_, dx_, dy_, 1}) {
  init_aux_grid0(nx0, ny0, dx0, dy0);
  // If this fails, slot 0 stays counted with a null array, which the queries pass over.
  if (!allocate_aux_data()) no_op("Out of Memory", 0, 0);
}

PGGridMulti::~PGGridMulti() {
  // The primary array is freed by the base destructor.
  for (int b = 0; b < aux_count; ++b) free_grid_array(aux_data[b]);
}

// Resets a slot to a wrapping, additive, unrotated grid centred on the surface origin. It does not
// touch aux_data, so the caller must pair it with an array of the same counts.
void PGGridMulti::set_aux_entry(int b, int32_t nx_, int32_t ny_, double dx_, double dy_) {
  aux_nx[b] = nx_;
  aux_ny[b] = ny_;
  aux_dx[b] = dx_;
  aux_dy[b] = dy_;
  aux_inv_spacing[b][0] = 1.0 / dx_;
  aux_inv_spacing[b][1] = 1.0 / dy_;
  aux_wrap[b] = 1;
  aux_type[b] = kAuxPlanarAdditive;
  aux_rotate[b] = 0;
  aux_cos[b] = 1.0;
  aux_sin[b] = 0.0;
  aux_offset[b][0] = nx_ * dx_ / 2.0;
  aux_offset[b][1] = ny_ * dy_ / 2.0;
}

void PGGridMulti::init_aux_grid0(int32_t nx0, int32_t ny0, double dx0, double dy0) {
  // The pointers are cleared without being freed, so this must run before any aux array is
  // allocated.
  for (int b = 0; b < kMaxAuxGrids; ++b) aux_data[b] = nullptr;
  aux_count = 1;
  line_count = 0;
  set_aux_entry(0, nx0, ny0, dx0, dy0);
}

int PGGridMulti::allocate_aux_data() {
  for (int b = 0; b < aux_count; ++b) {
    aux_data[b] = allocate_grid_array(aux_nx[b], aux_ny[b]);
    if (!aux_data[b]) {
      no_op("unable to allocate grid ", b, 0);
      // Arrays allocated before the failing one stay in their slots and are freed by the
      // destructor.
      return 0;
    }
  }
  return 1;
}

// Besides the size, this puts the slot's offset, rotation, type and wrap back to their defaults.
// The node array is replaced, so a pointer obtained earlier no longer identifies the grid.
int PGGridMulti::reset_aux_grid(int32_t index, int32_t nx_, int32_t ny_, double dx_, double dy_) {
  if (index < 0 || index >= aux_count) {
    no_op("PGGridMulti: attempt to reset uninitialized aux grid ", index, 0);
    return 0;
  }
  free_grid_array(aux_data[index]);
  set_aux_entry(index, nx_, ny_, dx_, dy_);
  aux_data[index] = allocate_grid_array(nx_, ny_);
  if (!aux_data[index]) {
    no_op("PGGridMulti: allocation of new grid failed", index, 0);
    return 0;
  }
  return 1;
}

// ---- queries ---------------------------------------------------------------

double PGGridMulti::radial_value(int b, double r, double outside) const {
  const int n = aux_nx[b];
  // Only the first row is used, as a profile with node i at radius i * dx. Five nodes at spacing 2
  // reach radius 8.
  const double limit = (n - 1) * aux_dx[b];
  if (!(r < limit)) return r != r ? r : outside;  // NaN stays NaN
  const double t = r / aux_dx[b];
  int i0 = floor_index(t);
  // Rounding in the division can lift t to n - 1 for a radius just under the limit; the clamp
  // keeps i0 + 1 inside the profile.
  if (i0 > n - 2) i0 = n - 2;
  if (i0 < 0) i0 = 0;
  // With spacing 2, r = 3 gives t = 1.5, i0 = 1 and w = 0.5, the mean of nodes 1 and 2.
  const double w = 1.0 - (t - i0);
  const float *d = aux_data[b];
  return w * d[i0] + (1.0 - w) * d[i0 + 1];
}

double PGGridMulti::aux_value(int b, double u, double v) const {
  const int32_t type = aux_type[b];
  if (type == kAuxRadialAdditive || type == kAuxRadialMultiplicative)
    return radial_value(b, std::sqrt(u * u + v * v), type == kAuxRadialAdditive ? 0.0 : 1.0);
  // The neutral value of the grid's operation, 0 for a sum and 1 for a product, so that beyond its
  // edge a non-wrapping grid has no effect.
  const double outside = type == kAuxPlanarMultiplicative ? 1.0 : 0.0;
  const int n = aux_nx[b], m = aux_ny[b];
  const float *d = aux_data[b];
  int ci[4], cj[4];
  double w[4];
  bilinear_weights(u, v, aux_inv_spacing[b], ci, cj, w);
  double sum = 0.0;
  if (aux_wrap[b]) {
    sum = sample_wrapped(d, n, m, ci[0], cj[0], w);
  } else {
    for (int k = 0; k < 4; ++k) {
      // Outside corners keep their weight, so the grid blends into the neutral value across the
      // edge cell instead of ending in a jump.
      if (ci[k] < 0 || ci[k] >= n || cj[k] < 0 || cj[k] >= m)
        sum += w[k] * outside;
      else
        sum += w[k] * d[ci[k] + n * cj[k]];
    }
  }
  return sum;
}

void PGGridMulti::aux_local(int b, double x, double y, double *u, double *v) const {
  // The offset is added before the rotation, so the turn is about local (0, 0), not about the
  // grid's centre.
  double a = x + aux_offset[b][0], c = y + aux_offset[b][1];
  if (aux_rotate[b]) {
    // Turned about the aux grid's local origin with the stored cos(angle)
    // and sin(-angle).
    const double ru = a * aux_cos[b] + c * aux_sin[b];
    // Needs the old a, which is why a is replaced only on the next line. For a quarter turn
    // (cosine 0, stored sine -1), (1, 0) becomes (0, 1).
    c = c * aux_cos[b] - a * aux_sin[b];
    a = ru;
  }
  *u = a;
  *v = c;
}

// Returns false when the grid is additive and the caller still has to add its value or slope; true
// means nothing is left to add.
bool PGGridMulti::apply_factor(int b, double u, double v, double *m) const {
  switch (aux_type[b]) {
    case kAuxPlanarAdditive:
    case kAuxRadialAdditive:
      return false;
    case kAuxPlanarMultiplicative:
    case kAuxRadialMultiplicative:
      *m *= aux_value(b, u, v);
      return true;
    default:
      no_op("assertion failure:  illegal grid type ", aux_type[b], b);
      // An unknown type is reported and then left out of both the sum and the product.
      return true;
  }
}

double PGGridMulti::field_height(double x, double y) const {
  double p = 0.0;
  if (data) {
    int ci[4], cj[4];
    double w[4];
    bilinear_weights(x + half_extent[0], y + half_extent[1], inv_spacing, ci, cj, w);
    p = sample_wrapped(data, nx, ny, ci[0], cj[0], w);
  }
  double a = 0.0, m = 1.0;
  for (int b = 0; b < aux_count; ++b) {
    if (!aux_data[b]) continue;
    double u, v;
    aux_local(b, x, y, &u, &v);
    if (!apply_factor(b, u, v, &m)) a += aux_value(b, u, v);
  }
  // The factors scale the primary and the additive grids together: primary 2, additive 0.5 and
  // factor 0.5 give 1.25. The order of the slots therefore does not matter.
  return (p + a) * m;
}

double PGGridMulti::get_height(double x, double y, const int32_t *skip) const {
  double h = field_height(x, y);
  for (int l = 0; l < line_count; ++l) {
    const double c = line_cos[l], s = line_sin[l];
    // Distance along the line to the foot of the perpendicular from the point; twice the foot
    // minus the point is the mirror image. For a line through the origin at angle 0, (3, 2) has e
    // = 3 and image (3, -2).
    const double e = (x - line_x[l]) * c + (y - line_y[l]) * s;
    h += field_height(2.0 * (line_x[l] + e * c) - x, 2.0 * (line_y[l] + e * s) - y);
  }
  // Taken at the real point, after the images, so the drop is not repeated for each line.
  if (curvature_applies(skip)) h -= (x * x + y * y) * 0.5 / surface_radius;
  return h;
}

void PGGridMulti::aux_slope(int b, double u, double v, double *sx, double *sy) const {
  *sx = 0.0;
  *sy = 0.0;
  // Radial grids are differenced over the primary's step, along the local axes, because their
  // profile has no rows to difference in v. Beyond the profile both slopes stay 0.
  if (aux_type[b] == kAuxRadialAdditive) {
    const double h = diff_step * dx;
    const double r0 = std::sqrt(u * u + v * v);
    if (!(r0 < (aux_nx[b] - 1) * aux_dx[b])) return;
    const double f0 = radial_value(b, r0, 0.0);
    const double f1 = radial_value(b, std::sqrt((u - h) * (u - h) + v * v), 0.0);
    const double f2 = radial_value(b, std::sqrt(u * u + (v - h) * (v - h)), 0.0);
    *sx = (f0 - f1) / h;
    *sy = (f0 - f2) / h;
    return;
  }
  // Planar additive: node differences with the aux step.
  const int n = aux_nx[b], m = aux_ny[b];
  const float *d = aux_data[b];
  // The aux step follows the primary's spacing, so a finer aux grid is differenced over a
  // comparable distance instead of a single tiny cell.
  const int ka = aux_step(diff_step, dx, aux_dx[b]);
  const double bx = aux_dx[b], by = aux_dy[b];
  const double inv_x = 1.0 / (ka * bx), inv_y = 1.0 / (ka * by);
  const bool wrap = aux_wrap[b] != 0;
  int ci[4], cj[4];
  double w[4];
  if (wrap) {
    bilinear_weights(u + 0.5 * ka * bx, v, aux_inv_spacing[b], ci, cj, w);
    *sx = sample_differences(d, n, m, ci[0], cj[0], ka, true, true, true, inv_x, w);
    bilinear_weights(u, v + 0.5 * ka * by, aux_inv_spacing[b], ci, cj, w);
    *sy = sample_differences(d, n, m, ci[0], cj[0], ka, true, true, false, inv_y, w);
    return;
  }
  double gx = 0.0, gy = 0.0;
  bilinear_weights(u + 0.5 * ka * bx, v, aux_inv_spacing[b], ci, cj, w);
  for (int k = 0; k < 4; ++k) {
    const int i = ci[k], j = cj[k];
    // Skips corners whose two nodes lie off the same side; otherwise an index that is off is
    // clamped to the edge. With n 8 and ka 3, i = 9 pairs node 7 with node 6.
    if (i < 0 || i - ka >= n || j < 0 || j - ka >= m) continue;
    const int i0 = clamp_index(i, n), i1 = clamp_index(i - ka, n), j0 = clamp_index(j, m);
    gx += w[k] * ((d[i0 + n * j0] - d[i1 + n * j0]) * inv_x);
  }
  bilinear_weights(u, v + 0.5 * ka * by, aux_inv_spacing[b], ci, cj, w);
  for (int k = 0; k < 4; ++k) {
    const int i = ci[k], j = cj[k];
    // The same edge rule, now with the difference taken along j.
    if (i < 0 || i - ka >= n || j < 0 || j - ka >= m) continue;
    const int i0 = clamp_index(i, n), j0 = clamp_index(j, m), j1 = clamp_index(j - ka, m);
    gy += w[k] * ((d[i0 + n * j0] - d[i0 + n * j1]) * inv_y);
  }
  *sx = gx;
  *sy = gy;
}

namespace {

// Starts loading the rows that a slope query with node step k reads around
// grid-local (u, v) (rows j - k to j + 1 of the half-step-shifted cell), so
// that their cache misses overlap.
inline void prefetch_rows(const float *d, int n, int m, double u, double v, const double *inv,
                          int k) {
#if defined(__GNUC__)
  // Limits the loop to six rows, from j - 4 to j + 1. The prefetch is only a hint, so rows left
  // out cost time and do not change the result.
  if (k > 4) k = 4;
  const int i = wrap_index(floor_index(u * inv[0]), n);
  const int j = wrap_index(floor_index(v * inv[1] + 0.5 * k), m);
  const long long nn = n;
  for (int r = -k; r <= 1; ++r) __builtin_prefetch(d + nn * wrap_index(j + r, m) + i);
#else
  (void)d;
  (void)n;
  (void)m;
  (void)u;
  (void)v;
  (void)inv;
  (void)k;
#endif
}

}  // namespace

void PGGridMulti::field_gradient(double x, double y, double *gx, double *gy) const {
  if (data)
    prefetch_rows(data, nx, ny, x + half_extent[0], y + half_extent[1], inv_spacing, diff_step);
  // All the hints go out before node_slope does its first read, or the loads would not overlap.
  // Slots past the fourth are still evaluated below, just without a hint.
  for (int b = 0; b < aux_count && b < 4; ++b) {
    if (!aux_data[b] || aux_type[b] != kAuxPlanarAdditive) continue;
    double u, v;
    aux_local(b, x, y, &u, &v);
    // The aux step is at least 1 and 2 for grids as fine as the primary.
    prefetch_rows(aux_data[b], aux_nx[b], aux_ny[b], u, v, aux_inv_spacing[b], 2);
  }
  node_slope(x + half_extent[0], y + half_extent[1], gx, gy);
  // Collected over the whole loop and applied afterwards, since a factor grid may sit in a slot
  // before or after the additive ones.
  double m = 1.0;
  for (int b = 0; b < aux_count; ++b) {
    if (!aux_data[b]) continue;
    double u, v;
    aux_local(b, x, y, &u, &v);
    if (apply_factor(b, u, v, &m)) continue;
    double sx, sy;
    aux_slope(b, u, v, &sx, &sy);
    if (aux_rotate[b]) {
      const double c = aux_cos[b], s = aux_sin[b];
      // The chain rule through the rotation (u, v) = R (x, y) turns the aux
      // grid's slope back with the transpose of R.
      const double rx = sx * c - sy * s;
      // Uses sx before it is overwritten; rx holds the turned value until then.
      sy = sy * c + sx * s;
      sx = rx;
    }
    *gx += sx;
    *gy += sy;
  }
  *gx *= m;
  *gy *= m;
}

void PGGridMulti::get_gradient(double x, double y, double *gx, double *gy,
                               const int32_t *skip) const {
  double cx = 0.0, cy = 0.0;
  if (curvature_applies(skip)) {
    cx = -x / surface_radius;
    cy = -y / surface_radius;
  }
  field_gradient(x, y, gx, gy);
  for (int l = 0; l < line_count; ++l) {
    const double c = line_cos[l], s = line_sin[l];
    const double e = (x - line_x[l]) * c + (y - line_y[l]) * s;
    double mx, my;
    field_gradient(2.0 * (line_x[l] + e * c) - x, 2.0 * (line_y[l] + e * s) - y, &mx, &my);
    // The slope found at the image has to be mirrored back: its part along the line is kept and
    // the part across is reversed. For a line along x, (mx, my) becomes (mx, -my).
    const double dot = mx * c + my * s;
    *gx += 2.0 * dot * c - mx;
    *gy += 2.0 * dot * s - my;
  }
  *gx += cx;
  *gy += cy;
}

void PGGridMulti::get_height_range(double *min, double *max) const {
  double lo, hi;
  PGGrid::get_height_range(&lo, &hi);
  for (int b = 0; b < aux_count; ++b) {
    const float *d = aux_data[b];
    if (!d) continue;
    const size_t n = size_t(aux_nx[b]) * size_t(aux_ny[b]);
    // Starting from 0 means an aux grid can widen the range but not narrow it. The sum of extremes
    // is a bound, as the peaks need not coincide.
    float bmin = 0.0f, bmax = 0.0f;
    for (size_t k = 0; k < n; ++k) {
      if (d[k] < bmin) bmin = d[k];
      if (d[k] > bmax) bmax = d[k];
    }
    hi += bmax;
    lo += bmin;
  }
  // Each line adds one more copy of the field, so with two lines a range of -1 to 2 becomes -3 to
  // 6.
  if (line_count != 0) {
    lo *= line_count + 1;
    hi *= line_count + 1;
  }
  *min = lo;
  *max = hi;
}

// ---- reflecting lines ------------------------------------------------------

void PGGridMulti::add_reflecting_line(const double *x, const double *y, const double *angle) {
  // A full table leaves the lines as they were. Nothing is returned, so the messages are the only
  // sign of it.
  if (line_count >= kMaxReflectingLines) {
    no_op("unable to allocate reflecting line ", 0, 0);
    no_op("too many disturbances on surface ", 0, 0);
    no_op("Error", 0, 0);
    return;
  }
  const int l = line_count;
  line_x[l] = *x;
  line_y[l] = *y;
  line_angle[l] = *angle;
  // Kept beside the angle so that height and slope queries need no trigonometry.
  line_cos[l] = std::cos(*angle);
  line_sin[l] = std::sin(*angle);
  line_count = l + 1;
}

int PGGridMulti::remove_reflecting_line(const double *x, const double *y, const double *angle) {
  for (int l = 0; l < line_count; ++l) {
    // Exact comparison: an angle a full turn away does not match. Only the first match goes, so a
    // line added twice must be removed twice.
    if (line_x[l] == *x && line_y[l] == *y && line_angle[l] == *angle) {
      for (int k = l + 1; k < line_count; ++k) {
        line_x[k - 1] = line_x[k];
        line_y[k - 1] = line_y[k];
        line_angle[k - 1] = line_angle[k];
        line_cos[k - 1] = line_cos[k];
        line_sin[k - 1] = line_sin[k];
      }
      --line_count;
      return 1;
    }
  }
  return 0;
}

void PGGridMulti::clear_reflecting_lines() { line_count = 0; }

// The sign of a cross product gives the side. For a line at angle 0, points with larger y are
// behind; a point exactly on the line gives 0 and is not.
int32_t PGGridMulti::is_behind_reflecting_line(const double *x, const double *y) const {
  for (int l = 0; l < line_count; ++l)
    if ((*x - line_x[l]) * line_sin[l] - (*y - line_y[l]) * line_cos[l] < 0.0) return 1;
  return 0;
}

// ---- aux grids -------------------------------------------------------------

int PGGridMulti::find_aux_grid(const float *d) const {
  // A slot whose allocation failed holds null, so a null argument would otherwise match it.
  if (!d) return -1;
  for (int b = 0; b < aux_count; ++b)
    if (aux_data[b] == d) return b;
  return -1;
}

float *PGGridMulti::add_aux_grid(const AuxGrid *record) {
  if (!record || aux_count >= kMaxAuxGrids) return nullptr;
  const int b = aux_count;
  // Allocated before any slot is written, so a failure leaves the existing set unchanged. The
  // returned array stays owned by this grid and serves as its handle in later calls.
  float *d = allocate_grid_array(record->nx, record->ny);
  if (!d) return nullptr;
  set_aux_entry(b, record->nx, record->ny, record->dx, record->dy);
  aux_wrap[b] = record->wrap;
  aux_type[b] = record->type;
  aux_rotate[b] = record->rotate;
  // The record's angle is read only when rotate is set; otherwise the identity values from
  // set_aux_entry remain.
  if (record->rotate) {
    aux_cos[b] = std::cos(record->angle);
    aux_sin[b] = std::sin(-record->angle);
  }
  aux_data[b] = d;
  aux_count = b + 1;
  return d;
}

int PGGridMulti::remove_aux_grid(const float *d) {
  const int b = find_aux_grid(d);
  if (b < 0) return 0;
  free_grid_array(aux_data[b]);
  // Closing the gap lowers the index of every later grid by one, while their array pointers stay
  // valid as handles. A new per-grid field has to be moved here too.
  for (int k = b + 1; k < aux_count; ++k) {
    aux_nx[k - 1] = aux_nx[k];
    aux_ny[k - 1] = aux_ny[k];
    aux_dx[k - 1] = aux_dx[k];
    aux_dy[k - 1] = aux_dy[k];
    aux_inv_spacing[k - 1][0] = aux_inv_spacing[k][0];
    aux_inv_spacing[k - 1][1] = aux_inv_spacing[k][1];
    aux_wrap[k - 1] = aux_wrap[k];
    aux_type[k - 1] = aux_type[k];
    aux_rotate[k - 1] = aux_rotate[k];
    aux_cos[k - 1] = aux_cos[k];
    aux_sin[k - 1] = aux_sin[k];
    aux_offset[k - 1][0] = aux_offset[k][0];
    aux_offset[k - 1][1] = aux_offset[k][1];
    aux_data[k - 1] = aux_data[k];
  }
  --aux_count;
  // The last pointer now also sits one slot lower, or was just freed, so the vacated slot must not
  // keep it.
  aux_data[aux_count] = nullptr;
  return 1;
}

int PGGridMulti::set_aux_grid_offset(const float *d, const double *ox, const double *oy) {
  const int b = find_aux_grid(d);
  if (b < 0) return -1;
  // Replaces the offset, which is added to the surface point. To centre an unrotated grid of half
  // width 8 at x = 100, pass 8 - 100 = -92.
  aux_offset[b][0] = *ox;
  aux_offset[b][1] = *oy;
  return b;
}

int PGGridMulti::set_aux_grid_rotation(const float *d, const double *angle) {
  const int b = find_aux_grid(d);
  if (b < 0) return -1;
  rotate_aux_grid(&b, angle);
  return b;
}

// The type setters change only how the existing nodes are read and combined; the heights stay as
// they are. An invalid index is ignored.
void PGGridMulti::set_aux_radial_additive(const int *index) {
  if (valid_index(index)) aux_type[*index] = kAuxRadialAdditive;
}

void PGGridMulti::set_aux_planar_additive(const int *index) {
  if (valid_index(index)) aux_type[*index] = kAuxPlanarAdditive;
}

void PGGridMulti::set_aux_planar_multiplicative(const int *index) {
  if (valid_index(index)) aux_type[*index] = kAuxPlanarMultiplicative;
}

void PGGridMulti::set_aux_radial_multiplicative(const int *index) {
  if (valid_index(index)) aux_type[*index] = kAuxRadialMultiplicative;
}

// The angle is absolute and replaces an earlier one. The sine is stored negated, as aux_local and
// field_gradient expect.
void PGGridMulti::rotate_aux_grid(const int *index, const double *angle) {
  if (!valid_index(index)) return;
  aux_rotate[*index] = 1;
  aux_cos[*index] = std::cos(*angle);
  aux_sin[*index] = std::sin(-*angle);
}

void PGGridMulti::unrotate_aux_grid(const int *index) {
  // Only the flag is cleared, and the stored cosine and sine are then not consulted.
  if (valid_index(index)) aux_rotate[*index] = 0;
}

void PGGridMulti::set_aux_wrap_on(const int *index) {
  if (valid_index(index)) aux_wrap[*index] = 1;
}

// Affects planar grids only; the radial lookup does not read the wrap flag.
void PGGridMulti::set_aux_wrap_off(const int *index) {
  if (valid_index(index)) aux_wrap[*index] = 0;
}

}  // namespace osmira
