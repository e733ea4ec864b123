/*
 * Gives each wave component a power that falls with the fourth power of its wavenumber and with
 * the squared cosine of its angle to the wind. The wind settings yield a low-wavenumber limit, a
 * cutoff and a normalisation, which spectrum() and spectral_power() read when the base class
 * builds its amplitudes.
 */
#include "engine/wind_sea.h"

#include "engine/double_rounding.h"
#include "engine/numeric_constants.h"

#include <cmath>

namespace osmira {

PGOceanSurfaceGridElement_primary::PGOceanSurfaceGridElement_primary(const WindSeaElementParams &p)
    : PGOceanSpectralElement(p),
      kind_(int16_t(p.spectrum_kind)),
      band_low_(p.band_low),
      band_high_(p.band_high) {
  type_ = 0;
  kmax_x_ = 1.0 / (2.0 * dx_) - dkx_;
  kmax_y_ = 1.0 / (2.0 * dy_) - dky_;
  // Runs last because it reads kind_ and kmax_; being called from a constructor, it resolves to
  // this class's own version.
  set_spectrum_parameters(&p.wind_direction, &p.wind_speed, &p.glassy_scale, &p.linear_rescale,
                          &p.reference_time);
}

void PGOceanSurfaceGridElement_primary::derive_normalisation() {
  // At 10 m/s k0_ is about 0.0105 cycles per metre. Zero wind makes it huge, so the logarithm
  // turns negative and the power becomes 0.
  k0_ = wind_speed_ > 0.0 ? 6.5727 / (kTwoPi * wind_speed_ * wind_speed_) : 99999999.0;
  double l = std::log(100.0 / k0_) * 0.0032246527744746794;
  norm_a_ = l > 0.0 ? (0.003 + 0.00508 * wind_speed_) / l : 0.0;
  // The negated test catches NaN as well as infinity.
  if (!(norm_a_ < 1e300)) norm_a_ = 0.0;
}

void PGOceanSurfaceGridElement_primary::set_spectrum_parameters(const double *direction,
                                                                const double *wind_speed,
                                                                const double *glassy_scale,
                                                                const double *linear_rescale,
                                                                const double *reference_time) {
  // The plug-ins push their values every frame: the cached spectrum is
  // rebuilt only when the wind or the cutoff changes (the rescale and the
  // reference time do not enter it).
  const double old_speed = wind_speed_, old_cutoff = cutoff_;
  linear_rescale_ = *linear_rescale;
  reference_time_ = *reference_time;
  wind_speed_ = *wind_speed;
  wind_direction_ = *direction;
  wind_cos_ = std::cos(wind_direction_);
  wind_sin_ = std::sin(wind_direction_);
  glassy_ = *glassy_scale;
  set_travel_direction(wind_direction_);
  cutoff_ = kmax_;
  // A glassy scale of 0.5 m drops waves shorter than that, a cutoff of 2 cycles per metre, if
  // kmax_ is higher.
  if (kind_ == 104 && glassy_ > 0.0 && 1.0 / glassy_ < kmax_) cutoff_ = 1.0 / glassy_;
  if (kind_ == 101 || kind_ == 103 || kind_ == 104) {
    derive_normalisation();
    // Direction is absent here because set_travel_direction handles its change.
    if (!(wind_speed_ == old_speed && cutoff_ == old_cutoff)) invalidate_cache();
  } else {
    ocean_report("DP not yet implemented ");
    ocean_report("DP not yet implemented ");
  }
}

double PGOceanSurfaceGridElement_primary::spectrum(double kx, double ky) const {
  double k2 = squared_length(kx, ky);
  // The origin must leave here, since k2 divides below.
  if (k2 > as_double(cutoff_ * cutoff_) || k2 == 0.0) return 0.0;
  // cos(theta - theta_w) from the wave vector and the wind's unit vector
  double c = (kx * wind_cos_ + ky * wind_sin_);
  double cos2 = c * c / k2;
  double s;
  if (kind_ == 103 || kind_ == 104) {
    // A smooth fade towards long waves: at k = k0_ the factor is exp(-1), about 0.37. Kind 101
    // cuts off sharply instead.
    s = 2.6e-5 * cos2 * std::exp(-k0_ * k0_ / k2) / (k2 * k2);
  } else if (kind_ == 101) {
    if (k2 < k0_ * k0_) return 0.0;
    s = 2.6e-5 * cos2 / (k2 * k2);
  } else {
    return 0.0;
  }
  // Half the power scales the amplitude by about 0.71.
  if (band_low_ * band_low_ < k2 && k2 < band_high_ * band_high_) s *= 0.5;
  return s;
}

int PGOceanSurfaceGridElement_primary::generate_kspace() {
  return draw_initial_state(Draw::gaussian, "unable to allocate initial state ocean grid ");
}

}  // namespace osmira
