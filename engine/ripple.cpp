/*
 * Models a wave that depends only on the distance from a centre and on the time since it began.
 * generate_kspace fills amplitudes over radial wave numbers, evolve_to_time gives each its phase
 * and sums them with Bessel weights into profile_, and the height functions interpolate that
 * profile. The calls are needed in that order, since each stage reads what the one before stored.
 * scratch_ is shared by evolve_to_time and get_acceleration, so the two must not run at the same
 * time on one element.
 */
#include "engine/ripple.h"

#include "engine/numeric_constants.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/interpolation.h"

namespace osmira {

namespace {
// Largest sample count whose Bessel terms are tabled (16 MB of floats).
constexpr int32_t kMaxTabled = 2048;
}  // namespace

// Uses a ratio of polynomials in x squared below 8 and a damped cosine and sine beyond. There z =
// 8 / ax is at most 1, which keeps the polynomial argument within 0 to 1.
double bessel_j0(double x) {
  double ax = std::fabs(x);
  if (ax < 8.0) {
    double y = x * x;
    double a1 =
        57568490574.0 +
        y * (-13362590354.0 +
             y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    double a2 =
        57568490411.0 +
        y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y * 1.0))));
    return a1 / a2;
  }
  double z = 8.0 / ax;
  double y = z * z;
  double xx = ax - 0.785398164;
  double a1 = 1.0 + y * (-0.1098628627e-2 +
                         y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
  double a2 =
      -0.1562499995e-1 +
      y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934935152e-7)));
  return std::sqrt(0.636619772 / ax) * (std::cos(xx) * a1 - z * std::sin(xx) * a2);
}

PGOceanSurfaceElement_ripple::PGOceanSurfaceElement_ripple(const RippleElementParams &p)
    : PGOceanSurfaceElement(p),
      radius_(p.radius),
      velocity_(p.impact_velocity),
      impact_time_(p.impact_time),
      rate_(p.expansion_rate),
      rescale_(p.linear_rescale),
      xc_(p.x_impact_location),
      yc_(p.y_impact_location) {
  type_ = -4;
  n_ = nx_;
  dr_ = dx_;
  if (sizes_ok()) {
    // The last wave number, (n_ - 1) * dk_, equals kmax_: with 101 samples at 0.5, dk_ is pi / 50
    // and kmax_ is 2 pi.
    dk_ = kPi / (dr_ * (n_ - 1));
    kmax_ = kPi / dr_;
    inv_dr_ = 1.0 / dr_;
    allocate_arrays(n_);
  }
}

PGOceanSurfaceElement_ripple::~PGOceanSurfaceElement_ripple() { free_arrays(); }

bool PGOceanSurfaceElement_ripple::sizes_ok() const {
  return n_ >= kMinSamples && n_ <= kMaxSamples && positive_finite(dr_);
}

void PGOceanSurfaceElement_ripple::free_arrays() {
  delete[] amplitude_;
  delete[] profile_;
  delete[] scratch_;
  delete[] bessel_;
  amplitude_ = profile_ = scratch_ = bessel_ = nullptr;
}

// Builds the new arrays before freeing the old, so a failure returns 0 with the element unchanged.
// Above kMaxTabled a null table is no failure: radial_sum then evaluates the terms directly.
int PGOceanSurfaceElement_ripple::allocate_arrays(int32_t n) {
  float *a = new (std::nothrow) float[n]();
  float *p = new (std::nothrow) float[n]();
  float *s = new (std::nothrow) float[n]();
  float *b = nullptr;
  if (n <= kMaxTabled) b = new (std::nothrow) float[size_t(n) * size_t(n)];
  if (!a || !p || !s || (n <= kMaxTabled && !b)) {
    delete[] a;
    delete[] p;
    delete[] s;
    delete[] b;
    return 0;
  }
  if (b) {
    // The argument j dk i dr of every term is pi i j / (n - 1): the table
    // depends on the sample count alone.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        b[size_t(i) * n + j] = float(bessel_j0(kPi * double(i) * j / (n - 1)));
  }
  free_arrays();
  amplitude_ = a;
  profile_ = p;
  scratch_ = s;
  bessel_ = b;
  return 1;
}

// The amplitudes depend on radius_, velocity_ and dk_, so this must run again after
// reset_from_record but not after set_parameters.
int PGOceanSurfaceElement_ripple::generate_kspace() {
  if (!amplitude_ || !profile_ || !scratch_) return 0;
  for (int32_t j = 0; j < n_; ++j) {
    double k = j * dk_;
    amplitude_[j] = float(0.5 * radius_ * radius_ * std::exp(-radius_ * radius_ * k * k / 4.0) *
                          std::sqrt(k * 0.03244749094728732) * velocity_);
    if (!std::isfinite(amplitude_[j])) amplitude_[j] = 0.0f;
  }
  return 1;
}

// out must not overlap s, which is read again in full for each radius.
void PGOceanSurfaceElement_ripple::radial_sum(const float *s, float *out) const {
  for (int32_t i = 1; i < n_; ++i) {
    double sum = 0.0;
    if (bessel_) {
      const float *row = bessel_ + size_t(i) * n_;
      for (int32_t j = 0; j < n_; ++j) sum += double(row[j]) * s[j];
    } else {
      for (int32_t j = 0; j < n_; ++j) sum += bessel_j0(j * dk_ * i * dr_) * s[j];
    }
    out[i] = float(dk_ * sum);
  }
  // Sample 0 continues the straight line through the next two: 5 and 4 give 6.
  out[0] = 2.0f * out[1] - out[2];
}

int PGOceanSurfaceElement_ripple::evolve_to_time(double time) {
  if (!profile_ || !scratch_ || !amplitude_) return 0;
  double tau = (time - impact_time_) * rate_;
  // Written as a negation so that a NaN time also gives a flat profile.
  if (!(tau >= 0.0)) {
    std::memset(profile_, 0, sizeof(float) * size_t(n_));
    return 1;
  }
  for (int32_t j = 0; j < n_; ++j)
    scratch_[j] = float(std::sin(std::sqrt(j * dk_ * 9.81) * tau) * amplitude_[j]);
  radial_sum(scratch_, profile_);
  return 1;
}

// Indices outside the profile add nothing, so samples past its end count as zero.
double PGOceanSurfaceElement_ripple::profile_at(const float *prof, double r) const {
  int32_t idx[2];
  double w[2];
  int count = linear_weights(r, inv_dr_, idx, w);
  double sum = 0.0;
  for (int k = 0; k < count; ++k)
    if (idx[k] >= 0 && idx[k] < n_) sum += w[k] * prof[idx[k]];
  return sum;
}

double PGOceanSurfaceElement_ripple::height_at_radius(double r) const {
  if (!profile_) return 0.0;
  double d = n_ * dr_;
  if (r > d) return 0.0;
  double sum = profile_at(profile_, r);
  if (r <= 0.9 * d) return rescale_ * sum;
  // Fades the last tenth of the radius to zero, so the cut at d leaves no step: at 0.95 d, c is
  // 0.5 and the factor 0.75.
  double c = (r - 0.9 * d) / (0.1 * d);
  return rescale_ * sum * (1.0 - c * c);
}

double PGOceanSurfaceElement_ripple::height_at(double x, double y) const {
  return height_at_radius(std::sqrt(x * x + y * y));
}

void PGOceanSurfaceElement_ripple::update_heights() {
  if (!data_ || !profile_) return;
  // data_ receives n_ samples along the radius, not an nx by ny grid.
  for (int32_t i = 0; i < n_; ++i) data_[i] = float(height_at_radius(i * dr_));
}

void PGOceanSurfaceElement_ripple::get_origin(const double *, double *ox, double *oy) {
  *ox = -xc_;
  *oy = -yc_;
}

void PGOceanSurfaceElement_ripple::set_parameters(const double *impact_time, const double *x,
                                                  const double *y, const double *expansion_rate,
                                                  const double *linear_rescale) {
  impact_time_ = *impact_time;
  xc_ = *x;
  yc_ = *y;
  rate_ = *expansion_rate;
  rescale_ = *linear_rescale;
}

int PGOceanSurfaceElement_ripple::reset_from_record(const RippleElementParams &p) {
  int32_t n = p.nx;
  double dr = p.dx;
  if (n < kMinSamples || n > kMaxSamples || !positive_finite(dr)) return 0;
  // An unchanged sample count keeps the arrays, even if the spacing differs, because the Bessel
  // table does not depend on dr_.
  if (n != n_ || !profile_) {
    // The new arrays are made before the old ones go.
    int32_t old = n_;
    n_ = n;
    if (!allocate_arrays(n)) {
      n_ = old;
      return 0;
    }
  }
  nx_ = n;
  ny_ = p.ny;
  dx_ = p.dx;
  dy_ = p.dy;
  data_ = p.data;
  radius_ = p.radius;
  velocity_ = p.impact_velocity;
  impact_time_ = p.impact_time;
  rate_ = p.expansion_rate;
  rescale_ = p.linear_rescale;
  xc_ = p.x_impact_location;
  yc_ = p.y_impact_location;
  dr_ = dr;
  dk_ = kPi / (dr_ * (n_ - 1));
  kmax_ = kPi / dr_;
  inv_dr_ = 1.0 / dr_;
  return 1;
}

void PGOceanSurfaceElement_ripple::get_acceleration(float *out, const double *time, const double *,
                                                    const double *, const double *) {
  if (!out || !amplitude_ || !scratch_) return;
  // A separate profile leaves the heights in profile_ untouched.
  float *prof = new (std::nothrow) float[n_];
  if (!prof) {
    ocean_report("unable to allocate space for ripple evolution ");
    ocean_report("Out of Memory");
    return;
  }
  double tau = (*time - impact_time_) * rate_;
  if (!(tau >= 0.0)) {
    std::memset(prof, 0, sizeof(float) * size_t(n_));
  } else {
    for (int32_t j = 0; j < n_; ++j) {
      double k = j * dk_;
      // Second derivative in tau of the term summed by evolve_to_time: the squared frequency 9.81
      // k comes down with a minus sign.
      scratch_[j] = float(-9.81 * k * std::sin(std::sqrt(9.81 * k) * tau) * amplitude_[j]);
    }
    radial_sum(scratch_, prof);
  }
  for (int32_t j = 0; j < ny_; ++j) {
    for (int32_t i = 0; i < nx_; ++i) {
      // Node nx_ / 2 lies at x = 0: with four columns, x runs from -2 to 1 spacings.
      double x = (i - nx_ / 2) * dx_, y = (j - ny_ / 2) * dy_;
      // tau is time scaled by rate_, so two time derivatives bring out rate_ squared.
      out[i + size_t(j) * nx_] = float(profile_at(prof, std::sqrt(x * x + y * y)) * rate_ * rate_);
    }
  }
  delete[] prof;
}

}  // namespace osmira
