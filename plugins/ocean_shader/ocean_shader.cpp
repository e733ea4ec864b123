#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/option_panels.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/numeric_constants.h"
#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/plugin_values.h"

using osmira::BumpParams;
using osmira::OceanOpticsParams;
using osmira::PGOceanBumpModel;
using osmira::PGOceanOptics;

PtrList ocean_shader_instances;
thread_local int ocean_shader_ray_depth = 0;
const HostImageList *ocean_shader_image_list = nullptr;

namespace {

const double kDegrees = osmira::kPi10 / 180.0;
// Bumps a settings block may hold; a larger count is taken as corrupt.
const int kMaxBumps = 1000;

char *copy_text(const char *text) {
  size_t length = std::strlen(text);
  char *out = new char[length + 1];
  std::memcpy(out, text, length + 1);
  return out;
}

unsigned char colour_byte(int value) {
  return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A number read from the stream replaces the field; where the data has
// ended (or the item is not a number) the field keeps what it held.
void read_int(const LoadState *state, int &field) {
  int value;
  if (try_load_int(state, value)) field = value;
}

void read_float(const LoadState *state, double &field, double factor = 1.0) {
  float value;
  if (try_load_float(state, value)) field = value * factor;
}

// One number into all three channels.
void read_float_channels(const LoadState *state, double field[3]) {
  float value;
  if (try_load_float(state, value))
    for (int k = 0; k < 3; ++k) field[k] = value;
}

void read_int_constant(const LoadState *state, ParamValue *field) {
  int value;
  if (try_load_int(state, value)) field->set_constant(value);
}

void read_float_constant(const LoadState *state, ParamValue *field, double factor = 1.0) {
  float value;
  if (try_load_float(state, value)) field->set_constant(value * factor);
}

void read_colour_byte(const LoadState *state, unsigned char &field) {
  int value;
  if (try_load_int(state, value)) field = colour_byte(value);
}

void read_colour_bytes(const LoadState *state, unsigned char out[3]) {
  for (int k = 0; k < 3; ++k) read_colour_byte(state, out[k]);
}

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

}  // namespace

// ---------------------------------------------------------------------------
// OceanBump

OceanBump::OceanBump() {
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
  reference_time.reset(new_constant_value(params.reference_time));
  shortest_wave.reset(new_constant_value(0.05));
  longest_wave.reset(new_constant_value(10.0));
  direction.reset(new_constant_value(0.0));
  scale.reset(new_constant_value(1.0));
}

OceanBump::~OceanBump() {
  delete[] name;
  delete model;
}

void OceanBump::save(const SaveState &state) const {
  save_string(&state, name ? name : "");
  save_int(&state, -1);
  save_int(&state, params.lattice_size);
  save_int(&state, params.random_seed);
  save_float(&state, static_cast<float>(params.lattice_spacing));
  write_param_value(&state, shortest_wave.get());
  write_param_value(&state, longest_wave.get());
  write_param_value(&state, direction.get());
  write_param_value(&state, scale.get());
  write_param_value(&state, reference_time.get());
  save_int(&state, params.looping);
  save_float(&state, static_cast<float>(params.looping_period));
}

bool OceanBump::load(const LoadState &state) {
  char text[81];
  if (load_string(&state, text, sizeof text) < 0) return false;
  delete[] name;
  name = copy_text(text);
  int first = 0;
  if (!try_load_int(&state, first)) return true;  // ended after the name: defaults stay
  if (first == -1) {
    read_int(&state, params.lattice_size);
    read_int(&state, params.random_seed);
    read_float(&state, params.lattice_spacing);
    read_param_value(&state, shortest_wave.get());
    read_param_value(&state, longest_wave.get());
    read_param_value(&state, direction.get());
    read_param_value(&state, scale.get());
    read_param_value(&state, reference_time.get());
  } else {
    params.lattice_size = first;
    read_int(&state, params.random_seed);
    read_float(&state, params.lattice_spacing);
    read_float(&state, params.min_wave);
    read_float(&state, params.max_wave);
    read_float(&state, params.wave_direction);
    read_float(&state, params.linear_rescale);
    read_float(&state, params.reference_time);
  }
  read_int(&state, params.looping);
  read_float(&state, params.looping_period);
  return true;
}

void OceanBump::update(double time) {
  reference_time->value_at(time);
  shortest_wave->value_at(time);
  longest_wave->value_at(time);
  direction->value_at(time);
  scale->value_at(time);
  if (!model) return;
  double t = reference_time->constant(), low = shortest_wave->constant();
  double high = longest_wave->constant(), dir = direction->constant() * kDegrees;
  double s = scale->constant();
  model->reset_bump_parameters(&t, &low, &high, &dir, &s);
  model->evolve_to_time(&time);
}

// ---------------------------------------------------------------------------
// OceanShaderInstance

OceanShaderInstance::OceanShaderInstance() {
  optics_params.wave_scale = 0.5;
  optics_params.wind_speed = 5.0;
  optics_params.glassiness = 0.0;
  optics_params.water_type = 1;
  for (int k = 0; k < 3; ++k) {
    optics_params.upwelling_colour[k] = 0.1;
    optics_params.refractive_index[k] = 1.34;
  }
  optics = new PGOceanOptics(&optics_params);
  glitter_switch.reset(new_constant_value(1.0));
  reflection_switch.reset(new_constant_value(1.0));
  refraction_switch.reset(new_constant_value(1.0));
  hidden_switch.reset(new_constant_value(0.0));
  visibility_range.reset(new_constant_value(10.0));
  murkiness.reset(new_constant_value(0.0));
  murkiness->minimum = 0.0;
  murkiness->maximum = 100.0;
  glitter_intensity.reset(new_constant_value(100.0));
  glitter_intensity->minimum = 0.0;
  glitter_intensity->maximum = 1000.0;
  picture_x.reset(new_constant_value(0.0));
  picture_y.reset(new_constant_value(0.0));
  picture_scale.reset(new_constant_value(1.0));
  picture_rotation.reset(new_constant_value(0.0));
  picture_tiling.reset(new_constant_value(1.0));
  picture_opacity.reset(new_constant_value(1.0));
  if (!ocean_shader_image_list)
    ocean_shader_image_list = host_service<const HostImageList>(HOST_SERVICE_IMAGE_LIST);
  ocean_shader_instances.append(this);
}

OceanShaderInstance::~OceanShaderInstance() {
  if (ocean_shader_instances.index_of(this) >= 0) ocean_shader_instances.remove_current();
  for (OceanBump *bump : bumps) delete bump;
  bumps.clear();
  clear_optics_tables();
  delete optics;
}

void OceanShaderInstance::clear_optics_tables() {
  if (!optics) return;
  if (optics->is_above_water_ready()) optics->clear_above_water();
  if (optics->is_below_water_ready()) optics->clear_below_water();
}

void OceanShaderInstance::save(const SaveState &state) {
  const SaveState *s = &state;
  const OceanOpticsParams &o = optics_params;
  save_string(s, "v7");
  save_int(s, 1), save_float(s, static_cast<float>(o.wave_scale));
  save_int(s, 2), save_float(s, static_cast<float>(o.wind_speed));
  save_int(s, 3), save_float(s, static_cast<float>(o.glassiness));
  save_int(s, 4), save_int(s, o.water_type);
  for (int k = 0; k < 3; ++k) save_int(s, 5 + k), save_float(s, float(o.upwelling_colour[k]));
  save_int(s, 8), save_float(s, static_cast<float>(o.refractive_index[0]));
  save_int(s, 41), write_param_value(s, glitter_switch.get());
  save_int(s, 42), write_param_value(s, reflection_switch.get());
  save_int(s, 43), write_param_value(s, refraction_switch.get());
  save_int(s, 44), write_param_value(s, hidden_switch.get());
  for (int k = 0; k < 3; ++k) save_int(s, 13 + k), save_int(s, floor_colour[k]);
  for (int k = 0; k < 3; ++k) save_int(s, 16 + k), save_int(s, sky_colour[k]);
  save_int(s, 19), save_int(s, ray_depth_limit);
  save_int(s, 45), write_param_value(s, visibility_range.get());
  save_int(s, 46), write_param_value(s, murkiness.get());
  save_int(s, 47), write_param_value(s, glitter_intensity.get());
  save_int(s, 22), save_int(s, static_cast<int>(bumps.size()));
  for (const OceanBump *bump : bumps) bump->save(state);
  save_int(s, 23), save_int(s, colour_scaling);
  save_int(s, 24), save_float(s, static_cast<float>(scale_value));
  save_int(s, 25), save_float(s, static_cast<float>(min_rescale));
  save_int(s, 26), save_float(s, static_cast<float>(max_rescale));
  save_int(s, 27), save_float(s, static_cast<float>(o.glitter_width_scale));
  ParamValue *picture_values[6] = {picture_x.get(),      picture_y.get(),
                                   picture_scale.get(),  picture_rotation.get(),
                                   picture_tiling.get(), picture_opacity.get()};
  for (int k = 0; k < 6; ++k) save_int(s, 35 + k), write_param_value(s, picture_values[k]);
  if (picture && ocean_shader_image_list) {
    const char *name = ocean_shader_image_list->name(picture);
    const char *text = name && std::strstr(name, "(sequence)")
                           ? name
                           : ocean_shader_image_list->filename(picture, 0);
    save_int(s, 34), save_string(s, text ? text : "");
  }
  save_int(s, 0);
}

namespace {

// Reads count bump blocks and appends them; a negative or absurd count
// reads none, and reading stops where the data ends.
void load_bumps(const LoadState *state, std::vector<OceanBump *> &bumps) {
  int count = 0;
  if (!try_load_int(state, count) || count < 0 || count > kMaxBumps) return;
  for (int i = 0; i < count; ++i) {
    OceanBump *bump = new OceanBump();
    if (!bump->load(*state)) {
      delete bump;  // the data ended before this bump
      return;
    }
    bumps.push_back(bump);
  }
}

}  // namespace

void OceanShaderInstance::load(const LoadState &state) {
  const LoadState *s = &state;
  OceanOpticsParams &o = optics_params;
  OceanOpticsParams before = o;
  char version[81];
  if (load_string(s, version, sizeof version) < 0) version[0] = 0;
  if (std::strcmp(version, "v7") == 0) {
    ParamValue *picture_values[6] = {picture_x.get(),      picture_y.get(),
                                     picture_scale.get(),  picture_rotation.get(),
                                     picture_tiling.get(), picture_opacity.get()};
    ParamValue *switches[4] = {glitter_switch.get(), reflection_switch.get(),
                               refraction_switch.get(), hidden_switch.get()};
    for (;;) {
      int tag = 0;
      if (!try_load_int(s, tag) || tag == 0) break;
      if (tag < 1 || tag > 47) continue;
      switch (tag) {
        case 1:
          read_float(s, o.wave_scale);
          break;
        case 2:
          read_float(s, o.wind_speed);
          break;
        case 3:
          read_float(s, o.glassiness);
          break;
        case 4:
          read_int(s, o.water_type);
          break;
        case 5:
        case 6:
        case 7:
          read_float(s, o.upwelling_colour[tag - 5]);
          break;
        case 8:
          read_float_channels(s, o.refractive_index);
          break;
        case 9:
        case 10:
        case 11:
        case 12:
          read_int_constant(s, switches[tag - 9]);
          break;
        case 13:
        case 14:
        case 15:
          read_colour_byte(s, floor_colour[tag - 13]);
          break;
        case 16:
        case 17:
        case 18:
          read_colour_byte(s, sky_colour[tag - 16]);
          break;
        case 19:
          read_int(s, ray_depth_limit);
          break;
        case 20:
          read_float_constant(s, visibility_range.get());
          break;
        case 21:
          read_float_constant(s, murkiness.get(), 100.0);
          break;
        case 22:
          load_bumps(s, bumps);
          break;
        case 23:
          read_int(s, colour_scaling);
          break;
        case 24:
          read_float(s, scale_value);
          break;
        case 25:
          read_float(s, min_rescale);
          break;
        case 26:
          read_float(s, max_rescale);
          break;
        case 27:
          read_float(s, o.glitter_width_scale);
          break;
        case 28:
        case 29:
        case 30:
        case 31: {
          ParamValue *targets[4] = {picture_x.get(), picture_y.get(), picture_scale.get(),
                                    picture_rotation.get()};
          read_float_constant(s, targets[tag - 28]);
          break;
        }
        case 32:
          read_int_constant(s, picture_tiling.get());
          break;
        case 33:
          read_float_constant(s, picture_opacity.get());
          break;
        case 34: {
          char name[257];
          if (load_string(s, name, sizeof name) < 0) name[0] = 0;
          picture = find_image(name);
          break;
        }
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
          read_param_value(s, picture_values[tag - 35]);
          break;
        case 41:
        case 42:
        case 43:
        case 44:
          read_param_value(s, switches[tag - 41]);
          break;
        case 45:
          read_param_value(s, visibility_range.get());
          break;
        case 46:
          read_param_value(s, murkiness.get());
          break;
        case 47:
          read_param_value(s, glitter_intensity.get());
          break;
        default:
          break;
      }
    }
  } else {
    read_float(s, o.wave_scale);
    read_float(s, o.wind_speed);
    read_float(s, o.glassiness);
    read_int(s, o.water_type);
    bool v6 = std::strcmp(version, "v6") == 0;
    if (v6) {
      for (int k = 0; k < 3; ++k) read_float(s, o.upwelling_colour[k]);
    } else {
      read_float_channels(s, o.upwelling_colour);
    }
    read_float_channels(s, o.refractive_index);
    read_int_constant(s, glitter_switch.get());
    const unsigned char old_sky[3] = {48, 143, 222};
    for (int k = 0; k < 3; ++k) floor_colour[k] = 0, sky_colour[k] = old_sky[k];
    reflection_switch->set_constant(1.0);
    refraction_switch->set_constant(1.0);
    hidden_switch->set_constant(0.0);
    visibility_range->set_constant(1.0);
    murkiness->set_constant(0.0);
    glitter_intensity->set_constant(100.0);
    int layout = 0;  // 2 to 6 for "v2" to "v6"
    if (version[0] == 'v' && version[1] >= '2' && version[1] <= '6' && version[2] == 0)
      layout = version[1] - '0';
    if (layout >= 2) {
      read_int_constant(s, reflection_switch.get());
      read_int_constant(s, refraction_switch.get());
      read_int_constant(s, hidden_switch.get());
    }
    if (layout >= 3) {
      read_colour_bytes(s, floor_colour);
      read_colour_bytes(s, sky_colour);
      read_int(s, ray_depth_limit);
    }
    if (layout >= 4) read_float_constant(s, visibility_range.get());
    if (layout == 6) read_float_constant(s, murkiness.get(), 100.0);
    if (layout >= 5) load_bumps(s, bumps);
  }
  if (optics && (optics_differ(o, before) || o.glitter_width_scale != before.glitter_width_scale)) {
    clear_optics_tables();
    optics->set_parameters(&o);
  }
}

HostImageID OceanShaderInstance::find_image(const char *text) const {
  const HostImageList *images = ocean_shader_image_list;
  if (!images || !text || !*text) return nullptr;
  if (std::strstr(text, "(sequence)")) {
    for (HostImageID image = images->first(); image; image = images->next(image)) {
      const char *name = images->name(image);
      if (name && std::strcmp(name, text) == 0) return image;
    }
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
  lights.clear();
  if (host_item_info)
    for (HostItemID light = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE); light;
         light = host_item_info->next(light))
      lights.push_back(light);
  for (OceanBump *bump : bumps) {
    delete bump->model;
    bump->model = new PGOceanBumpModel(bump->params);
    bump->model->initialize_bump_map();
  }
  if (picture && ocean_shader_image_list) ocean_shader_image_list->need_aa(picture);
  shading_state = 0;
}

void OceanShaderInstance::cleanup() {
  if (!active) return;
  active = 0;
  lights.clear();
  for (OceanBump *bump : bumps) {
    delete bump->model;
    bump->model = nullptr;
  }
}

void OceanShaderInstance::new_time(int, double time) {
  current_time = time;
  if (!active) return;
  for (const OwnedValue *value :
       {&picture_x, &picture_y, &picture_rotation, &picture_scale, &picture_tiling,
        &picture_opacity, &glitter_switch, &reflection_switch, &refraction_switch, &hidden_switch,
        &visibility_range, &murkiness, &glitter_intensity})
    (*value)->value_at(time);
  side = 1;
  if (host_item_info) {
    HostItemID camera = host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
    if (camera) {
      double position[3];
      host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, time, position);
      side = position[1] >= 0 ? 1 : -1;
    }
  }
  if (!optics->is_above_water_ready() && side == 1)
    optics->prepare_above_water();
  else if (!optics->is_below_water_ready() && side == -1)
    optics->prepare_below_water();
  optics->get_scatter_coefficients(&scatter[0], &scatter[1], &scatter[2]);
  for (OceanBump *bump : bumps) bump->update(time);
  // The ocean instances as they stand this frame: samples read this copy,
  // never the shared list and its cursor.
  oceans_.clear();
  for (void *item = ocean_displacement_instances.next(1); item;
       item = ocean_displacement_instances.next(0))
    oceans_.push_back(static_cast<OceanDisplacementInstance *>(item));
}

void OceanShaderInstance::take_optics_params(const OceanOpticsParams &params) {
  if (optics) {
    if (optics_differ(params, optics_params)) {
      clear_optics_tables();
      optics->set_parameters(&params);
    } else if (params.glitter_width_scale != optics_params.glitter_width_scale) {
      optics->set_parameters(&params);
    }
  }
  optics_params = params;
}

void OceanShaderInstance::take_bump_changes() {
  for (OceanBump *bump : bumps) {
    BumpParams &p = bump->params;
    p.reference_time = bump->reference_time->constant();
    p.min_wave = bump->shortest_wave->constant();
    p.max_wave = bump->longest_wave->constant();
    p.wave_direction = bump->direction->constant() * kDegrees;
    p.linear_rescale = bump->scale->constant();
    if (bump->model) {
      if (bump->change_flags & 1) {
        bump->model->reallocate_bump_map(&p);
      } else if (bump->change_flags & 2) {
        bump->model->reset_bump_parameters(&p.reference_time, &p.min_wave, &p.max_wave,
                                           &p.wave_direction, &p.linear_rescale);
      } else if (bump->change_flags & 4) {
        bump->model->set_looping(&p.looping, &p.looping_period);
      }
    }
    bump->change_flags = 0;
  }
}

void OceanShaderInstance::options() {
  if (option_panel_openers.shader) option_panel_openers.shader(*this);
}
