// One cloud of the cloud filter: a box of liquid-water density placed in the
// scene, optionally carried and oriented by a parent object, lit by a list
// of the scene's lights. It owns its settings, its density grid (from a
// density file, from particles or procedural), the object mask of its parent
// and the lighting object that integrates it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cloud_density.h"
#include "engine/cloud_optics.h"
#include "sdk/host_particles.h"
#include "sdk/host_services.h"
#include "sdk/host_states.h"

class CloudLayer;

// One active light of a cloud while rendering.
struct CloudLightRecord {
  int32_t optics_id = -1;  // id in the lighting object, -1 until registered
  HostItemID light = HOST_ITEM_NONE;
  double direction[3] = {0, 0, 0};  // cloud axes
  double colour[3] = {0, 0, 0};
};

// One cloud met along a ray.
struct CloudRayHit {
  double entry = 0;                 // distance along the ray to the box
  double length = 0;                // of the ray inside the box
  double point[3] = {0, 0, 0};      // entry point, the cloud's engine axes
  double direction[3] = {0, 0, 0};  // ray direction, the cloud's engine axes
  CloudLayer *layer = nullptr;
};

// Largest grid a cloud may have (nodes and per axis), checked before anything
// is allocated.
const uint64_t kMaxCloudGridNodes = osmira::kMaxCloudNodes;
const int32_t kMaxCloudGridAxis = 4096;
// True when the counts make a grid the cloud can allocate: at least two per
// axis, at most kMaxCloudGridAxis, and a product within kMaxCloudGridNodes.
bool cloud_grid_counts_usable(int32_t nx, int32_t ny, int32_t nz);

// The procedural density is synthesised on even node counts (the
// engine's turbulence transforms even counts only): an odd count runs on
// the next even one, at the same node spacing, and the cloud keeps the
// first nodes of each axis. The count the density runs on along an axis.
int32_t cloud_turbulence_count(int32_t n);

// What one cloud saves with the scene and the cloud panel edits: its name,
// files and parent, its switches, grid and lighting, its procedural
// density and evolution values and its active lights. A plain value:
// copying it copies the settings and nothing of the render data.
struct CloudSettings {
  // The defaults of a new cloud: a 128 x 128 x 128 grid of 1 x 1 x 1, the
  // lighting's defaults on that grid, self shadowing on.
  CloudSettings();

  int32_t disabled = 0;
  HostItemID parent = HOST_ITEM_NONE;
  int32_t usevorteldata = 0;
  int32_t useevolution = 0;
  std::string name;
  std::optional<std::string> lwc_file_name;
  std::optional<std::string> particle_file_name;
  osmira::CloudGridDims density_dims;
  // Its density array is the render data's: none in the settings.
  osmira::CloudOpticsParams optics_params;
  int32_t seed = 1290;
  double length_scale = 3.0;
  double power_law = 2.0;
  double average_density = 7.0;
  double fluctuation = 1.5;
  double evolve_time = 1.0, evolve_dispersion_power = 1.0, evolve_time_scale = 1.0,
         evolve_constant_stength = 0.0, evolve_varying_strength = 1.0;
  double taperpercent = 0.1;
  double taperpower = 1.0;
  std::vector<HostItemID> light_ids;
};

// A cloud: its settings and, while rendering, its render data (density
// model, lighting object, lights) and its pose.
class CloudLayer : public CloudSettings {
 public:
  CloudLayer() = default;
  explicit CloudLayer(const CloudSettings &settings) : CloudSettings(settings) {}
  ~CloudLayer();
  CloudLayer(const CloudLayer &) = delete;
  CloudLayer &operator=(const CloudLayer &) = delete;

  // A copy of the settings alone.
  CloudSettings settings() const { return *this; }

  void save(const SaveState *state) const;
  // Returns 0 when the settings data had ended before the block.
  int load(const LoadState *state);

  int init_render();
  int new_time(double time, int frame);
  int intersect_ray(const double origin[3], const double direction[3], CloudRayHit *hit) const;
  int release_render_data();
  int release_particles();
  int write_density_file(const char *file_name);

  int create_density_model();
  int fill_density();
  int build_object_mask();
  int setup_lights();
  int read_particles(float *grid, int frame, double strength, double length_scale);

  // Takes edited settings (the name too). A live lighting object gets the
  // new parameters; a grid that changed (counts or sizes) rebuilds the
  // render data. Returns the ready flag afterwards.
  int take_settings(const CloudSettings &edited);

  double position[3] = {0, 0, 0};
  double world_to_cloud[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double right_axis[3] = {1, 0, 0}, up_axis[3] = {0, 1, 0}, forward_axis[3] = {0, 0, 1};
  double centre_offset[3] = {0, 0, 0};
  int32_t ready = 0;
  std::unique_ptr<osmira::PGCloudDensityModel> density_model;
  std::unique_ptr<osmira::PGCloudOptics> optics;
  int32_t changed = 0;
  const HostParticleOps *particle_service = nullptr;
  int32_t particle_info[2] = {0, 0};
  int32_t particles_loaded = 0;
  std::vector<CloudLightRecord> render_lights;

 private:
  // Fills the model's array with the procedural turbulence.
  int generate_density();
};

// Adds one soft particle of radius R and strength s to the grid (engine
// axes, box-centred).
void splat_particle(const double centre[3], double radius, double strength, float *grid,
                    const osmira::CloudGridDims &dims);
