// The wind-sea element: a random sea from a directional power-law
// spectrum, of which the ocean surface holds two (small and large scale).
#pragma once

#include "engine/wave_element.h"

namespace osmira {

class PGOceanSurfaceGridElement_primary : public PGOceanSpectralElement {
 public:
  explicit PGOceanSurfaceGridElement_primary(const WindSeaElementParams &p);

  int generate_kspace() override;
  // Changes the wind and the scaling without touching the random phases.
  virtual void set_spectrum_parameters(const double *direction, const double *wind_speed,
                                       const double *glassy_scale, const double *linear_rescale,
                                       const double *reference_time);

  // The spectrum S(kx, ky) (cycles per metre) before the normalisation A.
  double spectrum(double kx, double ky) const;
  double normalisation() const { return norm_a_; }
  double k0() const { return k0_; }
  double cutoff() const { return cutoff_; }
  int32_t spectrum_kind() const { return kind_; }
  double reference_time() const { return reference_time_; }

 protected:
  double spectral_power(double kx, double ky) const override { return norm_a_ * spectrum(kx, ky); }
  double height_rescale() const override { return linear_rescale_; }
  bool has_spectrum() const override { return kind_ == 101 || kind_ == 103 || kind_ == 104; }

 private:
  void derive_normalisation();

  int16_t kind_;
  double band_low_, band_high_;
  double wind_direction_ = 0.0, wind_cos_ = 1.0, wind_sin_ = 0.0;
  double wind_speed_ = 0.0;
  double linear_rescale_ = 1.0;
  double reference_time_ = 0.0;
  double glassy_ = 0.0;
  double k0_ = 99999999.0;
  double norm_a_ = 0.0;
  double cutoff_ = 0.0;
  double kmax_x_, kmax_y_;
};

}  // namespace osmira
