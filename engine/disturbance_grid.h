// Two wave elements placed on rotated, non-wrapping lattices: the
// disturbance grid, which simulates linear deep-water waves in space by
// explicit time steps driven by boat tracks and point sources, and the
// displacement grid, a fixed height field placed at a position and angle.
#pragma once

#include "engine/key_frame_table.h"
#include "engine/wave_element.h"

namespace osmira {

// Maps a surface point into the lattice coordinates of an element placed
// by (offset, angle), the way the composite grid looks it up.
void surface_to_lattice(double x, double y, double ox, double oy, double cos_a, double sin_a,
                        double *u, double *v);

class PGOceanSurfaceElement_disturbance_grid : public PGOceanSurfaceElement {
 public:
  explicit PGOceanSurfaceElement_disturbance_grid(const DisturbanceGridElementParams &p);
  ~PGOceanSurfaceElement_disturbance_grid() override;

  void get_origin(const double *time, double *ox, double *oy) override;
  int evolve_to_time(double time) override;
  int generate_kspace() override;
  void update_heights() override {}

  // New placement, start time and time step; 0 (and nothing changed) for a
  // time step the explicit scheme cannot take on this lattice.
  virtual int set_placement(const double *x, const double *y, const double *angle,
                            const double *start_time, const double *time_step);
  virtual void add_track_sources(const double *time, const double *time_step);
  virtual void add_height_at(int32_t i, int32_t j, float value);
  virtual void set_height_at(int32_t i, int32_t j, float value);
  virtual float get_height_at(int32_t i, int32_t j);
  virtual void add_gaussian(const double *x, const double *y, const double *width,
                            const double *amplitude);
  virtual void add_moving_source(const double *x, const double *y, const double *step_x,
                                 const double *step_y, const double *width, const double *length,
                                 const double *strength, const double *balance);

  int32_t add_track(const BoatTrack &track);
  int32_t delete_track(int32_t id);
  int32_t change_track(int32_t id, const BoatTrack &track);

  // Whether the explicit scheme is stable for a time step on a lattice.
  static bool time_step_stable(double dt, double dx, double dy);
  static constexpr int32_t kMaxTracks = 100;
  // Most time steps one evolution takes; a larger jump catches up over
  // later calls.
  static constexpr int32_t kMaxStepsPerCall = 4096;

  double current_time() const { return tc_; }
  int32_t track_count() const { return track_count_; }

 private:
  struct Track {
    int32_t id;
    BoatTrack copy;
    double *keys;  // owned copies: times, x, y (3 x key_count)
    KeyFrameTable table;
  };
  void clear_state();
  void time_step();
  void vertical_derivative(const float *in, float *out);
  void set_offset();
  static int fill_track(Track &t, const BoatTrack &src);
  static void free_track(Track &t);

  double t0_, dt_, tc_;
  double x_, y_, angle_, cos_a_ = 1.0, sin_a_ = 0.0, ox_ = 0.0, oy_ = 0.0;
  float *prev_h_ = nullptr;
  float *h_ = nullptr;
  float *prev_phi_ = nullptr;
  float *phi_ = nullptr;
  float *scratch_ = nullptr;
  Track *tracks_[kMaxTracks] = {};
  int32_t track_count_ = 0;
  int32_t last_track_id_ = 0;
};

class PGOceanSurfaceElement_displacement_grid : public PGOceanSurfaceElement {
 public:
  explicit PGOceanSurfaceElement_displacement_grid(const DisplacementGridElementParams &p);

  void get_origin(const double *time, double *ox, double *oy) override;
  int evolve_to_time(double) override { return 1; }
  void update_heights() override {}
  virtual void set_placement(const double *x, const double *y, const double *angle);

 private:
  double x_, y_, angle_, ox_ = 0.0, oy_ = 0.0;
};

// Offset that puts the centre of an nx x ny lattice at (x, y), turned by
// angle, under the composite grid's look-up.
void lattice_placement_offset(int32_t nx, int32_t ny, double dx, double dy, double x, double y,
                              double angle, double *ox, double *oy);

}  // namespace osmira
