// Fine-scale bumps that tilt shading normals: a small self-contained
// surface of one wrapping grid and one band-limited spectral element.
#pragma once

#include <cstdint>

#include "engine/ocean_params.h"
#include "engine/pg_grid_multi.h"
#include "engine/wave_element.h"

namespace osmira {

// Spectral element of the bumps: a directional k^-4 spectrum between two
// wavenumbers, without normalisation.
class PGOceanSurfaceGridElement_bump : public PGOceanSpectralElement {
 public:
  explicit PGOceanSurfaceGridElement_bump(const BumpElementParams &p);

  int generate_kspace() override;
  void get_acceleration(float *out, const double *time, const double *lx, const double *ly,
                        const double *t_avg) override;
  void get_velocity_potential(const double *time) override;
  virtual int set_spectrum_parameters(const double *reference_time, const double *k_low,
                                      const double *k_high, const double *direction,
                                      const double *linear_rescale);
  double spectrum(double kx, double ky) const;
  // Upper limit in use; the lattice may hold it below the requested k_high.
  double cutoff() const { return cutoff_; }

 protected:
  double spectral_power(double kx, double ky) const override { return spectrum(kx, ky); }
  // Kept apart from the spectrum, which is why a new rescale leaves the cache alone.
  double height_rescale() const override { return rescale_; }

 private:
  // The first set_spectrum_parameters call, made by the constructor, compares against these zeros.
  double reference_time_ = 0.0, k_low_ = 0.0, cutoff_ = 0.0, direction_ = 0.0;
  double rescale_ = 1.0;
};

// The constructor only records the parameters; initialize_bump_map then allocates the grid and the
// element, which the model owns. Until a build succeeds, evolve_to_time, reset_bump_parameters and
// the image writers return 0, while set_looping and set_mirror_line store their values for the
// next build.
class PGOceanBumpModel {
 public:
  explicit PGOceanBumpModel(const BumpParams &params);
  virtual ~PGOceanBumpModel();
  // A copy would delete the same grid and element a second time.
  PGOceanBumpModel(const PGOceanBumpModel &) = delete;
  PGOceanBumpModel &operator=(const PGOceanBumpModel &) = delete;

  virtual int initialize_bump_map();
  virtual int reallocate_bump_map(const BumpParams *params);
  // Changes the built element in place; a new lattice or seed takes reallocate_bump_map.
  virtual int reset_bump_parameters(const double *reference_time, const double *min_wave,
                                    const double *max_wave, const double *wave_direction,
                                    const double *linear_rescale);
  virtual int set_looping(const int32_t *looping, const double *period);
  virtual int set_mirror_line(const int32_t *flag);
  virtual int evolve_to_time(const double *time);
  virtual double get_height(const double *x, const double *y);
  virtual void get_gradient(const double *x, const double *y, double *dhdx, double *dhdy);
  virtual void get_numeric_gradient(const double *step_x, const double *step_y, const double *x,
                                    const double *y, double *dhdx, double *dhdy);
  // The normal is read from nx, ny and nz and overwritten there.
  virtual void tilt_normal(const double *x, const double *y, double *nx, double *ny, double *nz);
  virtual void tilt_normal_numeric(const double *step_x, const double *step_y, const double *x,
                                   const double *y, double *nx, double *ny, double *nz);
  virtual int write_height_and_slope_image(const char *file, const double *height_low,
                                           const double *height_high, const double *slope_low,
                                           const double *slope_high, const double *centre_x,
                                           const double *centre_y, const int32_t *x_count,
                                           const int32_t *y_count, const double *step_x,
                                           const double *step_y);
  virtual int write_height_image(const char *file, const double *low, const double *high,
                                 const double *centre_x, const double *centre_y,
                                 const int32_t *x_count, const int32_t *y_count,
                                 const double *step_x, const double *step_y);

  // Both objects stay the model's and end with the next initialize_bump_map or reallocate_bump_map
  // call, so do not keep these pointers across one.
  PGGridMulti *grid() const { return grid_; }
  PGOceanSurfaceGridElement_bump *element() const { return element_; }
  // The band as asked for, in cycles per unit length; the element's cutoff() tells where it ends
  // on this lattice.
  double k_low() const { return k_low_; }
  double k_high() const { return k_high_; }

 private:
  void take_record(const BumpParams &p);
  void release();
  void tilt(double gx, double gy, double *nx, double *ny, double *nz) const;

  int32_t nx_, ny_;
  double dx_, dy_;
  double k_low_, k_high_;
  double wave_direction_, linear_rescale_, reference_time_;
  int32_t random_seed_, looping_;
  double looping_period_;
  // While nonzero, reset_bump_parameters redraws the mirror line for the new direction.
  int32_t mirror_;
  // Between calls both are set or both are null, since a build that fails at any point releases
  // what it had.
  PGGridMulti *grid_ = nullptr;
  PGOceanSurfaceGridElement_bump *element_ = nullptr;
};

}  // namespace osmira
