// The wake element: the steady wave pattern a boat moving at constant speed
// drags behind it, computed once in wavenumber space from the hull
// footprint and carried along the boat's straight path.
#pragma once

#include "engine/wave_element.h"

namespace osmira {

class PGOceanSurfaceElement_wake : public PGOceanSurfaceElement {
 public:
  explicit PGOceanSurfaceElement_wake(const WakeElementParams &p);
  ~PGOceanSurfaceElement_wake() override;

  void get_origin(const double *time, double *ox, double *oy) override;
  int evolve_to_time(double) override { return 1; }
  int generate_kspace() override;
  void update_heights() override {}
  void get_acceleration(float *out, const double *time, const double *lx, const double *ly,
                        const double *t_avg) override;

  virtual void grid_offset_at(double *ox, double *oy, const double *time);
  virtual void get_position(double *x, double *y, const double *time);
  virtual void get_front_and_back(double *bow_x, double *bow_y, double *stern_x, double *stern_y,
                                  const double *time);
  virtual int is_inside_hull(const double *x, const double *y);
  // New hull depth, heading and start; the pattern is rescaled to the
  // depth, not recomputed.
  virtual void set_motion(const double *depth, const double *direction, const double *x_start,
                          const double *y_start, const double *t_start);
  virtual void set_direction(const double *direction);
  virtual void set_start_point(const double *x, const double *y);

  double hull_x() const { return xc_; }
  double hull_y() const { return yc_; }
  double depth() const { return depth_; }
  double direction() const { return direction_; }
  double speed() const { return speed_; }

 private:
  // Writes the pattern scaled to the hull depth into the heights, unless
  // they already hold it at that depth.
  void apply_depth();

  double speed_, direction_, x0_, y0_, t0_;
  int32_t steady_;
  int32_t hull_shape_;
  double length_, width_, depth_, damping_, reference_speed_;
  double xc_ = 0.0, yc_ = 0.0;
  double epsilon_ = 0.0;
  float *unit_ = nullptr;  // the pattern of a hull of depth 1
  // What the heights hold: the depth factor's bits and the array written,
  // so that a frame which keeps the depth costs no pass over the grid.
  uint32_t applied_factor_ = 0;
  const float *applied_to_ = nullptr;
};

}  // namespace osmira
