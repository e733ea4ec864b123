/*
 * Turns a cloud's saved or edited settings into a density grid and a lighting object, then poses
 * and lights the cloud for a given time and clips rays against its box. init_render builds in a
 * fixed order: density model, density values, object mask, lighting object, light records.
 * new_time works on that result and sets the pose that intersect_ray reads. The ready flag gates
 * these steps, and the lighting object works on the density model's array, so a changed grid means
 * a full rebuild. Vectors handed to the engine are reordered to (forward, -right, up).
 */
#include "plugins/cloud/cloud_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/host_globals.h"
#include "foundation/iff_stream.h"
#include "foundation/settings_io.h"
#include "plugins/cloud/cloud_haze.h"
#include "plugins/settings_lines.h"

using osmira::CloudGridDims;
using osmira::PGCloudDensityModel;
using osmira::PGCloudOptics;

namespace {

// Longest settings line: names and file names are kept whole rather than
// cut at the 80 characters of a fixed line.
const int kCloudLineBytes = 1024;

// The grid is held twice, in the density settings and in the lighting parameters; this brings the
// second in line with the first.
void copy_grid(const CloudGridDims &from, osmira::CloudOpticsParams &to) {
  to.nx = from.nx;
  to.ny = from.ny;
  to.nz = from.nz;
  to.lx = from.lx;
  to.ly = from.ly;
  to.lz = from.lz;
}

// Counts and sizes alike, of a grid record or the lighting's own grid.
template <class Grid>
bool same_grid(const CloudGridDims &a, const Grid &b) {
  return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.lx == b.lx && a.ly == b.ly &&
         a.lz == b.lz;
}

// Rejects zero, infinite and NaN box lengths, because node spacing and cell positions are found by
// dividing by or scaling with them.
bool sizes_usable(const CloudGridDims &d) {
  for (double l : {d.lx, d.ly, d.lz})
    if (l == 0.0 || !std::isfinite(l)) return false;
  return true;
}

void save_line(const SaveState *state, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void save_line(const SaveState *state, const char *format, ...) {
  char line[kCloudLineBytes];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer text at 1023 characters and still ends it with a zero, so the line is
  // a proper string whatever the length of a name.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  save_string(state, line);
}

void save_real(const SaveState *state, const char *key, double value) {
  // The temporary RealText lives until save_line returns, so its text may be passed on directly
  // but must not be kept.
  save_line(state, "%s %s", key, RealText(value).text);
}

// A colour's three channels under "name_r", "name_g" and "name_b".
void save_channels(const SaveState *state, const char *name, const double value[3]) {
  const char *channel = "rgb";
  for (int c = 0; c < 3; ++c) {
    char key[32];
    // The longest key made here, "self_illumination_r", takes 20 bytes with its end, so a new,
    // longer name has to be checked against the 32.
    std::snprintf(key, sizeof key, "%s_%c", name, channel[c]);
    save_real(state, key, value[c]);
  }
}

// Puts the pose back to the world axes, for a cloud with no parent to orient it.
void unit_axes(CloudLayer &layer) {
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::memcpy(layer.right_axis, identity[0], sizeof layer.right_axis);
  std::memcpy(layer.up_axis, identity[1], sizeof layer.up_axis);
  std::memcpy(layer.forward_axis, identity[2], sizeof layer.forward_axis);
}

// Particle values arrive as big-endian words. The bytes 3F 80 00 00 read on a little-endian
// machine give 0x0000803F, which swaps to 0x3F800000, that is 1.0. The bits are copied with memcpy
// since reading them through a float pointer would break the aliasing rules.
float swapped_float(std::uint32_t big_endian) {
  const std::uint32_t v = iff_swap32(big_endian);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

}  // namespace

bool cloud_grid_counts_usable(int32_t nx, int32_t ny, int32_t nz) {
  const int32_t counts[3] = {nx, ny, nz};
  uint64_t product = 1;
  for (int32_t n : counts) {
    // The range test comes before the multiplication: it keeps negative counts out of the unsigned
    // cast, and it bounds the product by 4096 cubed, 2^36, which fits 64 bits but would overflow
    // 32.
    if (n < 2 || n > kMaxCloudGridAxis) return false;
    product *= static_cast<uint64_t>(n);
  }
  return product <= kMaxCloudGridNodes;
}

// For example 5 gives 6, while 6 stays 6.
int32_t cloud_turbulence_count(int32_t n) { return n % 2 ? n + 1 : n; }

CloudSettings::CloudSettings() {
  density_dims = {128, 128, 128, 1.0, 1.0, 1.0};
  // Both copies of the grid must start equal, as take_settings compares each of them with the live
  // one.
  copy_grid(density_dims, optics_params);
  optics_params.self_shadow = 1;
}

CloudLayer::~CloudLayer() { release_render_data(); }

// Writes one "key value" line per setting, in the form load reads back. Two places are fixed: "11"
// has to come first, as load tells the layouts apart by it, and the taperpower line has to come
// last, as its ";" ends the block. A new setting belongs between them and needs a matching test in
// load.
void CloudLayer::save(const SaveState *state) const {
  save_string(state, "11");
  save_line(state, "name %s", name.c_str());
  // An unset file name writes no line, while a set but empty one writes the key alone with a
  // blank, so the two states stay distinct after loading.
  if (lwc_file_name) save_line(state, "lwcfilename %s", lwc_file_name->c_str());
  if (particle_file_name) save_line(state, "vlmfilename %s", particle_file_name->c_str());
  if (parent != HOST_ITEM_NONE && host_item_info) {
    // The parent is saved by name and searched for again on loading.
    const char *parent_name = host_item_info->name(parent);
    save_line(state, "parentname %s", parent_name ? parent_name : "");
  }
  const osmira::CloudOpticsParams &o = optics_params;
  save_line(state, "nx %d", o.nx);
  save_line(state, "ny %d", o.ny);
  save_line(state, "nz %d", o.nz);
  save_real(state, "lx", o.lx);
  save_real(state, "ly", o.ly);
  save_real(state, "lz", o.lz);
  save_channels(state, "scattering", o.scattering);
  save_channels(state, "visibility", o.visibility);
  save_channels(state, "self_illumination", o.self_illumination);
  save_real(state, "scattering_diffusivity", o.scattering_diffusivity);
  save_line(state, "self_shadow %d", o.self_shadow);
  save_real(state, "threshold_density", o.threshold_density);
  save_real(state, "integration_scale", o.integration_scale);
  save_real(state, "transmission_cut", o.transmission_cut);
  save_real(state, "small_scale_integration_threshold", o.small_scale_integration_threshold);
  save_line(state, "rainbow_flag %d", o.rainbow_flag);
  save_real(state, "rainbow_radius", o.rainbow_radius);
  save_real(state, "rainbow_strength", o.rainbow_strength);
  save_real(state, "rainbow_overlap", o.rainbow_overlap);
  save_line(state, "seed %d", seed);
  save_real(state, "length_scale", length_scale);
  save_real(state, "power_law", power_law);
  save_real(state, "average_density", average_density);
  save_real(state, "fluctuation", fluctuation);
  save_real(state, "taperpercent", taperpercent);
  save_line(state, "usevorteldata %d", usevorteldata);
  save_line(state, "useevolution %d", useevolution);
  save_line(state, "Disabled %d", disabled);
  save_real(state, "evolve_time", evolve_time);
  save_real(state, "evolve_dispersion_power", evolve_dispersion_power);
  save_real(state, "evolve_time_scale", evolve_time_scale);
  save_real(state, "evolve_constant_stength", evolve_constant_stength);
  save_real(state, "evolve_varying_strength", evolve_varying_strength);
  for (HostItemID id : light_ids)
    if (id != HOST_ITEM_NONE)
      save_line(state, "lightlist %u",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id) & 0xffffffffu));
  // The blank before ";" sets the end mark apart from the number.
  save_line(state, "taperpower %s ;", RealText(taperpower).text);
}

// Reads one cloud's block in either layout. It starts by clearing the files, the name and the
// parent, since the keyed layout leaves out lines for unset ones and old values would otherwise
// survive. Numbers are taken as they stand; create_density_model is where the grid is checked.
// Data that ends early still returns 1 once the first line has been read.
int CloudLayer::load(const LoadState *state) {
  lwc_file_name.reset();
  particle_file_name.reset();
  name.clear();
  parent = HOST_ITEM_NONE;
  char line[kCloudLineBytes];
  if (load_string(state, line, kFixedLineBytes) < 0) return 0;
  osmira::CloudOpticsParams &o = optics_params;
  // In the keyed layout the first line is "11"; in the positional one the same line is already the
  // cloud's name.
  if (std::strcmp(line, "11") != 0) {
    // The older positional layout.
    name = line;
    if (load_string(state, line, kCloudLineBytes) >= 0) {
      lwc_file_name = std::string(line);
      particle_file_name = std::string(line);
    }
    // Positional values carry no keys, so the order of these reads is the format itself and none
    // may be moved, dropped or added.
    density_dims.nx = load_int(state);
    density_dims.ny = load_int(state);
    density_dims.nz = load_int(state);
    density_dims.lx = load_int(state);
    density_dims.ly = load_int(state);
    density_dims.lz = load_int(state);
    copy_grid(density_dims, o);
    for (int c = 0; c < 3; ++c) o.scattering[c] = load_float(state);
    for (int c = 0; c < 3; ++c) o.visibility[c] = load_float(state);
    for (int c = 0; c < 3; ++c) o.self_illumination[c] = load_float(state);
    o.scattering_diffusivity = load_float(state);
    o.rainbow_flag = load_int(state);
    o.rainbow_radius = load_float(state);
    o.rainbow_strength = load_float(state);
    o.rainbow_overlap = load_float(state);
    o.self_shadow = load_int(state);
    o.threshold_density = load_float(state);
    o.integration_scale = load_float(state);
    o.transmission_cut = load_float(state);
    o.small_scale_integration_threshold = load_float(state);
    return 1;
  }
  SettingsLine s;
  while (load_string(state, line, kCloudLineBytes) >= 0) {
    scan_settings_line(line, s);
    // Text keys: the rest of the line after the key and one blank.
    const char *text_keys[4] = {"name", "lwcfilename", "vlmfilename", "parentname"};
    // Text lines are recognised from the raw line instead of the scanned one, so blanks inside a
    // name or path survive.
    int text_key = -1;
    for (int t = 0; t < 4; ++t) {
      const size_t n = std::strlen(text_keys[t]);
      // The character after the key must be a blank or the end, which keeps a longer key that
      // merely begins with "name" from being taken for it. Reading line[n] is within the string
      // because its first n characters have just matched.
      if (std::strncmp(line, text_keys[t], n) == 0 && (line[n] == ' ' || line[n] == '\0'))
        text_key = t;
    }
    if (text_key >= 0) {
      const size_t n = std::strlen(text_keys[text_key]);
      // For "name Big cloud" n is 4, so the text starts at index 5 and is "Big cloud". A key
      // without a blank gives an empty text.
      const std::string rest = line[n] == ' ' ? std::string(line + n + 1) : std::string();
      if (text_key == 0) name = rest;
      if (text_key == 1) lwc_file_name = rest;
      if (text_key == 2) particle_file_name = rest;
      if (text_key == 3 && host_item_info) {
        // The first object with this name becomes the parent when several share it. If none
        // matches, the parent stays HOST_ITEM_NONE and new_time puts the cloud at the origin.
        for (HostItemID item = host_item_info->first(HOST_ITEM_OBJECT, HOST_ITEM_NONE);
             item != HOST_ITEM_NONE; item = host_item_info->next(item)) {
          const char *item_name = host_item_info->name(item);
          if (item_name && rest == item_name) {
            parent = item;
            break;
          }
        }
      }
      // A ";" inside a name or path is part of the text, so it must not end the block.
      s.mark = 0;
      continue;
    }
    // Grid values go to both copies at once, so density_dims and optics_params agree after
    // loading.
    if (s.is("nx")) density_dims.nx = o.nx = s.integer();
    if (s.is("ny")) density_dims.ny = o.ny = s.integer();
    if (s.is("nz")) density_dims.nz = o.nz = s.integer();
    if (s.is("lx")) density_dims.lx = o.lx = s.real();
    if (s.is("ly")) density_dims.ly = o.ly = s.real();
    if (s.is("lz")) density_dims.lz = o.lz = s.real();
    const char *channel = "rgb";
    for (int c = 0; c < 3; ++c) {
      char key[32];
      std::snprintf(key, sizeof key, "scattering_%c", channel[c]);
      if (s.is(key)) o.scattering[c] = s.real();
      std::snprintf(key, sizeof key, "visibility_%c", channel[c]);
      if (s.is(key)) o.visibility[c] = s.real();
      std::snprintf(key, sizeof key, "self_illumination_%c", channel[c]);
      if (s.is(key)) o.self_illumination[c] = s.real();
    }
    if (s.is("scattering_diffusivity")) o.scattering_diffusivity = s.real();
    if (s.is("self_shadow")) o.self_shadow = s.integer();
    if (s.is("threshold_density")) o.threshold_density = s.real();
    if (s.is("integration_scale")) o.integration_scale = s.real();
    if (s.is("transmission_cut")) o.transmission_cut = s.real();
    if (s.is("small_scale_integration_threshold")) o.small_scale_integration_threshold = s.real();
    if (s.is("rainbow_flag")) o.rainbow_flag = s.integer();
    if (s.is("rainbow_radius")) o.rainbow_radius = s.real();
    if (s.is("rainbow_strength")) o.rainbow_strength = s.real();
    if (s.is("rainbow_overlap")) o.rainbow_overlap = s.real();
    if (s.is("seed")) seed = s.integer();
    if (s.is("length_scale")) length_scale = s.real();
    if (s.is("power_law")) power_law = s.real();
    if (s.is("average_density")) average_density = s.real();
    if (s.is("fluctuation")) fluctuation = s.real();
    if (s.is("taperpercent")) taperpercent = s.real();
    if (s.is("taperpower")) taperpower = s.real();
    if (s.is("usevorteldata")) usevorteldata = s.integer();
    if (s.is("useevolution")) useevolution = s.integer();
    if (s.is("Disabled")) disabled = s.integer();
    if (s.is("evolve_time")) evolve_time = s.real();
    if (s.is("evolve_dispersion_power")) evolve_dispersion_power = s.real();
    if (s.is("evolve_time_scale")) evolve_time_scale = s.real();
    if (s.is("evolve_constant_stength")) evolve_constant_stength = s.real();
    if (s.is("evolve_varying_strength")) evolve_varying_strength = s.real();
    // There is one line per light, and each adds one entry. The scan reads from the raw line, and
    // an id of 0 is passed over, since it stands for no light.
    if (s.is("lightlist")) {
      char key[kCloudLineBytes];
      unsigned id = 0;
      // The width 1023 leaves room for the closing zero in key, so it has to follow
      // kCloudLineBytes if that changes.
      if (std::sscanf(line, "%1023s %u", key, &id) == 2 && id != 0)
        light_ids.push_back(reinterpret_cast<HostItemID>(static_cast<std::uintptr_t>(id)));
    }
    // Stops right after the cloud's last line, leaving whatever follows in the stream to the next
    // reader.
    if (s.mark == ';') break;
  }
  return 1;
}

// Builds all render data from the settings. A return of 0 means the cloud is disabled or a step
// failed, and ready is then 0, so new_time and intersect_ray do nothing. The light records made
// here are not yet known to the lighting object; new_time registers them.
int CloudLayer::init_render() {
  // The file is opened once: particles_loaded outlives release_render_data, so a rebuild for a new
  // grid does not open it a second time.
  if (particle_file_name && !particle_file_name->empty() && !particles_loaded) {
    // The particle player belongs to another product: the host may not have
    // it, or may hand out a record without its operations.
    particle_service = nullptr;
    const HostParticleServices *services =
        host_service<const HostParticleServices>(HOST_SERVICE_PARTICLES);
    const HostParticleOps *ops = services ? services->ops : nullptr;
    // Each operation used later is checked here, so read_particles and release_particles need only
    // test particle_service itself.
    if (ops && ops->open && ops->close && ops->channel_size && ops->read_channel) {
      particle_service = ops;
      particle_info[0] = particle_info[1] = 0;
      if (ops->open(particle_file_name->c_str(), particle_info) != 0) particles_loaded = 1;
    }
  }
  ready = 0;
  if (disabled) return 0;
  // The order matters: the first call makes the array and sets ready, and fill_density refuses to
  // run without both.
  if (!create_density_model() || !fill_density()) return 0;
  build_object_mask();
  if (!setup_lights()) return 0;
  render_lights.clear();
  for (HostItemID id : light_ids) {
    if (id == HOST_ITEM_NONE) continue;
    // A new record has optics_id -1, which fits the lighting object just built, as it knows no
    // lights yet.
    CloudLightRecord record;
    record.light = id;
    if (host_light_info) host_light_info->color(id, 0.0, record.colour);
    render_lights.push_back(record);
  }
  // The lighting object can hold only so many lights; the rest are left out.
  if (render_lights.size() > static_cast<size_t>(PGCloudOptics::MAX_LIGHTS))
    render_lights.resize(PGCloudOptics::MAX_LIGHTS);
  ready = 1;
  return 1;
}

// Drops the old model and lighting, then allocates an array for density_dims. After a failure no
// model is left and ready is 0; after success ready is nonzero though the array holds no cloud
// yet.
int CloudLayer::create_density_model() {
  density_model.reset();
  optics.reset();
  ready = 0;
  // Counts come from scenes, density files and panels: they are checked
  // before anything is allocated.
  if (!sizes_usable(density_dims) ||
      !cloud_grid_counts_usable(density_dims.nx, density_dims.ny, density_dims.nz))
    return 0;
  // With nothrow a failed allocation gives a null pointer, which is reported as 0 instead of an
  // exception reaching the host.
  density_model.reset(new (std::nothrow) PGCloudDensityModel(&density_dims));
  if (!density_model) return 0;
  density_model->free_lwc();
  ready = density_model->allocate_lwc();
  if (!ready) density_model.reset();
  return ready;
}

// Picks one source of density, in this order: a named density file, then particles, then
// procedural turbulence. An empty file name counts as none. A density file that cannot be used
// fails the build and is not replaced by another source.
int CloudLayer::fill_density() {
  if (!ready || !density_model) return 0;
  if (lwc_file_name && !lwc_file_name->empty()) {
    density_model->set_lwc_file_name(lwc_file_name->c_str());
    if (!density_model->load_lwc_file()) {
      ready = 0;
      return 0;
    }
    density_model->read_lwc_file();
    CloudGridDims file_dims;
    density_model->get_dimensions(&file_dims);
    // The file's counts are checked as a scene's are; its sizes follow the
    // layer's box (the file has none).
    if (!cloud_grid_counts_usable(file_dims.nx, file_dims.ny, file_dims.nz)) {
      ready = 0;
      return 0;
    }
    // The file decides the node counts, so the settings and the lighting parameters have to follow
    // it; otherwise later index arithmetic would not fit the array.
    density_dims = file_dims;
    copy_grid(density_dims, optics_params);
  } else if (usevorteldata && particle_file_name && !particle_file_name->empty()) {
    // This fills the grid for frame 0; new_time fills it again for the frame being rendered.
    read_particles(density_model->get_lwc_array(), 0, average_density, length_scale);
  } else if (!generate_density()) {
    ready = 0;
    return 0;
  }
  return 1;
}

// Fills the model with turbulence, directly when all counts are even, otherwise on a larger even
// grid whose surplus nodes are then dropped. On return the model has the cloud's own dimensions in
// both cases.
int CloudLayer::generate_density() {
  CloudGridDims grid;
  density_model->get_dimensions(&grid);
  CloudGridDims even = grid;
  int32_t *counts[3] = {&even.nx, &even.ny, &even.nz};
  double *sizes[3] = {&even.lx, &even.ly, &even.lz};
  for (int a = 0; a < 3; ++a) {
    const int32_t n = *counts[a];
    *counts[a] = cloud_turbulence_count(n);
    // The same node spacing over one more node.
    if (*counts[a] != n) *sizes[a] = *sizes[a] / (n - 1) * (*counts[a] - 1);
  }
  if (even.nx == grid.nx && even.ny == grid.ny && even.nz == grid.nz) {
    density_model->generate_turbulence(seed, average_density, fluctuation, length_scale, power_law);
    return 1;
  }
  // The model runs the turbulence on the even grid in an array of that
  // size, which it keeps; the first nodes of each axis are moved to the
  // places of the cloud's own grid (never after their source, so in place).
  density_model->free_lwc();
  density_model->set_dimensions(&even);
  if (!density_model->allocate_lwc()) {
    // The model gets its real dimensions back even on failure, so it does not go on describing a
    // grid it has no array for.
    density_model->set_dimensions(&grid);
    return 0;
  }
  density_model->generate_turbulence(seed, average_density, fluctuation, length_scale, power_law);
  float *lwc = density_model->get_lwc_array();
  const size_t nx = size_t(grid.nx), ny = size_t(grid.ny), nz = size_t(grid.nz);
  const size_t ey = size_t(even.ny), ez = size_t(even.nz);
  // The loops must run upwards. With 5 nodes kept of 6, node (0,1,0) moves from index 6 to 5, and
  // each target lies at or before its source, so no value is overwritten before it has been read.
  for (size_t i = 0; i < nx; ++i)
    for (size_t j = 0; j < ny; ++j)
      for (size_t k = 0; k < nz; ++k) lwc[k + nz * (j + ny * i)] = lwc[k + ez * (j + ey * i)];
  density_model->set_dimensions(&grid);
  return 1;
}

int CloudLayer::setup_lights() {
  if (!ready || !density_model) return 0;
  // The lighting object reads the density array with its own grid: it must
  // be the model's.
  CloudGridDims model_dims;
  density_model->get_dimensions(&model_dims);
  optics_params.nx = model_dims.nx;
  optics_params.ny = model_dims.ny;
  optics_params.nz = model_dims.nz;
  optics_params.lwc_values = density_model->get_lwc_array();
  optics.reset(new (std::nothrow) PGCloudOptics(&optics_params));
  // The pointer is lent just for the constructor call. Cleared again, it cannot travel with a copy
  // of the settings to somewhere that outlives the array.
  optics_params.lwc_values = nullptr;
  if (!optics) {
    release_render_data();
    return 0;
  }
  return 1;
}

// Replaces the settings part of the layer and leaves pose and render data in place, then brings a
// live lighting object up to date. Without one, the settings are merely stored for the next
// init_render.
int CloudLayer::take_settings(const CloudSettings &edited) {
  // The old grid has to be noted before the assignment below overwrites it.
  const CloudGridDims live = density_dims;
  static_cast<CloudSettings &>(*this) = edited;
  changed |= 1;
  if (optics) {
    // Either copy of the grid may have been edited, so both are compared with the live one. When
    // they disagree, the lighting's copy wins: an edit of density_dims alone is set back to it.
    if (!same_grid(live, optics_params) || !same_grid(live, density_dims)) {
      // A new grid on a live cloud: the density array, the mask and the
      // shadow fields are all of the old size, so the render data are built
      // again (on the lighting's grid, which the scene saves).
      density_dims.nx = optics_params.nx;
      density_dims.ny = optics_params.ny;
      density_dims.nz = optics_params.nz;
      density_dims.lx = optics_params.lx;
      density_dims.ly = optics_params.ly;
      density_dims.lz = optics_params.lz;
      release_render_data();
      // A failed build can leave a density model behind, so it is released and the cloud is left
      // with no render data.
      if (!init_render()) release_render_data();
    } else {
      // The same short loan of the array as in setup_lights, as the parameters passed must name
      // the density in use.
      optics_params.lwc_values = density_model ? density_model->get_lwc_array() : nullptr;
      optics->set_parameters(&optics_params);
      optics_params.lwc_values = nullptr;
    }
  }
  changed = 0;
  return ready;
}

// May be called at any time and repeatedly, also after a build that failed halfway. The opened
// particle file is left alone; release_particles closes it.
int CloudLayer::release_render_data() {
  if (!ready && !density_model && !optics) return 1;
  if (density_model) {
    density_model->free_mask();
    density_model->free_lwc();
  }
  render_lights.clear();
  optics.reset();
  density_model.reset();
  ready = 0;
  return 1;
}

int CloudLayer::release_particles() {
  if (particles_loaded && particle_service && particle_file_name)
    particle_service->close(particle_file_name->c_str());
  particles_loaded = 0;
  return 1;
}

int CloudLayer::write_density_file(const char *file_name) {
  if (!density_model || !file_name) return 0;
  density_model->set_lwc_file_name(file_name);
  // A file that could not be written whole is a failure, not a success.
  return density_model->write_lwc_file() ? 1 : 0;
}

// Brings the cloud to one moment, step by step: pose, particle density, world_to_cloud, lights,
// and last the lighting refresh. Particles are placed relative to position and lights are turned
// by world_to_cloud, so each step needs the ones before it. A cloud that is not ready is skipped
// and still returns 1.
int CloudLayer::new_time(double time, int frame) {
  if (!ready || !optics) return 1;
  if (parent != HOST_ITEM_NONE && host_item_info) {
    host_item_info->param(parent, HOST_PARAM_WORLD_POSITION, time, position);
    host_item_info->param(parent, HOST_PARAM_RIGHT, time, right_axis);
    host_item_info->param(parent, HOST_PARAM_UP, time, up_axis);
    host_item_info->param(parent, HOST_PARAM_FORWARD, time, forward_axis);
  } else {
    position[0] = position[1] = position[2] = 0.0;
    unit_axes(*this);
  }
  if (usevorteldata && density_model)
    read_particles(density_model->get_lwc_array(), frame, average_density, length_scale);
  const double *axes[3] = {right_axis, up_axis, forward_axis};
  for (int r = 0; r < 3; ++r) {
    const double *a = axes[r];
    const double l2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    // Dividing by the squared length inverts perpendicular axes together with their scale. A right
    // axis of (2,0,0) has l2 = 4 and gives the row (0.5,0,0), so a point 2 units along it lies at
    // 1 in the cloud. An axis of length zero gives a row of zeros instead of a division by zero.
    for (int c = 0; c < 3; ++c) world_to_cloud[r][c] = l2 > 0.0 ? a[c] / l2 : 0.0;
  }
  const HostItemID sun = cloud_air_sun_light();
  for (CloudLightRecord &light : render_lights) {
    // The sun branch below scales this colour in place, so it is read again for each time;
    // otherwise the dimming would build up from frame to frame.
    if (host_light_info) host_light_info->color(light.light, time, light.colour);
    double w[3] = {0, 0, 1};
    if (host_item_info) host_item_info->param(light.light, HOST_PARAM_FORWARD, time, w);
    if (sun != HOST_ITEM_NONE && sun == light.light) {
      // The sun's light reaches the cloud through the air above it. Only
      // the air's transmission is applied: the light scattered into that
      // ray holds the sun's own disc, which would count the sun again,
      // millions of times over.
      const double back[3] = {-w[0], -w[1], -w[2]};
      double T[3] = {1, 1, 1};
      if (cloud_air_transmission(position, back, -1.0, T))
        for (int c = 0; c < 3; ++c) light.colour[c] *= T[c];
    }
    for (int r = 0; r < 3; ++r)
      light.direction[r] =
          w[0] * world_to_cloud[r][0] + w[1] * world_to_cloud[r][1] + w[2] * world_to_cloud[r][2];
    // Reorders to engine axes: x is forward, y is minus right, z is up. With unit axes, light
    // shining straight down, (0,-1,0), becomes (0,0,-1).
    const double dx = light.direction[2], dy = -light.direction[0], dz = light.direction[1];
    const int32_t shadow = 1;
    // The first call registers the light and later calls adjust it under the same id, which avoids
    // adding it again each frame.
    if (light.optics_id == -1) {
      const int32_t id = optics->add_directional_light(&dx, &dy, &dz, &light.colour[0],
                                                       &light.colour[1], &light.colour[2], &shadow);
      // Without a positive id the record keeps -1, so the next call tries to register the light
      // again.
      if (id > 0) light.optics_id = id;
    } else {
      optics->adjust_directional_light(&light.optics_id, &dx, &dy, &dz, &light.colour[0],
                                       &light.colour[1], &light.colour[2], &shadow);
    }
  }
  // This comes last, so that the refresh works with the density and the lights just set.
  optics->refresh_cloud_for_render();
  return 1;
}

// Carries the ray into the cloud's engine axes and clips it to the box. On a miss it returns 0 and
// leaves hit untouched, so callers may read hit only after a 1.
int CloudLayer::intersect_ray(const double o[3], const double v[3], CloudRayHit *hit) const {
  if (!ready || !optics) return 0;
  const double d[3] = {o[0] - position[0], o[1] - position[1], o[2] - position[2]};
  double q[3], e[3];
  for (int r = 0; r < 3; ++r) {
    q[r] = world_to_cloud[r][0] * d[0] + world_to_cloud[r][1] * d[1] + world_to_cloud[r][2] * d[2] -
           centre_offset[r];
    // The direction takes the same scale as the origin and is not normalised here. Under a parent
    // scaled by 2, a unit direction gets length 0.5, so a step along the ray means the same in the
    // world and in the cloud.
    e[r] = world_to_cloud[r][0] * v[0] + world_to_cloud[r][1] * v[1] + world_to_cloud[r][2] * v[2];
  }
  const double px = q[2], py = -q[0], pz = q[1];
  const double dx = e[2], dy = -e[0], dz = e[1];
  double entry[3], t_in = 0.0, length = 0.0;
  if (!optics->clip_ray_to_box(&px, &py, &pz, &dx, &dy, &dz, &entry[0], &entry[1], &entry[2], &t_in,
                               &length))
    return 0;
  hit->entry = t_in;
  hit->length = length;
  std::memcpy(hit->point, entry, sizeof entry);
  hit->direction[0] = dx;
  hit->direction[1] = dy;
  hit->direction[2] = dz;
  // The hit record holds a layer that can be changed, which a const method can supply only through
  // this cast.
  hit->layer = const_cast<CloudLayer *>(this);
  return 1;
}

// Rebuilds the grid from one frame of particles. The grid is cleared first, so missing particles
// or channels leave an empty cloud and still return 1; 0 means there was no usable grid.
int CloudLayer::read_particles(float *grid, int frame, double strength, double scale) {
  if (!ready || !grid) return 0;
  const size_t nodes = static_cast<size_t>(density_dims.nx) * static_cast<size_t>(density_dims.ny) *
                       static_cast<size_t>(density_dims.nz);
  std::fill(grid, grid + nodes, 0.0f);
  if (!particles_loaded || !particle_service || !particle_file_name) return 1;
  const char *file = particle_file_name->c_str();
  const char *tags[4] = {"POSN", "PSIZ", "PAGE", "COLR"};
  std::vector<std::uint32_t> channel[4];
  int present = 0;
  for (int t = 0; t < 4; ++t) {
    const int bytes = particle_service->channel_size(file, tags[t]);
    if (bytes <= 0) continue;
    // The buffer holds whole 32-bit values; the service fills the bytes.
    std::vector<std::uint32_t> buffer((static_cast<size_t>(bytes) + 3) / 4, 0u);
    if (buffer.empty()) continue;
    if (particle_service->read_channel(file, frame, tags[t], buffer.data()) != 0) continue;
    buffer.resize(static_cast<size_t>(bytes) / 4);
    channel[t] = std::move(buffer);
    // Bit t stands for tags[t], so the first three channels together give 7 and COLR adds 8.
    present |= 1 << t;
  }
  // POSN, PSIZ and PAGE are required, while COLR is optional.
  if ((present & 7) != 7) return 1;
  size_t count = particle_info[1] > 0 ? static_cast<size_t>(particle_info[1]) : 0;
  // Never more particles than a channel holds.
  count = std::min(count, channel[0].size() / 3);
  count = std::min(count, channel[1].size());
  count = std::min(count, channel[2].size());
  const bool colours = (present & 8) != 0;
  if (colours) count = std::min(count, channel[3].size());
  for (size_t i = 0; i < count; ++i) {
    // An entry whose PAGE value is exactly -1 is passed over.
    if (swapped_float(channel[2][i]) == -1.0f) continue;
    const double x = swapped_float(channel[0][3 * i]), y = swapped_float(channel[0][3 * i + 1]),
                 z = swapped_float(channel[0][3 * i + 2]);
    // The same reordering to (forward, -right, up) as for lights and rays, measured from the
    // cloud's position, since splat_particle expects a centre relative to the middle of the box.
    const double centre[3] = {z - position[2], -(x - position[0]), y - position[1]};
    double s = strength;
    // The top byte of the swapped colour weakens the particle: 0 keeps the full strength, 51
    // leaves 80 percent, and 255 leaves 0, which splat_particle then ignores.
    if (colours) s *= 1.0 - static_cast<double>(iff_swap32(channel[3][i]) >> 24) / 255.0;
    splat_particle(centre, swapped_float(channel[1][i]) * scale, s, grid, density_dims);
  }
  return 1;
}

void splat_particle(const double c[3], double R, double s, float *grid, const CloudGridDims &dims) {
  // A size from a particle file may be anything: only a finite positive
  // radius at a finite centre adds to the grid. A particle of no strength
  // (a fully transparent one) adds nothing; it would otherwise lower the
  // cells it covers to its strength of 0.
  if (!(R > 0.0) || !std::isfinite(R) || !(s > 0.0) || !std::isfinite(s)) return;
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(c[a])) return;
  const int32_t n[3] = {dims.nx, dims.ny, dims.nz};
  const double l[3] = {dims.lx, dims.ly, dims.lz};
  if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0) return;
  // The cells within the particle's half-width of its base cell, per axis,
  // taken on the grid: a huge radius or a centre far outside the box costs
  // no more than the grid, and no cell the particle reaches is left out.
  int64_t lo[3], hi[3];
  double base[3], frac[3];
  for (int a = 0; a < 3; ++a) {
    if (!(l[a] > 0.0)) return;
    // The half-width in cells, rounded to the nearest: 128 nodes over a length of 1 with R = 0.1
    // give 12.8 and so 13.
    const double half = std::trunc(n[a] * R / l[a] + 0.5);
    double u = (l[a] / 2 + c[a]) / l[a];
    if (u < 0) u = 0;
    if (u > l[a]) u = l[a];
    const double cell = n[a] * u;
    base[a] = std::trunc(cell);
    frac[a] = cell - base[a];
    // The limits are clamped as doubles before the conversion below, since a double too large for
    // int64_t must not be converted. A base of 128 on 128 nodes with a half-width of 13 gives
    // cells 115 to 127.
    const double first = std::max(base[a] - half, 0.0);
    const double last = std::min(base[a] + half, static_cast<double>(n[a] - 1));
    // An empty range means the particle covers no cell on this axis. Written this way, the test
    // also stops on NaN.
    if (!(first <= last)) return;
    lo[a] = static_cast<int64_t>(first);
    hi[a] = static_cast<int64_t>(last);
  }
  const double r2 = R * R;
  for (int64_t ci = lo[0]; ci <= hi[0]; ++ci) {
    // Taking off the fraction measures from the true centre and not from the corner of its base
    // cell, so a particle moves smoothly between frames.
    const double dx = ((static_cast<double>(ci) - base[0]) - frac[0]) * l[0] / n[0];
    for (int64_t cj = lo[1]; cj <= hi[1]; ++cj) {
      const double dy = ((static_cast<double>(cj) - base[1]) - frac[1]) * l[1] / n[1];
      for (int64_t ck = lo[2]; ck <= hi[2]; ++ck) {
        const double dz = ((static_cast<double>(ck) - base[2]) - frac[2]) * l[2] / n[2];
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > r2) continue;
        // Scaled so that the rim, d2 = r2, is at t2 = 9. The curve below is 1 at the centre, 0.5
        // at half the radius (t2 = 2.25) and 0 at the rim, so the cut at R leaves no visible step.
        const double t2 = 9.0 * d2 / r2;
        const double f =
            1.0 - 4.0 * t2 * t2 * t2 / 6561.0 + 17.0 * t2 * t2 / 729.0 - 22.0 * t2 / 81.0;
        // The first axis varies slowest and the third fastest, the same layout generate_density
        // uses.
        float &cell =
            grid[(static_cast<size_t>(ci) * static_cast<size_t>(n[1]) + static_cast<size_t>(cj)) *
                     static_cast<size_t>(n[2]) +
                 static_cast<size_t>(ck)];
        cell = static_cast<float>(cell + f * s);
        // Overlapping particles do not pile up beyond the strength: two that each add 5.6 at
        // strength 7 give 7 and not 11.2.
        if (cell > s) cell = static_cast<float>(s);
      }
    }
  }
}
