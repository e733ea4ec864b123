#include "engine/atmosphere_optics.h"

#include "engine/exp_fast.h"
#include "engine/numeric_constants.h"

#include <atomic>
#include <cmath>

namespace osmira {

namespace {

const double kUnbounded = 99999999.0;
const double kInvFourPi = kOneOverFourPiPhase;
const double kMolScaleHeight = 8000.0;
const double kSunCosineScale = 1.0758874153319637e-05;

// Path integral of the layer density along a ray, in units of the density at
// its start: the optical depth is this times the layer's vertical depth.
double path_integral(bool unbounded, double s, double dz, double height) {
  if (unbounded) return dz > 0.0 ? 1.0 / dz : kUnbounded;
  const double a = s * dz / height;
  if (std::fabs(a) >= 0.001) return (1.0 - exp_fast(-a)) / dz;
  const double q = s / height;
  return q - dz * q * q / 2.0;
}

// Sunlight scattered along a ray by one exponential layer of scale height H
// and vertical depth tau per channel, for the sun cosine `sun` (slightly
// raised by the caller): the single-scattering integral with the sun's path
// taken from the ray's start, times the solar 15.
// rho is the layer's density at the ray's start, exp(-h / H).
template <class Ray>
void layer_integral(const Ray &ray, double rho, double height, const double tau[3], double sun,
                    double out[3]) {
  const double r = 1.0 - ray.dz / sun;
  const double p = path_integral(ray.unbounded, ray.s, ray.dz, height);
  for (int c = 0; c < 3; ++c) {
    const double x = rho * p * r * tau[c];
    const double log_j = -rho * tau[c] / sun;
    const double j = exp_fast(log_j);
    double sc = std::fabs(x) > 0.001 ? height / tau[c] * j * std::fabs((1.0 - exp_fast(-x)) / r)
                                     : height / tau[c] * j * std::fabs(rho * p * tau[c]);
    // A dense layer under a low sun: j underflows to 0 while exp(-x)
    // overflows.  Their product, the sun's and the view's attenuation
    // together, never exceeds 1, so it is formed as one exponential.
    if (!std::isfinite(sc)) sc = height / tau[c] * std::fabs((j - exp_fast(log_j - x)) / r);
    out[c] = sc * 15.0;
  }
}

}  // namespace

AtmosphereParams::AtmosphereParams()
    : mol_scattering_flag(1),
      haze_visibility(2000.0),
      haze_flag(0),
      haze_height(500.0),
      haze_diffusivity(0.9),
      mol_scattering_bias(4.0),
      sun_radiance_limit(1.0),
      sun_diameter(1.0),
      surface_height(-10.0),
      rainbow_flag(0),
      rainbow_radius(42.0 * kPi10 / 180.0),
      rainbow_strength(5.0),
      rainbow_overlap(1.0),
      rainbow_per_channel(0) {
  for (int c = 0; c < 3; ++c) {
    haze_color[c] = 1.0;
    rainbow_angle[c] = 42.0 * kPi10 / 180.0;
    rainbow_intensity[c] = 5.0;
    rainbow_width[c] = 0.25 * kPi10 / 180.0;
  }
}

void build_rainbow_bands(int32_t per_channel, double radius, double strength, double overlap,
                         const double angle[3], const double intensity[3], const double width[3],
                         RainbowBands *out) {
  if (!per_channel) {
    for (int c = 0; c < 3; ++c) out->intensity[c] = strength * 0.025;
    out->centre[0] = -std::cos(radius);
    out->centre[1] = -std::cos(radius - 0.013962634015555558 * overlap);
    out->centre[2] = -std::cos(radius - 0.02443460952722222 * overlap);
    const double hw = out->centre[1] - out->centre[2];
    for (int c = 0; c < 3; ++c) out->half_width[c] = hw;
  } else {
    for (int c = 0; c < 3; ++c) {
      out->intensity[c] = intensity[c] * 0.025;
      out->centre[c] = -std::cos(angle[c]);
      out->half_width[c] = std::fabs(std::cos(angle[c]) - std::cos(angle[c] + width[c])) + 1e-6;
    }
  }
}

double rainbow_band(double mu, double centre, double half_width, double intensity) {
  if (half_width == 0.0) return 0.0;
  const double x = (mu - centre) / half_width;
  const double e = -x * x / 2.0;
  if (e <= -8.0) return 0.0;
  return intensity * exp_fast(e);
}

double molecular_phase(double mu) { return (1.0 + 0.9324 * mu * mu) * 0.060709651179326155; }

double haze_phase(double g, double mu) {
  const double denom = 1.0 + g * g - 2.0 * g * mu;
  const double recip = denom > 0.0 ? 1.0 / (denom * std::sqrt(denom)) : kUnbounded;
  return (1.0 - g * g) * kInvFourPi * recip;
}

struct PGAtmosphereOptics::Ray {
  double h;  // height above the surface at the start
  double dz;
  double s;  // length; kUnbounded when unbounded
  bool unbounded;
  // The haze density at the start, exp(-h / haze height), formed once for
  // the transmittance and the in-scatter of the ray.
  mutable double haze_rho = 0.0;
  mutable bool haze_rho_known = false;
};

double PGAtmosphereOptics::haze_density(const Ray &ray) const {
  if (!ray.haze_rho_known) {
    ray.haze_rho = exp_fast(-ray.h / haze_scale_height_);
    ray.haze_rho_known = true;
  }
  return ray.haze_rho;
}

namespace {

// Each thread's last sun terms of the molecular light, exp(-tau / (m +
// 0.01)) per channel: the same for every ray under one sun. Keyed by the
// parameters' version, unique across objects, and the sun cosine.
struct SunTerms {
  uint64_t version;
  double m;
  double g[3];
};
thread_local SunTerms thread_sun_terms = {0, 0.0, {0, 0, 0}};
std::atomic<uint64_t> parameter_versions(0);

}  // namespace

PGAtmosphereOptics::PGAtmosphereOptics(const AtmosphereParams *params)
    : mode_(0),
      mol_scale_height_(kMolScaleHeight),
      mol_density_factor_(1.0),
      mol_exponent_(4.0),
      mol_depth_{0, 0, 0},
      haze_scale_height_(500.0),
      haze_extinction_(0),
      haze_depth_{0, 0, 0},
      haze_asymmetry_{0, 0, 0},
      rainbow_flag_(0),
      rainbow_(),
      surface_height_(0),
      sun_radiance_limit_(1.0),
      sun_size_(10.0) {
  if (params) set_parameters(params);
}

PGAtmosphereOptics::~PGAtmosphereOptics() {}

int32_t PGAtmosphereOptics::set_parameters(const AtmosphereParams *p) {
  const double centre[3] = {0.701, 0.535, 0.473};
  const double width[3] = {0.158, 0.085, 0.037};
  const double mean_wavelength = (centre[0] + centre[1] + centre[2]) / 3.0;

  const bool mol = p->mol_scattering_flag != 0;
  const bool haze = p->haze_flag != 0;
  mode_ = mol ? (haze ? 3 : 1) : (haze ? 4 : 0);
  version_ = ++parameter_versions;

  // Band means of the molecular extinction 1.07e-6 l^-b lm^(b - 4.1) per
  // metre over each channel's band, times the layer's scale height.
  mol_scale_height_ = kMolScaleHeight;
  mol_density_factor_ = 1.0;
  mol_exponent_ = p->mol_scattering_bias;
  const double b = mol_exponent_;
  const double depth_scale = mol_scale_height_ * mol_density_factor_;
  for (int c = 0; c < 3; ++c) {
    const double u = centre[c] + width[c] / 2.0;
    const double l = centre[c] - width[c] / 2.0;
    double mean;
    if (b == 4.1) {
      mean = (std::pow(l, -3.1) - std::pow(u, -3.1)) * 3.451612903225806e-07 / (u - l);
    } else if (b == 1.0) {
      mean = 1.07e-6 * (std::log(u) - std::log(l)) * std::pow(mean_wavelength, -3.1) / (u - l);
    } else {
      mean = 1.07e-6 / (b - 1.0) * (std::pow(l, 1.0 - b) - std::pow(u, 1.0 - b)) *
             std::pow(mean_wavelength, b - 4.1) / (u - l);
    }
    mol_depth_[c] = mean * depth_scale;
  }

  if (mode_ == 3 || mode_ == 4) {
    haze_scale_height_ = p->haze_height;
    // No visibility at all is the densest haze the engine represents.
    haze_extinction_ = p->haze_visibility > 0.0 ? 9400.0 / p->haze_visibility : kUnbounded;
    const double mean = (p->haze_color[0] + p->haze_color[1] + p->haze_color[2]) / 3.0;
    const double g = 1.0 - std::pow(10.0, -4.0 * p->haze_diffusivity);
    for (int c = 0; c < 3; ++c) {
      // A black haze colour has no hue to keep: it counts as grey.
      double n = mean > 0.0 ? p->haze_color[c] / mean : 1.0;
      if (n < 0.1) n = 0.1;
      haze_depth_[c] = haze_extinction_ * n * p->haze_height * 0.000106;
      haze_asymmetry_[c] = g;
    }
  }

  rainbow_flag_ = p->rainbow_flag;
  if (rainbow_flag_ != 0) {
    build_rainbow_bands(p->rainbow_per_channel, p->rainbow_radius, p->rainbow_strength,
                        p->rainbow_overlap, p->rainbow_angle, p->rainbow_intensity,
                        p->rainbow_width, &rainbow_);
  }
  surface_height_ = p->surface_height;
  sun_radiance_limit_ = p->sun_radiance_limit;
  sun_size_ = 10.0 * p->sun_diameter * p->sun_diameter;
  return 1;
}

// Clips a ray to the air above the surface.  Returns false when no part of it
// lies in the air: a start below the surface heading down, or a given length
// that ends before the ray has climbed to the surface.
bool PGAtmosphereOptics::prepare_ray(double z, double dz, const double *length, Ray *ray) const {
  const double given = *length;
  double h = z - surface_height_;
  double t;
  if (h >= 0.0)
    t = dz >= 0.0 ? -1.0 : -h / dz;
  else
    t = 0.0;
  ray->dz = dz;
  ray->unbounded = false;
  if (t != 0.0) {
    ray->h = h;
    if (t >= 0.0) {
      ray->s = (given > 0.0 && given < t) ? given : t;
    } else if (given > 0.0) {
      ray->s = given;
    } else {
      ray->s = kUnbounded;
      ray->unbounded = true;
    }
    return true;
  }
  if (dz <= 0.0) return false;
  const double climb = -h / dz;
  ray->h = 0.0;
  if (given > 0.0) {
    const double rest = given - climb;
    if (rest <= 0.0) return false;
    ray->s = rest;
  } else {
    ray->s = kUnbounded;
    ray->unbounded = true;
  }
  return true;
}

void PGAtmosphereOptics::ray_transmittance(const Ray &ray, double out[3]) const {
  const bool mol_only = mode_ == 1;
  // A haze layer of no height holds no haze: nothing is lost in it.
  if (mode_ == 0 || (!mol_only && !(haze_scale_height_ > 0.0))) {
    out[0] = out[1] = out[2] = 1.0;
    return;
  }
  const double height = mol_only ? mol_scale_height_ : haze_scale_height_;
  const double *depth = mol_only ? mol_depth_ : haze_depth_;
  const double rho = mol_only ? exp_fast(-ray.h / height) : haze_density(ray);
  const double p = path_integral(ray.unbounded, ray.s, ray.dz, height);
  for (int c = 0; c < 3; ++c) out[c] = exp_fast(-p * rho * depth[c]);
}

void PGAtmosphereOptics::ray_scatter(const Ray &ray, const double d[3], const double s[3],
                                     double out[3], const double *known_t) const {
  out[0] = out[1] = out[2] = 0.0;
  const double m = -s[2];
  if (m <= 0.0 || mode_ == 0) return;
  const double dz = ray.dz;
  double mol_integral[3] = {0, 0, 0};
  double haze_integral[3] = {0, 0, 0};
  const bool haze = (mode_ == 3 || mode_ == 4) && haze_scale_height_ > 0.0;

  if (mode_ == 1) {
    layer_integral(ray, exp_fast(-ray.h / kMolScaleHeight), kMolScaleHeight, mol_depth_, m + 0.0001,
                   mol_integral);
  } else {
    if (mode_ == 3 && ray.s > 94999999.05 && dz > 0.0) {
      double t[3];
      if (known_t)
        t[0] = known_t[0], t[1] = known_t[1], t[2] = known_t[2];
      else
        ray_transmittance(ray, t);
      const double bb = dz + 0.01, cc = m + 0.01;
      const double rho_haze = haze ? haze_density(ray) : 0.0;
      SunTerms &sun = thread_sun_terms;
      if (sun.version != version_ || !(sun.m == m)) {
        for (int c = 0; c < 3; ++c) sun.g[c] = exp_fast(-mol_depth_[c] / cc);
        sun.version = version_;
        sun.m = m;
      }
      for (int c = 0; c < 3; ++c) {
        const double tau = mol_depth_[c];
        const double dd = 1.0 - bb / cc, f = tau / bb, g = sun.g[c];
        const double sc =
            std::fabs(dd * f) > 0.001
                ? kMolScaleHeight / tau * std::fabs((1.0 - exp_fast(-dd * f)) / dd) * g
                : kMolScaleHeight / tau * g * std::fabs(f);
        mol_integral[c] =
            (t[c] * sc + near_molecular_light(tau, bb, cc, g, dz, rho_haze, c, t[c], sc)) * 15.0;
      }
    }
    if (haze)
      layer_integral(ray, haze_density(ray), haze_scale_height_, haze_depth_, m + 0.001,
                     haze_integral);
  }

  const double mu = -(d[0] * s[0] + d[1] * s[1] + d[2] * s[2]);
  const double mol_phase = mode_ == 4 ? 0.0 : molecular_phase(mu);
  for (int c = 0; c < 3; ++c) {
    double band = 0.0;
    if (rainbow_flag_ != 0)
      band = rainbow_band(mu, rainbow_.centre[c], rainbow_.half_width[c], rainbow_.intensity[c]);
    double mterm = mol_depth_[c] / kMolScaleHeight * mol_phase;
    if (rainbow_flag_ == 2) mterm += band * mol_depth_[0] / kMolScaleHeight;
    double result = mterm * mol_integral[c];
    if (haze) {
      const double ext = haze_depth_[c] / haze_scale_height_;
      double hterm = haze_phase(haze_asymmetry_[c], mu) * ext;
      if (rainbow_flag_ == 1) hterm += band * ext;
      result += hterm * haze_integral[c];
    }
    out[c] = result;
  }
}

namespace {

// The mean of 1 / (n + a) over a Poisson count n of mean k, with the count
// 0 left out: exp(-k) times the sum over n >= 1 of k^n / (n! (n + a)), with
// exp(-k) given.  Summed while the terms matter; for a large k, the count's
// spread about k gives the mean from its first central moments.
double poisson_reciprocal_mean(double k, double exp_minus_k, double a) {
  if (!(k > 0.0)) return 0.0;
  if (k > 100.0) {
    const double m = k + a, m2 = m * m, m3 = m2 * m;
    return 1.0 / m + k / m3 - k / (m3 * m) + 3.0 * k * k / (m3 * m2);
  }
  double sum = 0.0, power = 1.0;
  for (int n = 1; n < 400; ++n) {
    power *= k / n;
    const double add = power / (n + a);
    sum += add;
    if (n > k && add < 1e-14 * sum) break;
  }
  return exp_minus_k * sum;
}

}  // namespace

// The molecular light scattered inside the haze, beyond what the haze
// transmittance of the whole ray lets through.  The light scattered at a
// distance s reaches the start dimmed by the haze between, Th(s), which
// falls from 1 to the whole ray's exp(-k); dimming all of it by exp(-k)
// leaves a low ray, whose haze path grows without bound, black.  Over the
// haze the molecular integrand, sigma g at the start, is taken to fall as
// exp(-kappa s) with its own slope there; with the haze's length L, the
// excess Th(s) - exp(-k) weighted so integrates in closed form to
// L exp(-k) sum k^n / (n! (n + kappa L)).  The result is in the units of
// `whole`, the integral over the whole ray divided by sigma, and never adds
// more than the part of it the haze took.
double PGAtmosphereOptics::near_molecular_light(double tau, double climb, double sun, double g,
                                                double dz, double rho_haze, int c, double t_whole,
                                                double whole) const {
  const double gap = 1.0 - t_whole;
  const double k = rho_haze * haze_depth_[c] / dz;
  if (!(gap > 0.0) || !(k > 0.0)) return 0.0;
  const double length = haze_scale_height_ / dz;
  double kappa = (climb + tau - tau * climb / sun) / kMolScaleHeight;
  if (!(kappa > 0.0)) kappa = 0.0;
  const double near = g * length * poisson_reciprocal_mean(k, t_whole, kappa * length);
  const double most = gap * whole;
  return near < most ? near : most;
}

void PGAtmosphereOptics::ray_sun_disc(const Ray &ray, const double d[3], const double s[3],
                                      double intensity, double size, double out[3],
                                      const double *known_t) const {
  out[0] = out[1] = out[2] = 0.0;
  if (!ray.unbounded) return;
  const double cosine = -(d[0] * s[0] + d[1] * s[1] + d[2] * s[2]);
  if (cosine < 1.0 - sun_size_ * size * kSunCosineScale) return;
  double t[3];
  if (known_t)
    t[0] = known_t[0], t[1] = known_t[1], t[2] = known_t[2];
  else
    ray_transmittance(ray, t);
  double largest = 0.0;
  for (int c = 0; c < 3; ++c) {
    out[c] = intensity * t[c] * 15.0;
    if (out[c] > largest) largest = out[c];
  }
  if (largest > sun_radiance_limit_) {
    const double k = sun_radiance_limit_ / largest;
    for (int c = 0; c < 3; ++c) out[c] *= k;
  }
}

void PGAtmosphereOptics::transmittance(const double *x, const double *y, const double *z,
                                       const double *dx, const double *dy, const double *dz,
                                       const double *length, double *tr, double *tg, double *tb) {
  double out[3] = {1.0, 1.0, 1.0};
  Ray ray;
  if (prepare_ray(*z, *dz, length, &ray)) ray_transmittance(ray, out);
  *tr = out[0];
  *tg = out[1];
  *tb = out[2];
}

void PGAtmosphereOptics::scatter_along_ray(const double *x, const double *y, const double *z,
                                           const double *dx, const double *dy, const double *dz,
                                           const double *length, const double *sx, const double *sy,
                                           const double *sz, double *r, double *g, double *b) {
  double out[3] = {0.0, 0.0, 0.0};
  Ray ray;
  if (prepare_ray(*z, *dz, length, &ray)) {
    const double d[3] = {*dx, *dy, *dz};
    const double s[3] = {*sx, *sy, *sz};
    ray_scatter(ray, d, s, out);
  }
  *r = out[0];
  *g = out[1];
  *b = out[2];
}

void PGAtmosphereOptics::scatter_along_ray_with_sun(
    const double *x, const double *y, const double *z, const double *dx, const double *dy,
    const double *dz, const double *length, const double *sx, const double *sy, const double *sz,
    const double *intensity, const double *size, double *r, double *g, double *b) {
  PGAtmosphereOptics::scatter_along_ray(x, y, z, dx, dy, dz, length, sx, sy, sz, r, g, b);
  double sun[3];
  PGAtmosphereOptics::sun_disc(x, y, z, dx, dy, dz, length, sx, sy, sz, intensity, size, &sun[0],
                               &sun[1], &sun[2]);
  *r += sun[0];
  *g += sun[1];
  *b += sun[2];
}

void PGAtmosphereOptics::sun_disc(const double *x, const double *y, const double *z,
                                  const double *dx, const double *dy, const double *dz,
                                  const double *length, const double *sx, const double *sy,
                                  const double *sz, const double *intensity, const double *size,
                                  double *r, double *g, double *b) {
  double out[3] = {0.0, 0.0, 0.0};
  Ray ray;
  if (prepare_ray(*z, *dz, length, &ray) && -*sz > 0.0) {
    const double d[3] = {*dx, *dy, *dz};
    const double s[3] = {*sx, *sy, *sz};
    ray_sun_disc(ray, d, s, *intensity, *size, out);
  }
  *r = out[0];
  *g = out[1];
  *b = out[2];
}

void PGAtmosphereOptics::scatter_with_sun_and_transmittance(const double p[3], const double d[3],
                                                            double length, const double s[3],
                                                            double intensity, double size,
                                                            double light[3], double t[3]) const {
  light[0] = light[1] = light[2] = 0.0;
  t[0] = t[1] = t[2] = 1.0;
  Ray ray;
  if (!prepare_ray(p[2], d[2], &length, &ray)) return;
  ray_transmittance(ray, t);
  ray_scatter(ray, d, s, light, t);
  if (-s[2] > 0.0) {
    double sun[3];
    ray_sun_disc(ray, d, s, intensity, size, sun, t);
    for (int c = 0; c < 3; ++c) light[c] += sun[c];
  }
}

int32_t PGAtmosphereOptics::is_sun_visible(const double *scale1, const double *ax, const double *ay,
                                           const double *az, const double *bx, const double *by,
                                           const double *bz, const double *scale2) {
  const double cosine = -(*ax * *bx + *ay * *by + *az * *bz);
  return cosine >= 1.0 - sun_size_ * *scale2 * *scale1 * kSunCosineScale ? 1 : 0;
}

}  // namespace osmira
