#include "plugins/ocean/ocean_block.h"

#include <vector>

#include "plugins/settings_lines.h"

namespace {

struct ValueKey {
  const char *key;      // the record that follows the line
  const char *old_key;  // an older block's constant on the line
  SettingValue OceanSettings::*value;
};

// In the scene's order; the preset form writes the distance cutoff first.
const ValueKey kValueKeys[] = {
    {"wind_speed2", "wind_speed", &OceanSettings::wind_speed},
    {"distancecutoff", nullptr, &OceanSettings::distance_cutoff},
    {"wind_direction2", "wind_direction", &OceanSettings::wind_direction},
    {"glassy_scale2", "glassy_scale", &OceanSettings::glassiness},
    {"linear_rescale2", "linear_rescale", &OceanSettings::linear_rescale},
    {"reference_time2", "reference_time", &OceanSettings::reference_time}};

void write_value(const SaveState &state, const ValueKey &key, const OceanSettings &settings,
                 OceanBlockForm form) {
  if (form == OceanBlockForm::kScene)
    save_fixed_line(&state, "%s 0", key.key);
  else
    save_fixed_line(&state, "%s", key.key);
  const SettingValue &slot = settings.*key.value;
  ParamValue fallback;
  write_param_value(&state, slot ? slot.get() : &fallback);
}

// The value that a read goes into: in the preset form a fresh one with the
// old one's limits, which replaces it.
ParamValue *value_to_read(SettingValue &slot, OceanBlockForm form) {
  if (form == OceanBlockForm::kScene && slot) return slot.get();
  ParamValue *value = slot ? new ParamValue(*slot) : new ParamValue();
  value->set_source_type(PARAM_CONSTANT);
  slot.reset(value);
  return value;
}

// One numbered line of the header: an integer or a real field. The six
// values are written where the entry without a field stands, and the last
// line ends the header with " ;".
struct HeaderKey {
  const char *key;
  int *integer;
  double *real;
};

std::vector<HeaderKey> header_keys(OceanSettings &s) {
  osmira::PGOceanEnvironment &e = s.environment;
  osmira::PrimaryWaveParams &p = s.primary;
  return {{"disabled", &s.disabled, nullptr},
          {"worldcoords", &s.world_coordinates, nullptr},
          {"surface_type_flag", &e.surface_type_flag, nullptr},
          {"radius_of_surface", nullptr, &e.radius_of_surface},
          {"time_periodic_flag", &e.time_periodic_flag, nullptr},
          {"time_period", nullptr, &e.time_period},
          {"lattice_size", &p.lattice_size, nullptr},
          {"small_lattice_spacing", nullptr, &p.small_lattice_spacing},
          {"large_lattice_spacing", nullptr, &p.large_lattice_spacing},
          {nullptr, nullptr, nullptr},
          {"random_seed_small", &p.random_seed_small, nullptr},
          {"random_seed_large", &p.random_seed_large, nullptr}};
}

void write_values(const SaveState &state, const OceanSettings &settings, OceanBlockForm form) {
  if (form == OceanBlockForm::kPreset) write_value(state, kValueKeys[1], settings, form);
  for (const ValueKey &key : kValueKeys)
    if (form == OceanBlockForm::kScene || key.value != &OceanSettings::distance_cutoff)
      write_value(state, key, settings, form);
}

}  // namespace

void write_ocean_header(const SaveState &state, const OceanSettings &settings,
                        OceanBlockForm form) {
  save_fixed_line(&state, "Osmira Ocean");
  // The keys point into the settings, which are only read here.
  const std::vector<HeaderKey> keys = header_keys(const_cast<OceanSettings &>(settings));
  for (size_t i = 0; i < keys.size(); ++i) {
    const HeaderKey &k = keys[i];
    const char *end = i + 1 == keys.size() ? " ;" : "";
    if (!k.key)
      write_values(state, settings, form);
    else if (k.integer)
      save_fixed_line(&state, "%s %d%s", k.key, *k.integer, end);
    else
      save_fixed_line(&state, "%s %s%s", k.key, RealText(*k.real).text, end);
  }
}

void write_ocean_block_end(const SaveState &state) { save_fixed_line(&state, "EndOsmiraOcean"); }

bool read_ocean_header(const LoadState &state, OceanSettings &settings, OceanBlockForm form) {
  if (form == OceanBlockForm::kPreset) {
    char text[kFixedLineBytes];
    bool found = false;
    while (!found && load_fixed_line(&state, text) >= 0)
      found = std::strcmp(text, "Osmira Ocean") == 0;
    if (!found) return false;
  }
  const std::vector<HeaderKey> keys = header_keys(settings);
  SettingsLine line;
  while (read_settings_line(&state, line)) {
    bool numbered = false;
    // A key without its number leaves its field as it is.
    for (const HeaderKey &k : keys)
      if (k.key && line.is(k.key)) {
        numbered = true;
        if (!line.has_number) break;
        if (k.integer)
          *k.integer = line.integer();
        else
          *k.real = line.real();
        break;
      }
    if (!numbered)
      for (const ValueKey &key : kValueKeys) {
        SettingValue &slot = settings.*key.value;
        if (line.is(key.key)) {
          read_param_value(&state, value_to_read(slot, form));
          break;
        }
        if (key.old_key && line.has_number && line.is(key.old_key)) {
          value_to_read(slot, form)->set_constant(line.real());
          break;
        }
      }
    if (line.mark == ';') return true;
  }
  return false;
}
