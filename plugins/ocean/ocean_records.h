// The disturbance records of an ocean displacement: swells, ripples, boat
// wakes and reflecting lines. Each holds its user-given name, the engine's
// parameter record of its kind with the animatable values that feed it,
// the id of the engine element made from it and the change flags that the
// options operation consumes; each brings itself to a time and saves and
// loads its tagged block.
//
// A parameter record is kept in one of two forms: the update form (host X
// and Z positions, directions in degrees), written by update; and the
// engine form (engine x = host Z, engine y = -host X, radians), written by
// write_engine_form before an element is added, rebuilt or reset.
#pragma once

#include <string>

#include "engine/numeric_constants.h"
#include "engine/ocean_params.h"
#include "engine/ocean_surface.h"
#include "foundation/param_value.h"
#include "plugins/plugin_values.h"
#include "sdk/host_states.h"

// Degrees to radians and back, with the plug-ins' truncated pi.
inline double ocean_radians(double degrees) { return degrees * osmira::kPi10 / 180.0; }
inline double ocean_degrees(double radians) { return radians * 180.0 / osmira::kPi10; }

// Change flags.
enum { OCEAN_REBUILD = 1, OCEAN_RESET_PARAMETERS = 2 };

// What the four kinds share: the name (an owned text of exact length, none
// until read or given) and the change flags.
class OceanRecord {
 public:
  OceanRecord() = default;
  // A copy has the name, and change flags 0.
  OceanRecord(const OceanRecord &other) : name_(other.name_), named_(other.named_) {}
  OceanRecord &operator=(const OceanRecord &) = delete;

  const char *name() const { return named_ ? name_.c_str() : nullptr; }
  // None (a null name) takes the name away.
  void set_name(const char *name);

  int change_flags = 0;

 private:
  std::string name_;
  bool named_ = false;
};

class OceanSwell : public OceanRecord {
 public:
  OceanSwell();
  // A copy is new to the engine: element id 0, flags 0.
  OceanSwell(const OceanSwell &other);

  void update(double time, osmira::PGOceanSurface *surface);
  void write_engine_form();
  void save(const SaveState &state) const;
  void load(const LoadState &state);

  osmira::SwellParams params;
  int element_id = 0;
  OwnedValue height, wave_length, long_width, trans_width, direction, reference_time;
};

class OceanRipple : public OceanRecord {
 public:
  OceanRipple();
  OceanRipple(const OceanRipple &other);

  void update(double time, osmira::PGOceanSurface *surface);
  void write_engine_form();
  void save(const SaveState &state) const;
  void load(const LoadState &state);

  osmira::RippleParams params;
  int element_id = 0;
  OwnedValue x_impact_location, y_impact_location, impact_time, expansion_rate, linear_rescale;
};

class OceanWake : public OceanRecord {
 public:
  OceanWake();
  OceanWake(const OceanWake &other);

  void update(double time, osmira::PGOceanSurface *surface);
  void write_engine_form();
  void save(const SaveState &state) const;
  void load(const LoadState &state);

  osmira::WakeParams params;
  int element_id = 0;
  OwnedValue x_start, y_start, t_start, boat_direction, boat_depth;
};

class OceanReflector : public OceanRecord {
 public:
  OceanReflector();
  // A copy is not registered and holds no line.
  OceanReflector(const OceanReflector &other);

  // With a surface: the old line is removed and the one at the values'
  // evaluated position added, every time.
  void update(double time, osmira::PGOceanSurface *surface);
  // The line at the values' stored results (x, y in engine axes, radians).
  void current_line(double out[3]) const;
  void save(const SaveState &state) const;
  void load(const LoadState &state);

  OwnedValue xpos, ypos, angle;
  double line[3] = {0, 0, 0};
  int registered = 0;
};
