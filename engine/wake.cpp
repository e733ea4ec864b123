/*
 * Computes the steady waves of a hull moving at constant speed and serves them as a height grid
 * that travels with it. generate_kspace transforms the hull footprint, multiplies each component
 * by its response and transforms back, leaving the pattern for depth 1 in unit_. apply_depth
 * scales that into data_, from which get_acceleration works. Heading, start and time enter only
 * when a position or offset is asked for. The hull centre is set by generate_kspace, so that has
 * to run first.
 */
#include "engine/wake.h"

#include "engine/numeric_constants.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/complex_f.h"
#include "engine/fourier_transform.h"

namespace osmira {

namespace {
// A damping of 0 would leave the steady response without a radiation
// condition (and divide by zero on resonant components); the weakest
// damping used is this.
constexpr double kMinDamping = 1e-3;
}  // namespace

PGOceanSurfaceElement_wake::PGOceanSurfaceElement_wake(const WakeElementParams &p)
    : PGOceanSurfaceElement(p),
      speed_(p.boat_speed),
      direction_(p.boat_direction),
      x0_(p.x_start),
      y0_(p.y_start),
      t0_(p.t_start),
      steady_(p.steady_wake),
      hull_shape_(p.hull_shape),
      length_(p.boat_length),
      width_(p.boat_width),
      depth_(p.boat_depth),
      damping_(p.damping),
      reference_speed_(p.reference_speed) {
  type_ = -6;
  if (steady_) {
    // The damping is expected as a negative number: -0.05 gives d = 0.05, while a positive, zero
    // or NaN value ends at kMinDamping. With speed 5 and reference speed 10, epsilon_ is then 0.05
    // * 125 / 981 = 0.0064.
    double d = -damping_;
    if (!(d >= kMinDamping)) d = kMinDamping;
    double us = positive_finite(reference_speed_) ? reference_speed_ : 10.0;
    epsilon_ = d * speed_ * speed_ * speed_ / (us * us * 9.81);
    if (!std::isfinite(epsilon_)) epsilon_ = 0.0;
  }
}

PGOceanSurfaceElement_wake::~PGOceanSurfaceElement_wake() { delete[] unit_; }

int PGOceanSurfaceElement_wake::generate_kspace() {
  if (!steady_) return 1;
  if (!data_ || !lattice_size_ok(2 * nx_, ny_, "PGOceanSurfaceElement_wake::generate_kspace ") ||
      !positive_finite(dx_) || !positive_finite(dy_))
    return 0;
  yc_ = ny_ * dy_ / 2.0;
  // Puts the bow on the far x edge, leaving the lattice for the wake: 256 columns of step 1 and a
  // length of 20 give a centre at 246.
  xc_ = nx_ * dx_ - length_ / 2.0;
  size_t n = size_t(nx_) * size_t(ny_);
  float *unit = new (std::nothrow) float[n]();
  int32_t nx2 = 2 * nx_;
  // The transform works in place and returns nx_ + 1 complex columns per row, hence two spare
  // floats for each; the input rows are packed nx2 apart.
  float *ext = new (std::nothrow) float[size_t(nx2 + 2) * size_t(ny_)]();
  if (!unit || !ext) {
    delete[] unit;
    delete[] ext;
    ocean_report("PGOceanSurfaceElement_wake::generate_kspace ");
    ocean_report("unable to allocate space for generating wake ");
    return 0;
  }
  // Footprint of a hull of unit depth; a hull without length or width
  // presses nothing.
  if (positive_finite(length_) && positive_finite(width_)) {
    for (int32_t j = 0; j < ny_; ++j) {
      double gy = std::fabs(j * dy_ - yc_) / (width_ / 2.0);
      if (gy >= 1.0) continue;
      for (int32_t i = 0; i < nx_; ++i) {
        double gx = std::fabs(i * dx_ - xc_) / (length_ / 2.0);
        if (gx >= 1.0) continue;
        double q = 1.0 - gy / (1.0 - gx * gx);
        if (q <= 0.0) continue;
        // The transform is periodic in x, so the empty left half of the doubled row gives the
        // trailing waves room to fade before they wrap round to the bow.
        ext[size_t(nx2) * j + nx_ + i] = float(-std::sqrt(q));
      }
    }
  }
  float work[200];
  int32_t dims[2] = {nx2, ny_};
  fourier_transform(ext, dims, 2, 1, 0, work, 100);
  int32_t ncol = nx_ + 1;
  ext[0] = ext[1] = 0.0f;
  const double two_pi = kTwoPi7;
  for (int32_t row = 0; row < ny_; ++row) {
    double Ky = (row <= ny_ / 2 ? row : -(ny_ - row)) * two_pi / (ny_ * dy_);
    for (int32_t col = 0; col < ncol; ++col) {
      float *c = ext + 2 * (size_t(col) + size_t(ncol) * row);
      // In row 0 K would be 0 here and p would be 0/0; in other rows Kx = 0 makes the response
      // zero anyway.
      if (col == 0) {
        c[0] = c[1] = 0.0f;
        continue;
      }
      double Kx = col * two_pi / (nx2 * dx_);
      double K = std::sqrt(Kx * Kx + Ky * Ky);
      // p is 1 for waves that keep pace with the boat: at speed 5, Kx = K = 9.81 / 25 = 0.39, a
      // wave length of 16. There 1 - p vanishes and only the damping term bounds the quotient.
      double p = (speed_ * Kx) * (speed_ * Kx) / (K * 9.81);
      // The damping's sign picks the causal response, whose waves trail
      // behind the stern (towards lower x of the lattice).
      double u = -epsilon_ * speed_ * Kx;
      ComplexF num, den, q, v;
      num.set(float(p), float(u));
      den.set(float(1.0 - p), float(-u));
      q.set_quotient(num, den);
      v.set(c[0], c[1]);
      ComplexF r;
      r.set_product(v, q);
      // A single non-finite component would spread to every height in the inverse transform.
      if (!std::isfinite(r.re) || !std::isfinite(r.im)) r.set_zero();
      c[0] = r.re;
      c[1] = r.im;
    }
  }
  fourier_transform(ext, dims, 2, -1, -1, work, 100);
  float scale = float(1.0 / (double(nx2) * ny_));
  for (int32_t j = 0; j < ny_; ++j)
    for (int32_t i = 0; i < nx_; ++i)
      unit[size_t(nx_) * j + i] = ext[size_t(nx2) * j + nx_ + i] * scale;
  delete[] ext;
  delete[] unit_;
  unit_ = unit;
  // The array and depth may be unchanged, which apply_depth would take as up to date; clearing
  // this makes it write the new pattern.
  applied_to_ = nullptr;
  apply_depth();
  return 1;
}

void PGOceanSurfaceElement_wake::apply_depth() {
  if (!data_ || !unit_) return;
  float d = std::isfinite(depth_) ? float(depth_) : 0.0f;
  // The factor's bits, not its value: 0 and -0 give different heights.
  uint32_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if (applied_to_ == data_ && applied_factor_ == bits) return;
  size_t n = size_t(nx_) * size_t(ny_);
  for (size_t i = 0; i < n; ++i) data_[i] = unit_[i] * d;
  applied_to_ = data_;
  applied_factor_ = bits;
}

// The offset is the rotated hull centre minus the boat's position. With heading 0, centre x 246,
// start 0 and 10 travelled, ox is 236, and the boat's x of 10 plus 236 is the centre again.
void PGOceanSurfaceElement_wake::grid_offset_at(double *ox, double *oy, const double *time) {
  double c = std::cos(direction_), s = std::sin(direction_);
  double d = speed_ * (*time - t0_);
  *ox = xc_ * c - yc_ * s - x0_ - c * d;
  *oy = xc_ * s + yc_ * c - y0_ - s * d;
}

void PGOceanSurfaceElement_wake::get_origin(const double *time, double *ox, double *oy) {
  grid_offset_at(ox, oy, time);
}

void PGOceanSurfaceElement_wake::get_position(double *x, double *y, const double *time) {
  double d = speed_ * (*time - t0_);
  *x = x0_ + std::cos(direction_) * d;
  *y = y0_ + std::sin(direction_) * d;
}

void PGOceanSurfaceElement_wake::get_front_and_back(double *bow_x, double *bow_y, double *stern_x,
                                                    double *stern_y, const double *time) {
  double x, y;
  get_position(&x, &y, time);
  double hx = length_ / 2.0 * std::cos(direction_), hy = length_ / 2.0 * std::sin(direction_);
  *bow_x = x + hx;
  *bow_y = y + hy;
  *stern_x = x - hx;
  *stern_y = y - hy;
}

// Takes lattice coordinates, as the hull centre does. Shape 2 is half an ellipse, broadest at the
// stern and closing at the bow: length 20 and width 4 give a half-breadth of 2 at the stern and
// 1.73 midships. Shapes other than 1 and 2 have no inside.
int PGOceanSurfaceElement_wake::is_inside_hull(const double *x, const double *y) {
  double ax = std::fabs(*x - xc_), ay = std::fabs(*y - yc_);
  if (hull_shape_ == 1) return ax <= length_ / 2.0 && ay <= width_ / 2.0;
  if (hull_shape_ == 2) {
    if (!(ax <= length_ / 2.0 && ay <= width_ / 2.0)) return 0;
    double ey = *y - yc_, ex = *x - (xc_ - length_ / 2.0);
    return ey * ey * length_ * length_ / (width_ * width_ / 4.0) + ex * ex <= length_ * length_;
  }
  return 0;
}

void PGOceanSurfaceElement_wake::set_motion(const double *depth, const double *direction,
                                            const double *x_start, const double *y_start,
                                            const double *t_start) {
  x0_ = *x_start;
  y0_ = *y_start;
  t0_ = *t_start;
  direction_ = *direction;
  depth_ = *depth;
  apply_depth();
}

void PGOceanSurfaceElement_wake::set_direction(const double *direction) { direction_ = *direction; }

void PGOceanSurfaceElement_wake::set_start_point(const double *x, const double *y) {
  x0_ = *x;
  y0_ = *y;
}

// The pattern is steady relative to the boat, so the second time derivative at a fixed point is
// speed squared times the second derivative along the path, a factor of -(speed * Kx)^2 per
// component. The transform runs inside out, which for an even nx_ needs room for (nx_ + 2) * ny_
// floats.
void PGOceanSurfaceElement_wake::get_acceleration(float *out, const double *, const double *,
                                                  const double *, const double *) {
  if (!out || !data_) return;
  if (!lattice_size_ok(nx_, ny_, "PGOceanSurfaceElement_wake::get_acceleration ")) return;
  size_t n = size_t(nx_) * size_t(ny_);
  std::memcpy(out, data_, sizeof(float) * n);
  float work[200];
  int32_t dims[2] = {nx_, ny_};
  fourier_transform(out, dims, 2, 1, 0, work, 100);
  int32_t ncol = nx_ / 2 + 1;
  for (int32_t row = 0; row < ny_; ++row) {
    for (int32_t col = 0; col < ncol; ++col) {
      double Kx = col * kTwoPi7 / (nx_ * dx_);
      float f = float(-(speed_ * Kx) * (speed_ * Kx));
      float *c = out + 2 * (size_t(col) + size_t(ncol) * row);
      c[0] *= f;
      c[1] *= f;
    }
  }
  fourier_transform(out, dims, 2, -1, -1, work, 100);
  float scale = float(1.0 / double(n));
  for (int32_t j = 0; j < ny_; ++j) {
    float *row = out + size_t(nx_) * j;
    for (int32_t i = 0; i < nx_; ++i) row[i] *= scale;
    // The heights need not match at the two x ends, and the periodic transform sees a jump there
    // that the second derivative magnifies. The margins are cleared for that reason, 12 leading
    // columns for nx_ = 256.
    for (int32_t i = 0; i < nx_ / 20; ++i) row[i] = 0.0f;
    row[nx_ - 1] = row[nx_ - 2] = 0.0f;
  }
}

}  // namespace osmira
