// The swell element: a train of long waves around one wave length and
// direction, with an elliptical Gaussian spectrum and random phases.
#pragma once

#include "engine/wave_element.h"

namespace osmira {

class PGOceanSurfaceGridElement_swell : public PGOceanSpectralElement {
 public:
  explicit PGOceanSurfaceGridElement_swell(const SwellElementParams &p);

  int generate_kspace() override;
  // Changes height, wave length, widths and direction; keeps the phases.
  virtual void set_parameters(const double *height, const double *wave_length,
                              const double *long_width, const double *trans_width,
                              const double *direction, const double *reference_time);

  double spectrum(double kx, double ky) const;
  double peak_kx() const { return kpx_; }
  double peak_ky() const { return kpy_; }
  double reference_time() const { return reference_time_; }

 protected:
  double spectral_power(double kx, double ky) const override { return spectrum(kx, ky); }

 private:
  // The Gaussian of the given spreads (cycles per metre) along and across
  // the direction (cosine c1, sine s1), and its peak value.
  void shape(double sigma_long, double sigma_trans, double c1, double s1);

  double height_ = 0.0, direction_ = 0.0, reference_time_ = 0.0;
  double wave_length_ = 0.0, long_width_ = 0.0, trans_width_ = 0.0;
  bool shaped_ = false;  // the spectrum has been set once
  double k0_ = 0.0, kpx_ = 0.0, kpy_ = 0.0;
  double sigma_long_ = 0.0, sigma_trans_ = 0.0;
  double a_ = 0.0, b_ = 0.0, c_ = 0.0, det_ = 1.0, peak_ = 0.0;
  bool flat_ = true;
};

}  // namespace osmira
