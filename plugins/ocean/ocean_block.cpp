#include "plugins/ocean/ocean_block.h"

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

}  // namespace

void write_ocean_header(const SaveState &state, const OceanBlockFields &fields,
                        OceanBlockForm form) {
  const SaveState *s = &state;
  const osmira::PGOceanEnvironment &e = *fields.environment;
  const osmira::PrimaryWaveParams &p = *fields.primary;
  save_fixed_line(s, "Osmira Ocean");
  save_fixed_line(s, "disabled %d", *fields.disabled);
  save_fixed_line(s, "worldcoords %d", *fields.world_coordinates);
  save_fixed_line(s, "surface_type_flag %d", e.surface_type_flag);
  save_fixed_line(s, "radius_of_surface %s", RealText(e.radius_of_surface).text);
  save_fixed_line(s, "time_periodic_flag %d", e.time_periodic_flag);
  save_fixed_line(s, "time_period %s", RealText(e.time_period).text);
  save_fixed_line(s, "lattice_size %d", p.lattice_size);
  save_fixed_line(s, "small_lattice_spacing %s", RealText(p.small_lattice_spacing).text);
  save_fixed_line(s, "large_lattice_spacing %s", RealText(p.large_lattice_spacing).text);
  if (form == OceanBlockForm::kPreset) write_value(state, kValueKeys[1], fields, form);
  for (const ValueKey &key : kValueKeys)
    if (form == OceanBlockForm::kScene || key.value != OCEAN_DISTANCE_CUTOFF)
      write_value(state, key, fields, form);
  save_fixed_line(s, "random_seed_small %d", p.random_seed_small);
  save_fixed_line(s, "random_seed_large %d ;", p.random_seed_large);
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
  osmira::PGOceanEnvironment &e = *fields.environment;
  osmira::PrimaryWaveParams &p = *fields.primary;
  SettingsLine line;
  while (read_settings_line(&state, line)) {
    // A key without its number leaves its field as it is.
    const bool number = line.has_number;
    if (number && line.is("worldcoords"))
      *fields.world_coordinates = line.integer();
    else if (number && line.is("disabled"))
      *fields.disabled = line.integer();
    else if (number && line.is("surface_type_flag"))
      e.surface_type_flag = line.integer();
    else if (number && line.is("radius_of_surface"))
      e.radius_of_surface = line.real();
    else if (number && line.is("time_periodic_flag"))
      e.time_periodic_flag = line.integer();
    else if (number && line.is("time_period"))
      e.time_period = line.real();
    else if (number && line.is("lattice_size"))
      p.lattice_size = line.integer();
    else if (number && line.is("small_lattice_spacing"))
      p.small_lattice_spacing = line.real();
    else if (number && line.is("large_lattice_spacing"))
      p.large_lattice_spacing = line.real();
    else if (number && line.is("random_seed_small"))
      p.random_seed_small = line.integer();
    else if (number && line.is("random_seed_large"))
      p.random_seed_large = line.integer();
    else
      for (const ValueKey &key : kValueKeys) {
        OwnedValue &slot = *fields.values[key.value];
        if (line.is(key.key)) {
          read_param_value(&state, value_to_read(slot, form));
          break;
        }
        if (key.old_key && number && line.is(key.old_key)) {
          value_to_read(slot, form)->set_constant(line.real());
          break;
        }
      }
    if (line.mark == ';') return true;
  }
  return false;
}
