/*
 * Prepares what the per-sample shading reads and keeps it in step with the settings. init lists
 * the lights and builds the bump models; new_time then evaluates the animatable values, decides
 * the side of the water and prepares the optics tables for it; cleanup drops lights and models,
 * while the tables stay. Loading and the panel's OK compare old and new optics parameters before
 * they discard tables. Bumps are followed across edited copies by their serial, which lets a model
 * outlive an edit made while the instance is active.
 */
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/option_panels.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/numeric_constants.h"
#include "foundation/host_globals.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/plugin_values.h"

using osmira::BumpParams;
using osmira::OceanOpticsParams;
using osmira::PGOceanBumpModel;
using osmira::PGOceanOptics;

PtrList ocean_shader_instances;
thread_local int ocean_shader_ray_depth = 0;
// Null until the first instance is constructed. While it is null, pictures are neither found,
// saved by name nor drawn.
const HostImageList *ocean_shader_image_list = nullptr;

namespace {

const double kDegrees = osmira::kPi10 / 180.0;

// Leaves out glitter_width_scale on purpose of its callers: apply_options treats a change of that
// field alone as one that keeps the prepared tables.
bool optics_differ(const OceanOpticsParams &a, const OceanOpticsParams &b) {
  if (a.wave_scale != b.wave_scale || a.wind_speed != b.wind_speed ||
      a.glassiness != b.glassiness || a.water_type != b.water_type)
    return true;
  for (int k = 0; k < 3; ++k)
    if (a.upwelling_colour[k] != b.upwelling_colour[k] ||
        a.refractive_index[k] != b.refractive_index[k])
      return true;
  return false;
}

// The next new bump's serial. Bumps are made on the host's thread; the
// counter is atomic all the same, so no two bumps can ever share one.
std::atomic<uint32_t> g_next_bump_serial{1};

// What the panel changed in a bump's parameters, as its change flags.
int bump_changes(const BumpParams &old, const BumpParams &now) {
  // The flags are bits and add up: a new lattice size together with a new longest wave gives 1 | 2
  // = 3.
  int flags = 0;
  if (now.lattice_size != old.lattice_size || now.random_seed != old.random_seed ||
      now.lattice_spacing != old.lattice_spacing)
    flags |= 1;
  if (now.min_wave != old.min_wave || now.max_wave != old.max_wave ||
      now.wave_direction != old.wave_direction || now.linear_rescale != old.linear_rescale ||
      now.reference_time != old.reference_time)
    flags |= 2;
  if (now.looping != old.looping || now.looping_period != old.looping_period) flags |= 4;
  return flags;
}

}  // namespace

// ---------------------------------------------------------------------------
// OceanBump

OceanBump::OceanBump() : serial_(g_next_bump_serial++) {
  params.lattice_size = 1024;
  params.random_seed = 101;
  params.lattice_spacing = 0.05;
  params.min_wave = 0.05;
  params.max_wave = 10.0;
  params.wave_direction = 0.0;
  params.linear_rescale = 1.0;
  params.reference_time = 0.0;
  params.looping = 0;
  params.looping_period = 10.0;
  // The values repeat the numbers of the record above, so a bump that was never edited gives the
  // same parameters from either. The direction value is in degrees, the record's in radians.
  reference_time.reset(new_constant_value(params.reference_time));
  shortest_wave.reset(new_constant_value(0.05));
  longest_wave.reset(new_constant_value(10.0));
  direction.reset(new_constant_value(0.0));
  scale.reset(new_constant_value(1.0));
}

// The model is the render's, not a setting: a copy has none.
OceanBump::OceanBump(const OceanBump &other)
    : name(other.name),
      params(other.params),
      reference_time(other.reference_time),
      shortest_wave(other.shortest_wave),
      longest_wave(other.longest_wave),
      direction(other.direction),
      scale(other.scale),
      change_flags(other.change_flags),
      serial_(other.serial_) {}

OceanBump::~OceanBump() = default;

// The copy constructor carries the serial over, so it is replaced here. With the old serial,
// apply_options would take the clone for the original and hand it that bump's model.
std::unique_ptr<OceanBump> OceanBump::clone() const {
  std::unique_ptr<OceanBump> bump(new OceanBump(*this));
  bump->serial_ = g_next_bump_serial++;
  bump->change_flags = 0;
  return bump;
}

void OceanBump::update(double time) {
  reference_time->value_at(time);
  shortest_wave->value_at(time);
  longest_wave->value_at(time);
  direction->value_at(time);
  scale->value_at(time);
  // Outside a render there is no model, but the values have been brought to the time all the same.
  if (!model) return;
  double t = reference_time->constant(), low = shortest_wave->constant();
  double high = longest_wave->constant(), dir = direction->constant() * kDegrees;
  double s = scale->constant();
  // The parameters go in before the model is evolved, so that the step to this time uses this
  // time's values.
  model->reset_bump_parameters(&t, &low, &high, &dir, &s);
  model->evolve_to_time(&time);
}

// ---------------------------------------------------------------------------
// OceanShaderInstance

OceanShaderSettings::OceanShaderSettings() {
  optics_params.wave_scale = 0.5;
  optics_params.wind_speed = 5.0;
  optics_params.glassiness = 0.0;
  optics_params.water_type = 1;
  for (int k = 0; k < 3; ++k) {
    optics_params.upwelling_colour[k] = 0.1;
    optics_params.refractive_index[k] = 1.34;
  }
  glitter_switch.reset(new_constant_value(1.0));
  reflection_switch.reset(new_constant_value(1.0));
  refraction_switch.reset(new_constant_value(1.0));
  hidden_switch.reset(new_constant_value(0.0));
  visibility_range.reset(new_constant_value(10.0));
  murkiness.reset(new_constant_value(0.0));
  // Murkiness is a percentage: murk_factor divides it by 100, so the upper limit alone already
  // gives full floor colour.
  murkiness->minimum = 0.0;
  murkiness->maximum = 100.0;
  // Also a percentage: 100 leaves the glitter as computed, and the maximum of 1000 makes it ten
  // times as strong.
  glitter_intensity.reset(new_constant_value(100.0));
  glitter_intensity->minimum = 0.0;
  glitter_intensity->maximum = 1000.0;
  picture_x.reset(new_constant_value(0.0));
  picture_y.reset(new_constant_value(0.0));
  picture_scale.reset(new_constant_value(1.0));
  picture_rotation.reset(new_constant_value(0.0));
  picture_tiling.reset(new_constant_value(1.0));
  picture_opacity.reset(new_constant_value(1.0));
}

OceanShaderInstance::OceanShaderInstance() {
  optics = new PGOceanOptics(&settings.optics_params);
  if (!ocean_shader_image_list)
    ocean_shader_image_list = host_service<const HostImageList>(HOST_SERVICE_IMAGE_LIST);
  ocean_shader_instances.append(this);
}

OceanShaderInstance::~OceanShaderInstance() {
  // remove_current takes no argument and acts on the entry that index_of has just found, so
  // nothing may move the list's cursor between the two calls.
  if (ocean_shader_instances.index_of(this) >= 0) ocean_shader_instances.remove_current();
  clear_optics_tables();
  delete optics;
}

// Discards whichever tables are prepared. new_time sees them as not ready and prepares the side it
// needs again, so this may be called between frames.
void OceanShaderInstance::clear_optics_tables() {
  if (!optics) return;
  if (optics->is_above_water_ready()) optics->clear_above_water();
  if (optics->is_below_water_ready()) optics->clear_below_water();
}

void OceanShaderInstance::save(const SaveState &state) {
  ShaderStreamFields f = shader_stream_fields(settings);
  // A sequence is found again by its host name, a still by its file.
  if (HostImageID picture = settings.picture; picture && ocean_shader_image_list) {
    const char *name = ocean_shader_image_list->name(picture);
    const char *text = name && std::strstr(name, "(sequence)")
                           ? name
                           : ocean_shader_image_list->filename(picture, 0);
    // A null from the host is stored as empty text, which find_image turns back into no picture.
    f.picture_name = text ? text : "";
  }
  write_shader_stream(state, ShaderStreamForm::scene, f);
}

void OceanShaderInstance::load(const LoadState &state) {
  // Copied before reading, because the stream fields write straight into the settings and the old
  // values would be gone.
  const OceanOpticsParams before = settings.optics_params;
  ShaderStreamFields f = shader_stream_fields(settings);
  f.take_picture_name = [this](const char *name) { settings.picture = find_image(name); };
  read_shader_stream(state, ShaderStreamForm::scene, f);
  const OceanOpticsParams &o = settings.optics_params;
  if (optics && (optics_differ(o, before) || o.glitter_width_scale != before.glitter_width_scale)) {
    clear_optics_tables();
    optics->set_parameters(&o);
  }
}

// Looks among the images the host already has before loading, so that a scene loaded twice shares
// one image. Null or empty text gives none.
HostImageID OceanShaderInstance::find_image(const char *text) const {
  const HostImageList *images = ocean_shader_image_list;
  if (!images || !text || !*text) return nullptr;
  if (std::strstr(text, "(sequence)")) {
    for (HostImageID image = images->first(); image; image = images->next(image)) {
      const char *name = images->name(image);
      if (name && std::strcmp(name, text) == 0) return image;
    }
    // A sequence is known only by its host name, which is not a file that could be loaded, so an
    // unlisted one gives no picture.
    return nullptr;
  }
  for (HostImageID image = images->first(); image; image = images->next(image)) {
    const char *file = images->filename(image, 0);
    if (file && std::strcmp(file, text) == 0) return image;
  }
  return images->load(text);
}

void OceanShaderInstance::init() {
  active = 1;
  if (!optics) {
    active = 0;
    return;
  }
  // Rebuilt from nothing, so a second init without a cleanup does not list a light twice.
  lights.clear();
  if (host_item_info)
    for (HostItemID light = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE); light;
         light = host_item_info->next(light))
      lights.push_back(light);
  for (const std::unique_ptr<OceanBump> &bump : settings.bumps) {
    // Resetting the pointer frees a model left from an earlier init.
    bump->model.reset(new PGOceanBumpModel(bump->params));
    bump->model->initialize_bump_map();
  }
  if (settings.picture && ocean_shader_image_list)
    ocean_shader_image_list->need_aa(settings.picture);
  // The first sample of this render decides again, since the scene's objects may have changed
  // since the last one.
  shading_state = 0;
}

void OceanShaderInstance::cleanup() {
  if (!active) return;
  active = 0;
  lights.clear();
  for (const std::unique_ptr<OceanBump> &bump : settings.bumps) bump->model.reset();
}

void OceanShaderInstance::new_time(int, double time) {
  current_time = time;
  if (!active) return;
  OceanShaderSettings &s = settings;
  // evaluate reads only the stored results of these values, so one left out of this list would
  // keep its result from an earlier time.
  for (const SettingValue *value :
       {&s.picture_x, &s.picture_y, &s.picture_rotation, &s.picture_scale, &s.picture_tiling,
        &s.picture_opacity, &s.glitter_switch, &s.reflection_switch, &s.refraction_switch,
        &s.hidden_switch, &s.visibility_range, &s.murkiness, &s.glitter_intensity})
    (*value)->value_at(time);
  // Without item information or a camera the view counts as above the water.
  side = 1;
  if (host_item_info) {
    HostItemID camera = host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
    if (camera) {
      double position[3];
      host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, time, position);
      // World Y = 0 is the water plane, and a camera exactly on it counts as above.
      side = position[1] >= 0 ? 1 : -1;
    }
  }
  // Prepares at most one table set per call, and only the one this side needs. If the camera dives
  // at frame 50, the below-water tables are made then and the above-water ones are kept for its
  // return.
  if (!optics->is_above_water_ready() && side == 1)
    optics->prepare_above_water();
  else if (!optics->is_below_water_ready() && side == -1)
    optics->prepare_below_water();
  optics->get_scatter_coefficients(&scatter[0], &scatter[1], &scatter[2]);
  for (const std::unique_ptr<OceanBump> &bump : settings.bumps) bump->update(time);
  // The ocean instances as they stand this frame: samples read this copy,
  // never the shared list and its cursor.
  oceans_.clear();
  // The argument 1 starts the walk at the first instance and 0 continues it.
  for (void *item = ocean_displacement_instances.next(1); item;
       item = ocean_displacement_instances.next(0))
    oceans_.push_back(static_cast<OceanDisplacementInstance *>(item));
}

void OceanShaderInstance::apply_options(OceanShaderSettings edited) {
  const OceanOpticsParams &params = edited.optics_params;
  if (optics) {
    // Both comparisons need the old settings, so they come before the move further down replaces
    // them.
    if (optics_differ(params, settings.optics_params)) {
      clear_optics_tables();
      optics->set_parameters(&params);
    } else if (params.glitter_width_scale != settings.optics_params.glitter_width_scale) {
      // A new glitter width alone leaves the prepared tables in place.
      optics->set_parameters(&params);
    }
  }
  // A bump the instance had keeps its model; its change flags say what
  // the model must take. The bumps no longer listed go with the old
  // settings.
  for (const std::unique_ptr<OceanBump> &bump : edited.bumps)
    for (const std::unique_ptr<OceanBump> &old : settings.bumps)
      if (old->serial() == bump->serial()) {
        bump->change_flags = bump_changes(old->params, bump->params);
        // Moved out of the old bump, so that destroying the old settings does not delete the
        // model. A bump with no match here stays without one until the next init, and update and
        // evaluate pass over it.
        bump->model = std::move(old->model);
        break;
      }
  settings = std::move(edited);
  take_bump_changes();
}

void OceanShaderInstance::take_bump_changes() {
  for (const std::unique_ptr<OceanBump> &bump : settings.bumps) {
    BumpParams &p = bump->params;
    p.reference_time = bump->reference_time->constant();
    p.min_wave = bump->shortest_wave->constant();
    p.max_wave = bump->longest_wave->constant();
    p.wave_direction = bump->direction->constant() * kDegrees;
    p.linear_rescale = bump->scale->constant();
    if (bump->model) {
      // One call at most: the rebuild gets the whole parameter record, so flags of 3 need no
      // separate reset of the spectrum values.
      if (bump->change_flags & 1) {
        bump->model->reallocate_bump_map(&p);
      } else if (bump->change_flags & 2) {
        bump->model->reset_bump_parameters(&p.reference_time, &p.min_wave, &p.max_wave,
                                           &p.wave_direction, &p.linear_rescale);
      } else if (bump->change_flags & 4) {
        bump->model->set_looping(&p.looping, &p.looping_period);
      }
    }
    // Cleared even without a model, which loses nothing because init builds the model from the
    // parameters just stored.
    bump->change_flags = 0;
  }
}

void OceanShaderInstance::options() {
  // Does nothing when no panel opener has been installed.
  if (option_panel_openers.shader) option_panel_openers.shader(*this);
}
