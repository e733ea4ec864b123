/*
 * Animates ocean height fields on a rectangular lattice. The base element stores the lattice, loop
 * settings and a pointer to the height array, while the spectral element generates waves in it.
 * draw_initial_state fixes random components; build_cache scales them by the spectrum and stores
 * their frequencies; evolve_to_time rotates them to a given time and leaves a half spectrum in
 * data_, which update_heights transforms in place into heights. These calls must come in that
 * order, and the evolved_ flag guards the last step. Changes to loop period or travel direction
 * invalidate the cache, which the next evolve_to_time rebuilds.
 */
#include "engine/wave_element.h"

#include "engine/cpu_features.h"
#include "engine/double_rounding.h"
#include "engine/numeric_constants.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/diagnostics.h"
#include "engine/fourier_transform.h"
#include "engine/sgi_image.h"

namespace osmira {

namespace {

// Largest side and point count a lattice may have: 4096 x 4096 floats per
// array keeps every element well inside the memory of a 32-bit host.
constexpr int32_t kMaxSide = 16384;
// Limits the product as well as the sides: 16384 x 1024 is exactly 2^24 and passes, 16384 x 2048
// does not.
constexpr int64_t kMaxPoints = int64_t(1) << 24;
// Odd prime factors above this are refused by the transform.
constexpr int32_t kMaxOddFactor = 100;

bool side_ok(int32_t n) {
  // The half spectrum relies on a middle column and row at n / 2, so odd sides are refused.
  if (n < 4 || n > kMaxSide || (n & 1)) return false;
  int32_t m = n;
  while ((m & 1) == 0) m >>= 1;
  for (int32_t f = 3; f * f <= m; f += 2) {
    while (m % f == 0) {
      if (f > kMaxOddFactor) return false;
      m /= f;
    }
  }
  // What remains after the division is 1 or the largest odd prime factor. 388 = 4 x 97 passes,
  // while 202 = 2 x 101 is refused.
  return m <= kMaxOddFactor;
}

namespace plain {
// The same kernel source is included once per namespace, and these macros set how that copy
// rounds. x87 registers can carry more precision than the declared type, so this copy goes through
// as_double and as_float.
#define RD(x) as_double(x)
#define RF(x) as_float(x)
#include "engine/wave_kernels.inc"
#undef RD
#undef RF
}  // namespace plain

#if defined(__i386__) && defined(__GNUC__) && !defined(__SSE2__) && !defined(__clang__)
// The SSE2 copy, for the processors that have it: its arithmetic in SSE
// registers rounds as on x86-64.  Internal linkage, like the transform's
// (scripts/check_windows.sh finds its SSE instructions by this namespace).
#pragma GCC push_options
#pragma GCC target("sse2,fpmath=sse")
namespace sse_lanes {
// SSE arithmetic already rounds to the declared type, so nothing needs to be added.
#define RD(x) (x)
#define RF(x) (x)
#include "engine/wave_kernels.inc"
#undef RD
#undef RF
}  // namespace sse_lanes
#pragma GCC pop_options
#define OSMIRA_WAVE_SSE2_COPY 1
#endif

// Called through pointers: the SSE2 copy's functions then keep the usual
// calling convention (no arguments in SSE registers).
struct WaveKernels {
  void (*sincos_run)(const double *w, double t, float *c, float *s, int32_t n);
  void (*rotate_run)(const float *a, float *d, const uint8_t *up, const float *cs, const float *sn,
                     int32_t n);
};

const WaveKernels kPlainWaveKernels = {plain::sincos_run, plain::rotate_run};
#if defined(OSMIRA_WAVE_SSE2_COPY)
const WaveKernels kSseWaveKernels = {sse_lanes::sincos_run, sse_lanes::rotate_run};
#endif

// Builds without the SSE2 copy have only the plain kernels. Where both exist the choice is made at
// run time, so one binary also runs on processors lacking SSE2.
const WaveKernels &wave_kernels() {
#if defined(OSMIRA_WAVE_SSE2_COPY)
  if (engine_vector_kernels()) return kSseWaveKernels;
#endif
  return kPlainWaveKernels;
}

}  // namespace

void ocean_report(const char *text) { no_op(text, 0, 0); }

double quantise_frequency(double omega, int32_t loop_flag, double period) {
  if (!loop_flag) return omega;
  if (!(period > 0.0)) return 0.0;
  // Moves the frequency up to the next whole number of cycles per period, so the sea repeats
  // exactly after it. For omega = 2 and a period of 10 there are 3.18 cycles; these become 4,
  // giving 2.513. A frequency of 0 becomes one cycle.
  return (1.0 - std::trunc(-omega * period * kOneOverTwoPi9)) * kTwoPi9 / period;
}

bool lattice_size_ok(int32_t nx, int32_t ny, const char *who) {
  bool ok = side_ok(nx) && side_ok(ny) && int64_t(nx) * int64_t(ny) <= kMaxPoints;
  if (!ok) {
    ocean_report(who);
    ocean_report("refused lattice size");
  }
  return ok;
}

// Heights are real only if opposite wavenumbers are complex conjugates. Columns 0 and nkx - 1
// contain both members of such pairs, so the upper rows are overwritten from the lower ones: with
// nky = 8, row 5 becomes the conjugate of row 3. The points that are their own partners lose their
// imaginary part, and the zeroed first component keeps the mean height at 0.
void make_half_spectrum_real(float *c, int32_t nkx, int32_t nky) {
  auto at = [&](int32_t kx, int32_t ky) { return c + 2 * (int64_t(kx) + int64_t(nkx) * ky); };
  at(0, 0)[0] = 0.0f;
  at(0, 0)[1] = 0.0f;
  at(0, nky / 2)[1] = 0.0f;
  at(nkx - 1, 0)[1] = 0.0f;
  at(nkx - 1, nky / 2)[1] = 0.0f;
  for (int32_t ky = 1; ky < nky / 2; ++ky) {
    for (int32_t kx : {int32_t(0), nkx - 1}) {
      const float *src = at(kx, ky);
      float *dst = at(kx, nky - ky);
      dst[0] = src[0];
      dst[1] = -src[1];
    }
  }
}

// ---------------------------------------------------------------------------

PGOceanSurfaceElement::PGOceanSurfaceElement(const PGOceanElementParams &p)
    : nx_(p.nx),
      ny_(p.ny),
      dx_(p.dx),
      dy_(p.dy),
      data_(p.data),
      loop_flag_(p.loop_flag),
      loop_period_(p.loop_period) {
  // Copies the full size of name_, so p.name must be at least that large; the last byte is then
  // forced to end the string.
  std::memcpy(name_, p.name, sizeof name_);
  name_[sizeof name_ - 1] = '\0';
}

PGOceanSurfaceElement::~PGOceanSurfaceElement() = default;

// Cuts text that does not fit and returns the bytes stored including the terminator, or 0 for
// null.
int PGOceanSurfaceElement::set_name(const char *text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  if (n > sizeof name_ - 1) n = sizeof name_ - 1;
  std::memcpy(name_, text, n);
  name_[n] = '\0';
  return int(n) + 1;
}

void PGOceanSurfaceElement::get_grid_size(int32_t *nx, int32_t *ny, double *dx, double *dy) {
  *nx = nx_;
  *ny = ny_;
  *dx = dx_;
  *dy = dy_;
}

// The period is not checked here; for one of zero or less, quantise_frequency answers 0 and the
// waves stand still.
void PGOceanSurfaceElement::set_loop_period(const double *period) {
  loop_flag_ = 1;
  loop_period_ = *period;
}

void PGOceanSurfaceElement::clear_loop_period() { loop_flag_ = 0; }

void PGOceanSurfaceElement::get_origin(const double *, double *ox, double *oy) {
  *ox = nx_ * dx_ / 2.0;
  *oy = ny_ * dy_ / 2.0;
}

int PGOceanSurfaceElement::evolve_to_time(double) { return 1; }

namespace {
void zero_heights(float *data, int32_t nx, int32_t ny) {
  if (data) std::memset(data, 0, sizeof(float) * size_t(nx) * size_t(ny));
}
}  // namespace

void PGOceanSurfaceElement::update_heights() { zero_heights(data_, nx_, ny_); }

void PGOceanSurfaceElement::get_acceleration(float *out, const double *, const double *,
                                             const double *, const double *) {
  if (out) std::memset(out, 0, sizeof(float) * size_t(nx_) * size_t(ny_));
}

// Kinds without a potential of their own answer 0, whatever their own
// update_heights does.
void PGOceanSurfaceElement::get_velocity_potential(const double *) {
  zero_heights(data_, nx_, ny_);
}

int PGOceanSurfaceElement::write_sgi_image(const char *file, const double *low,
                                           const double *high) {
  // data_ must hold heights at this point. After evolve_to_time alone a spectral element still has
  // its spectrum there, so update_heights comes first.
  if (!data_) return 0;
  int32_t counts[2] = {nx_, ny_};
  if (!write_sgi_header(file, counts, 1)) return 0;
  return write_sgi_channel(file, 0, data_, counts, *low, *high);
}

// ---------------------------------------------------------------------------

PGOceanSpectralElement::PGOceanSpectralElement(const PGOceanElementParams &p)
    : PGOceanSurfaceElement(p), seed_(p.random_seed) {
  // Real heights need only the columns 0..nx/2. Stored as pairs they take nx + 2 floats per row,
  // so data_ must have room for (nx + 2) * ny floats, more than the heights themselves fill.
  nkx_ = nx_ / 2 + 1;
  nky_ = ny_;
  dkx_ = 1.0 / (nx_ * dx_);
  dky_ = 1.0 / (ny_ * dy_);
  dkxdky_ = dkx_ * dky_;
  // One step below the highest wavenumber the spacing can represent, and the smaller of the two
  // axes. For 256 points 1 m apart it is 0.5 - 1/256 = 0.496 cycles per metre.
  double kmx = 1.0 / (2.0 * dx_) - dkx_;
  double kmy = 1.0 / (2.0 * dy_) - dky_;
  kmax_ = kmx < kmy ? kmx : kmy;
}

PGOceanSpectralElement::~PGOceanSpectralElement() {
  delete[] initial_;
  release_cache();
}

// Pointers are reset to null because build_cache allocates only those that are null.
void PGOceanSpectralElement::release_cache() {
  delete[] amplitude_;
  delete[] omega_;
  delete[] upwind_;
  amplitude_ = nullptr;
  omega_ = nullptr;
  upwind_ = nullptr;
  cache_valid_ = false;
}

void PGOceanSpectralElement::set_loop_period(const double *period) {
  PGOceanSurfaceElement::set_loop_period(period);
  // The cached frequencies were quantised with the old loop setting.
  invalidate_cache();
}

void PGOceanSpectralElement::clear_loop_period() {
  PGOceanSurfaceElement::clear_loop_period();
  invalidate_cache();
}

void PGOceanSpectralElement::set_travel_direction(double angle) {
  // An unchanged angle keeps the cache and spares a rebuild.
  if (angle == dir_angle_) return;
  dir_angle_ = angle;
  dir_cos_ = std::cos(angle);
  dir_sin_ = std::sin(angle);
  invalidate_cache();
}

// Rows past the middle hold negative wavenumbers in the transform's order: with 8 rows, row 4 is 4
// steps and row 5 is -3 steps.
double PGOceanSpectralElement::row_ky(int32_t row) const {
  return row <= nky_ / 2 ? row * dky_ : -(nky_ - row) * dky_;
}

float PGOceanSpectralElement::get_value_at(int32_t i, int32_t j) const {
  if (!data_ || i < 0 || j < 0 || i >= nx_ || j >= ny_) return 0.0f;
  return data_[i + int64_t(j) * nx_];
}

int PGOceanSpectralElement::draw_initial_state(Draw draw, const char *who) {
  size_t count = size_t(nkx_) * size_t(nky_) * 2;
  // The new array is zeroed and replaces the old one only at the end, so a failed allocation keeps
  // the previous state, and an element without a spectrum gets all zeros.
  float *fresh = new (std::nothrow) float[count]();
  if (!fresh) {
    ocean_report(who);
    ocean_report("unable to allocate initial state array ");
    return 0;
  }
  if (has_spectrum()) {
    rng_.set_type(902);
    // Seeding again before drawing makes the same seed and lattice give the same sea on each call.
    rng_.seed(seed_);
    if (draw == Draw::gaussian) {
      // Real and imaginary part each get half the variance, so the mean squared magnitude is the
      // cell area dkx * dky. The other branch gives that magnitude to every component exactly and
      // randomises only the phase.
      double b = std::sqrt(dkxdky_ * 0.5);
      for (size_t i = 0; i < count; ++i) fresh[i] = float(rng_.gaussian() * b);
    } else {
      double r = std::sqrt(dkxdky_);
      for (size_t i = 0; i < count; i += 2) {
        double phi = kTwoPi9 * rng_.uniform();
        fresh[i] = float(r * std::cos(phi));
        fresh[i + 1] = float(r * std::sin(phi));
      }
    }
    make_half_spectrum_real(fresh, nkx_, nky_);
  }
  delete[] initial_;
  initial_ = fresh;
  invalidate_cache();
  return 1;
}

// Needs initial_, which evolve_to_time checks before calling. Arrays from an earlier build are
// reused, since the lattice size they depend on is not changed in this class.
int PGOceanSpectralElement::build_cache() {
  size_t count = size_t(nkx_) * size_t(nky_);
  // Frequency depends only on the length of the wavenumber, so rows with opposite ky share it and
  // only nky / 2 + 1 rows are stored.
  size_t pairs = size_t(nkx_) * size_t(nky_ / 2 + 1);
  if (!amplitude_) amplitude_ = new (std::nothrow) float[count * 2];
  if (!omega_) omega_ = new (std::nothrow) double[pairs];
  if (!upwind_) upwind_ = new (std::nothrow) uint8_t[count];
  if (!amplitude_ || !omega_ || !upwind_) {
    release_cache();
    ocean_report("unable to allocate spectral cache ");
    ocean_report("Out of Memory");
    return 0;
  }
  const double two_pi = kTwoPi;
  bool spectral = has_spectrum();
  omega_max_ = 0.0;
  for (int32_t row = 0; row < nky_; ++row) {
    double ky = row_ky(row);
    double Ky = two_pi * ky;
    for (int32_t col = 0; col < nkx_; ++col) {
      size_t i = size_t(col) + size_t(nkx_) * row;
      double kx = col * dkx_;
      double Kx = two_pi * kx;
      double p = spectral ? spectral_power(kx, ky) : 0.0;
      // A negative, infinite or NaN power fails the test and leaves the component at zero, so it
      // cannot spread through the transform.
      float a = (p > 0.0 && p < 1e300) ? float(std::sqrt(p)) : 0.0f;
      amplitude_[2 * i] = initial_[2 * i] * a;
      amplitude_[2 * i + 1] = initial_[2 * i + 1] * a;
      // Components heading against the travel direction are flagged so that their phase turns the
      // other way.
      upwind_[i] = (Kx * dir_cos_ + Ky * dir_sin_ >= 0.0) ? 0 : 1;
      if (row <= nky_ / 2) {
        double w =
            quantise_frequency(deep_water_omega(Kx * Kx + Ky * Ky), loop_flag_, loop_period_);
        omega_[size_t(col) + size_t(nkx_) * row] = w;
        if (std::fabs(w) > omega_max_) omega_max_ = std::fabs(w);
      }
    }
  }
  cache_valid_ = true;
  return 1;
}

// dst = src * (cos wt - i s sin wt) for every component; rows r and nky - r
// share their frequencies.
void PGOceanSpectralElement::rotate_components(const float *src, float *dst, double time) const {
  // Scratch of two rows of sines and cosines on the stack for the common
  // sizes, else computed one value at a time.
  constexpr int32_t kRun = 256;
  float cs[kRun], sn[kRun];
  const WaveKernels &kernels = wave_kernels();
  // The kernels are used only while the largest phase stays below 1e9. Beyond that, the slower
  // loop first reduces each phase with fmod.
  bool fast = std::fabs(time) * omega_max_ < 1.0e9;
  for (int32_t r = 0; r <= nky_ / 2; ++r) {
    int32_t rows[2] = {r, nky_ - r};
    // The first and middle rows have no partner. With 8 rows, r = 3 serves rows 3 and 5, while r =
    // 0 and r = 4 serve only themselves.
    int32_t nrows = (r == 0 || r == nky_ / 2) ? 1 : 2;
    const double *w = omega_ + size_t(nkx_) * r;
    for (int32_t c0 = 0; c0 < nkx_; c0 += kRun) {
      int32_t n = nkx_ - c0 < kRun ? nkx_ - c0 : kRun;
      if (fast) {
        kernels.sincos_run(w + c0, time, cs, sn, n);
      } else {
        for (int32_t k = 0; k < n; ++k) {
          double ph = std::fmod(w[c0 + k] * time, kTwoPi);
          cs[k] = float(std::cos(ph));
          sn[k] = float(std::sin(ph));
        }
      }
      for (int32_t h = 0; h < nrows; ++h) {
        size_t base = size_t(nkx_) * rows[h] + c0;
        const float *a = src + 2 * base;
        float *d = dst + 2 * base;
        kernels.rotate_run(a, d, upwind_ + base, cs, sn, n);
      }
    }
  }
}

int PGOceanSpectralElement::evolve_to_time(double time) {
  // Cleared first, so that after a failed call update_heights does nothing.
  evolved_ = false;
  if (!initial_ || !data_ || !std::isfinite(time)) return 0;
  if (!cache_valid_ && !build_cache()) return 0;
  // Starts from the cached amplitudes and not from the last result, so times may come in any order
  // and errors do not build up.
  rotate_components(amplitude_, data_, time);
  make_half_spectrum_real(data_, nkx_, nky_);
  evolved_ = true;
  return 1;
}

void PGOceanSpectralElement::transform_to_heights(float *a) const {
  fft_real_2d(a, nx_, ny_, -1);
  double m = height_rescale();
  if (m != 1.0) {
    // Covers the padded length of nx + 2 floats per row, the whole buffer the transform works in.
    size_t count = size_t(nx_ + 2) * size_t(ny_);
    float f = float(m);
    for (size_t i = 0; i < count; ++i) a[i] *= f;
  }
}

void PGOceanSpectralElement::update_heights() {
  if (!evolved_) return;
  // A second call without a new evolve_to_time would otherwise transform heights as if they were a
  // spectrum.
  evolved_ = false;
  transform_to_heights(data_);
}

// Calls fn(index, kx, ky, omega unquantised, s, re, im) with every initial
// component rotated to the time, computed directly (no cache).
template <class Fn>
void PGOceanSpectralElement::for_each_rotated(double time, Fn fn) const {
  for (int32_t row = 0; row < nky_; ++row) {
    double ky = row_ky(row);
    for (int32_t col = 0; col < nkx_; ++col) {
      size_t i = size_t(col) + size_t(nkx_) * row;
      double kx = col * dkx_;
      double Kx = kTwoPi * kx, Ky = kTwoPi * ky;
      double w0 = deep_water_omega(Kx * Kx + Ky * Ky);
      double w = quantise_frequency(w0, loop_flag_, loop_period_);
      double s = (Kx * dir_cos_ + Ky * dir_sin_ >= 0.0) ? 1.0 : -1.0;
      double c = std::cos(w * time), sn = s * std::sin(w * time);
      double re = initial_[2 * i], im = initial_[2 * i + 1];
      // Product of the component and cos(wt) - i s sin(wt), the same rotation as in
      // rotate_components.
      fn(i, kx, ky, w0, s, re * c + im * sn, im * c - re * sn);
    }
  }
}

void PGOceanSpectralElement::get_acceleration(float *out, const double *time, const double *lx,
                                              const double *ly, const double *t_avg) {
  // Unlike the base version, which clears nx * ny floats, this one uses out as the spectrum buffer
  // and needs (nx + 2) * ny floats. data_ and evolved_ are left alone.
  if (!out || !initial_) return;
  auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; };
  for_each_rotated(*time,
                   [&](size_t i, double kx, double ky, double, double, double re, double im) {
                     double k2 = kx * kx + ky * ky;
                     double p = has_spectrum() ? spectral_power(kx, ky) : 0.0;
                     // 96.2361 is 9.81 squared, so each amplitude is scaled by minus 9.81 times
                     // its angular wavenumber. The sinc factors average over lengths lx and ly:
                     // with lx = 2 and kx = 0.25 the factor is sinc(pi / 2) = 0.637, and a length
                     // of 0 changes nothing.
                     double f = -kTwoPi7 * std::sqrt(96.2361 * (p > 0.0 ? p : 0.0) * k2) *
                                sinc(kPi10 * *lx * kx) * sinc(kPi10 * *ly * ky);
                     if (*t_avg > 0.0) f *= sinc(kPi10 * *t_avg * std::sqrt(61.63804786167 * k2));
                     out[2 * i] = float(re * f);
                     out[2 * i + 1] = float(im * f);
                   });
  make_half_spectrum_real(out, nkx_, nky_);
  transform_to_heights(out);
}

void PGOceanSpectralElement::get_velocity_potential(const double *time) {
  if (!data_ || !initial_) return;
  // The potential replaces the contents of data_, so a pending spectrum is dropped and a later
  // update_heights will not transform the result again.
  evolved_ = false;
  for_each_rotated(*time,
                   [&](size_t i, double kx, double ky, double w0, double s, double re, double im) {
                     // times i s / omega, and the potential's spectral factor
                     double g = w0 > 0.0 ? s / w0 : 0.0;
                     double p = has_spectrum() ? spectral_power(kx, ky) : 0.0;
                     double f = -9.81 * std::sqrt(p > 0.0 ? p : 0.0);
                     data_[2 * i] = float(-im * g * f);
                     data_[2 * i + 1] = float(re * g * f);
                   });
  make_half_spectrum_real(data_, nkx_, nky_);
  ocean_report("upgrading potential field ");
  transform_to_heights(data_);
}

}  // namespace osmira
