// The air pixel filter: molecular air, a haze layer, a rainbow and the sun
// disc over the finished image. Per pixel it rebuilds the camera ray, reads
// the pixel's depth and colour and replaces the colour by colour x
// transmittance + in-scattered light along the ray. The newest instance is
// also the scene's air for the other plug-ins, which ask it for haze,
// transmittance and sunlight along their own rays. While any cloud filter
// exists the air's own pixel pass stands idle: the clouds apply the haze.
#pragma once

#include <memory>
#include <utility>

#include <cstdint>

#include "engine/atmosphere_optics.h"
#include "foundation/instance_bases.h"
#include "foundation/param_value.h"
#include "plugins/plugin_values.h"
#include "sdk/host_access.h"

// The twelve animated values, in the order the air panel takes them.
enum AirValue {
  AIR_MOL_SCATTERING_FLAG = 0,
  AIR_HAZE_VISIBILITY,
  AIR_HAZE_FLAG,
  AIR_HAZE_HEIGHT,
  AIR_HAZE_DIFFUSIVITY,
  AIR_MOL_SCATTERING_BIAS,
  AIR_SUN_RADIANCE_LIMIT,
  AIR_SUN_DIAMETER,
  AIR_SURFACE_HEIGHT,
  AIR_RAINBOW_RADIUS,  // degrees
  AIR_RAINBOW_STRENGTH,
  AIR_RAINBOW_OVERLAP,
  AIR_VALUE_COUNT
};

// What an air instance saves and its panel edits: the atmosphere record
// (of which the haze colour and the rainbow type are set only here; the
// frame call refills the rest from the values), the light chosen as the
// sun, and the twelve animated values.
struct AirSettings {
  // The record's and the values' initial settings.
  AirSettings();

  osmira::AtmosphereParams params;
  HostItemID sun_light = HOST_ITEM_NONE;
  SettingValue values[AIR_VALUE_COUNT];
};

// A depth at or beyond this is the sky: the ray goes on to infinity.
const double kAirSkyDepth = 1.29e12;

class AirFilterInstance : public PixelFilterInstance {
 public:
  AirFilterInstance();
  // No instance is the current air afterwards, whichever one it was.
  ~AirFilterInstance() override;
  AirFilterInstance(const AirFilterInstance &) = delete;
  AirFilterInstance &operator=(const AirFilterInstance &) = delete;

  void copy(const PixelFilterInstance &) override {}
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  void init() override;
  void cleanup() override {}
  void new_time(int frame, double time) override;
  int flags() override { return static_cast<int>(HOST_BUFFER_BIT(HOST_BUFFER_DEPTH)); }
  // Safe to call for many pixels at once from several threads.
  void process(const HostPixelAccess *access) override;
  const char *describe() override { return "KV Halcyra Air"; }
  const HostItemID *use_items() override;
  void change_id(const HostItemID *id_pairs) override;
  // Opens the air panel; OK applies what it holds.
  void options() override;

  // The ray services. Points and directions are in host world axes (y up);
  // a length below 0 is to infinity, and a length of 0 is an empty path
  // (nothing scattered in, nothing lost). They read what the last new_time
  // stored and are safe to call from several threads at once.
  //
  // The sunlight scattered into the ray (with the sun disc on an unbounded
  // ray); zeros without a sun light or an atmosphere.
  virtual void sun_inscatter_along_ray(const double point[3], const double direction[3],
                                       double length, double out[3]) const;
  // The transmittance of the air along the ray; zeros without an
  // atmosphere.
  virtual void transmission_along_ray(const double point[3], const double direction[3],
                                      double length, double out[3]) const;
  // Adds the sunlight scattered in (when a sun light is chosen) to
  // inscatter and sets transmittance. Returns 0 without an atmosphere (both
  // untouched), else 1. Callers clear inscatter first.
  virtual int haze_along_ray(const double point[3], const double direction[3], double length,
                             double inscatter[3], double transmittance[3]) const;

  // The light chosen as the sun, none without one.
  HostItemID sun_light() const { return settings.sun_light; }
  void set_sun_light(HostItemID light) { settings.sun_light = light; }

  // Takes the option panel's edited copy of the settings on OK, whole.
  // They reach the atmosphere at the next new_time.
  void apply_options(AirSettings edited) { settings = std::move(edited); }

  // The record with the twelve values at time t in their fields (the
  // rainbow radius in radians), as the frame call sets them. The frame call
  // evaluates the values themselves; with on_copies each is evaluated on a
  // copy, so the instance and its values keep what they hold. A value that
  // is none leaves its field as the record has it.
  osmira::AtmosphereParams params_at(double t, bool on_copies) const;

  // The camera at the last new_time (host world axes).
  double camera_position[3] = {0, 0, 0};
  double camera_right[3] = {1, 0, 0}, camera_up[3] = {0, 1, 0}, camera_forward[3] = {0, 0, 1};
  double zoom = 1.0;
  double aspect = 1.0;
  int32_t frame_width = 0, frame_height = 0;
  HostItemID camera = HOST_ITEM_NONE;
  double time = 0.0;
  int32_t enabled = 0;  // 1 after init when the atmosphere exists
  AirSettings settings;
  std::unique_ptr<osmira::PGAtmosphereOptics> atmosphere;

 private:
  // The sun's direction (engine axes) and colour at the stored time.
  bool sun_at_time(double direction[3], double colour[3]) const;

  // The sun as read at the last new_time, for that light at that time.
  HostItemID sun_cached_light_ = HOST_ITEM_NONE;
  double sun_cached_time_ = 0.0;
  double sun_cached_direction_[3] = {0, 0, 0};
  double sun_cached_colour_[3] = {0, 0, 0};
  bool sun_cached_ = false;
};

// The air instance created last; none at load, and none again once any
// air instance is destroyed.
extern AirFilterInstance *current_air_instance;
