// Lighting of one cloud: its liquid-water density on a box grid, lit by up
// to 99 directional lights.  Every shadowing light gets a shadow field (the
// column density between each node and the light), precomputed by whole-grid
// sweeps; a view ray then integrates the light scattered toward the eye and
// the transmittance, per colour channel.  Scattering is Henyey-Greenstein with
// an optional rainbow band, blended toward isotropic deep inside the cloud.
//
// Points are box-centred: the box spans -l/2..l/2 on each axis.  Node
// (i, j, k) of the density sits at (i dx, j dy, k dz) from the box corner,
// dx = lx / (nx - 1), and is element k + nz (j + ny i) of the array.
//
// One object serves one ray at a time through its own buffers; callers that
// integrate rays from several threads at once give each call its own
// CloudRayScratch.
#pragma once

#include <cstdint>

#include "engine/atmosphere_optics.h"

namespace osmira {

struct CloudOpticsParams {
  CloudOpticsParams();

  int32_t nx, ny, nz;
  double lx, ly, lz;
  float *lwc_values;  // density array of the cloud, not owned
  double scattering[3];
  double visibility[3];  // extinction per unit density is 1 / visibility
  double self_illumination[3];
  double scattering_diffusivity;
  int32_t rainbow_flag;
  double rainbow_radius;
  double rainbow_strength;
  double rainbow_overlap;
  int32_t rainbow_per_channel;
  double rainbow_angle[3];
  double rainbow_intensity[3];
  double rainbow_width[3];
  int32_t self_shadow;
  double threshold_density;
  double integration_scale;
  double transmission_cut;
  double small_scale_integration_threshold;
};

// Weights of the x, y and z sweeps that build a shadow field toward the unit
// direction `toward_light` on a grid of the given spacings.
void shadow_sweep_weights(const double toward_light[3], const double spacing[3], double weights[3]);

class PGCloudOptics {
 public:
  enum { MAX_LIGHTS = 99, LIGHT_ROOM = 100, MAX_STEPS = 2500 };

  // The working buffers of one view ray.
  struct CloudRayScratch {
    double density[MAX_STEPS];
    double column[MAX_STEPS];
    double integrand[3][MAX_STEPS];
  };

  explicit PGCloudOptics(const CloudOpticsParams *params);
  ~PGCloudOptics();

  PGCloudOptics(const PGCloudOptics &) = delete;
  PGCloudOptics &operator=(const PGCloudOptics &) = delete;

  int32_t set_parameters(const CloudOpticsParams *params);
  int32_t add_directional_light(const double *dx, const double *dy, const double *dz,
                                const double *r, const double *g, const double *b,
                                const int32_t *shadow);
  int32_t adjust_directional_light(const int32_t *id, const double *dx, const double *dy,
                                   const double *dz, const double *r, const double *g,
                                   const double *b, const int32_t *shadow);
  // 0 without a density grid to light (no array, fewer than two nodes or
  // no positive size along an axis) or when an allocation is refused.
  int32_t initialize_cloud_for_render();
  int32_t refresh_cloud_for_render();
  int32_t clip_ray_to_box(const double *x, const double *y, const double *z, const double *dx,
                          const double *dy, const double *dz, double *ex, double *ey, double *ez,
                          double *t_in, double *length);
  // A length of 0 or less is an empty ray: no light, full transmittance.
  // Answers 0 (with those values) before the render buffers exist.
  int32_t integrate_view_ray(const double *x, const double *y, const double *z, const double *dx,
                             const double *dy, const double *dz, const double *length,
                             double *light_r, double *light_g, double *light_b, double *trans_r,
                             double *trans_g, double *trans_b);
  // The same through the caller's buffers; the object is only read, so calls
  // with separate scratch may run at once.
  int32_t integrate_view_ray(const double *x, const double *y, const double *z, const double *dx,
                             const double *dy, const double *dz, const double *length,
                             double *light_r, double *light_g, double *light_b, double *trans_r,
                             double *trans_g, double *trans_b, CloudRayScratch *scratch) const;

  int32_t light_count() const { return light_count_; }
  const CloudOpticsParams &parameters() const { return params_; }

 private:
  struct Sample;
  struct Spot;
  struct Cell;
  // Lets the tests hold the march to a plain trilinear read of the grid.
  friend struct CloudMarchReference;
  void release_render_data();
  void set_light(int32_t k, const double *dx, const double *dy, const double *dz, const double *r,
                 const double *g, const double *b, const int32_t *shadow);
  void build_shadow_field(const double toward_light[3], float *field) const;
  void sweep(int axis, const double toward_light[3], double weight, float *field) const;
  void sweep_z(const double toward_light[3], double weight, float *field) const;
  void build_empty_blocks();
  void locate(const double p[3], Spot *spot) const;
  void enter_cell(const int index[3], Cell *cell) const;
  void sample(const Spot &spot, Cell *cell, Sample *s) const;
  void prefetch(const Spot &spot, const Spot &before) const;
  int32_t integrate(const double p_in[3], const double d_in[3], double s, double out_light[3],
                    double out_trans[3], double *dens, double *col,
                    double *const integrand[3]) const;

  CloudOpticsParams params_;  // visibility holds the extinction, the cut an optical depth
  double asymmetry_;
  int32_t rainbow_on_;
  RainbowBands rainbow_;
  int32_t n_[3];
  double inv_spacing_[3];
  double spacing_[3];
  const float *lwc_;
  // With shadowing lights, each node's density followed by the shadow
  // columns of every shadowing light (element node * (shadow_count_ + 1),
  // then field f at + 1 + f), so that one look-up reads them all.
  float *shadow_fields_;
  int32_t shadow_count_;
  int32_t light_count_;
  int32_t next_id_;
  double light_dir_[LIGHT_ROOM][3];
  double light_colour_[LIGHT_ROOM][3];  // colour times 15
  int32_t light_id_[LIGHT_ROOM];
  int32_t light_shadow_[LIGHT_ROOM];
  int32_t light_field_[LIGHT_ROOM];  // shadow field of the light, or -1
  // One flag per block of 4 x 4 x 4 cells, set where every node of the
  // block (its far faces included) holds no density; null without room.
  enum { kBlockShift = 2 };
  unsigned char *empty_blocks_;
  int32_t blocks_[3];
  double *density_at_step_;
  double *density_integral_at_step_;
  double *integrand_value_[3];
};

}  // namespace osmira
