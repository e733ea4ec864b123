// The ocean displacement plug-in: one instance per displaced grid object.
// It owns the object's ocean settings and, once built, the engine's ocean
// surface; once per frame it brings the surface to the frame's time, and
// per vertex it lifts the vertex by the surface height. Other plug-ins read
// the same surface through surface_normal and float_pose.
//
// Axes: a host point (x, y, z) with y up is the engine point (z, -x) with
// the height along host y.
#pragma once

#include <memory>

#include "engine/ocean_params.h"
#include "engine/ocean_surface.h"
#include "foundation/instance_bases.h"
#include "foundation/ptr_list.h"
#include "plugins/ocean/ocean_block.h"
#include "plugins/ocean/ocean_kinds.h"
#include "plugins/ocean/ocean_records.h"
#include "plugins/ocean/ocean_settings.h"

class OceanDisplacementInstance;

// Every live ocean displacement instance, in creation order.
extern PtrList ocean_displacement_instances;

class OceanDisplacementInstance : public DisplacementInstance {
 public:
  explicit OceanDisplacementInstance(HostItemID item);
  ~OceanDisplacementInstance() override;
  OceanDisplacementInstance(const OceanDisplacementInstance &) = delete;
  OceanDisplacementInstance &operator=(const OceanDisplacementInstance &) = delete;

  void copy(const DisplacementInstance &source) override;
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  void new_time(int frame, double time) override;
  int flags() override { return settings.world_coordinates ? 1 : 0; }
  void evaluate(HostDisplacementAccess *access) override;
  const char *describe() override { return "KV Halcyra Ocean Displacement"; }
  const HostItemID *use_items() override;
  void change_id(const HostItemID *id_pairs) override;
  // Opens the option panel (see plugins/option_panels.h); on OK it hands
  // its edited copy of the settings to apply_options.
  void options() override;

  // Takes the option panel's edited copy of the settings on OK, whole. A
  // built surface takes the changes at once: its environment and lattices
  // when they changed, the primary waves, every record by its change flags
  // (a record the surface does not hold yet is added), and the records the
  // copy no longer holds leave it. The next new_time runs in any case.
  void apply_options(OceanSettings edited);

  // Evaluates the six values at the time and copies five of them into the
  // primary-wave record (the direction in radians).
  void evaluate_parameters(double time);

  // The unit surface normal in host axes at host (x, z); (0, 1, 0) while
  // the surface is not built.
  void surface_normal(double x, double z, double normal[3]) const;
  // The pose of an item of the given base size resting on the surface;
  // the pose itself while the surface is not built.
  void float_pose(const double position[3], const double rotation[3], double size,
                  double out_position[3], double out_rotation[3]) const;

  // Read-only views for the exporter and the tests.
  bool ready() const { return ready_ != 0; }
  const osmira::PGOceanSurface *surface() const { return surface_.get(); }
  const double *camera_position() const { return camera_position_; }

  // What the instance saves and its panel edits a copy of; once the
  // surface is built, its records hold their elements' ids there.
  OceanSettings settings;

 private:
  void build_surface();
  void apply_to_surface(OceanSettings &edited);
  void remove_all_records();

  std::unique_ptr<osmira::PGOceanSurface> surface_;
  int ready_ = 0;
  double last_time_ = -1.0;
  int last_frame_ = -1;
  double camera_position_[3] = {0, 0, 0};
};
