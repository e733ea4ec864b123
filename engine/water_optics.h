// Water optics in three colour channels: the reflectance of the sea surface
// (slopes too small to render averaged in statistically above the water,
// plain Fresnel below it), the glitter of a light on those small slopes,
// reflected and refracted directions, and the colour and attenuation of the
// water body (user values or one of five Jerlov ocean water types).
//
// Directions are unit vectors with z up.  A view direction points from the
// eye to the surface point, a light direction from the light to the point.
// "Side" is +1 for an eye above the water and -1 below it.
#pragma once

#include <cstdint>

namespace osmira {

struct OceanOpticsParams {
  OceanOpticsParams();

  double wave_scale;           // resolved / statistical slope split length
  double wind_speed;           // metres per second
  double glassiness;           // shortest wavelength present, >= 0.01
  int32_t water_type;          // 0 user colours, 1..5 Jerlov ocean types
  double glitter_width_scale;  // scales the glitter slope deviation
  double upwelling_colour[3];
  double attenuation_length[3];  // metres
  double refractive_index[3];
};

// One axis of the reflectance table: count values from start to end.
struct ReflectanceAxis {
  int32_t count;
  double start;
  double end;
  double step;
  double inv_step;
};

// Fresnel and slope-averaged reflectance tables of one water body.
struct SlopeReflectanceTable {
  enum {
    FRESNEL_COUNT = 201,
    AXIS_A = 16,
    AXIS_V = 15,
    AXIS_C = 9,
    ENTRIES = AXIS_A * AXIS_V * AXIS_C
  };

  double sigma_glitter;   // per-axis deviation of unresolved slopes
  double sigma_resolved;  // deviation of the resolved slopes
  double refractive_index[3];
  double fresnel_start;  // cosine axis of the Fresnel table
  double fresnel_step;
  double fresnel_count;
  double fresnel[3][FRESNEL_COUNT];
  int32_t filled;
  double reflectance[3][ENTRIES];  // a * 135 + v * 9 + c
  ReflectanceAxis axis_a;          // facet-cosine position within its range
  ReflectanceAxis axis_v;          // squared resolved tilt
  ReflectanceAxis axis_c;          // view cosine
  ReflectanceAxis axis_below;      // kept for the record layout; unused
};

// Fresnel reflectance of an angle theta (radians, 0..pi) between the ray and
// the surface normal, for the relative index m.
double fresnel_reflectance(double theta, double m);

// The Fresnel table of one channel at a cosine (linear interpolation).
double fresnel_lookup(const SlopeReflectanceTable *table, int channel, double cosine);

// Reflectance in all three channels averaged over the unresolved slopes of
// deviation table->sigma_glitter, for a resolved facet of cosine `facet_cos`
// with the reversed view ray, squared resolved tilt `tilt2` and view cosine
// `view_cos`.  Returns 0 (and zeros) when no sample counts, else 1.
int slope_averaged_reflectance(const SlopeReflectanceTable *table, double facet_cos, double tilt2,
                               double view_cos, double out[3]);

// Trilinear lookup of the filled slope-averaged table.
void reflectance_table_lookup(const SlopeReflectanceTable *table, double facet_cos, double view_cos,
                              double tilt2, double out[3]);

// Glitter radiance of one light (see PGOceanOptics::glitter).
void glitter_radiance(const SlopeReflectanceTable *table, double width_scale, const double n[3],
                      const double d[3], const double l[3], int32_t side, double out[3]);

// Standard normal cumulative distribution at -4.00, -3.99, ..., 4.00.
const float *normal_cdf_table();

// Jerlov water type 1..5 at a wavelength in micrometres.
double jerlov_upwelling_reflectance(int32_t type, double wavelength);
double jerlov_attenuation_coefficient(int32_t type, double wavelength);

class PGOceanOptics {
 public:
  explicit PGOceanOptics(const OceanOpticsParams *params);
  virtual ~PGOceanOptics();

  PGOceanOptics(const PGOceanOptics &) = delete;
  PGOceanOptics &operator=(const PGOceanOptics &) = delete;

  virtual int32_t set_parameters(const OceanOpticsParams *params);
  virtual int32_t prepare_above_water();
  virtual int32_t prepare_below_water();
  virtual int32_t clear_below_water();
  virtual int32_t clear_above_water();
  virtual int32_t is_above_water_ready();
  virtual int32_t is_below_water_ready();
  virtual void reflect_direction(const double *nx, const double *ny, const double *nz,
                                 const double *dx, const double *dy, const double *dz, double *rx,
                                 double *ry, double *rz);
  virtual int32_t refract_direction_for_channel(const double *nx, const double *ny,
                                                const double *nz, const double *dx,
                                                const double *dy, const double *dz,
                                                const int32_t *channel, double *tx, double *ty,
                                                double *tz);
  virtual int32_t refract_direction(const double *nx, const double *ny, const double *nz,
                                    const double *dx, const double *dy, const double *dz,
                                    const double *index, double *tx, double *ty, double *tz);
  virtual void get_scatter_coefficients(double *r, double *g, double *b);
  virtual void get_attenuation_lengths(double *r, double *g, double *b);
  virtual void surface_reflectance(const double *nx, const double *ny, const double *nz,
                                   const double *dx, const double *dy, const double *dz,
                                   const int32_t *side, double *r, double *g, double *b);
  virtual void glitter(const double *nx, const double *ny, const double *nz, const double *dx,
                       const double *dy, const double *dz, const double *lx, const double *ly,
                       const double *lz, const int32_t *side, double *r, double *g, double *b);

  const OceanOpticsParams &parameters() const { return params_; }
  const SlopeReflectanceTable *table() const { return table_; }

 private:
  double wavelength_[3];
  int32_t above_ready_;
  int32_t below_ready_;
  OceanOpticsParams params_;
  SlopeReflectanceTable *table_;
};

}  // namespace osmira
