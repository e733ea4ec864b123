#include "plugins/ocean/ocean_block.h"

#include <vector>

#include "plugins/settings_lines.h"

namespace {

struct ValueKey {
  const char *key;      // the record that follows the line
  const char *old_key;  // an older block's constant on the line
  OceanBlockValue value;
};

// In the scene's order; the preset form writes the distance cutoff first.
const ValueKey kValueKeys[] = {{"wind_speed2", "wind_speed", OCEAN_WIND_SPEED},
                               {"distancecutoff", nullptr, OCEAN_DISTANCE_CUTOFF},
                               {"wind_direction2", "wind_direction", OCEAN_WIND_DIRECTION},
                               {"glassy_scale2", "glassy_scale", OCEAN_GLASSINESS},
                               {"linear_rescale2", "linear_rescale", OCEAN_LINEAR_RESCALE},
                               {"reference_time2", "reference_time", OCEAN_REFERENCE_TIME}};

void write_value(const SaveState &state, const ValueKey &key, const OceanBlockFields &fields,
                 OceanBlockForm form) {
  if (form == OceanBlockForm::kScene)
    save_fixed_line(&state, "%s 0", key.key);
  else
    save_fixed_line(&state, "%s", key.key);
  const OwnedValue *slot = fields.values[key.value];
  ParamValue fallback;
  write_param_value(&state, slot && *slot ? slot->get() : &fallback);
}

// The value that a read goes into: in the preset form a fresh one with the
// old one's limits, which replaces it.
ParamValue *value_to_read(OwnedValue &slot, OceanBlockForm form) {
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

std::vector<HeaderKey> header_keys(const OceanBlockFields &f) {
  osmira::PGOceanEnvironment &e = *f.environment;
  osmira::PrimaryWaveParams &p = *f.primary;
  return {{"disabled", f.disabled, nullptr},
          {"worldcoords", f.world_coordinates, nullptr},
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

void write_values(const SaveState &state, const OceanBlockFields &fields, OceanBlockForm form) {
  if (form == OceanBlockForm::kPreset) write_value(state, kValueKeys[1], fields, form);
  for (const ValueKey &key : kValueKeys)
    if (form == OceanBlockForm::kScene || key.value != OCEAN_DISTANCE_CUTOFF)
      write_value(state, key, fields, form);
}

}  // namespace

void write_ocean_header(const SaveState &state, const OceanBlockFields &fields,
                        OceanBlockForm form) {
  save_fixed_line(&state, "Osmira Ocean");
  const std::vector<HeaderKey> keys = header_keys(fields);
  for (size_t i = 0; i < keys.size(); ++i) {
    const HeaderKey &k = keys[i];
    const char *end = i + 1 == keys.size() ? " ;" : "";
    if (!k.key)
      write_values(state, fields, form);
    else if (k.integer)
      save_fixed_line(&state, "%s %d%s", k.key, *k.integer, end);
    else
      save_fixed_line(&state, "%s %s%s", k.key, RealText(*k.real).text, end);
  }
}

void write_ocean_block_end(const SaveState &state) { save_fixed_line(&state, "EndOsmiraOcean"); }

bool read_ocean_header(const LoadState &state, const OceanBlockFields &fields,
                       OceanBlockForm form) {
  if (form == OceanBlockForm::kPreset) {
    char text[kFixedLineBytes];
    bool found = false;
    while (!found && load_fixed_line(&state, text) >= 0)
      found = std::strcmp(text, "Osmira Ocean") == 0;
    if (!found) return false;
  }
  const std::vector<HeaderKey> keys = header_keys(fields);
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
        OwnedValue &slot = *fields.values[key.value];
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
