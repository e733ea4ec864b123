// Levelcast: a displacement plug-in for a flat square grid of n by n
// points. Each frame it works out the quadrilateral of the ground plane
// (y = 0) that the scene's first camera sees out to a far clip distance,
// enlarged by a percentage, and lays the grid's points onto it: columns
// evenly across, rows spaced in perspective, dense near the camera.
#pragma once

#include <utility>

#include "foundation/instance_bases.h"
#include "foundation/param_value.h"
#include "plugins/plugin_values.h"

// What a Levelcast instance saves and its panel edits: whether the grid is
// fitted to the view, the far clip distance and the percentage beyond the
// viewing volume.
struct LevelcastSettings {
  int fittoview = 1;
  SettingValue farclip{new_constant_value(10000.0)};
  SettingValue beyondrange{new_constant_value(100.0)};
};

class LevelcastInstance : public DisplacementInstance {
 public:
  explicit LevelcastInstance(HostItemID item);
  LevelcastInstance(const LevelcastInstance &) = delete;
  LevelcastInstance &operator=(const LevelcastInstance &) = delete;

  void copy(const DisplacementInstance &) override {}
  void save(const SaveState &state) override;
  void load(const LoadState &state) override;
  void new_time(int frame, double time) override;
  int flags() override { return 1; }
  void evaluate(HostDisplacementAccess *access) override;
  const char *describe() override { return "KV Levelcast"; }
  const HostItemID *use_items() override;
  void change_id(const HostItemID *id_pairs) override;
  // Opens the Levelcast panel; OK applies what it holds.
  void options() override;

  // Takes the option panel's edited copy of the settings on OK, whole.
  void apply_options(LevelcastSettings edited) { settings = std::move(edited); }

  // The ground quadrilateral from a camera: position, bank (radians), unit
  // right, up and forward axes, zoom factor and frame aspect (width over
  // height), with the far clip distance and the size in percent. Corners 0
  // to 3: upper left, upper right, lower right, lower left of the view.
  static void ground_corners(const double position[3], double bank, const double right[3],
                             const double up[3], const double forward[3], double zoom,
                             double aspect, double farclip, double beyondrange,
                             double corners[4][3]);

  LevelcastSettings settings;

  // As read at the last recomputation.
  double camera_position[3] = {0, 0, 0};
  double camera_rotation[3] = {0, 0, 0};
  double camera_right[3] = {1, 0, 0}, camera_up[3] = {0, 1, 0}, camera_forward[3] = {0, 0, 1};
  double zoom = 1.0;
  double corners[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  int vertex_counter = 0;
  int grid_width = 0;  // n; 0 until the first recomputation

 private:
  bool computed_ = false;
};
