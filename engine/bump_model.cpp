/*
 * Builds a small wrapping height field from a band-limited spectrum and adds its slope to shading
 * normals. The model turns wavelength limits into wavenumbers, creates the grid and gives the
 * grid's data pointer to the spectral element. Callers construct the model, call
 * initialize_bump_map, then evolve_to_time before sampling at a new time. Height and slope queries
 * read the grid, and without a built map they answer zero.
 */
#include "engine/bump_model.h"

#include "engine/double_rounding.h"
#include "engine/numeric_constants.h"

#include <cmath>
#include <new>

namespace osmira {

PGOceanSurfaceGridElement_bump::PGOceanSurfaceGridElement_bump(const BumpElementParams &p)
    : PGOceanSpectralElement(p) {
  type_ = 0;
  set_spectrum_parameters(&p.reference_time, &p.k_low, &p.k_high, &p.direction, &p.linear_rescale);
}

int PGOceanSurfaceGridElement_bump::set_spectrum_parameters(const double *reference_time,
                                                            const double *k_low,
                                                            const double *k_high,
                                                            const double *direction,
                                                            const double *linear_rescale) {
  // The cached spectrum is rebuilt only when the band or the direction
  // changes (the rescale and the reference time do not enter it).
  const double old_low = k_low_, old_cutoff = cutoff_, old_direction = direction_;
  reference_time_ = *reference_time;
  k_low_ = *k_low;
  direction_ = *direction;
  set_travel_direction(direction_);
  rescale_ = *linear_rescale;
  // The lattice carries waves up to 1 / (2 dx) cycles per unit length, and the limit stays dkx_
  // below that: 1 - dkx_ for dx = 0.5. The smallest of the two axis limits and k_high wins.
  double kx = 1.0 / (2.0 * dx_) - dkx_, ky = 1.0 / (2.0 * dy_) - dky_;
  cutoff_ = kx < ky ? kx : ky;
  if (*k_high < cutoff_) cutoff_ = *k_high;
  // Written as a negated all-equal test, so a NaN among the values also drops the cache.
  if (!(k_low_ == old_low && cutoff_ == old_cutoff && direction_ == old_direction))
    invalidate_cache();
  return 1;
}

double PGOceanSurfaceGridElement_bump::spectrum(double kx, double ky) const {
  double k2 = squared_length(kx, ky);
  // Zero outside the band. The k2 == 0 test matters when k_low_ is 0, as the division below would
  // then be 0 / 0.
  if (k2 > as_double(cutoff_ * cutoff_) || k2 < as_double(k_low_ * k_low_) || k2 == 0.0) return 0.0;
  // c * c / k2 is the squared cosine of the angle to direction_, so waves running either way along
  // it get equal power and waves across it none. For direction 0 and the wave (2, 0) it is 1,
  // giving 2.6e-5 / 16.
  double c = kx * std::cos(direction_) + ky * std::sin(direction_);
  return 2.6e-5 * (c * c / k2) / (k2 * k2);
}

int PGOceanSurfaceGridElement_bump::generate_kspace() {
  return draw_initial_state(Draw::gaussian, "PGOceanSurfaceGridElement_bump::generate_kspace ");
}

void PGOceanSurfaceGridElement_bump::get_acceleration(float *out, const double *time,
                                                      const double *lx, const double *ly,
                                                      const double *t_avg) {
  PGOceanSurfaceElement::get_acceleration(out, time, lx, ly, t_avg);
}

void PGOceanSurfaceGridElement_bump::get_velocity_potential(const double *time) {
  PGOceanSurfaceElement::get_velocity_potential(time);
}

// ---------------------------------------------------------------------------

PGOceanBumpModel::PGOceanBumpModel(const BumpParams &params) { take_record(params); }

PGOceanBumpModel::~PGOceanBumpModel() { release(); }

void PGOceanBumpModel::take_record(const BumpParams &p) {
  nx_ = ny_ = p.lattice_size;
  dx_ = dy_ = p.lattice_spacing;
  // Wavelengths become cycles per unit length, without a factor of 2 pi: 4 and 0.5 give the band
  // 0.25 to 2. A length of 0 or less leaves its end open, and the lattice then sets the upper
  // limit.
  k_low_ = p.max_wave > 0.0 ? 1.0 / p.max_wave : 0.0;
  k_high_ = p.min_wave > 0.0 ? 1.0 / p.min_wave : 99999999.0;
  wave_direction_ = p.wave_direction;
  linear_rescale_ = p.linear_rescale;
  reference_time_ = p.reference_time;
  random_seed_ = p.random_seed;
  looping_ = p.looping;
  looping_period_ = p.looping_period;
  mirror_ = p.mirror;
}

void PGOceanBumpModel::release() {
  // The element goes first because it was given the grid's data pointer. Clearing both pointers
  // makes a second call harmless.
  delete element_;
  delete grid_;
  element_ = nullptr;
  grid_ = nullptr;
}

int PGOceanBumpModel::initialize_bump_map() {
  // The earlier map is dropped before the checks, so a failed call leaves the model without one.
  release();
  if (!lattice_size_ok(nx_, ny_, "PGOceanBumpModel::initialize_bump_map ") ||
      !positive_finite(dx_) || !positive_finite(dy_))
    return 0;
  GridParams g;
  g.nx = nx_;
  g.ny = ny_;
  g.dx = dx_;
  g.dy = dy_;
  g.wrap = 1;
  PGGridMulti *grid = new (std::nothrow) PGGridMulti(g);
  if (!grid || !grid->data) {
    delete grid;
    ocean_report("PGOceanBumpModel::initialize_bump_map unable to allocate grid ");
    return 0;
  }
  grid->curvature_on = 0;
  grid->surface_radius = 99999999.0;
  grid_ = grid;
  // Needs grid_ to be set, or set_mirror_line would only store the flag.
  if (mirror_) set_mirror_line(&mirror_);
  BumpElementParams e;
  e.nx = nx_;
  e.ny = ny_;
  e.dx = dx_;
  e.dy = dy_;
  e.data = grid_->data;
  e.random_seed = random_seed_;
  e.loop_flag = looping_;
  e.loop_period = looping_period_;
  e.direction = wave_direction_;
  e.reference_time = reference_time_;
  e.k_low = k_low_;
  e.k_high = k_high_;
  e.linear_rescale = linear_rescale_;
  element_ = new (std::nothrow) PGOceanSurfaceGridElement_bump(e);
  if (!element_ || !element_->generate_kspace()) {
    release();
    return 0;
  }
  return 1;
}

int PGOceanBumpModel::reallocate_bump_map(const BumpParams *params) {
  release();
  // If the rebuild fails, the new parameters stay in place but there is no map.
  take_record(*params);
  return initialize_bump_map();
}

int PGOceanBumpModel::reset_bump_parameters(const double *reference_time, const double *min_wave,
                                            const double *max_wave, const double *wave_direction,
                                            const double *linear_rescale) {
  if (!element_) {
    ocean_report("PGOceanBumpModel::reset_bump_parameters  bump map not yet initialized ");
    return 0;
  }
  reference_time_ = *reference_time;
  wave_direction_ = *wave_direction;
  // The new direction has to be stored by now, as the mirror line's angle is taken from
  // wave_direction_.
  if (mirror_) {
    int32_t on = 1;
    set_mirror_line(&on);
  }
  linear_rescale_ = *linear_rescale;
  k_low_ = *max_wave > 0.0 ? 1.0 / *max_wave : 0.0;
  k_high_ = *min_wave > 0.0 ? 1.0 / *min_wave : 99999999.0;
  return element_->set_spectrum_parameters(&reference_time_, &k_low_, &k_high_, &wave_direction_,
                                           &linear_rescale_);
}

int PGOceanBumpModel::set_looping(const int32_t *looping, const double *period) {
  // Kept even without an element, so that the next initialize_bump_map passes it on.
  looping_ = *looping;
  looping_period_ = *period;
  if (element_) {
    if (looping_)
      element_->set_loop_period(&looping_period_);
    else
      element_->clear_loop_period();
  }
  return 1;
}

int PGOceanBumpModel::set_mirror_line(const int32_t *flag) {
  mirror_ = *flag;
  if (!grid_) return 1;
  // Clearing first keeps repeated calls from piling up lines. The one added runs through the
  // origin, turned from the wave direction by kHalfPi10.
  grid_->clear_reflecting_lines();
  if (*flag) {
    double zero = 0.0, angle = wave_direction_ + kHalfPi10;
    grid_->add_reflecting_line(&zero, &zero, &angle);
  }
  return 1;
}

int PGOceanBumpModel::evolve_to_time(const double *time) {
  if (!element_) return 0;
  // The element's time counts from reference_time_: with a reference of 10, time 12.5 evolves it
  // to 2.5. The heights are updated whatever the result, which is passed on.
  int r = element_->evolve_to_time(*time - reference_time_);
  element_->update_heights();
  return r;
}

double PGOceanBumpModel::get_height(const double *x, const double *y) {
  if (!grid_ || !element_) return 0.0;
  int32_t skip = 0;
  return grid_->get_height(*x, *y, &skip);
}

void PGOceanBumpModel::get_gradient(const double *x, const double *y, double *dhdx, double *dhdy) {
  *dhdx = *dhdy = 0.0;
  if (!grid_ || !element_) return;
  int32_t skip = 0;
  grid_->get_gradient(*x, *y, dhdx, dhdy, &skip);
}

void PGOceanBumpModel::get_numeric_gradient(const double *step_x, const double *step_y,
                                            const double *x, const double *y, double *dhdx,
                                            double *dhdy) {
  *dhdx = *dhdy = 0.0;
  if (!grid_ || !element_) return;
  // Central difference over one step: x = 1 and step 0.2 compare the heights at 1.1 and 0.9. A
  // step of 0 or less leaves that slope at 0.
  if (*step_x > 0.0) {
    double a = *x + *step_x / 2.0, b = *x - *step_x / 2.0;
    *dhdx = (get_height(&a, y) - get_height(&b, y)) / *step_x;
  }
  if (*step_y > 0.0) {
    double a = *y + *step_y / 2.0, b = *y - *step_y / 2.0;
    *dhdy = (get_height(x, &a) - get_height(x, &b)) / *step_y;
  }
}

void PGOceanBumpModel::tilt(double gx, double gy, double *nx, double *ny, double *nz) const {
  // A horizontal normal has no finite slope and is left as it is.
  if (*nz == 0.0) return;
  // A normal belongs to a surface of slope (-nx / nz, -ny / nz), to which the bump's slope is
  // added before a unit normal is formed again. (0, 0, 1) with gx = 0.75 gives t = 0.8 and (-0.6,
  // 0, 0.8). Only ratios enter, so the input may have any length.
  double sx = gx - *nx / *nz, sy = gy - *ny / *nz;
  double t = 1.0 / std::sqrt(sx * sx + sy * sy + 1.0);
  *nx = -sx * t;
  *ny = -sy * t;
  *nz = t;
}

void PGOceanBumpModel::tilt_normal(const double *x, const double *y, double *nx, double *ny,
                                   double *nz) {
  double gx, gy;
  // With no map the gradient is zero, and tilt then only brings an upward normal to unit length.
  get_gradient(x, y, &gx, &gy);
  tilt(gx, gy, nx, ny, nz);
}

void PGOceanBumpModel::tilt_normal_numeric(const double *step_x, const double *step_y,
                                           const double *x, const double *y, double *nx, double *ny,
                                           double *nz) {
  double gx, gy;
  get_numeric_gradient(step_x, step_y, x, y, &gx, &gy);
  tilt(gx, gy, nx, ny, nz);
}

int PGOceanBumpModel::write_height_and_slope_image(
    const char *file, const double *height_low, const double *height_high, const double *slope_low,
    const double *slope_high, const double *centre_x, const double *centre_y,
    const int32_t *x_count, const int32_t *y_count, const double *step_x, const double *step_y) {
  if (!grid_) return 0;
  return grid_->write_height_and_slope_image(file, *height_low, *height_high, *slope_low,
                                             *slope_high, *centre_x, *centre_y, *x_count, *y_count,
                                             *step_x, *step_y);
}

int PGOceanBumpModel::write_height_image(const char *file, const double *low, const double *high,
                                         const double *centre_x, const double *centre_y,
                                         const int32_t *x_count, const int32_t *y_count,
                                         const double *step_x, const double *step_y) {
  if (!grid_) return 0;
  return grid_->write_height_image(file, *low, *high, *centre_x, *centre_y, *x_count, *y_count,
                                   *step_x, *step_y);
}

}  // namespace osmira
