// The scene exporter: writes the scene, as the module's plug-ins see it, as
// the input files of the stand-alone simulation engine: one scene file
// under the chosen name and, beside it, a file each for the sun, the air,
// the ocean with its disturbances, the camera and every cloud.
//
// The exporter changes nothing: every animatable value and disturbance
// record it evaluates is a copy of the plug-in's own.
#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/atmosphere_optics.h"
#include "engine/water_optics.h"
#include "sdk/host_scene_services.h"
#include "sdk/host_services.h"

class OceanDisplacementInstance;
class GammaFilterInstance;
class OceanReflector;
class OceanRipple;
class OceanSwell;
class OceanWake;

// What the exporter writes of one cloud layer.
struct CloudExport {
  std::string name;
  HostItemID parent = HOST_ITEM_NONE;  // the object the cloud moves with
  int nx = 2, ny = 2, nz = 2;          // the density grid
  double lx = 1, ly = 1, lz = 1;       // its size, metres
  double scattering[3] = {0, 0, 0};
  double visibility[3] = {0, 0, 0};
  double self_illumination[3] = {0, 0, 0};
  double diffusivity = 0;
  int rainbow_flag = 0;
  double rainbow_radius = 0, rainbow_strength = 0, rainbow_overlap = 0;
  double threshold_density = 0;
  double integration_scale = 0;
  double transmission_cut = 0;
  double small_scale_threshold = 0;
  std::string liquid_water_file;  // none: "???????.dat"
};

// The plug-ins' data an export reads, gathered from their registries.
struct ExportSources {
  std::optional<osmira::AtmosphereParams> air;        // the current air's, at time 0
  OceanDisplacementInstance *ocean = nullptr;         // the first ocean displacement
  const osmira::OceanOpticsParams *optics = nullptr;  // the first ocean shader's
  std::vector<CloudExport> clouds;                    // every layer of every cloud instance
  const GammaFilterInstance *gamma = nullptr;         // the first gamma filter
};

// Reads the registries.
ExportSources gather_export_sources();

class ParamValue;
// An animatable value at a time, evaluated on a copy so that the plug-in's
// own value keeps what it holds.
double export_value_at(const ParamValue *value, double time);

// One export in progress: the directory, the frames, the names handed out,
// the files written so far and the files that could not be written.
//
// Every file is written beside its target and takes the target's place
// only when the whole export has been written and closed (finish), so that
// an export that fails leaves no file of its own behind and every file
// that was there before as it was. A target that is a device is written
// through directly.
struct ExportContext {
  std::string directory;
  int first = 0, last = 0, step = 1;
  double fps = 30;
  int width = 640, height = 480;
  std::vector<int> frames;

  // File names in use (case folded, as on the module's own platform).
  std::set<std::string> names;
  std::vector<std::string> failed;
  // Why the first of the failed files could not be written, to follow
  // "this file" or "it" ("is read-only").
  std::string failure;

  // A file written: its target and the file beside it that holds the
  // bytes until finish (empty when the target is written directly).
  struct Written {
    std::string target, temporary;
  };
  std::vector<Written> written;
  // How many of them finish put in their targets' places.
  int put_in_place = 0;

  // The scene's own files (its scene file, objects and images), compared
  // as paths: no file of the export may take the place of one.
  std::set<std::string> inputs;
  void add_input(const char *path);
  bool is_input(const std::string &path) const;

  // Takes the scene's frame values; false (with the reason) when they
  // cannot be exported.
  bool set_frames(const HostSceneInfo &scene, std::string &reason);
  // The time of a frame, in single precision.
  float time_of(int frame) const;
  // A file name in the directory made of prefix, a name and suffix: the
  // name cut to a bound and kept to characters safe in a file name, made
  // unique among the names handed out. Returns the full path; the file's
  // own name in file_name.
  std::string unique_path(const std::string &prefix, const std::string &name,
                          const std::string &suffix, std::string *file_name = nullptr);
  // Marks a fixed file name as taken; whether a name is.
  void reserve(const std::string &file_name);
  bool taken(const std::string &file_name) const;
  // Opens a file of the export for writing, beside its target; a failure
  // is noted. A target that is a folder, a read-only file or one of the
  // scene's own files is refused.
  std::FILE *open(const std::string &path);
  // Closes a file of the export; one whose data did not all reach the disk
  // is noted as failed.
  void close(std::FILE *file, const std::string &path);
  // Ends the export: when every file was written whole, puts each in its
  // target's place, last opened first (so the scene file, opened first,
  // comes last) and returns true; otherwise removes every file the export
  // wrote beside its target and returns false.
  bool finish();

 private:
  void fail(const std::string &path, const char *why);
};

// The fixed file names beside the scene file.
extern const char *const kExportFixedNames[];
// Marks the fixed file names and every name a swell's or a wake's spectrum
// file can take as taken.
void reserve_engine_names(ExportContext &context);

// The host's "LayoutGeneric" entry, scene_export_activate, is declared
// in plugins/export/export_entry.h.

// The writers. The scene file's part of each is written to scene.
void write_scene_file(ExportContext &context, std::FILE *scene, const char *base,
                      const ExportSources &sources);
void write_sun(ExportContext &context, std::FILE *scene);
void write_air_object(ExportContext &context, std::FILE *scene,
                      const osmira::AtmosphereParams &air);
void write_ocean_object(ExportContext &context, std::FILE *scene,
                        const OceanDisplacementInstance &ocean,
                        const osmira::OceanOpticsParams *optics);
void write_cloud_object(ExportContext &context, std::FILE *scene, const CloudExport &cloud);
void write_camera(ExportContext &context, std::FILE *scene, const GammaFilterInstance *gamma);
// One disturbance record of each kind (at the time its copy was brought
// to), with the tag of its place in its list, which names a swell's or a
// wake's spectrum file; a reflecting line and a ripple have none.
void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanReflector &record,
                       char tag);
void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanRipple &record,
                       char tag);
void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanSwell &record,
                       char tag);
void write_disturbance(ExportContext &context, std::FILE *ocean, const OceanWake &record, char tag);
