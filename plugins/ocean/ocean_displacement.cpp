/*
 * Raises points by the height of a simulated ocean surface. new_time builds the surface on first
 * need, feeds it the settings and records at that time and evolves it; evaluate, surface_normal
 * and float_pose then query it, converting between the host's axes and the engine's. ready_ is
 * nonzero only while surface_ holds allocated waves, and code that uses the surface depends on it.
 * Edits from the panel are applied to a built surface by comparing old settings with new, before
 * the new ones replace them.
 */
#include "plugins/ocean/ocean_displacement.h"

#include "engine/numeric_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

// Instances enter in their constructor and leave in their destructor.
PtrList ocean_displacement_instances;

namespace {

// The records of one kind that an edited copy of the settings no longer
// holds, but the surface does.
template <class Kind>
using LeavingRecords = std::vector<typename Kind::Record *>;

// Records the surface does not know are passed over, as there is nothing to take out of it. With
// two equal records in mine and one in edited, the first is matched and the second leaves. The
// pointers returned stay the property of mine.
template <class Kind>
LeavingRecords<Kind> leaving_records(const OceanRecordList<Kind> &mine,
                                     const OceanRecordList<Kind> &edited) {
  // Each edited record stands for at most one of mine.
  std::vector<bool> matched(edited.size(), false);
  LeavingRecords<Kind> leaving;
  for (auto *record : mine) {
    if (!Kind::known(*record)) continue;
    bool found = false;
    for (size_t i = 0; i < edited.size() && !found; ++i)
      if (!matched[i] && Kind::same_element(*record, *edited[i])) matched[i] = found = true;
    if (!found) leaving.push_back(record);
  }
  return leaving;
}

}  // namespace

OceanDisplacementInstance::OceanDisplacementInstance(HostItemID item) : DisplacementInstance(item) {
  ocean_displacement_instances.append(this);
}

// The records and then the waves leave the surface while it still exists; only then is it
// destroyed.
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
    // The surface must let go of each record before the list is cleared.
    if (ready_)
      for (auto *record : Kind::list(settings)) Kind::remove(*surface_, *record);
    Kind::list(settings).clear();
  });
}

void OceanDisplacementInstance::copy(const DisplacementInstance &base) {
  const OceanDisplacementInstance &source = static_cast<const OceanDisplacementInstance &>(base);
  // Copying onto itself would append each record list to itself.
  if (&source == this) return;
  const OceanSettings &from = source.settings;
  settings.environment = from.environment;
  settings.primary = from.primary;
  settings.world_coordinates = from.world_coordinates;
  settings.disabled = from.disabled;
  settings.wind_speed = from.wind_speed;
  settings.wind_direction = from.wind_direction;
  settings.glassiness = from.glassiness;
  settings.linear_rescale = from.linear_rescale;
  settings.reference_time = from.reference_time;
  settings.distance_cutoff = from.distance_cutoff;
  // The source's records join this instance's, new to its surface.
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    Kind::list(settings).append_copies(Kind::list(from));
  });
}

// Brings the primary wave parameters to the given time, turning the wind direction from degrees
// into radians for the engine.
void OceanDisplacementInstance::evaluate_parameters(double time) {
  OceanSettings &s = settings;
  s.primary.wind_speed = s.wind_speed->value_at(time);
  s.primary.wind_direction = ocean_radians(s.wind_direction->value_at(time));
  s.primary.glassy_scale = s.glassiness->value_at(time);
  s.primary.linear_rescale = s.linear_rescale->value_at(time);
  s.primary.reference_time = s.reference_time->value_at(time);
  // The result is not used here; evaluate reads the cutoff through constant().
  s.distance_cutoff->value_at(time);
}

void OceanDisplacementInstance::build_surface() {
  surface_.reset(new (std::nothrow) PGOceanSurface(settings.environment));
  if (!surface_) return;
  // If the waves cannot be allocated the surface is dropped again, so ready_ stays 0 and a later
  // new_time can retry the build.
  ready_ = surface_->allocate_primary_waves(&settings.primary);
  if (!ready_) {
    surface_.reset();
    return;
  }
  for_each_ocean_kind_for_engine([this](auto kind) {
    using Kind = decltype(kind);
    for (auto *record : Kind::list(settings)) Kind::add(*surface_, *record);
  });
}

void OceanDisplacementInstance::new_time(int frame, double time) {
  if (settings.disabled) return;
  // Both must match to skip the work; apply_options resets them to force a recomputation.
  if (time == last_time_ && frame == last_frame_) return;
  if (host_item_info) {
    HostItemID camera = host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
    if (camera) host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, time, camera_position_);
  }
  if (!ready_) build_surface();
  if (ready_) {
    // The order matters: wave parameters first, then the records, which are updated against the
    // surface, and the evolution last, so that it sees both.
    evaluate_parameters(time);
    PrimaryWaveParams &p = settings.primary;
    surface_->reset_primary_wave_parameters(&p.wind_direction, &p.wind_speed, &p.glassy_scale,
                                            &p.linear_rescale, &p.reference_time);
    for_each_ocean_kind_for_engine([&](auto kind) {
      for (auto *record : decltype(kind)::list(settings)) record->update(time, surface_.get());
    });
    surface_->evolve_to_time(&time);
  }
  last_time_ = time;
  last_frame_ = frame;
}

void OceanDisplacementInstance::evaluate(HostDisplacementAccess *access) {
  if (settings.disabled || !ready_) return;
  double *p = access->source;
  double dx = p[0] - camera_position_[0], dy = p[1] - camera_position_[1],
         dz = p[2] - camera_position_[2];
  double cutoff = settings.distance_cutoff->constant();
  // Written as a negated comparison so that a NaN distance also leaves the point alone.
  if (!(cutoff * cutoff > dx * dx + dy * dy + dz * dz)) return;
  // The engine's x is the host's z and its y is the host's -x, with height along the host's y: the
  // host point (3, 0, 5) is looked up at (5, -3).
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
  // The slope along the host's x is -gy and along z is gx, so the upward normal is (gy, 1, -gx)
  // over its length. With gx = 0.75 and gy = 0 the length is 1.25 and the normal (0, 0.8, -0.6).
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
  // The heading is offset by a quarter turn and the other two angles change sign to suit the
  // engine's axes; the outputs below reverse exactly this.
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

// The edited settings reach the built surface: its environment and
// lattices when they changed, the primary waves, every record by its change
// flags, and the records the edit dropped leave it.
void OceanDisplacementInstance::apply_to_surface(OceanSettings &edited) {
  // Collected first, while both lists are as the panel left them, and removed at the end.
  OceanKindSet<LeavingRecords> leaving;
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    leaving.of<Kind>() = leaving_records(Kind::list(settings), Kind::list(edited));
  });

  const PGOceanEnvironment &e = edited.environment;
  PGOceanEnvironment &environment = settings.environment;
  if (e.surface_type_flag != environment.surface_type_flag ||
      e.radius_of_surface != environment.radius_of_surface ||
      e.time_periodic_flag != environment.time_periodic_flag ||
      e.time_period != environment.time_period) {
    // The surface is given the address of this instance's environment, not of the edited copy,
    // which does not outlive the call to apply_options.
    environment = e;
    surface_->set_environment(&environment);
  }
  const PrimaryWaveParams &p = edited.primary;
  PrimaryWaveParams &primary = settings.primary;
  // Only a change of lattice or seed calls for new waves; wind and scale changes go through the
  // parameter reset below.
  if (p.lattice_size != primary.lattice_size ||
      p.small_lattice_spacing != primary.small_lattice_spacing ||
      p.large_lattice_spacing != primary.large_lattice_spacing ||
      p.random_seed_small != primary.random_seed_small ||
      p.random_seed_large != primary.random_seed_large)
    surface_->reallocate_primary_waves(&p);
  // No time is known here, so the constants stand in until new_time evaluates the values.
  primary.wind_speed = edited.wind_speed->constant();
  primary.wind_direction = ocean_radians(edited.wind_direction->constant());
  primary.glassy_scale = edited.glassiness->constant();
  primary.linear_rescale = edited.linear_rescale->constant();
  primary.reference_time = edited.reference_time->constant();
  surface_->reset_primary_wave_parameters(&primary.wind_direction, &primary.wind_speed,
                                          &primary.glassy_scale, &primary.linear_rescale,
                                          &primary.reference_time);
  // A provisional time: the next new_time that runs evolves the surface to its own.
  double one = 1.0;
  surface_->evolve_to_time(&one);

  // Wakes, ripples, swells, then the reflecting lines, as the panel lists
  // its headers. A record the surface knows carries that in the copy.
  for_each_ocean_kind_by([](auto kind) { return decltype(kind)::panel_rank; },
                         [&](auto kind) {
                           using Kind = decltype(kind);
                           for (auto *record : Kind::list(edited))
                             Kind::apply(*surface_, *record, Kind::known(*record));
                         });
  // These pointers refer to records in the old settings, so this must happen before apply_options
  // replaces them.
  for_each_ocean_kind_for_engine([&](auto kind) {
    using Kind = decltype(kind);
    for (auto *record : leaving.of<Kind>()) Kind::remove(*surface_, *record);
  });
}

void OceanDisplacementInstance::apply_options(OceanSettings edited) {
  // Must precede the move below, which overwrites the old settings it compares against and empties
  // the edited ones.
  if (ready_) apply_to_surface(edited);
  // Nothing built: the engine is built from the settings at the next
  // new_time.
  settings = std::move(edited);
  // The flagged changes have been dealt with, so the next edit starts with none.
  for_each_ocean_kind([&](auto kind) {
    for (auto *record : decltype(kind)::list(settings)) record->change_flags = 0;
  });
  last_time_ = -1.0;
  last_frame_ = -1;
}

// ---- settings ----

void OceanDisplacementInstance::save(const SaveState &state) {
  write_ocean_header(state, settings, OceanBlockForm::kScene);
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    for (const auto *record : Kind::list(settings))
      write_ocean_record(state, Kind::keyword, *record);
  });
  write_ocean_block_end(state);
}

void OceanDisplacementInstance::load(const LoadState &state) {
  // Without a complete header the records are not read.
  if (!read_ocean_header(state, settings, OceanBlockForm::kScene)) return;
  read_ocean_records(state, [this](auto kind, auto record) {
    // Loaded records only join the list here; build_surface later adds them to the surface.
    decltype(kind)::list(settings).push_back(std::move(record));
  });
}
