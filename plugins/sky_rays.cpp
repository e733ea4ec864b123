#include "plugins/sky_rays.h"

#include "plugins/air/air_filter.h"
#include "plugins/cloud/cloud_filter.h"

int clouds_along_ray(const double position[3], const double direction[3], double length,
                     double colour[3]) {
  int hits = 0;
  cloud_filter_instances.each_instance([&](CloudFilterInstance *cloud) {
    double transmission[3] = {0, 0, 0};
    if (cloud->trace_ray(position, direction, length, colour, transmission)) ++hits;
  });
  return hits;
}

bool air_present() { return current_air_instance != nullptr; }

int air_haze_along_ray(const double position[3], const double direction[3], double length,
                       double in_scatter[3], double transmittance[3]) {
  const AirFilterInstance *air = current_air_instance;
  if (!air) return 0;
  return air->haze_along_ray(position, direction, length, in_scatter, transmittance);
}

HostItemID air_sun_light() {
  const AirFilterInstance *air = current_air_instance;
  return air ? air->sun_light() : HOST_ITEM_NONE;
}
