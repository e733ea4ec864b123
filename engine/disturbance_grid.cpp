/*
 * Simulates waves driven by boat tracks and point sources on a rotated lattice, and places a
 * second, motionless height field with the same offset arithmetic. generate_kspace must succeed
 * first: it allocates the height and potential buffers, and until then the sources return early
 * and evolve_to_time returns 0. For each whole step, evolve_to_time lets the tracks add to h_,
 * advances h_ and phi_, then moves tc_; at the end it blends prev_h_ and h_ into data_.
 */
#include "engine/disturbance_grid.h"

#include "engine/numeric_constants.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/fourier_transform.h"

namespace osmira {

// Shifts first and then turns by minus the angle, so the offset is measured along the surface
// axes, not the lattice's.
void surface_to_lattice(double x, double y, double ox, double oy, double cos_a, double sin_a,
                        double *u, double *v) {
  double a = x + ox, b = y + oy;
  *u = a * cos_a + b * sin_a;
  *v = b * cos_a - a * sin_a;
}

// Solves surface_to_lattice for the offset that sends (x, y) to the lattice's middle (hx, hy). For
// 4 x 4 cells of size 1 at angle 0 and (10, 5), the offset is (-8, -3), and looking up (10, 5)
// gives (2, 2).
void lattice_placement_offset(int32_t nx, int32_t ny, double dx, double dy, double x, double y,
                              double angle, double *ox, double *oy) {
  double c = std::cos(angle), s = std::sin(angle);
  double hx = nx * dx / 2.0, hy = ny * dy / 2.0;
  *ox = hx * c - hy * s - x;
  *oy = hx * s + hy * c - y;
}

// ---------------------------------------------------------------------------

PGOceanSurfaceElement_disturbance_grid::PGOceanSurfaceElement_disturbance_grid(
    const DisturbanceGridElementParams &p)
    : PGOceanSurfaceElement(p),
      t0_(p.start_time),
      dt_(p.time_step),
      tc_(p.start_time),
      x_(p.x),
      y_(p.y),
      angle_(p.angle) {
  type_ = -7;
  cos_a_ = std::cos(angle_);
  sin_a_ = std::sin(angle_);
  set_offset();
}

PGOceanSurfaceElement_disturbance_grid::~PGOceanSurfaceElement_disturbance_grid() {
  delete[] prev_h_;
  delete[] h_;
  delete[] prev_phi_;
  delete[] phi_;
  delete[] scratch_;
  for (int32_t i = 0; i < track_count_; ++i) {
    free_track(*tracks_[i]);
    delete tracks_[i];
  }
}

bool PGOceanSurfaceElement_disturbance_grid::time_step_stable(double dt, double dx, double dy) {
  // The scheme advances each mode as a symplectic Euler step of an
  // oscillator of frequency sqrt(g |K|); it is stable while dt w < 2 for
  // the largest wavenumber of the lattice.
  if (!positive_finite(dt) || !positive_finite(dx) || !positive_finite(dy)) return false;
  double kmax = kPi * std::sqrt(1.0 / (dx * dx) + 1.0 / (dy * dy));
  // This is (dt w)^2, whose limit is 4; 3.9 leaves a small margin. With dx = dy = 1, kmax is about
  // 4.44, so dt = 0.25 gives 2.72 and passes, while dt = 0.3 gives 3.92 and is refused.
  return dt * dt * 9.81 * kmax < 3.9;
}

void PGOceanSurfaceElement_disturbance_grid::set_offset() {
  lattice_placement_offset(nx_, ny_, dx_, dy_, x_, y_, angle_, &ox_, &oy_);
}

int PGOceanSurfaceElement_disturbance_grid::generate_kspace() {
  const char *who = "PGOceanSurfaceElement_disturbance_grid::generate_kspace ";
  if (!lattice_size_ok(nx_, ny_, who) || !time_step_stable(dt_, dx_, dy_)) {
    ocean_report(who);
    ocean_report("time step or lattice refused ");
    return 0;
  }
  // Two extra floats per row make room for the half spectrum, nx / 2 + 1 complex values, which
  // vertical_derivative builds in place.
  size_t n = size_t(nx_ + 2) * size_t(ny_);
  float *a[5];
  for (float *&p : a) p = new (std::nothrow) float[n]();
  // The old buffers are released only once all five new ones exist, so a failed allocation leaves
  // the running simulation intact.
  if (!a[0] || !a[1] || !a[2] || !a[3] || !a[4]) {
    for (float *p : a) delete[] p;
    ocean_report("unable to allocate space for dynamic wake generation ");
    return 0;
  }
  delete[] prev_h_;
  delete[] h_;
  delete[] prev_phi_;
  delete[] phi_;
  delete[] scratch_;
  prev_h_ = a[0];
  h_ = a[1];
  prev_phi_ = a[2];
  phi_ = a[3];
  scratch_ = a[4];
  // The new buffers are zeroed, which is still water, so the clock goes back to the start with
  // them.
  tc_ = t0_;
  return 1;
}

void PGOceanSurfaceElement_disturbance_grid::get_origin(const double *, double *ox, double *oy) {
  *ox = ox_;
  *oy = oy_;
}

int PGOceanSurfaceElement_disturbance_grid::set_placement(const double *x, const double *y,
                                                          const double *angle,
                                                          const double *start_time,
                                                          const double *time_step) {
  // Checked before any member is assigned, so that a refusal changes nothing.
  if (!time_step_stable(*time_step, dx_, dy_)) return 0;
  x_ = *x;
  y_ = *y;
  angle_ = *angle;
  cos_a_ = std::cos(angle_);
  sin_a_ = std::sin(angle_);
  t0_ = *start_time;
  dt_ = *time_step;
  set_offset();
  return 1;
}

// Needs allocated buffers, which evolve_to_time has checked. scratch_ is left out because
// vertical_derivative refills it before it is read.
void PGOceanSurfaceElement_disturbance_grid::clear_state() {
  size_t n = size_t(nx_ + 2) * size_t(ny_);
  for (float *p : {prev_h_, h_, prev_phi_, phi_}) std::memset(p, 0, sizeof(float) * n);
}

// Multiplies each mode of `in` by its wavenumber |K|: a forward real transform, a scaling, and the
// inverse. `out` must have the padded size; `in` is only read, as nx * ny packed values.
void PGOceanSurfaceElement_disturbance_grid::vertical_derivative(const float *in, float *out) {
  size_t n = size_t(nx_) * size_t(ny_);
  std::memcpy(out, in, sizeof(float) * n);
  // 200 floats are 100 complex values, matching the limit of 100 passed with it.
  float work[200];
  int dims[2] = {nx_, ny_};
  fourier_transform(out, dims, 2, 1, 0, work, 100);
  int32_t ncol = nx_ / 2 + 1;
  // The mean has wavenumber zero, so it is cleared here and skipped in the loop.
  out[0] = out[1] = 0.0f;
  for (int32_t row = 0; row < ny_; ++row) {
    // Rows past the middle hold negative wavenumbers: with ny_ = 8, row 6 stands for -2.
    double Ky = (row <= ny_ / 2 ? row : -(ny_ - row)) * kTwoPi7 / (ny_ * dy_);
    for (int32_t col = 0; col < ncol; ++col) {
      if (row == 0 && col == 0) continue;
      double Kx = col * kTwoPi7 / (nx_ * dx_);
      float k = float(std::sqrt(Kx * Kx + Ky * Ky));
      float *c = out + 2 * (size_t(col) + size_t(ncol) * row);
      c[0] *= k;
      c[1] *= k;
    }
  }
  fourier_transform(out, dims, 2, -1, -1, work, 100);
  // The forward and inverse pair is unnormalised and leaves a factor of nx * ny to divide out.
  float scale = float(1.0 / double(n));
  for (size_t i = 0; i < n; ++i) out[i] *= scale;
}

// Saves the old state for the blend in evolve_to_time, then advances both fields by one dt_.
void PGOceanSurfaceElement_disturbance_grid::time_step() {
  size_t n = size_t(nx_) * size_t(ny_);
  std::memcpy(prev_h_, h_, sizeof(float) * n);
  std::memcpy(prev_phi_, phi_, sizeof(float) * n);
  vertical_derivative(phi_, scratch_);
  float dt = float(dt_), g = float(9.81 * dt_);
  for (size_t i = 0; i < n; ++i) {
    h_[i] = prev_h_[i] + dt * scratch_[i];
    // Uses the height just updated, not prev_h_. This is what makes the step symplectic; with the
    // old height the oscillations would grow at any time step.
    phi_[i] = prev_phi_[i] - g * h_[i];
  }
}

// Brings data_ to time t. With t0_ = 0, dt_ = 0.1 and t = 0.25, a fresh grid takes two steps, tc_
// becomes 0.2, and f = 0.5 mixes prev_h_ and h_ evenly.
int PGOceanSurfaceElement_disturbance_grid::evolve_to_time(double t) {
  if (!h_ || !data_) return 0;
  if (t < tc_) {
    // An earlier time: start again from the start time.
    clear_state();
    tc_ = t0_;
  }
  size_t n = size_t(nx_) * size_t(ny_);
  // Still true after the reset above only when t lies before t0_.
  if (t < tc_) {
    // Before the start: still water.
    std::memset(data_, 0, sizeof(float) * n);
    return 1;
  }
  double f = (t - tc_) / dt_;
  int result = 1;
  if (t >= tc_ + dt_) {
    double steps = std::trunc(f);
    // If 5000 steps are due, 4096 are taken and 0 is returned; a later call for the same time
    // takes the other 904.
    if (steps > kMaxStepsPerCall) {
      steps = kMaxStepsPerCall;
      ocean_report("PGOceanSurfaceElement_disturbance_grid::evolve_to_time too many time steps ");
      result = 0;
    }
    for (int32_t k = 0; k < int32_t(steps); ++k) {
      // Sources go into h_ before the step, so they are part of the state that time_step saves and
      // advances.
      add_track_sources(&tc_, &dt_);
      time_step();
      // Rebuilt from t0_ and a whole step count, so rounding errors do not add up over a long run.
      tc_ = t0_ + dt_ * double(int64_t(std::llround((tc_ - t0_) / dt_)) + 1);
    }
    f = (t - tc_) / dt_;
  }
  // After a capped run t is still more than a step ahead; clamping shows the newest heights
  // instead of extrapolating.
  if (f > 1.0) f = 1.0;
  if (f < 0.0) f = 0.0;
  float ff = float(f), gf = float(1.0 - f);
  for (size_t i = 0; i < n; ++i) data_[i] = h_[i] * ff + prev_h_[i] * gf;
  return result;
}

void PGOceanSurfaceElement_disturbance_grid::add_track_sources(const double *time,
                                                               const double *time_step) {
  double t = *time, t2 = *time + *time_step;
  for (int32_t k = 0; k < track_count_; ++k) {
    Track &tr = *tracks_[k];
    // The end time is exclusive, so a track that ends at t adds nothing in this step.
    if (!(tr.copy.start_time <= t && t < tr.copy.end_time)) continue;
    double p1[2], p2[2];
    tr.table.evaluate(t, p1);
    tr.table.evaluate(t2, p2);
    // This is the distance covered in one time step, not a speed; add_moving_source uses its
    // length as a size.
    double vx = p2[0] - p1[0], vy = p2[1] - p1[1];
    add_moving_source(&p1[0], &p1[1], &vx, &vy, &tr.copy.width, &tr.copy.length, &tr.copy.strength,
                      &tr.copy.balance);
  }
}

// Cells outside the lattice are ignored, not wrapped. Heights are packed nx_ to a row, without the
// padding.
void PGOceanSurfaceElement_disturbance_grid::add_height_at(int32_t i, int32_t j, float value) {
  if (h_ && i >= 0 && j >= 0 && i < nx_ && j < ny_) h_[i + size_t(nx_) * j] += value;
}

void PGOceanSurfaceElement_disturbance_grid::set_height_at(int32_t i, int32_t j, float value) {
  if (h_ && i >= 0 && j >= 0 && i < nx_ && j < ny_) h_[i + size_t(nx_) * j] = value;
}

float PGOceanSurfaceElement_disturbance_grid::get_height_at(int32_t i, int32_t j) {
  if (h_ && i >= 0 && j >= 0 && i < nx_ && j < ny_) return h_[i + size_t(nx_) * j];
  return 0.0f;
}

void PGOceanSurfaceElement_disturbance_grid::add_gaussian(const double *x, const double *y,
                                                          const double *width,
                                                          const double *amplitude) {
  if (!h_ || !positive_finite(*width)) return;
  double px, py;
  surface_to_lattice(*x, *y, ox_, oy_, cos_a_, sin_a_, &px, &py);
  double w2 = *width * *width;
  for (int32_t j = 0; j < ny_; ++j) {
    double ey = j * dy_ - py;
    for (int32_t i = 0; i < nx_; ++i) {
      double ex = i * dx_ - px;
      double e = (ex * ex + ey * ey) / w2;
      // Beyond this the factor is under e^-15, about 3e-7, so the exponential is skipped.
      if (e < 15.0) h_[i + size_t(nx_) * j] += float(*amplitude * std::exp(-e));
    }
  }
}

// Adds two Gaussians, one a quarter length ahead of the point and one a quarter length behind.
// Both reach one step's length along the heading; across it the front one is a quarter of the
// width and the rear one the full width.
void PGOceanSurfaceElement_disturbance_grid::add_moving_source(
    const double *x, const double *y, const double *step_x, const double *step_y,
    const double *width, const double *length, const double *strength, const double *balance) {
  if (!h_ || !positive_finite(*width)) return;
  double px, py;
  surface_to_lattice(*x, *y, ox_, oy_, cos_a_, sin_a_, &px, &py);
  // The step is a direction: rotated alike, not shifted.
  double vx = *step_x * cos_a_ + *step_y * sin_a_;
  double vy = *step_y * cos_a_ - *step_x * sin_a_;
  double m = std::sqrt(vx * vx + vy * vy);
  // A boat at rest has no heading and adds nothing; this also avoids dividing by zero.
  if (!(m > 0.0) || !std::isfinite(m)) return;
  double ux = vx / m, uy = vy / m;
  double m2 = m * m;
  double L4 = *length / 4.0;
  double wb = (*width / 4.0) * (*width / 4.0), ws = *width * *width;
  // The rear is four times as wide, hence the division by 4: with balance 1 the heights are
  // strength and -strength / 4, and the two volumes cancel. A balance of 1.5 gives 1.5 and -0.125
  // times strength, a net rise.
  double bow = *strength * *balance, stern = -(2.0 - *balance) * *strength / 4.0;
  for (int32_t j = 0; j < ny_; ++j) {
    for (int32_t i = 0; i < nx_; ++i) {
      double rx = i * dx_ - px, ry = j * dy_ - py;
      double ax = rx - ux * L4, ay = ry - uy * L4;
      double along = ux * ax + uy * ay;
      // The squared distance across the heading, by Pythagoras.
      double across2 = ax * ax + ay * ay - along * along;
      double g = along * along / m2 + across2 / wb;
      float *hp = h_ + i + size_t(nx_) * j;
      if (g < 15.0) *hp += float(bow * std::exp(-g));
      ax = rx + ux * L4;
      ay = ry + uy * L4;
      along = ux * ax + uy * ay;
      across2 = ax * ax + ay * ay - along * along;
      g = along * along / m2 + across2 / ws;
      if (g < 15.0) *hp += float(stern * std::exp(-g));
    }
  }
}

// Copies the caller's keys into one owned block, so the caller's arrays need not outlive the call.
// Times may repeat but not decrease, and a NaN among several fails the comparison. Returns 0 on
// refusal.
int PGOceanSurfaceElement_disturbance_grid::fill_track(Track &t, const BoatTrack &src) {
  int32_t k = src.key_count;
  if (k < 1 || k > 100000 || !src.key_times || !src.x_positions || !src.y_positions) return 0;
  for (int32_t i = 1; i < k; ++i)
    if (!(src.key_times[i] >= src.key_times[i - 1])) return 0;
  double *keys = new (std::nothrow) double[size_t(k) * 3];
  if (!keys) return 0;
  std::memcpy(keys, src.key_times, sizeof(double) * size_t(k));
  std::memcpy(keys + k, src.x_positions, sizeof(double) * size_t(k));
  std::memcpy(keys + 2 * k, src.y_positions, sizeof(double) * size_t(k));
  const double *rows[3] = {keys, keys + k, keys + 2 * k};
  t.table.clear();
  if (!t.table.set_keys(k, 2, rows)) {
    delete[] keys;
    ocean_report("unable to allocate key frames ");
    return 0;
  }
  delete[] t.keys;
  t.keys = keys;
  // This also copies the caller's pointers, so the next three lines must redirect them to the
  // owned block.
  t.copy = src;
  t.copy.key_times = keys;
  t.copy.x_positions = keys + k;
  t.copy.y_positions = keys + 2 * k;
  return 1;
}

void PGOceanSurfaceElement_disturbance_grid::free_track(Track &t) {
  t.table.clear();
  delete[] t.keys;
  t.keys = nullptr;
}

int32_t PGOceanSurfaceElement_disturbance_grid::add_track(const BoatTrack &track) {
  if (track_count_ >= kMaxTracks) return 0;
  Track *t = new (std::nothrow) Track();
  if (!t) return 0;
  t->keys = nullptr;
  if (!fill_track(*t, track)) {
    delete t;
    return 0;
  }
  // Ids start at 1, leaving 0 to mean failure, and deleting a track does not free its id for
  // reuse.
  t->id = ++last_track_id_;
  tracks_[track_count_++] = t;
  return t->id;
}

int32_t PGOceanSurfaceElement_disturbance_grid::delete_track(int32_t id) {
  for (int32_t i = 0; i < track_count_; ++i) {
    if (tracks_[i]->id != id) continue;
    free_track(*tracks_[i]);
    delete tracks_[i];
    // Closes the gap so the first track_count_ slots stay filled, as the loops over tracks_
    // require.
    for (int32_t k = i + 1; k < track_count_; ++k) tracks_[k - 1] = tracks_[k];
    tracks_[--track_count_] = nullptr;
    return id;
  }
  return 0;
}

int32_t PGOceanSurfaceElement_disturbance_grid::change_track(int32_t id, const BoatTrack &track) {
  for (int32_t i = 0; i < track_count_; ++i) {
    if (tracks_[i]->id != id) continue;
    if (!fill_track(*tracks_[i], track)) {
      // fill_track may already have cleared the table, so a track that cannot be changed is
      // removed; the caller's id is then no longer valid.
      delete_track(id);
      return 0;
    }
    return id;
  }
  return 0;
}

// ---------------------------------------------------------------------------

PGOceanSurfaceElement_displacement_grid::PGOceanSurfaceElement_displacement_grid(
    const DisplacementGridElementParams &p)
    : PGOceanSurfaceElement(p), x_(p.x), y_(p.y), angle_(p.angle) {
  type_ = -8;
  lattice_placement_offset(nx_, ny_, dx_, dy_, x_, y_, angle_, &ox_, &oy_);
}

void PGOceanSurfaceElement_displacement_grid::get_origin(const double *, double *ox, double *oy) {
  *ox = ox_;
  *oy = oy_;
}

void PGOceanSurfaceElement_displacement_grid::set_placement(const double *x, const double *y,
                                                            const double *angle) {
  x_ = *x;
  y_ = *y;
  angle_ = *angle;
  // The offset depends on all three values, so it is recomputed whenever they change.
  lattice_placement_offset(nx_, ny_, dx_, dy_, x_, y_, angle_, &ox_, &oy_);
}

}  // namespace osmira
