#include "plugins/ocean/ocean_displacement.h"

#include "engine/numeric_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/option_panels.h"
#include "plugins/plugin_values.h"
#include "plugins/settings_lines.h"
#include "sdk/host_access.h"

using osmira::PGOceanEnvironment;
using osmira::PGOceanSurface;
using osmira::PrimaryWaveParams;

PtrList ocean_displacement_instances;

namespace {

template <class T>
bool holds(const std::vector<T *> &list, const T *record) {
  return std::find(list.begin(), list.end(), record) != list.end();
}

template <class T>
void drop(std::vector<T *> &list, const T *record) {
  list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

// Deletes every removed record that the panel no longer lists; one that the
// instance lists leaves the engine (leave) and the list first.
template <class T, class Leave>
void remove_records(const std::vector<T *> &removed, const std::vector<T *> &listed,
                    std::vector<T *> &mine, Leave leave) {
  for (T *record : removed) {
    if (holds(listed, record)) continue;
    if (holds(mine, record)) {
      leave(record);
      drop(mine, record);
    }
    delete record;
  }
}

// Known records are rebuilt or reset by their flags; new ones (and listed
// ones whose engine add failed earlier) are added. A record is listed once,
// whatever its id.
template <class T, class Add, class Rebuild, class Reset>
void apply_records(const std::vector<T *> &theirs, std::vector<T *> &mine, Add add, Rebuild rebuild,
                   Reset reset) {
  for (T *record : theirs) {
    record->write_engine_form();
    bool listed = holds(mine, record);
    if (listed && record->element_id != 0) {
      if (record->change_flags & OCEAN_REBUILD)
        rebuild(record);
      else if (record->change_flags & OCEAN_RESET_PARAMETERS)
        reset(record);
    } else {
      if (!listed) mine.push_back(record);
      record->element_id = add(record);
    }
    record->change_flags = 0;
  }
}

}  // namespace

OceanDisplacementInstance::OceanDisplacementInstance(HostItemID item) : DisplacementInstance(item) {
  environment.radius_of_surface = 1.0;
  environment.time_period = 0.0;
  primary.lattice_size = 128;
  wind_speed.reset(new_constant_value(primary.wind_speed));
  wind_direction.reset(new_constant_value(primary.wind_direction));
  glassiness.reset(new_constant_value(primary.glassy_scale));
  linear_rescale.reset(new_constant_value(primary.linear_rescale));
  reference_time.reset(new_constant_value(primary.reference_time));
  distance_cutoff.reset(new_constant_value(10000.0));
  ocean_displacement_instances.append(this);
}

OceanDisplacementInstance::~OceanDisplacementInstance() {
  remove_all_records();
  if (ready_) surface_->free_primary_waves();
  surface_.reset();
  ready_ = 0;
  if (ocean_displacement_instances.index_of(this) >= 0)
    ocean_displacement_instances.remove_current();
}

void OceanDisplacementInstance::remove_all_records() {
  for (OceanSwell *swell : swells) {
    if (ready_) surface_->remove_swell(&swell->element_id);
    delete swell;
  }
  for (OceanRipple *ripple : ripples) {
    if (ready_) surface_->remove_ripple(&ripple->element_id);
    delete ripple;
  }
  for (OceanWake *wake : wakes) {
    if (ready_) surface_->remove_wake(&wake->element_id);
    delete wake;
  }
  for (OceanReflector *reflector : reflectors) delete reflector;
  swells.clear();
  ripples.clear();
  wakes.clear();
  reflectors.clear();
}

void OceanDisplacementInstance::copy(const DisplacementInstance &base) {
  const OceanDisplacementInstance &source = static_cast<const OceanDisplacementInstance &>(base);
  if (&source == this) return;
  environment = source.environment;
  primary = source.primary;
  world_coordinates = source.world_coordinates;
  disabled = source.disabled;
  replace_value(wind_speed, new ParamValue(*source.wind_speed));
  replace_value(wind_direction, new ParamValue(*source.wind_direction));
  replace_value(glassiness, new ParamValue(*source.glassiness));
  replace_value(linear_rescale, new ParamValue(*source.linear_rescale));
  replace_value(reference_time, new ParamValue(*source.reference_time));
  replace_value(distance_cutoff, new ParamValue(*source.distance_cutoff));
  for (const OceanWake *wake : source.wakes) wakes.push_back(new OceanWake(*wake));
  for (const OceanSwell *swell : source.swells) swells.push_back(new OceanSwell(*swell));
  for (const OceanRipple *ripple : source.ripples) ripples.push_back(new OceanRipple(*ripple));
  for (const OceanReflector *reflector : source.reflectors)
    reflectors.push_back(new OceanReflector(*reflector));
}

void OceanDisplacementInstance::evaluate_parameters(double time) {
  primary.wind_speed = wind_speed->value_at(time);
  primary.wind_direction = ocean_radians(wind_direction->value_at(time));
  primary.glassy_scale = glassiness->value_at(time);
  primary.linear_rescale = linear_rescale->value_at(time);
  primary.reference_time = reference_time->value_at(time);
  distance_cutoff->value_at(time);
}

void OceanDisplacementInstance::build_surface() {
  surface_.reset(new (std::nothrow) PGOceanSurface(environment));
  if (!surface_) return;
  ready_ = surface_->allocate_primary_waves(&primary);
  if (!ready_) {
    surface_.reset();
    return;
  }
  for (OceanSwell *swell : swells) swell->element_id = surface_->add_new_swell(&swell->params);
  for (OceanRipple *ripple : ripples)
    ripple->element_id = surface_->add_new_ripple(&ripple->params);
  for (OceanWake *wake : wakes) wake->element_id = surface_->add_new_wake(&wake->params);
  for (OceanReflector *reflector : reflectors) {
    surface_->add_reflecting_line(&reflector->line[0], &reflector->line[1], &reflector->line[2]);
    reflector->registered = 1;
  }
}

void OceanDisplacementInstance::new_time(int frame, double time) {
  if (disabled) return;
  if (time == last_time_ && frame == last_frame_) return;
  if (host_item_info) {
    HostItemID camera = host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
    if (camera) host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, time, camera_position_);
  }
  if (!ready_) build_surface();
  if (ready_) {
    evaluate_parameters(time);
    surface_->reset_primary_wave_parameters(&primary.wind_direction, &primary.wind_speed,
                                            &primary.glassy_scale, &primary.linear_rescale,
                                            &primary.reference_time);
    for (OceanSwell *swell : swells) swell->update(time, surface_.get());
    for (OceanRipple *ripple : ripples) ripple->update(time, surface_.get());
    for (OceanWake *wake : wakes) wake->update(time, surface_.get());
    for (OceanReflector *reflector : reflectors) reflector->update(time, surface_.get());
    surface_->evolve_to_time(&time);
  }
  last_time_ = time;
  last_frame_ = frame;
}

void OceanDisplacementInstance::evaluate(HostDisplacementAccess *access) {
  if (disabled || !ready_) return;
  double *p = access->source;
  double dx = p[0] - camera_position_[0], dy = p[1] - camera_position_[1],
         dz = p[2] - camera_position_[2];
  double cutoff = distance_cutoff->constant();
  if (!(cutoff * cutoff > dx * dx + dy * dy + dz * dz)) return;
  double x = p[2], y = -p[0];
  p[1] += surface_->get_height(&x, &y);
}

void OceanDisplacementInstance::surface_normal(double x, double z, double normal[3]) const {
  if (!ready_) {
    normal[0] = 0, normal[1] = 1, normal[2] = 0;
    return;
  }
  double ex = z, ey = -x, gx = 0, gy = 0;
  surface_->get_gradient(&ex, &ey, &gx, &gy);
  double length = std::sqrt(gx * gx + gy * gy + 1.0);
  normal[0] = gy / length;
  normal[1] = 1.0 / length;
  normal[2] = -gx / length;
}

void OceanDisplacementInstance::float_pose(const double p[3], const double r[3], double size,
                                           double out_position[3], double out_rotation[3]) const {
  if (!ready_) {
    for (int k = 0; k < 3; ++k) out_position[k] = p[k], out_rotation[k] = r[k];
    return;
  }
  double x = p[2], y = -p[0], z = p[1];
  double a = r[1] + osmira::kHalfPi10, b = -r[0], c = -r[2];
  double ox, oy, oz, oa, ob, oc;
  surface_->fit_object(&x, &y, &z, &a, &b, &c, &size, &ox, &oy, &oz, &oa, &ob, &oc);
  out_position[0] = -oy;
  out_position[1] = oz;
  out_position[2] = ox;
  out_rotation[0] = -ob;
  out_rotation[1] = oa - osmira::kHalfPi10;
  out_rotation[2] = -oc;
}

const HostItemID *OceanDisplacementInstance::use_items() { return single_item_list(item_id); }

void OceanDisplacementInstance::change_id(const HostItemID *pairs) {
  change_item_id(item_id, pairs);
}

// ---- options ----

void OceanDisplacementInstance::options() {
  if (option_panel_openers.ocean) option_panel_openers.ocean(*this);
}

// The panel's fixed fields reach the built surface: its environment and
// lattices when they changed, the primary waves, and every record by its
// change flags.
void OceanDisplacementInstance::apply_to_surface(OceanOptionsResult &result) {
  const PGOceanEnvironment &e = result.environment;
  if (e.surface_type_flag != environment.surface_type_flag ||
      e.radius_of_surface != environment.radius_of_surface ||
      e.time_periodic_flag != environment.time_periodic_flag ||
      e.time_period != environment.time_period) {
    environment = e;
    surface_->set_environment(&environment);
  }
  const PrimaryWaveParams &p = result.primary;
  if (p.lattice_size != primary.lattice_size ||
      p.small_lattice_spacing != primary.small_lattice_spacing ||
      p.large_lattice_spacing != primary.large_lattice_spacing ||
      p.random_seed_small != primary.random_seed_small ||
      p.random_seed_large != primary.random_seed_large)
    surface_->reallocate_primary_waves(&p);
  primary.wind_speed = wind_speed->constant();
  primary.wind_direction = ocean_radians(wind_direction->constant());
  primary.glassy_scale = glassiness->constant();
  primary.linear_rescale = linear_rescale->constant();
  primary.reference_time = reference_time->constant();
  surface_->reset_primary_wave_parameters(&primary.wind_direction, &primary.wind_speed,
                                          &primary.glassy_scale, &primary.linear_rescale,
                                          &primary.reference_time);
  double one = 1.0;
  surface_->evolve_to_time(&one);

  PGOceanSurface *surface = surface_.get();
  apply_records(
      result.wakes, wakes, [surface](OceanWake *r) { return surface->add_new_wake(&r->params); },
      [surface](OceanWake *r) { surface->reallocate_wake(&r->element_id, &r->params); },
      [surface](OceanWake *r) {
        surface->reset_wake_parameters(&r->element_id, &r->params.x_start, &r->params.y_start,
                                       &r->params.t_start, &r->params.boat_direction,
                                       &r->params.boat_depth);
      });
  apply_records(
      result.ripples, ripples,
      [surface](OceanRipple *r) { return surface->add_new_ripple(&r->params); },
      [surface](OceanRipple *r) { surface->reallocate_ripple(&r->element_id, &r->params); },
      [surface](OceanRipple *r) {
        surface->reset_ripple_parameters(&r->element_id, &r->params.x_impact_location,
                                         &r->params.y_impact_location, &r->params.impact_time,
                                         &r->params.expansion_rate, &r->params.linear_rescale);
      });
  apply_records(
      result.swells, swells,
      [surface](OceanSwell *r) { return surface->add_new_swell(&r->params); },
      [surface](OceanSwell *r) { surface->reallocate_swell(&r->element_id, &r->params); },
      [surface](OceanSwell *r) {
        surface->reset_swell_parameters(&r->element_id, &r->params.height, &r->params.wave_length,
                                        &r->params.long_width, &r->params.trans_width,
                                        &r->params.direction, &r->params.reference_time);
      });
  for (OceanReflector *reflector : result.reflectors) {
    if (!holds(reflectors, reflector)) reflectors.push_back(reflector);
    if (reflector->registered && !(reflector->change_flags & OCEAN_REBUILD)) {
      reflector->change_flags = 0;
      continue;
    }
    if (reflector->registered)
      surface_->remove_reflecting_line(&reflector->line[0], &reflector->line[1],
                                       &reflector->line[2]);
    reflector->current_line(reflector->line);
    surface_->add_reflecting_line(&reflector->line[0], &reflector->line[1], &reflector->line[2]);
    reflector->registered = 1;
    reflector->change_flags = 0;
  }
}

void OceanDisplacementInstance::apply_options(OceanOptionsResult &result) {
  replace_value(wind_speed, result.wind_speed);
  replace_value(wind_direction, result.wind_direction);
  replace_value(glassiness, result.glassiness);
  replace_value(linear_rescale, result.linear_rescale);
  replace_value(reference_time, result.reference_time);
  replace_value(distance_cutoff, result.distance_cutoff);
  result.wind_speed = result.wind_direction = result.glassiness = nullptr;
  result.linear_rescale = result.reference_time = result.distance_cutoff = nullptr;
  world_coordinates = result.world_coordinates;
  disabled = result.disabled;

  if (ready_) {
    apply_to_surface(result);
  } else {
    // Nothing is built yet: the environment and the lists become the
    // panel's, and the engine is built from them at the next new_time.
    // Records that the panel dropped from its lists are the instance's to
    // delete; removed ones are deleted below.
    environment = result.environment;
    auto refill = [](auto &mine, auto &theirs, auto &removed) {
      for (auto *record : mine)
        if (!holds(theirs, record) && !holds(removed, record)) delete record;
      mine = theirs;
    };
    refill(wakes, result.wakes, result.removed_wakes);
    refill(ripples, result.ripples, result.removed_ripples);
    refill(swells, result.swells, result.removed_swells);
    refill(reflectors, result.reflectors, result.removed_reflectors);
  }

  // Removed records: taken out of the engine and deleted. A removed record
  // that is still in the panel's lists stays.
  PGOceanSurface *surface = ready_ ? surface_.get() : nullptr;
  remove_records(result.removed_swells, result.swells, swells, [surface](OceanSwell *r) {
    if (surface && r->element_id) surface->remove_swell(&r->element_id);
  });
  remove_records(result.removed_ripples, result.ripples, ripples, [surface](OceanRipple *r) {
    if (surface && r->element_id) surface->remove_ripple(&r->element_id);
  });
  remove_records(result.removed_wakes, result.wakes, wakes, [surface](OceanWake *r) {
    if (surface && r->element_id) surface->remove_wake(&r->element_id);
  });
  remove_records(result.removed_reflectors, result.reflectors, reflectors,
                 [surface](OceanReflector *r) {
                   if (surface && r->registered)
                     surface->remove_reflecting_line(&r->line[0], &r->line[1], &r->line[2]);
                 });
  result.wakes.clear();
  result.ripples.clear();
  result.swells.clear();
  result.reflectors.clear();
  result.removed_swells.clear();
  result.removed_ripples.clear();
  result.removed_wakes.clear();
  result.removed_reflectors.clear();

  primary = result.primary;
  last_time_ = -1.0;
  last_frame_ = -1;
}

// ---- settings ----

namespace {

void save_value(const SaveState &state, const char *key, const ParamValue *value) {
  save_fixed_line(&state, "%s 0", key);
  write_param_value(&state, value);
}

}  // namespace

void OceanDisplacementInstance::save(const SaveState &state) {
  const SaveState *s = &state;
  save_fixed_line(s, "Osmira Ocean");
  save_fixed_line(s, "disabled %d", disabled);
  save_fixed_line(s, "worldcoords %d", world_coordinates);
  save_fixed_line(s, "surface_type_flag %d", environment.surface_type_flag);
  save_fixed_line(s, "radius_of_surface %s", RealText(environment.radius_of_surface).text);
  save_fixed_line(s, "time_periodic_flag %d", environment.time_periodic_flag);
  save_fixed_line(s, "time_period %s", RealText(environment.time_period).text);
  save_fixed_line(s, "lattice_size %d", primary.lattice_size);
  save_fixed_line(s, "small_lattice_spacing %s", RealText(primary.small_lattice_spacing).text);
  save_fixed_line(s, "large_lattice_spacing %s", RealText(primary.large_lattice_spacing).text);
  save_value(state, "wind_speed2", wind_speed.get());
  save_value(state, "distancecutoff", distance_cutoff.get());
  save_value(state, "wind_direction2", wind_direction.get());
  save_value(state, "glassy_scale2", glassiness.get());
  save_value(state, "linear_rescale2", linear_rescale.get());
  save_value(state, "reference_time2", reference_time.get());
  save_fixed_line(s, "random_seed_small %d", primary.random_seed_small);
  save_fixed_line(s, "random_seed_large %d ;", primary.random_seed_large);
  for (const OceanWake *wake : wakes) {
    save_fixed_line(s, "OceanWake");
    wake->save(state);
  }
  for (const OceanSwell *swell : swells) {
    save_fixed_line(s, "OceanSwell");
    swell->save(state);
  }
  for (const OceanRipple *ripple : ripples) {
    save_fixed_line(s, "OceanRipple");
    ripple->save(state);
  }
  for (const OceanReflector *reflector : reflectors) {
    save_fixed_line(s, "OceanReflector");
    reflector->save(state);
  }
  save_fixed_line(s, "EndOsmiraOcean");
}

void OceanDisplacementInstance::load(const LoadState &state) {
  struct ValueKey {
    const char *key;      // the record that follows the line
    const char *old_key;  // an older block's constant on the line
    ParamValue *value;
  };
  const ValueKey values[] = {{"wind_speed2", "wind_speed", wind_speed.get()},
                             {"distancecutoff", nullptr, distance_cutoff.get()},
                             {"wind_direction2", "wind_direction", wind_direction.get()},
                             {"glassy_scale2", "glassy_scale", glassiness.get()},
                             {"linear_rescale2", "linear_rescale", linear_rescale.get()},
                             {"reference_time2", "reference_time", reference_time.get()}};
  SettingsLine line;
  bool header_ended = false;
  while (!header_ended && read_settings_line(&state, line)) {
    // A key without its number leaves its field as it is.
    bool number = line.has_number;
    if (number && line.is("worldcoords"))
      world_coordinates = line.integer();
    else if (number && line.is("disabled"))
      disabled = line.integer();
    else if (number && line.is("surface_type_flag"))
      environment.surface_type_flag = line.integer();
    else if (number && line.is("radius_of_surface"))
      environment.radius_of_surface = line.real();
    else if (number && line.is("time_periodic_flag"))
      environment.time_periodic_flag = line.integer();
    else if (number && line.is("time_period"))
      environment.time_period = line.real();
    else if (number && line.is("lattice_size"))
      primary.lattice_size = line.integer();
    else if (number && line.is("small_lattice_spacing"))
      primary.small_lattice_spacing = line.real();
    else if (number && line.is("large_lattice_spacing"))
      primary.large_lattice_spacing = line.real();
    else if (number && line.is("random_seed_small"))
      primary.random_seed_small = line.integer();
    else if (number && line.is("random_seed_large"))
      primary.random_seed_large = line.integer();
    else
      for (const ValueKey &v : values) {
        if (line.is(v.key)) {
          read_param_value(&state, v.value);
          break;
        }
        if (v.old_key && number && line.is(v.old_key)) {
          v.value->set_constant(line.real());
          break;
        }
      }
    header_ended = line.mark == ';';
  }
  if (!header_ended) return;  // the data ended inside the header
  char text[kFixedLineBytes];
  while (load_fixed_line(&state, text) >= 0) {
    if (std::strcmp(text, "EndOsmiraOcean") == 0) return;
    if (std::strcmp(text, "OceanWake") == 0) {
      wakes.push_back(new OceanWake());
      wakes.back()->load(state);
    } else if (std::strcmp(text, "OceanSwell") == 0) {
      swells.push_back(new OceanSwell());
      swells.back()->load(state);
    } else if (std::strcmp(text, "OceanRipple") == 0) {
      ripples.push_back(new OceanRipple());
      ripples.back()->load(state);
    } else if (std::strcmp(text, "OceanReflector") == 0) {
      reflectors.push_back(new OceanReflector());
      reflectors.back()->load(state);
    }
  }
}
