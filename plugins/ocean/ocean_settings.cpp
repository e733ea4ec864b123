/*
 * Gives new settings their starting state by overriding three record defaults, then making each
 * animatable value a constant, so that none of them is null when first evaluated.
 */
#include "plugins/ocean/ocean_settings.h"

OceanSettings::OceanSettings() {
  environment.radius_of_surface = 1.0;
  environment.time_period = 0.0;
  primary.lattice_size = 128;
  wind_speed.reset(new_constant_value(primary.wind_speed));
  wind_direction.reset(new_constant_value(primary.wind_direction));
  glassiness.reset(new_constant_value(primary.glassy_scale));
  linear_rescale.reset(new_constant_value(primary.linear_rescale));
  reference_time.reset(new_constant_value(primary.reference_time));
  distance_cutoff.reset(new_constant_value(10000.0));
}
