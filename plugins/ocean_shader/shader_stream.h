// The ocean shader's settings stream: the tagged block the host stores in
// the scene, which the panel's preset files and clipboard file reuse with a
// few differences. This is its one writer and its one reader; every tag
// number of the stream lives in shader_stream.cpp.
#pragma once

#include <functional>

#include "engine/water_optics.h"
#include "foundation/param_value.h"
#include "plugins/plugin_values.h"
#include "sdk/host_states.h"

class OceanBump;
struct OceanShaderSettings;

// Where a stream goes. The scene block starts with its version text and is
// the only form read in the older positional layouts. A preset (or the
// clipboard file) is read from its first "v7" line on; it carries the
// upwelling colour as bytes 0..255 (red as an int, green and blue as
// floats) in place of fractions, and in place of a picture entry it ends
// with the bare text "(none)", which reads back as the end tag.
enum class ShaderStreamForm { scene, preset };

// The places a stream is written from and read into. Every pointer but the
// values must be set; a value left empty is written as a constant 0 and
// read past.
struct ShaderStreamFields {
  osmira::OceanOpticsParams *optics = nullptr;
  // The preset form's upwelling colour, R, G, B (the scene form uses the
  // optics record's fractions).
  unsigned char *upwelling_bytes = nullptr;
  // Glitter, reflections, refractions, the hidden switch.
  ParamValue *switches[4] = {};
  ParamValue *visibility_range = nullptr, *murkiness = nullptr, *glitter_intensity = nullptr;
  unsigned char *floor_colour = nullptr, *sky_colour = nullptr;  // R, G, B each
  int *ray_depth_limit = nullptr;
  int *colour_scaling = nullptr;
  double *scale_value = nullptr, *min_rescale = nullptr, *max_rescale = nullptr;
  // x position, y position, scale, rotation, tiling, opacity.
  ParamValue *picture_values[6] = {};
  // Scene form only: the picture's saved name to write (none: no entry),
  // and what becomes of a picture name read (unset: it is skipped).
  const char *picture_name = nullptr;
  std::function<void(const char *name)> take_picture_name;
  // The bumps written, in order; the bumps read are appended.
  SettingList<OceanBump> *bumps = nullptr;
};

// The stream's fields bound to a settings value (every pointer but the
// preset's upwelling bytes and the picture's name, which the caller adds).
ShaderStreamFields shader_stream_fields(OceanShaderSettings &settings);

void write_shader_stream(const SaveState &state, ShaderStreamForm form,
                         const ShaderStreamFields &fields);

// Reads a stream into the fields; a field the stream does not reach keeps
// what it held, and the bumps read join the list after those it holds.
// False, with nothing read, for a preset without a "v7" line; false too
// when the data ends before the stream's end (what was read stays).
bool read_shader_stream(const LoadState &state, ShaderStreamForm form, ShaderStreamFields &fields);
