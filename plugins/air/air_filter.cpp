/*
 * Lays atmospheric haze and scattered sunlight over a rendered frame, pixel by pixel. load fills
 * the settings, init finds the camera and the frame size, and new_time evaluates the animated
 * values, hands them to the atmosphere and reads the camera axes and the sun. process then relies
 * on all of that: it builds the pixel's ray, turns its depth into a distance, and dims and
 * brightens the colour with what haze_along_ray returns. The settings exist twice, as ParamValues
 * that may be animated and as the plain params record computed from them for the current time.
 */
#include "plugins/air/air_filter.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/numeric_constants.h"
#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/cloud/cloud_filter.h"
#include "plugins/option_panels.h"
#include "plugins/plugin_values.h"
#include "plugins/settings_lines.h"
#include "sdk/host_access.h"
#include "sdk/host_scene_services.h"

using osmira::AtmosphereParams;
using osmira::PGAtmosphereOptics;

// The constructor sets this and the destructor clears it, so code that uses it must expect null.
AirFilterInstance *current_air_instance = nullptr;

namespace {

const double kRadiansToDegrees = osmira::kDegreesPerRadian10;

struct ValueSetup {
  double constant, minimum, maximum;
};

// Initial constants and limits of the twelve values, in AirValue order.
const ValueSetup kValueSetup[AIR_VALUE_COUNT] = {
    {1.0, 0.0, 1.0},             // molecular scattering flag
    {2000.0, 0.0, DBL_MAX},      // haze visibility
    {0.0, 0.0, 1.0},             // haze flag
    {250.0, -DBL_MAX, DBL_MAX},  // haze height
    {0.9, 0.0, 1.0},             // haze diffusivity
    {4.0, -4.1, 4.1},            // molecular scattering bias
    {1.0, 0.0, 1.0},             // sun radiance limit
    {1.0, 0.0, 100.0},           // sun diameter
    {-10.0, -DBL_MAX, DBL_MAX},  // surface height
    {42.5, 0.0, 360.0},          // rainbow radius, degrees
    {5.0, 0.0, 10.0},            // rainbow strength
    {1.0, 0.0, 5.0},             // rainbow overlap
};

// The keys of the values' records ("<key>2 0" and the record) and of the
// older lines that hold a value's constant, in AirValue order.
const char *const kValueKeys[AIR_VALUE_COUNT] = {
    "mol_scattering_flag", "haze_visibility",     "haze_flag",          "haze_height",
    "haze_diffusivity",    "mol_scattering_bias", "sun_radiance_limit", "sun_diameter",
    "surface_height",      "rainbow_radius",      "rainbow_strength",   "rainbow_overlap"};

// Host world axes (y up) to the engine's (z up).
void to_engine(const double v[3], double out[3]) {
  // Host up (0, 1, 0) becomes (0, 0, 1), and host z (0, 0, 1) becomes (1, 0, 0). The axes are only
  // exchanged and one is negated, so lengths are kept and the same code serves points and
  // directions. v and out must be different arrays, as v[0] is read after out[0] is written.
  out[0] = v[2];
  out[1] = -v[0];
  out[2] = v[1];
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A colour channel as the byte written: above 1 is 255; below 0, and a NaN,
// are 0.
unsigned char channel_byte(double c) {
  // Written as a negated test so that a NaN, which fails the comparison, also ends here. The
  // product is cut, not rounded: 0.5 gives 127.5 and so 127.
  if (!(c > 0.0)) return 0;
  if (c > 1.0) c = 1.0;
  return static_cast<unsigned char>(std::trunc(c * 255.0));
}

void save_line(const SaveState &state, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void save_line(const SaveState &state, const char *format, ...) {
  char line[kFixedLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  save_string(&state, line);
}

// The record has to follow its key line directly: load reads it as soon as it meets the key.
void save_value(const SaveState &state, const char *line, const ParamValue *value) {
  save_string(&state, line);
  write_param_value(&state, value);
}

// An item id as the block stores it: a whole number that fits 32 bits.
// Anything else names no item.
HostItemID parse_item_id(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  // strtoull would accept a minus sign and wrap the number, so anything not starting with a digit
  // is turned away first, an empty text included.
  if (*text < '0' || *text > '9') return HOST_ITEM_NONE;
  char *end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good id.
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno || value > UINT32_MAX) return HOST_ITEM_NONE;
  return reinterpret_cast<HostItemID>(static_cast<uintptr_t>(value));
}

}  // namespace

AirSettings::AirSettings() {
  params.haze_height = 250.0;
  params.rainbow_flag = 2;
  // params holds the radius in radians, about 0.742 here, while the ParamValue for it holds 42.5
  // degrees. Code that carries the radius from one to the other has to convert.
  params.rainbow_radius = 42.5 * osmira::kPi10 / 180.0;
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) {
    values[i].reset(new_constant_value(kValueSetup[i].constant));
    values[i]->minimum = kValueSetup[i].minimum;
    values[i]->maximum = kValueSetup[i].maximum;
  }
}

AirFilterInstance::AirFilterInstance() {
  // Without its atmosphere the instance stays disabled.
  atmosphere.reset(new (std::nothrow) PGAtmosphereOptics(&settings.params));
  current_air_instance = this;
}

AirFilterInstance::~AirFilterInstance() { current_air_instance = nullptr; }

// ---- frames ----

void AirFilterInstance::init() {
  // Has to run before new_time, which needs the camera found here and stops early when enabled is
  // 0.
  enabled = 1;
  if (!atmosphere) {
    enabled = 0;
    return;
  }
  camera =
      host_item_info ? host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE) : HOST_ITEM_NONE;
  const HostSceneInfo *scene = host_service<const HostSceneInfo>(HOST_SERVICE_SCENE_INFO);
  // A frame without a size counts as one pixel, so that no pixel divides
  // by zero.
  frame_width = scene && scene->frame_width > 0 ? scene->frame_width : 1;
  frame_height = scene && scene->frame_height > 0 ? scene->frame_height : 1;
  aspect = static_cast<double>(frame_width) / static_cast<double>(frame_height);
}

// Starts from the stored record and overwrites the twelve animated fields; the haze colour and
// rainbow_flag pass through. With on_copies each value is evaluated on a temporary, so whatever
// value_at changes in its object does not reach the settings.
osmira::AtmosphereParams AirFilterInstance::params_at(double t, bool on_copies) const {
  osmira::AtmosphereParams p = settings.params;
  auto at = [&](int index, double fallback) {
    ParamValue *value = settings.values[index].get();
    if (!value) return fallback;
    if (!on_copies) return value->value_at(t);
    ParamValue copy(*value);
    return copy.value_at(t);
  };
  // The flags are cut to whole numbers, so an envelope rising from 0 to 1 switches on only when it
  // reaches 1: 0.9 still counts as 0.
  p.mol_scattering_flag = static_cast<int32_t>(at(AIR_MOL_SCATTERING_FLAG, p.mol_scattering_flag));
  p.haze_flag = static_cast<int32_t>(at(AIR_HAZE_FLAG, p.haze_flag));
  p.haze_visibility = at(AIR_HAZE_VISIBILITY, p.haze_visibility);
  p.haze_height = at(AIR_HAZE_HEIGHT, p.haze_height);
  p.haze_diffusivity = at(AIR_HAZE_DIFFUSIVITY, p.haze_diffusivity);
  p.mol_scattering_bias = at(AIR_MOL_SCATTERING_BIAS, p.mol_scattering_bias);
  p.sun_radiance_limit = at(AIR_SUN_RADIANCE_LIMIT, p.sun_radiance_limit);
  p.sun_diameter = at(AIR_SUN_DIAMETER, p.sun_diameter);
  p.surface_height = at(AIR_SURFACE_HEIGHT, p.surface_height);
  p.rainbow_strength = at(AIR_RAINBOW_STRENGTH, p.rainbow_strength);
  p.rainbow_overlap = at(AIR_RAINBOW_OVERLAP, p.rainbow_overlap);
  // Tested here instead of using the fallback, which is already in radians and would be converted
  // a second time.
  if (settings.values[AIR_RAINBOW_RADIUS])
    p.rainbow_radius = at(AIR_RAINBOW_RADIUS, 0.0) * osmira::kPi10 / 180.0;
  return p;
}

void AirFilterInstance::new_time(int, double t) {
  time = t;
  if (!enabled) return;
  // The evaluated record replaces the stored one before the atmosphere gets it, and process later
  // reads its flags.
  settings.params = params_at(t, false);
  atmosphere->set_parameters(&settings.params);
  if (host_item_info) {
    host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, t, camera_position);
    host_item_info->param(camera, HOST_PARAM_RIGHT, t, camera_right);
    host_item_info->param(camera, HOST_PARAM_UP, t, camera_up);
    host_item_info->param(camera, HOST_PARAM_FORWARD, t, camera_forward);
  }
  zoom = host_camera_info ? host_camera_info->zoom_factor(camera, t) : zoom;
  // The sun of this frame, read once for every pixel.
  sun_cached_ = false;
  sun_cached_ = sun_at_time(sun_cached_direction_, sun_cached_colour_);
  sun_cached_light_ = settings.sun_light;
  sun_cached_time_ = t;
}

// Gives the light's forward direction in engine axes and its colour. The cache answers only for
// the same light and exactly the same time, so a light changed after new_time is read afresh. On
// false, direction and colour are left unset.
bool AirFilterInstance::sun_at_time(double direction[3], double colour[3]) const {
  if (settings.sun_light == HOST_ITEM_NONE) return false;
  if (sun_cached_ && sun_cached_light_ == settings.sun_light && sun_cached_time_ == time) {
    for (int k = 0; k < 3; ++k) {
      direction[k] = sun_cached_direction_[k];
      colour[k] = sun_cached_colour_[k];
    }
    return true;
  }
  if (!host_item_info || !host_light_info) return false;
  double forward[3];
  host_item_info->param(settings.sun_light, HOST_PARAM_FORWARD, time, forward);
  to_engine(forward, direction);
  host_light_info->color(settings.sun_light, time, colour);
  return true;
}

// ---- the ray services ----

int AirFilterInstance::haze_along_ray(const double point[3], const double direction[3],
                                      double length, double inscatter[3],
                                      double transmittance[3]) const {
  // Returns 0 without touching the outputs if there is no atmosphere. Otherwise transmittance is
  // overwritten but inscatter is added to, so the caller must give it a starting value, as process
  // does with zeros.
  if (!atmosphere) return 0;
  // A path of no length holds no air.
  if (length == 0.0) {
    transmittance[0] = transmittance[1] = transmittance[2] = 1.0;
    return 1;
  }
  double p[3], d[3];
  to_engine(point, p);
  to_engine(direction, d);
  double sun[3], colour[3];
  if (sun_at_time(sun, colour)) {
    // The in-scatter and the transmittance of one ray, prepared once.
    double s[3];
    atmosphere->scatter_with_sun_and_transmittance(p, d, length, sun, 1.0, 1.0, s, transmittance);
    for (int k = 0; k < 3; ++k) inscatter[k] += s[k] * colour[k];
    return 1;
  }
  // With no sun there is no light to scatter in: the air only filters the ray, and inscatter stays
  // as the caller gave it.
  atmosphere->transmittance(&p[0], &p[1], &p[2], &d[0], &d[1], &d[2], &length, &transmittance[0],
                            &transmittance[1], &transmittance[2]);
  return 1;
}

void AirFilterInstance::sun_inscatter_along_ray(const double point[3], const double direction[3],
                                                double length, double out[3]) const {
  // Unlike haze_along_ray this overwrites its result, which stays zero without an atmosphere, a
  // length or a sun.
  out[0] = out[1] = out[2] = 0.0;
  double sun[3], colour[3];
  if (!atmosphere || length == 0.0 || !sun_at_time(sun, colour)) return;
  double p[3], d[3];
  to_engine(point, p);
  to_engine(direction, d);
  const double intensity = 1.0, size = 1.0;
  double s[3];
  atmosphere->scatter_along_ray_with_sun(&p[0], &p[1], &p[2], &d[0], &d[1], &d[2], &length, &sun[0],
                                         &sun[1], &sun[2], &intensity, &size, &s[0], &s[1], &s[2]);
  for (int k = 0; k < 3; ++k) out[k] = s[k] * colour[k];
}

void AirFilterInstance::transmission_along_ray(const double point[3], const double direction[3],
                                               double length, double out[3]) const {
  out[0] = out[1] = out[2] = 0.0;
  if (!atmosphere) return;
  if (length == 0.0) {
    out[0] = out[1] = out[2] = 1.0;
    return;
  }
  double p[3], d[3];
  to_engine(point, p);
  to_engine(direction, d);
  atmosphere->transmittance(&p[0], &p[1], &p[2], &d[0], &d[1], &d[2], &length, &out[0], &out[1],
                            &out[2]);
}

// ---- pixels ----

void AirFilterInstance::process(const HostPixelAccess *access) {
  if (!cloud_filter_instances.empty() || !enabled) return;
  if (settings.params.mol_scattering_flag == 0 && settings.params.haze_flag == 0) return;
  if (!access || !access->get_floats || !access->get_bytes || !access->set_rgba) return;
  // The pixel becomes a point on the image plane, with a running from -aspect to aspect and b from
  // 1 down to -1. In a 640 by 480 frame, pixel (480, 120) gives a = 0.5 * 1.333 = 0.667 and b =
  // 0.5. The zoom is the distance to that plane.
  double a = (2.0 * access->sx / frame_width - 1.0) * aspect;
  double b = 1.0 - 2.0 * access->sy / frame_height;
  double c = zoom;
  double length = std::sqrt(a * a + b * b + c * c);
  a /= length, b /= length, c /= length;
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = a * camera_right[k] + b * camera_up[k] + c * camera_forward[k];
  float depth = 0.0f;
  access->get_floats(HOST_BUFFER_DEPTH, 1, &depth);
  unsigned char rgba[4] = {0, 0, 0, 0};
  // Four bytes from red on, so rgba[3] receives the alpha that the last step writes back
  // unchanged.
  access->get_bytes(HOST_BUFFER_RED, 4, rgba);
  // The depth is measured along the camera's forward axis, so dividing by the cosine gives the
  // length along the ray: depth 10 at 60 degrees off axis is 20. -1 stands for a ray that meets no
  // surface.
  double distance = depth >= kAirSkyDepth ? -1.0 : depth / dot(camera_forward, d);
  // A surface at the camera: no air lies between, the pixel stays. So does
  // a depth that gives no distance (negative or not a number), which would
  // otherwise be hazed as the sky.
  if (distance != -1.0 && !(distance > 0.0)) return;
  double s[3] = {0, 0, 0}, t[3] = {0, 0, 0};
  if (!haze_along_ray(camera_position, d, distance, s, t)) return;
  // The new colour with the pixel's own alpha.
  for (int k = 0; k < 3; ++k) rgba[k] = channel_byte(rgba[k] / 255.0 * t[k] + s[k]);
  access->set_rgba(rgba);
}

// ---- items ----

const HostItemID *AirFilterInstance::use_items() {
  return settings.sun_light != HOST_ITEM_NONE ? single_item_list(settings.sun_light) : nullptr;
}

void AirFilterInstance::change_id(const HostItemID *pairs) {
  // Lets the stored id follow when the host renumbers items. The cached sun is keyed by the id, so
  // a changed one is read anew.
  change_item_id(settings.sun_light, pairs);
}

// ---- settings ----

void AirFilterInstance::save(const SaveState &state) {
  char line[kFixedLineBytes];
  // load takes a first line of "10" for the older layout and any other for keyed lines, so this
  // must not be 10.
  save_string(&state, "11");
  save_value(state, "haze_visibility2 0", settings.values[AIR_HAZE_VISIBILITY].get());
  save_line(state, "hazecolor_r %s", RealText(settings.params.haze_color[0]).text);
  save_line(state, "hazecolor_g %s", RealText(settings.params.haze_color[1]).text);
  save_line(state, "hazecolor_b %s", RealText(settings.params.haze_color[2]).text);
  save_value(state, "haze_flag2 0", settings.values[AIR_HAZE_FLAG].get());
  save_value(state, "haze_height2 0", settings.values[AIR_HAZE_HEIGHT].get());
  save_value(state, "haze_diffusivity2 0", settings.values[AIR_HAZE_DIFFUSIVITY].get());
  save_value(state, "mol_scattering_flag2 0", settings.values[AIR_MOL_SCATTERING_FLAG].get());
  save_value(state, "mol_scattering_bias2 0", settings.values[AIR_MOL_SCATTERING_BIAS].get());
  // The id goes on a line of its own, where load expects it; the 0 here is not the id.
  save_string(&state, "lightID 0");
  std::snprintf(line, sizeof line, "%lu",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(settings.sun_light)));
  save_string(&state, line);
  save_value(state, "sun_radiance_limit2 0", settings.values[AIR_SUN_RADIANCE_LIMIT].get());
  save_value(state, "sun_diameter2 0", settings.values[AIR_SUN_DIAMETER].get());
  save_value(state, "surface_height2 0", settings.values[AIR_SURFACE_HEIGHT].get());
  save_line(state, "rainbow_flag %d", settings.params.rainbow_flag);
  save_value(state, "rainbow_radius2 0", settings.values[AIR_RAINBOW_RADIUS].get());
  save_value(state, "rainbow_strength2 0", settings.values[AIR_RAINBOW_STRENGTH].get());
  // The ';' makes load stop after this record, so a new key has to be saved before this line.
  save_value(state, "rainbow_overlap2 0 ;", settings.values[AIR_RAINBOW_OVERLAP].get());
}

void AirFilterInstance::load(const LoadState &state) {
  char text[kFixedLineBytes] = {0};
  if (load_string(&state, text, sizeof text) < 0) return;
  char first[kFixedLineBytes] = {0};
  if (std::sscanf(text, "%79s", first) == 1 && std::strcmp(first, "10") == 0) {
    // The older positional layout. Its numbers also become the values'
    // constants, so that the block's settings survive the next new_time.
    double *record[] = {&settings.params.haze_visibility, &settings.params.haze_color[0],
                        &settings.params.haze_color[1], &settings.params.haze_color[2]};
    // The fields come without names, so the order of these reads is the format. The molecular
    // scattering flag and the sun light are not among them and keep their values.
    for (double *field : record) *field = load_double(&state);
    settings.params.haze_flag = load_int(&state);
    settings.params.haze_height = load_double(&state);
    settings.params.haze_diffusivity = load_double(&state);
    settings.params.mol_scattering_bias = load_double(&state);
    settings.params.sun_radiance_limit = load_double(&state);
    settings.params.sun_diameter = load_double(&state);
    settings.params.surface_height = load_double(&state);
    settings.params.rainbow_flag = load_int(&state);
    settings.params.rainbow_radius = load_double(&state);
    settings.params.rainbow_strength = load_double(&state);
    settings.params.rainbow_overlap = load_double(&state);
    settings.values[AIR_HAZE_VISIBILITY]->set_constant(settings.params.haze_visibility);
    settings.values[AIR_HAZE_FLAG]->set_constant(settings.params.haze_flag);
    settings.values[AIR_HAZE_HEIGHT]->set_constant(settings.params.haze_height);
    settings.values[AIR_HAZE_DIFFUSIVITY]->set_constant(settings.params.haze_diffusivity);
    settings.values[AIR_MOL_SCATTERING_BIAS]->set_constant(settings.params.mol_scattering_bias);
    settings.values[AIR_SUN_RADIANCE_LIMIT]->set_constant(settings.params.sun_radiance_limit);
    settings.values[AIR_SUN_DIAMETER]->set_constant(settings.params.sun_diameter);
    settings.values[AIR_SURFACE_HEIGHT]->set_constant(settings.params.surface_height);
    // This layout stores radians, but the value wants degrees.
    settings.values[AIR_RAINBOW_RADIUS]->set_constant(settings.params.rainbow_radius *
                                                      kRadiansToDegrees);
    settings.values[AIR_RAINBOW_STRENGTH]->set_constant(settings.params.rainbow_strength);
    settings.values[AIR_RAINBOW_OVERLAP]->set_constant(settings.params.rainbow_overlap);
    return;
  }
  // Keyed lines up to the one marked ';' (and its record), or the end of
  // the data.
  SettingsLine line;
  while (load_string(&state, text, sizeof text) >= 0) {
    scan_settings_line(text, line);
    bool matched = false;
    for (int i = 0; i < AIR_VALUE_COUNT && !matched; ++i) {
      char key2[40];
      std::snprintf(key2, sizeof key2, "%s2", kValueKeys[i]);
      // The form with the 2 is followed by a whole record, while the plain one holds its number on
      // the line. A record does not reach settings.params here; new_time evaluates it into there.
      if (line.is(key2)) {
        read_param_value(&state, settings.values[i].get());
        matched = true;
      } else if (line.is(kValueKeys[i])) {
        matched = true;
        if (!line.has_number) break;
        double v = line.real();
        switch (i) {
          case AIR_MOL_SCATTERING_FLAG:
            v = settings.params.mol_scattering_flag = line.integer();
            break;
          case AIR_HAZE_FLAG:
            v = settings.params.haze_flag = line.integer();
            break;
          case AIR_HAZE_VISIBILITY:
            settings.params.haze_visibility = v;
            break;
          case AIR_HAZE_HEIGHT:
            settings.params.haze_height = v;
            break;
          case AIR_HAZE_DIFFUSIVITY:
            settings.params.haze_diffusivity = v;
            break;
          case AIR_MOL_SCATTERING_BIAS:
            settings.params.mol_scattering_bias = v;
            break;
          case AIR_SUN_RADIANCE_LIMIT:
            settings.params.sun_radiance_limit = v;
            break;
          case AIR_SUN_DIAMETER:
            settings.params.sun_diameter = v;
            break;
          case AIR_SURFACE_HEIGHT:
            settings.params.surface_height = v;
            break;
          case AIR_RAINBOW_RADIUS:
            // The line gives degrees. Only the record is converted; v stays in degrees for
            // set_constant below.
            settings.params.rainbow_radius = v * osmira::kPi10 / 180.0;
            break;
          case AIR_RAINBOW_STRENGTH:
            settings.params.rainbow_strength = v;
            break;
          case AIR_RAINBOW_OVERLAP:
            settings.params.rainbow_overlap = v;
            break;
        }
        settings.values[i]->set_constant(v);
      }
    }
    if (!matched) {
      if (line.is("lightID")) {
        char id[kFixedLineBytes] = {0};
        if (load_string(&state, id, sizeof id) < 0) return;
        settings.sun_light = parse_item_id(id);
      } else if (line.has_number && line.is("hazecolor_r")) {
        settings.params.haze_color[0] = line.real();
      } else if (line.has_number && line.is("hazecolor_g")) {
        settings.params.haze_color[1] = line.real();
      } else if (line.has_number && line.is("hazecolor_b")) {
        settings.params.haze_color[2] = line.real();
      } else if (line.has_number && line.is("rainbow_flag")) {
        settings.params.rainbow_flag = line.integer();
      }
    }
    // Tested last, so the marked line and its record are taken in before the loop ends. Unknown
    // keys come here too and are skipped.
    if (line.mark == ';') return;
  }
}

void AirFilterInstance::options() {
  // The opener is optional; without one the call does nothing.
  if (option_panel_openers.air) option_panel_openers.air(*this);
}
