// The ocean shader plug-in: colours the surface of the object that an ocean
// displacement instance moves, with the engine's water optics, any number of
// fine-scale bump layers, reflected and refracted rays traced through the
// host (and on through the clouds and the haze), glitter and sky light from
// every light, colour rescaling and an optional picture laid on the water.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/bump_model.h"
#include "engine/ocean_params.h"
#include "engine/water_optics.h"
#include "foundation/instance_bases.h"
#include "foundation/param_value.h"
#include "foundation/ptr_list.h"
#include "plugins/ocean_shader/shader_stream.h"
#include "plugins/plugin_values.h"
#include "sdk/host_access.h"
#include "sdk/host_image_list.h"

class OceanDisplacementInstance;

// Every live ocean shader instance, in creation order.
extern PtrList ocean_shader_instances;

// Nesting of the ocean shader's traced rays, across all instances. The
// host's ray trace may shade the water again and so re-enter evaluate;
// every evaluate leaves it as it found it. Each shading thread has its own.
extern thread_local int ocean_shader_ray_depth;

// The host's image list, fetched once for the module.
extern const HostImageList *ocean_shader_image_list;

// One bump layer of the shader: its name, its engine parameters and five
// animatable values, and its engine model while rendering. A copy is the
// same bump (its serial with it) in every setting, its values copied
// deeply, but without a model; clone gives a new bump of the same settings.
class OceanBump {
 public:
  OceanBump();
  OceanBump(const OceanBump &other);
  OceanBump &operator=(const OceanBump &) = delete;
  ~OceanBump();

  // A new bump (a serial of its own) with this one's name, parameters and
  // values.
  std::unique_ptr<OceanBump> clone() const;

  void save(const SaveState &state) const;
  // False, with nothing read, when the data has ended.
  bool load(const LoadState &state);
  // Evaluates the values at the time and brings the model there.
  void update(double time);

  // Which bump this is: copies keep it, every new bump has its own.
  uint32_t serial() const { return serial_; }

  std::string name;
  osmira::BumpParams params;
  std::unique_ptr<osmira::PGOceanBumpModel> model;  // between init and cleanup
  SettingValue reference_time, shortest_wave, longest_wave, direction, scale;
  // 1 rebuild the bump map, 2 spectrum values changed, 4 looping changed.
  int change_flags = 0;

 private:
  uint32_t serial_;
};

// What an ocean shader instance saves and its panel edits: the water-optics
// record, the switches and animatable values, the floor and sky colours,
// the colour scaling, the ray depth, the picture with its values and the
// bumps. Copying the settings copies every value and bump deeply.
struct OceanShaderSettings {
  // The record's and the values' initial settings.
  OceanShaderSettings();

  osmira::OceanOpticsParams optics_params;
  SettingValue glitter_switch, reflection_switch, refraction_switch, hidden_switch;
  SettingValue visibility_range, murkiness, glitter_intensity;
  unsigned char floor_colour[3] = {0, 0, 0};
  unsigned char sky_colour[3] = {120, 180, 240};
  int colour_scaling = 0;  // 0 none, 1 gamma, 2 log10
  double scale_value = 0.45, min_rescale = 0.0, max_rescale = 1.0;
  int ray_depth_limit = 1;
  HostImageID picture = nullptr;
  SettingValue picture_x, picture_y, picture_scale, picture_rotation, picture_tiling,
      picture_opacity;
  SettingList<OceanBump> bumps;
};

class OceanShaderInstance : public ShaderInstance {
 public:
  OceanShaderInstance();
  ~OceanShaderInstance() override;
  OceanShaderInstance(const OceanShaderInstance &) = delete;
  OceanShaderInstance &operator=(const OceanShaderInstance &) = delete;

  void copy(const ShaderInstance &) override {}
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  void init() override;
  void cleanup() override;
  void new_time(int frame, double time) override;
  int flags() override { return settings.ray_depth_limit != 0 ? 1038 : 243; }
  void evaluate(HostShaderAccess *access) override;
  const char *describe() override { return "KV Halcyra Ocean Shader"; }
  const HostItemID *use_items() override { return nullptr; }
  void change_id(const HostItemID *) override {}
  // Opens the ocean shader panel; OK applies what it holds.
  void options() override;
  // The panel's OK: the edited settings are taken whole, their water-optics
  // record reaching the optics object (its prepared tables cleared when the
  // water itself changed). A bump the instance had keeps its model, which
  // takes what changed; each bump's values reach its parameters.
  void apply_options(OceanShaderSettings edited);

  // The host image for a saved picture name, or none.
  HostImageID find_image(const char *text) const;

  // The reflected ray and its colour (returns the reflection weight), and
  // the refracted ray and its colour; depth is the nesting counter.
  double trace_reflection(HostShaderAccess *access, const double n[3], const double v[3],
                          double colour[3], int &depth) const;
  void trace_refraction(HostShaderAccess *access, const double n[3], const double v[3],
                        double colour[3], int &depth) const;
  // What both share: the colour of a ray that is not traced (switched off
  // or too deep), and one traced ray along r from the shaded spot. A ray
  // that travels in the water takes the floor colour; one in the air the
  // sky's, clouds and haze. The two differ only where the host's hit lies
  // past the depth limit.
  enum class TracedRay { reflected, refracted };
  void untraced_colour(bool water, double colour[3]) const;
  void trace_ray(HostShaderAccess *access, const double r[3], bool water, TracedRay kind,
                 double colour[3], int &depth) const;
  // The weight (0 to 1) with which the floor colour blends in over a path
  // of that length through the water.
  double murk_factor(double distance) const;

  std::vector<HostItemID> lights;  // filled by init
  double current_time = 0;
  OceanShaderSettings settings;
  osmira::PGOceanOptics *optics = nullptr;
  int active = 0;
  double scatter[3] = {0, 0, 0};
  int side = 1;  // +1 camera above the water, -1 below
  // 0 undecided, 1 the shaded item is not a scene object, 2 it is. Decided
  // by the first sample after init, whichever thread shades it.
  std::atomic<int> shading_state{0};

 private:
  void clear_optics_tables();
  // Each bump's values into its parameters, and into its model by its
  // change flags, which are cleared.
  void take_bump_changes();
  // The ocean displacement instances with their objects, taken at new_time.
  std::vector<OceanDisplacementInstance *> oceans_;
};

// Reflection of v about n, kept from crossing the water plane (see the
// shader's reflection): the direction and its weight.
double reflect_view(const double n[3], const double v[3], double out[3]);
// Refraction of v through n at the index: 1, or 0 on total internal
// reflection (out is then n or -n).
int refract_view(const double n[3], const double v[3], double index, double out[3]);
// The largest of three; on a tie the later argument.
double max_of_three(double a, double b, double c);
