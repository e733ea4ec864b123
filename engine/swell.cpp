#include "engine/swell.h"

#include "engine/double_rounding.h"
#include "engine/numeric_constants.h"

#include <cmath>

namespace osmira {

PGOceanSurfaceGridElement_swell::PGOceanSurfaceGridElement_swell(const SwellElementParams &p)
    : PGOceanSpectralElement(p) {
  type_ = -5;
  seed_ = p.swell_seed;
  set_parameters(&p.height, &p.wave_length, &p.long_width, &p.trans_width, &p.direction,
                 &p.reference_time);
}

void PGOceanSurfaceGridElement_swell::set_parameters(
    const double *height, const double *wave_length, const double *long_width,
    const double *trans_width, const double *direction, const double *reference_time) {
  reference_time_ = *reference_time;
  // Values pushed again unchanged (every frame, by the plug-ins) keep the
  // cached spectrum; the reference time does not enter it.
  if (shaped_ && *height == height_ && *wave_length == wave_length_ && *long_width == long_width_ &&
      *trans_width == trans_width_ && *direction == direction_)
    return;
  shaped_ = true;
  wave_length_ = *wave_length;
  long_width_ = *long_width;
  trans_width_ = *trans_width;
  invalidate_cache();
  height_ = *height;
  direction_ = *direction;
  set_travel_direction(direction_);
  // A wave length of 0 (or any that is not a positive number) puts the
  // peak beyond every lattice: the swell is flat.
  flat_ = !positive_finite(*wave_length) || !(std::fabs(height_) < 1e150);
  if (flat_) return;
  k0_ = 1.0 / *wave_length;
  double c1 = std::cos(direction_), s1 = std::sin(direction_);
  // The peak is snapped down onto the lattice (downwards along each axis,
  // so away from zero for a negative component); saved scenes rely on the
  // sea this gives.
  kpx_ = std::floor(c1 * k0_ / dkx_) * dkx_;
  kpy_ = std::floor(s1 * k0_ / dky_) * dky_;
  shape(std::fabs(*long_width) * k0_, std::fabs(*trans_width) * k0_, c1, s1);
  // Widths so narrow that the Gaussian has no extent in double precision
  // (zero, or a determinant that vanishes even after its replacement) would
  // divide the spectrum by zero. Only then is a width below the lattice step
  // raised to that step, the narrowest spread the lattice resolves; every
  // other width, however narrow, is used as it is. Off the axes a c - b^2
  // of a zero (or vanishingly small) width is not zero but rounding noise,
  // a few units in the last place of a c, which would make a needle of
  // arbitrary height: a determinant that double precision cannot tell from
  // that noise is degenerate too.
  const double kResolvedDeterminant = 1e-12;
  if (!(det_ > 0.0) || !std::isfinite(peak_) || !(det_ > kResolvedDeterminant * a_ * c_)) {
    double floor_width = dkx_ > dky_ ? dkx_ : dky_;
    shape(sigma_long_ >= floor_width ? sigma_long_ : floor_width,
          sigma_trans_ >= floor_width ? sigma_trans_ : floor_width, c1, s1);
  }
}

void PGOceanSurfaceGridElement_swell::shape(double sigma_long, double sigma_trans, double c1,
                                            double s1) {
  sigma_long_ = sigma_long;
  sigma_trans_ = sigma_trans;
  double sl2 = sigma_long_ * sigma_long_, st2 = sigma_trans_ * sigma_trans_;
  a_ = st2 * s1 * s1 + sl2 * c1 * c1;
  c_ = st2 * c1 * c1 + sl2 * s1 * s1;
  b_ = c1 * s1 * (sl2 - st2);
  det_ = a_ * c_ - b_ * b_;
  if (!(det_ > 0.0)) det_ = st2 * sl2 * 0.00001;
  peak_ = height_ * height_ / (kTwoPi9 * std::sqrt(det_));
}

double PGOceanSurfaceGridElement_swell::spectrum(double kx, double ky) const {
  if (flat_ || squared_length(kx, ky) > as_double(kmax_ * kmax_)) return 0.0;
  auto g = [&](double ex, double ey) {
    return std::exp(-(a_ * ey * ey + c_ * ex * ex - 2.0 * b_ * ex * ey) / (2.0 * det_));
  };
  return peak_ / 2.0 * (g(kx - kpx_, ky - kpy_) + g(-kx - kpx_, -ky - kpy_));
}

int PGOceanSurfaceGridElement_swell::generate_kspace() {
  return draw_initial_state(Draw::uniform_phase,
                            "PGOceanSurfaceGridElement_swell::generate_kspace ");
}

}  // namespace osmira
