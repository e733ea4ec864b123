#include "plugins/ocean_shader/shader_stream.h"

#include <cstdio>
#include <cstring>

#include "foundation/settings_io.h"
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/plugin_values.h"

namespace {

// The stream's tags. Each is followed by its value; the end tag by nothing.
// The older tags are only read: they set the constant of a value that is
// now written as a whole value record.
enum Tag : int {
  kEnd = 0,
  kWaveScale = 1,
  kWindSpeed = 2,
  kGlassiness = 3,
  kWaterType = 4,
  kUpwellingRed = 5,  // then green, blue
  kRefractiveIndex = 8,
  kOldSwitchConstants = 9,  // 9 to 12: glitter, reflections, refractions, hidden
  kFloorRed = 13,           // then green, blue
  kSkyRed = 16,             // then green, blue
  kRayDepthLimit = 19,
  kOldVisibilityConstant = 20,
  kOldMurkinessFraction = 21,  // 0..1, held as percent
  kBumps = 22,
  kColourScaling = 23,
  kScaleValue = 24,
  kMinRescale = 25,
  kMaxRescale = 26,
  kGlitterWidthScale = 27,
  kOldPictureConstants = 28,  // 28 to 31: x, y, scale, rotation
  kOldPictureTiling = 32,
  kOldPictureOpacity = 33,
  kPictureName = 34,
  kPictureValues = 35,  // 35 to 40: x, y, scale, rotation, tiling, opacity
  kSwitches = 41,       // 41 to 44: glitter, reflections, refractions, hidden
  kVisibilityRange = 45,
  kMurkiness = 46,
  kGlitterIntensity = 47,
  kLastTag = 47,
};

const char kVersion[] = "v7";
// What a preset writes in place of the picture entry.
const char kNoPicture[] = "(none)";
// Bumps a settings block may hold; a larger count is taken as corrupt.
const int kMaxBumps = 1000;
// The longest version text and picture name read.
const int kVersionBytes = 81;
const int kPictureNameBytes = 257;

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

void read_colour_byte(const LoadState *state, unsigned char &field) {
  int value;
  if (try_load_int(state, value)) field = colour_byte(value);
}

void read_colour_bytes(const LoadState *state, unsigned char out[3]) {
  for (int k = 0; k < 3; ++k) read_colour_byte(state, out[k]);
}

// The constant of a value; a missing value has the number read past.
void read_int_constant(const LoadState *state, ParamValue *field) {
  int value;
  if (try_load_int(state, value) && field) field->set_constant(value);
}

void read_float_constant(const LoadState *state, ParamValue *field, double factor = 1.0) {
  float value;
  if (try_load_float(state, value) && field) field->set_constant(value * factor);
}

void set_constant(ParamValue *field, double constant) {
  if (field) field->set_constant(constant);
}

// A missing value is written as a constant 0 and read into a scratch value.
void write_value(const SaveState *state, const ParamValue *value) {
  if (value) {
    write_param_value(state, value);
    return;
  }
  std::unique_ptr<ParamValue> zero(new_constant_value(0.0));
  write_param_value(state, zero.get());
}

void read_value(const LoadState *state, ParamValue *value) {
  if (value) {
    read_param_value(state, value);
    return;
  }
  std::unique_ptr<ParamValue> scratch(new_constant_value(0.0));
  read_param_value(state, scratch.get());
}

// Reads count bump blocks; a negative or absurd count reads none, and
// reading stops where the data ends.
void read_bumps(const LoadState &state, SettingList<OceanBump> &bumps) {
  int count = 0;
  if (!try_load_int(&state, count) || count < 0 || count > kMaxBumps) return;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<OceanBump> bump(new OceanBump());
    if (!bump->load(state)) return;  // the data ended before this bump
    bumps.append(std::move(bump));
  }
}

// The next tag; false when there is none, with data_ended telling whether
// the data ran out (a text line that is not a number ends the stream too).
bool read_tag(const LoadState *s, int &tag, bool &data_ended) {
  data_ended = false;
  if (s->mode != HOST_STATE_TEXT) {
    data_ended = !try_load_int(s, tag);
    return !data_ended;
  }
  char text[64];
  if (load_string(s, text, sizeof text) < 0) {
    data_ended = true;
    return false;
  }
  return std::sscanf(text, "%d", &tag) == 1;
}

// False when the data ended before the stream did.
bool read_tags(const LoadState &state, ShaderStreamForm form, ShaderStreamFields &f) {
  const LoadState *s = &state;
  osmira::OceanOpticsParams &o = *f.optics;
  for (;;) {
    int tag = kEnd;
    bool data_ended = false;
    // A preset's bare "(none)" does not scan as a number and ends it too.
    if (!read_tag(s, tag, data_ended)) return !data_ended;
    if (tag == kEnd) return true;
    if (tag < 1 || tag > kLastTag) continue;  // unknown: no value follows
    switch (tag) {
      case kWaveScale:
        read_float(s, o.wave_scale);
        break;
      case kWindSpeed:
        read_float(s, o.wind_speed);
        break;
      case kGlassiness:
        read_float(s, o.glassiness);
        break;
      case kWaterType:
        read_int(s, o.water_type);
        break;
      case kUpwellingRed:
      case kUpwellingRed + 1:
      case kUpwellingRed + 2:
        if (form == ShaderStreamForm::preset)
          read_colour_byte(s, f.upwelling_bytes[tag - kUpwellingRed]);
        else
          read_float(s, o.upwelling_colour[tag - kUpwellingRed]);
        break;
      case kRefractiveIndex:
        read_float_channels(s, o.refractive_index);
        break;
      case kOldSwitchConstants:
      case kOldSwitchConstants + 1:
      case kOldSwitchConstants + 2:
      case kOldSwitchConstants + 3:
        read_int_constant(s, f.switches[tag - kOldSwitchConstants]);
        break;
      case kFloorRed:
      case kFloorRed + 1:
      case kFloorRed + 2:
        read_colour_byte(s, f.floor_colour[tag - kFloorRed]);
        break;
      case kSkyRed:
      case kSkyRed + 1:
      case kSkyRed + 2:
        read_colour_byte(s, f.sky_colour[tag - kSkyRed]);
        break;
      case kRayDepthLimit:
        read_int(s, *f.ray_depth_limit);
        break;
      case kOldVisibilityConstant:
        read_float_constant(s, f.visibility_range);
        break;
      case kOldMurkinessFraction:
        read_float_constant(s, f.murkiness, 100.0);
        break;
      case kBumps:
        read_bumps(state, *f.bumps);
        break;
      case kColourScaling:
        read_int(s, *f.colour_scaling);
        break;
      case kScaleValue:
        read_float(s, *f.scale_value);
        break;
      case kMinRescale:
        read_float(s, *f.min_rescale);
        break;
      case kMaxRescale:
        read_float(s, *f.max_rescale);
        break;
      case kGlitterWidthScale:
        read_float(s, o.glitter_width_scale);
        break;
      case kOldPictureConstants:
      case kOldPictureConstants + 1:
      case kOldPictureConstants + 2:
      case kOldPictureConstants + 3:
        read_float_constant(s, f.picture_values[tag - kOldPictureConstants]);
        break;
      case kOldPictureTiling:
        read_int_constant(s, f.picture_values[4]);
        break;
      case kOldPictureOpacity:
        read_float_constant(s, f.picture_values[5]);
        break;
      case kPictureName: {
        char name[kPictureNameBytes];
        if (load_string(s, name, sizeof name) < 0) name[0] = 0;
        if (f.take_picture_name) f.take_picture_name(name);
        break;
      }
      case kPictureValues:
      case kPictureValues + 1:
      case kPictureValues + 2:
      case kPictureValues + 3:
      case kPictureValues + 4:
      case kPictureValues + 5:
        read_value(s, f.picture_values[tag - kPictureValues]);
        break;
      case kSwitches:
      case kSwitches + 1:
      case kSwitches + 2:
      case kSwitches + 3:
        read_value(s, f.switches[tag - kSwitches]);
        break;
      case kVisibilityRange:
        read_value(s, f.visibility_range);
        break;
      case kMurkiness:
        read_value(s, f.murkiness);
        break;
      case kGlitterIntensity:
        read_value(s, f.glitter_intensity);
        break;
      default:
        break;
    }
  }
}

// The scene blocks written before the tags: a fixed order of fields that
// grew with each version ("v2" to "v6"); any other version text holds only
// the optics and the glitter switch. Fields the layout lacks take the
// values those versions implied.
void read_positional(const LoadState &state, const char *version, ShaderStreamFields &f) {
  const LoadState *s = &state;
  osmira::OceanOpticsParams &o = *f.optics;
  read_float(s, o.wave_scale);
  read_float(s, o.wind_speed);
  read_float(s, o.glassiness);
  read_int(s, o.water_type);
  if (std::strcmp(version, "v6") == 0) {
    for (int k = 0; k < 3; ++k) read_float(s, o.upwelling_colour[k]);
  } else {
    read_float_channels(s, o.upwelling_colour);
  }
  read_float_channels(s, o.refractive_index);
  read_int_constant(s, f.switches[0]);
  const unsigned char old_sky[3] = {48, 143, 222};
  for (int k = 0; k < 3; ++k) f.floor_colour[k] = 0, f.sky_colour[k] = old_sky[k];
  set_constant(f.switches[1], 1.0);
  set_constant(f.switches[2], 1.0);
  set_constant(f.switches[3], 0.0);
  set_constant(f.visibility_range, 1.0);
  set_constant(f.murkiness, 0.0);
  set_constant(f.glitter_intensity, 100.0);
  int layout = 0;  // 2 to 6 for "v2" to "v6"
  if (version[0] == 'v' && version[1] >= '2' && version[1] <= '6' && version[2] == 0)
    layout = version[1] - '0';
  if (layout >= 2)
    for (int k = 1; k < 4; ++k) read_int_constant(s, f.switches[k]);
  if (layout >= 3) {
    read_colour_bytes(s, f.floor_colour);
    read_colour_bytes(s, f.sky_colour);
    read_int(s, *f.ray_depth_limit);
  }
  if (layout >= 4) read_float_constant(s, f.visibility_range);
  if (layout == 6) read_float_constant(s, f.murkiness, 100.0);
  if (layout >= 5) read_bumps(state, *f.bumps);
}

}  // namespace

void write_shader_stream(const SaveState &state, ShaderStreamForm form,
                         const ShaderStreamFields &f) {
  const SaveState *s = &state;
  const osmira::OceanOpticsParams &o = *f.optics;
  const bool preset = form == ShaderStreamForm::preset;
  save_string(s, kVersion);
  save_int(s, kWaveScale), save_float(s, static_cast<float>(o.wave_scale));
  save_int(s, kWindSpeed), save_float(s, static_cast<float>(o.wind_speed));
  save_int(s, kGlassiness), save_float(s, static_cast<float>(o.glassiness));
  save_int(s, kWaterType), save_int(s, o.water_type);
  if (preset) {
    save_int(s, kUpwellingRed), save_int(s, f.upwelling_bytes[0]);
    for (int k = 1; k < 3; ++k) save_int(s, kUpwellingRed + k), save_float(s, f.upwelling_bytes[k]);
  } else {
    for (int k = 0; k < 3; ++k)
      save_int(s, kUpwellingRed + k), save_float(s, static_cast<float>(o.upwelling_colour[k]));
  }
  save_int(s, kRefractiveIndex), save_float(s, static_cast<float>(o.refractive_index[0]));
  for (int k = 0; k < 4; ++k) save_int(s, kSwitches + k), write_value(s, f.switches[k]);
  for (int k = 0; k < 3; ++k) save_int(s, kFloorRed + k), save_int(s, f.floor_colour[k]);
  for (int k = 0; k < 3; ++k) save_int(s, kSkyRed + k), save_int(s, f.sky_colour[k]);
  save_int(s, kRayDepthLimit), save_int(s, *f.ray_depth_limit);
  save_int(s, kVisibilityRange), write_value(s, f.visibility_range);
  save_int(s, kMurkiness), write_value(s, f.murkiness);
  save_int(s, kGlitterIntensity), write_value(s, f.glitter_intensity);
  save_int(s, kBumps), save_int(s, static_cast<int>(f.bumps->size()));
  for (const std::unique_ptr<OceanBump> &bump : *f.bumps) bump->save(state);
  save_int(s, kColourScaling), save_int(s, *f.colour_scaling);
  save_int(s, kScaleValue), save_float(s, static_cast<float>(*f.scale_value));
  save_int(s, kMinRescale), save_float(s, static_cast<float>(*f.min_rescale));
  save_int(s, kMaxRescale), save_float(s, static_cast<float>(*f.max_rescale));
  save_int(s, kGlitterWidthScale), save_float(s, static_cast<float>(o.glitter_width_scale));
  for (int k = 0; k < 6; ++k) save_int(s, kPictureValues + k), write_value(s, f.picture_values[k]);
  if (preset)
    save_string(s, kNoPicture);
  else if (f.picture_name)
    save_int(s, kPictureName), save_string(s, f.picture_name);
  save_int(s, kEnd);
}

bool read_shader_stream(const LoadState &state, ShaderStreamForm form, ShaderStreamFields &f) {
  char version[kVersionBytes];
  if (form == ShaderStreamForm::preset) {
    // A preset may carry lines before its stream; none at all reads nothing.
    do {
      if (load_string(&state, version, sizeof version) < 0) return false;
    } while (std::strcmp(version, kVersion) != 0);
  } else if (load_string(&state, version, sizeof version) < 0) {
    version[0] = 0;
  }
  if (std::strcmp(version, kVersion) == 0) return read_tags(state, form, f);
  read_positional(state, version, f);
  return true;
}

// ---------------------------------------------------------------------------
// One bump's block inside the stream. The current layout starts with -1
// after the name; an older one has the lattice size there and its spectrum
// as plain numbers.

void OceanBump::save(const SaveState &state) const {
  save_string(&state, name.c_str());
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
  name = text;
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

ShaderStreamFields shader_stream_fields(OceanShaderSettings &s) {
  ShaderStreamFields f;
  f.optics = &s.optics_params;
  ParamValue *switches[4] = {s.glitter_switch.get(), s.reflection_switch.get(),
                             s.refraction_switch.get(), s.hidden_switch.get()};
  for (int k = 0; k < 4; ++k) f.switches[k] = switches[k];
  f.visibility_range = s.visibility_range.get();
  f.murkiness = s.murkiness.get();
  f.glitter_intensity = s.glitter_intensity.get();
  f.floor_colour = s.floor_colour;
  f.sky_colour = s.sky_colour;
  f.ray_depth_limit = &s.ray_depth_limit;
  f.colour_scaling = &s.colour_scaling;
  f.scale_value = &s.scale_value;
  f.min_rescale = &s.min_rescale;
  f.max_rescale = &s.max_rescale;
  ParamValue *picture_values[6] = {s.picture_x.get(),      s.picture_y.get(),
                                   s.picture_scale.get(),  s.picture_rotation.get(),
                                   s.picture_tiling.get(), s.picture_opacity.get()};
  for (int k = 0; k < 6; ++k) f.picture_values[k] = picture_values[k];
  f.bumps = &s.bumps;
  return f;
}
