// The common base of every source of waves on the ocean surface, and the
// machinery shared by the spectral kinds (wind sea, swell, bump): a half
// spectrum of random phases drawn once, advanced in time by the deep-water
// dispersion relation and brought back to heights by an inverse real FFT.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/ocean_params.h"
#include "engine/random_generator.h"

namespace osmira {

// Passes a failure text to the engine's diagnostic sink.
void ocean_report(const char *text);

// Frequency of a component when the surface loops with period T: the next
// multiple of 2 pi / T above omega, so that every phase repeats after T.
double quantise_frequency(double omega, int32_t loop_flag, double period);

// Whether an nx x ny lattice is one the spectral elements and their
// transform accept: both sides even, at least 4, no odd prime factor the
// transform refuses, and a point count that keeps memory sane.  Reports
// "<who> refused lattice size" when not.
bool lattice_size_ok(int32_t nx, int32_t ny, const char *who);

// Whether x is a finite number above 0.
inline bool positive_finite(double x) { return x > 0.0 && x < 1e300; }

// Makes an nkx x nky half spectrum (kx fastest, complex pairs) that of a
// real field: zero at the origin, real on the self-conjugate components and
// mirrored along the first and last columns.
void make_half_spectrum_real(float *c, int32_t nkx, int32_t nky);

// Deep-water dispersion used by every spectral element: omega from the
// squared angular wavenumber |K|^2 (rad/m), with the constant sqrt(9.81).
inline double deep_water_omega(double k_angular_sq) {
  return 3.132 * std::sqrt(std::sqrt(k_angular_sq));
}

class PGOceanSurfaceElement {
 public:
  explicit PGOceanSurfaceElement(const PGOceanElementParams &p);
  virtual ~PGOceanSurfaceElement();

  virtual void set_data(float *d) { data_ = d; }
  virtual float *get_data() { return data_; }
  virtual int set_name(const char *text);
  virtual const char *get_name() { return name_; }
  virtual int32_t get_type() { return type_; }
  virtual void get_grid_size(int32_t *nx, int32_t *ny, double *dx, double *dy);
  virtual void set_loop_period(const double *period);
  virtual void clear_loop_period();
  virtual void get_origin(const double *time, double *ox, double *oy);
  // Advances the element's state to a time; 1 on success, 0 when the
  // state could not be advanced (the next update_heights then leaves the
  // heights as they are).
  virtual int evolve_to_time(double time);
  virtual int generate_kspace() { return 1; }
  virtual void update_heights();
  virtual void get_acceleration(float *out, const double *time, const double *lx, const double *ly,
                                const double *t_avg);
  virtual void get_velocity_potential(const double *time);
  virtual int write_sgi_image(const char *file, const double *low, const double *high);

  int32_t nx() const { return nx_; }
  int32_t ny() const { return ny_; }
  double dx() const { return dx_; }
  double dy() const { return dy_; }
  int32_t loop_flag() const { return loop_flag_; }
  double loop_period() const { return loop_period_; }

 protected:
  char name_[256];
  int32_t type_ = 0;
  int32_t nx_, ny_;
  double dx_, dy_;
  float *data_;
  int32_t loop_flag_;
  double loop_period_;
};

// Wave element whose state is a half spectrum of nkx x nky complex values.
// The kinds supply the spectral power of a component; the amplitudes, the
// frequencies and the travel directions are cached until a parameter, the
// loop or the lattice changes, so that a frame only advances phases.
class PGOceanSpectralElement : public PGOceanSurfaceElement {
 public:
  explicit PGOceanSpectralElement(const PGOceanElementParams &p);
  ~PGOceanSpectralElement() override;

  void set_loop_period(const double *period) override;
  void clear_loop_period() override;
  int evolve_to_time(double time) override;
  void update_heights() override;
  void get_acceleration(float *out, const double *time, const double *lx, const double *ly,
                        const double *t_avg) override;
  void get_velocity_potential(const double *time) override;

  float get_value_at(int32_t i, int32_t j) const;
  const float *initial_state() const { return initial_; }
  int32_t nkx() const { return nkx_; }
  int32_t nky() const { return nky_; }
  double dkx() const { return dkx_; }
  double dky() const { return dky_; }

 protected:
  // Spectral power of the component at (kx, ky) cycles per metre; the
  // component's amplitude is the initial state times its square root.
  virtual double spectral_power(double kx, double ky) const = 0;
  // Multiplier applied to the heights after the transform.
  virtual double height_rescale() const { return 1.0; }
  // False for a kind that stays flat whatever its spectrum.
  virtual bool has_spectrum() const { return true; }

  // Allocates a zeroed initial state and fills it: Gaussian real and
  // imaginary parts of deviation sqrt(dkx dky / 2), or unit-modulus values
  // of magnitude sqrt(dkx dky) with uniform random phases.  The new state
  // replaces the old one only once it is complete.
  enum class Draw { gaussian, uniform_phase };
  int draw_initial_state(Draw draw, const char *who);
  // Sets the direction that decides each component's sense of travel; the
  // cached frequencies and senses are rebuilt only when it changes.
  void set_travel_direction(double angle);
  void invalidate_cache() { cache_valid_ = false; }

  int32_t nkx_, nky_;
  double dkx_, dky_, dkxdky_;
  double kmax_;
  double dir_angle_ = 0.0, dir_cos_ = 1.0, dir_sin_ = 0.0;
  int32_t seed_;
  RandomGenerator rng_;
  float *initial_ = nullptr;

 private:
  int build_cache();
  void release_cache();
  double row_ky(int32_t row) const;
  void rotate_components(const float *src, float *dst, double time) const;
  void transform_to_heights(float *a) const;
  template <class Fn>
  void for_each_rotated(double time, Fn fn) const;

  bool cache_valid_ = false;
  double omega_max_ = 0.0;
  bool evolved_ = false;        // data holds a spectrum awaiting its transform
  float *amplitude_ = nullptr;  // initial state times sqrt(power), complex
  double *omega_ = nullptr;     // frequency per column and row 0..nky/2
  uint8_t *upwind_ = nullptr;   // 1 where a component travels with s = -1
};

}  // namespace osmira
