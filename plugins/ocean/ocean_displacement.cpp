#include "plugins/ocean/ocean_displacement.h"

#include "engine/numeric_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/ocean/ocean_block.h"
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
template <class Kind, class R>
void apply_records(osmira::PGOceanSurface &surface, const std::vector<R *> &theirs,
                   std::vector<R *> &mine) {
  for (R *record : theirs) {
    const bool listed = holds(mine, record);
    if (!listed) mine.push_back(record);
    Kind::apply(surface, *record, listed && Kind::known(*record));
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
  for_each_ocean_kind_for_engine([this](auto kind) {
    using Kind = decltype(kind);
    for (auto *record : Kind::list(*this)) {
      if (ready_) Kind::remove(*surface_, *record);
      delete record;
    }
    Kind::list(*this).clear();
  });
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
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    for (const auto *record : Kind::list(source))
      Kind::list(*this).push_back(new typename Kind::Record(*record));
  });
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
  for_each_ocean_kind_for_engine([this](auto kind) {
    using Kind = decltype(kind);
    for (auto *record : Kind::list(*this)) Kind::add(*surface_, *record);
  });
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
    for_each_ocean_kind_for_engine([&](auto kind) {
      for (auto *record : decltype(kind)::list(*this)) record->update(time, surface_.get());
    });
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

  // Wakes, ripples, swells, then the reflecting lines, as the panel lists
  // its headers.
  for_each_ocean_kind_by([](auto kind) { return decltype(kind)::panel_rank; },
                         [&](auto kind) {
                           using Kind = decltype(kind);
                           apply_records<Kind>(*surface_, Kind::list(result), Kind::list(*this));
                         });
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
    for_each_ocean_kind([&](auto kind) {
      using Kind = decltype(kind);
      refill(Kind::list(*this), Kind::list(result), Kind::removed(result));
    });
  }

  // Removed records: taken out of the engine and deleted. A removed record
  // that is still in the panel's lists stays.
  PGOceanSurface *surface = ready_ ? surface_.get() : nullptr;
  for_each_ocean_kind_for_engine([&](auto kind) {
    using Kind = decltype(kind);
    remove_records(Kind::removed(result), Kind::list(result), Kind::list(*this),
                   [surface](auto *record) {
                     if (surface) Kind::remove(*surface, *record);
                   });
  });
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    Kind::list(result).clear();
    Kind::removed(result).clear();
  });

  primary = result.primary;
  last_time_ = -1.0;
  last_frame_ = -1;
}

// ---- settings ----

OceanBlockFields OceanDisplacementInstance::block_fields() {
  OceanBlockFields fields;
  fields.disabled = &disabled;
  fields.world_coordinates = &world_coordinates;
  fields.environment = &environment;
  fields.primary = &primary;
  fields.values[OCEAN_WIND_SPEED] = &wind_speed;
  fields.values[OCEAN_WIND_DIRECTION] = &wind_direction;
  fields.values[OCEAN_GLASSINESS] = &glassiness;
  fields.values[OCEAN_LINEAR_RESCALE] = &linear_rescale;
  fields.values[OCEAN_REFERENCE_TIME] = &reference_time;
  fields.values[OCEAN_DISTANCE_CUTOFF] = &distance_cutoff;
  return fields;
}

void OceanDisplacementInstance::save(const SaveState &state) {
  write_ocean_header(state, block_fields(), OceanBlockForm::kScene);
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    for (const auto *record : Kind::list(*this)) write_ocean_record(state, Kind::keyword, *record);
  });
  write_ocean_block_end(state);
}

void OceanDisplacementInstance::load(const LoadState &state) {
  if (!read_ocean_header(state, block_fields(), OceanBlockForm::kScene)) return;
  read_ocean_records(
      state, [this](auto kind, auto *record) { decltype(kind)::list(*this).push_back(record); });
}
