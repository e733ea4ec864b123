// Atmosphere optics in three colour channels: an exponential molecular layer
// and an exponential haze layer above the sea surface height, their
// transmittance along a ray, the sunlight they scatter into it, a haze or
// molecular rainbow, and the sun disc.
//
// Heights are engine z (up).  A caller's ray length of 0 or less means an
// unbounded ray.  The sun direction points from the sun toward the scene.
#pragma once

#include <cstdint>

namespace osmira {

struct AtmosphereParams {
  AtmosphereParams();

  int32_t mol_scattering_flag;
  double haze_visibility;  // metres
  double haze_color[3];
  int32_t haze_flag;
  double haze_height;  // scale height of the haze, metres
  double haze_diffusivity;
  double mol_scattering_bias;  // wavelength exponent of molecular extinction
  double sun_radiance_limit;
  double sun_diameter;
  double surface_height;  // base height of both layers, metres
  int32_t rainbow_flag;   // 0 none, 1 haze rainbow, 2 molecular rainbow
  double rainbow_radius;  // radians
  double rainbow_strength;
  double rainbow_overlap;
  int32_t rainbow_per_channel;
  double rainbow_angle[3];  // radians
  double rainbow_intensity[3];
  double rainbow_width[3];  // radians
};

// Rainbow band of each channel as a function of the scattering cosine:
// centre and half-width as cosines, and the peak intensity.
struct RainbowBands {
  double centre[3];
  double half_width[3];
  double intensity[3];
};

// Builds the bands from either the common radius, strength and overlap or,
// when per_channel is set, from the three per-channel triples.
void build_rainbow_bands(int32_t per_channel, double radius, double strength, double overlap,
                         const double angle[3], const double intensity[3], const double width[3],
                         RainbowBands *out);

// Gaussian band intensity * exp(-x^2 / 2), x = (mu - centre) / half_width,
// cut to 0 beyond four half-widths.  A band of zero width is nowhere lit.
double rainbow_band(double mu, double centre, double half_width, double intensity);

// Molecular phase function of the scattering cosine mu (integrates to 1 over
// the sphere).
double molecular_phase(double mu);

// Henyey-Greenstein phase function of asymmetry g (integrates to 1).
double haze_phase(double g, double mu);

class PGAtmosphereOptics {
 public:
  explicit PGAtmosphereOptics(const AtmosphereParams *params);
  virtual ~PGAtmosphereOptics();

  virtual int32_t set_parameters(const AtmosphereParams *params);
  virtual void transmittance(const double *x, const double *y, const double *z, const double *dx,
                             const double *dy, const double *dz, const double *length, double *tr,
                             double *tg, double *tb);
  virtual void scatter_along_ray(const double *x, const double *y, const double *z,
                                 const double *dx, const double *dy, const double *dz,
                                 const double *length, const double *sx, const double *sy,
                                 const double *sz, double *r, double *g, double *b);
  virtual void scatter_along_ray_with_sun(const double *x, const double *y, const double *z,
                                          const double *dx, const double *dy, const double *dz,
                                          const double *length, const double *sx, const double *sy,
                                          const double *sz, const double *intensity,
                                          const double *size, double *r, double *g, double *b);
  virtual void sun_disc(const double *x, const double *y, const double *z, const double *dx,
                        const double *dy, const double *dz, const double *length, const double *sx,
                        const double *sy, const double *sz, const double *intensity,
                        const double *size, double *r, double *g, double *b);
  virtual int32_t is_sun_visible(const double *scale1, const double *ax, const double *ay,
                                 const double *az, const double *bx, const double *by,
                                 const double *bz, const double *scale2);

  // scatter_along_ray_with_sun and transmittance of one ray at once, with
  // the same results: the ray is prepared and its transmittance formed once
  // for the in-scatter, the sun disc and the answer. Points and directions
  // are (x, y, z) triples; only reads the object.
  void scatter_with_sun_and_transmittance(const double p[3], const double d[3], double length,
                                          const double s[3], double intensity, double size,
                                          double light[3], double t[3]) const;

  int32_t mode() const { return mode_; }
  const double *molecular_depth() const { return mol_depth_; }
  const double *haze_depth() const { return haze_depth_; }
  double haze_scale_height() const { return haze_scale_height_; }

 private:
  struct Ray;
  bool prepare_ray(double z, double dz, const double *length, Ray *ray) const;
  double haze_density(const Ray &ray) const;
  void ray_transmittance(const Ray &ray, double out[3]) const;
  // known_t, when given, is the ray's transmittance, already formed.
  void ray_scatter(const Ray &ray, const double d[3], const double s[3], double out[3],
                   const double *known_t = nullptr) const;
  double near_molecular_light(double tau, double climb, double sun, double g, double dz,
                              double rho_haze, int c, double t_whole, double whole) const;
  void ray_sun_disc(const Ray &ray, const double d[3], const double s[3], double intensity,
                    double size, double out[3], const double *known_t = nullptr) const;

  int32_t mode_;          // 0 none, 1 molecular, 3 molecular and haze, 4 haze
  uint64_t version_ = 0;  // new with every set_parameters, unique across objects
  double mol_scale_height_;
  double mol_density_factor_;
  double mol_exponent_;
  double mol_depth_[3];
  double haze_scale_height_;
  double haze_extinction_;
  double haze_depth_[3];
  double haze_asymmetry_[3];
  int32_t rainbow_flag_;
  RainbowBands rainbow_;
  double surface_height_;
  double sun_radiance_limit_;
  double sun_size_;
};

}  // namespace osmira
