// The ripple element: rings spreading from an impact at a point, a radial
// profile computed by a Hankel-type sum over the Bessel function J0.
#pragma once

#include "engine/wave_element.h"

namespace osmira {

// Bessel function of the first kind of order 0 (rational approximation
// below 8, asymptotic form above; accurate to about 1e-8).
double bessel_j0(double x);

class PGOceanSurfaceElement_ripple : public PGOceanSurfaceElement {
 public:
  explicit PGOceanSurfaceElement_ripple(const RippleElementParams &p);
  ~PGOceanSurfaceElement_ripple() override;

  void get_origin(const double *time, double *ox, double *oy) override;
  int evolve_to_time(double time) override;
  int generate_kspace() override;
  void update_heights() override;
  void get_acceleration(float *out, const double *time, const double *lx, const double *ly,
                        const double *t_avg) override;

  // Takes a new record; the amplitude spectrum stays until generate_kspace.
  virtual int reset_from_record(const RippleElementParams &p);
  virtual void set_parameters(const double *impact_time, const double *x, const double *y,
                              const double *expansion_rate, const double *linear_rescale);
  virtual double height_at_radius(double r) const;
  virtual double height_at(double x, double y) const;

  // The smallest and largest sample counts a ripple accepts.
  static constexpr int32_t kMinSamples = 3;
  static constexpr int32_t kMaxSamples = 4096;

  int32_t samples() const { return n_; }
  double spacing() const { return dr_; }
  const float *profile() const { return profile_; }

 private:
  bool sizes_ok() const;
  int allocate_arrays(int32_t n);
  void free_arrays();
  void radial_sum(const float *s, float *out) const;
  double profile_at(const float *prof, double r) const;

  int32_t n_ = 0;
  double dr_ = 0.0, dk_ = 0.0, kmax_ = 0.0, inv_dr_ = 0.0;
  double radius_, velocity_, impact_time_, rate_, rescale_, xc_, yc_;
  float *amplitude_ = nullptr;  // A[j]
  float *profile_ = nullptr;    // P[i]
  float *scratch_ = nullptr;    // n values, for the evolution
  float *bessel_ = nullptr;     // J0(pi i j / (n - 1)), tabled for small n
};

}  // namespace osmira
