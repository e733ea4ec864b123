// The composite surface grid: the inherited PGGrid is the primary grid; on
// top of it sit up to 100 auxiliary grids, each placed by an offset and an
// optional rotation and combined by one of four rules, and up to 100
// reflecting lines across which the whole field is mirrored.
#pragma once

#include <cstdint>

#include "engine/pg_grid.h"

namespace osmira {

constexpr int kMaxAuxGrids = 100;
constexpr int kMaxReflectingLines = 100;

// Combine rules of an auxiliary grid.
enum AuxGridType : int32_t {
  kAuxPlanarAdditive = 0,
  kAuxRadialAdditive = 1,
  kAuxPlanarMultiplicative = 2,
  kAuxRadialMultiplicative = 3,
};

// The record that adds an auxiliary grid.
struct AuxGrid {
  int32_t nx;
  int32_t ny;
  double dx;
  double dy;
  int32_t wrap;
  int32_t type;
  int32_t rotate;
  double angle;  // radians
};

class PGGridMulti : public PGGrid {
 public:
  explicit PGGridMulti(const GridParams &params);
  // Primary nx x ny at dx, dy (wrapping) and aux grid 0 nx0 x ny0 at dx0,
  // dy0 (planar additive, wrapping, unrotated, centred).
  PGGridMulti(int32_t nx, int32_t ny, double dx, double dy, int32_t nx0, int32_t ny0, double dx0,
              double dy0);
  ~PGGridMulti() override;

  void get_gradient(double x, double y, double *gx, double *gy, const int32_t *skip) const override;
  double get_height(double x, double y, const int32_t *skip) const override;
  void get_height_range(double *min, double *max) const override;

  virtual int32_t write_pgg_file(const char *file_name) const;
  virtual int32_t read_pgg_file(const char *file_name);
  virtual void add_reflecting_line(const double *x, const double *y, const double *angle);
  virtual int remove_reflecting_line(const double *x, const double *y, const double *angle);
  virtual void clear_reflecting_lines();
  virtual int32_t is_behind_reflecting_line(const double *x, const double *y) const;
  virtual int find_aux_grid(const float *data) const;
  virtual float *add_aux_grid(const AuxGrid *record);
  virtual int remove_aux_grid(const float *data);
  virtual int set_aux_grid_offset(const float *data, const double *ox, const double *oy);
  virtual int set_aux_grid_rotation(const float *data, const double *angle);
  virtual void set_aux_radial_additive(const int *index);
  virtual void set_aux_planar_additive(const int *index);
  virtual void set_aux_planar_multiplicative(const int *index);
  virtual void set_aux_radial_multiplicative(const int *index);
  virtual void rotate_aux_grid(const int *index, const double *angle);
  virtual void unrotate_aux_grid(const int *index);
  virtual void set_aux_wrap_on(const int *index);
  virtual void set_aux_wrap_off(const int *index);

  // Re-sizes aux grid `index` (planar additive, wrapping, unrotated,
  // centred, zeroed).  1, or 0 for an unknown index or a refused array.
  int reset_aux_grid(int32_t index, int32_t nx, int32_t ny, double dx, double dy);

  // Reflecting lines: entry i of each array.
  int32_t line_count;
  double line_x[kMaxReflectingLines];
  double line_y[kMaxReflectingLines];
  double line_angle[kMaxReflectingLines];
  double line_cos[kMaxReflectingLines];
  double line_sin[kMaxReflectingLines];

  // Auxiliary grids: entry i of each array.
  int32_t aux_count;
  int32_t aux_nx[kMaxAuxGrids];
  int32_t aux_ny[kMaxAuxGrids];
  double aux_dx[kMaxAuxGrids];
  double aux_dy[kMaxAuxGrids];
  double aux_inv_spacing[kMaxAuxGrids][2];
  int32_t aux_wrap[kMaxAuxGrids];
  int32_t aux_type[kMaxAuxGrids];
  int32_t aux_rotate[kMaxAuxGrids];
  double aux_cos[kMaxAuxGrids];  // cos(angle)
  double aux_sin[kMaxAuxGrids];  // sin(-angle)
  double aux_offset[kMaxAuxGrids][2];
  float *aux_data[kMaxAuxGrids];

 private:
  void init_aux_grid0(int32_t nx0, int32_t ny0, double dx0, double dy0);
  int allocate_aux_data();
  void set_aux_entry(int index, int32_t nx, int32_t ny, double dx, double dy);
  // (P + A) M at (x, y), without curvature or mirroring.
  double field_height(double x, double y) const;
  // Slope of (P + A) M (M not differentiated), without curvature or mirroring.
  void field_gradient(double x, double y, double *gx, double *gy) const;
  // Aux-grid-local position of (x, y): offset, then rotation.
  void aux_local(int b, double x, double y, double *u, double *v) const;
  double aux_value(int b, double u, double v) const;
  // Multiplies *m by a multiplicative aux grid's value (an unknown type is
  // reported and adds nothing); false for the additive types.
  bool apply_factor(int b, double u, double v, double *m) const;
  void aux_slope(int b, double u, double v, double *sx, double *sy) const;
  double radial_value(int b, double r, double outside) const;
  bool valid_index(const int *index) const { return index && *index >= 0 && *index < aux_count; }
};

}  // namespace osmira
