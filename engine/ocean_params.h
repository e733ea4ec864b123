// Parameter records of the ocean surface and its wave elements.  Plug-ins,
// panels and the exporter fill them; the surface creates and resets its wave
// elements from them.  Every record is a plain value, copied field by field.
#pragma once

#include <cstdint>

namespace osmira {

// Curvature and looping of a whole surface.
struct PGOceanEnvironment {
  int32_t surface_type_flag = 0;          // 1 = curved with the earth
  double radius_of_surface = 99999999.0;  // metres
  int32_t time_periodic_flag = 0;         // 1 = every element loops in time
  double time_period = 99999999.0;        // seconds
};

// The primary wind sea: two lattices (small and large scale) of one size.
struct PrimaryWaveParams {
  int32_t lattice_size = 1024;
  double small_lattice_spacing = 0.075;
  double large_lattice_spacing = 0.93;
  double wind_speed = 7.5;
  double wind_direction = 0.0;
  double glassy_scale = 0.0;
  double linear_rescale = 1.0;
  double reference_time = 0.0;
  int32_t random_seed_small = 101;
  int32_t random_seed_large = 1011;
};

struct SwellParams {
  int32_t lattice_size = 512;
  double lattice_spacing = 5.0;
  double height = 5.0;
  double wave_length = 100.0;
  double direction = 0.0;  // whoever creates the record sets it
  double long_width = 0.25;
  double trans_width = 0.25;
  double reference_time = 0.0;
  int32_t random_seed = 3345;
};

struct RippleParams {
  int32_t lattice_size = 401;
  int32_t periodicity_flag = 0;
  double lattice_spacing = 0.2;
  double radius = 1.0;
  double impact_velocity = 5.0;
  double impact_time = 0.0;
  double x_impact_location = 0.0;
  double y_impact_location = 0.0;
  double expansion_rate = 1.0;
  double linear_rescale = 1.0;
};

struct WakeParams {
  int32_t lattice_size = 1536;
  double lattice_spacing = 0.5;
  double boat_length = 20.0;
  double boat_width = 5.0;
  double boat_depth = 1.0;
  double boat_speed = 12.0;
  double boat_direction = 0.0;
  double x_start = 0.0;
  double y_start = 0.0;
  double t_start = 0.0;
  double damping = 0.03;
};

// A disturbance grid: a lattice of simulated linear waves placed on the
// surface, driven by boat tracks and point sources.
struct DisturbanceGridParams {
  int32_t nx = 256;
  int32_t ny = 256;
  double dx = 1.0;
  double dy = 1.0;
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
  double start_time = 0.0;
  double time_step = 0.1;
};

// A displacement grid: a fixed height field placed on the surface.  The
// heights (nx * ny floats, row length nx) are borrowed and copied.
struct DisplacementGridParams {
  int32_t nx = 0;
  int32_t ny = 0;
  double dx = 1.0;
  double dy = 1.0;
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
  const float *heights = nullptr;
};

// A key-framed boat path that presses a pair of moving sources into a
// disturbance grid while start_time <= t < end_time.  The three arrays of
// key_count doubles are borrowed and copied by the grid.
struct BoatTrack {
  double length = 10.0;
  double width = 3.0;
  double strength = 1.0;
  double balance = 1.0;
  double start_time = 0.0;
  double end_time = 0.0;
  int32_t key_count = 0;
  const double *key_times = nullptr;
  const double *x_positions = nullptr;
  const double *y_positions = nullptr;
};

// Creation record of every wave element: the common fields.  The kinds
// extend it with their own fields.
struct PGOceanElementParams {
  int32_t nx = 512;
  int32_t ny = 512;
  double dx = 1.0;
  double dy = 1.0;
  float *data = nullptr;  // (nx + 2) * ny floats owned by a grid
  int32_t random_seed = 1;
  char name[256] = "spec.dat";
  int32_t loop_flag = 0;
  double loop_period = 10.0;
};

struct WindSeaElementParams : PGOceanElementParams {
  double wind_speed = 7.5;
  double wind_direction = 0.0;
  double reference_time = 0.0;
  double glassy_scale = 0.0;
  double band_low = 0.0;
  double band_high = 0.0;
  int32_t spectrum_kind = 104;
  double linear_rescale = 1.0;
};

struct SwellElementParams : PGOceanElementParams {
  double reference_time = 0.0;
  double height = 5.0;
  double wave_length = 100.0;
  double long_width = 0.25;
  double trans_width = 0.25;
  double direction = 0.0;
  int32_t swell_seed = 3345;
};

struct RippleElementParams : PGOceanElementParams {
  RippleElementParams() {
    nx = 201;
    ny = 1;
    dx = dy = 0.1;
    random_seed = 0;
  }
  double radius = 1.0;
  double impact_velocity = 5.0;
  double impact_time = 0.0;
  double expansion_rate = 1.0;
  double linear_rescale = 1.0;
  double x_impact_location = 0.0;
  double y_impact_location = 0.0;
};

struct WakeElementParams : PGOceanElementParams {
  double boat_speed = 12.0;
  double boat_direction = 0.0;
  double x_start = 0.0;
  double y_start = 0.0;
  double t_start = 0.0;
  int32_t steady_wake = 1;
  int32_t hull_shape = 1;  // 1 box, 2 tapered
  double boat_length = 20.0;
  double boat_width = 5.0;
  double boat_depth = 1.0;
  double damping = -0.03;  // the record's damping, negated
  double reference_speed = 10.0;
};

struct DisturbanceGridElementParams : PGOceanElementParams {
  double start_time = 0.0;
  double time_step = 0.1;
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
};

struct DisplacementGridElementParams : PGOceanElementParams {
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
};

struct BumpElementParams : PGOceanElementParams {
  double direction = 0.0;
  double reference_time = 0.0;
  double k_low = 0.0;
  double k_high = 99999999.0;
  double linear_rescale = 1.0;
};

// One bump map of the ocean shader.
struct BumpParams {
  int32_t lattice_size = 1024;
  int32_t random_seed = 7891;
  double lattice_spacing = 0.03;
  double min_wave = 0.03;
  double max_wave = 0.5;
  double wave_direction = 0.0;
  double linear_rescale = 1.0;
  double reference_time = 0.0;
  int32_t looping = 0;
  double looping_period = 10.0;
  int32_t mirror = 0;
};

}  // namespace osmira
