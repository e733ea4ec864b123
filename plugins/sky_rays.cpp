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

// The light that reaches a spot through the air: dimmed and tinted by the
// transmittance towards the light. The light scattered into that path is
// not added: looking straight at the sun through forward-scattering haze it
// is the aureole's peak, up to a million times the light itself, and it is
// sky light that the reflected rays already bring.
// Only the transmittance is asked for, so the light scattered in is never
// computed.
void sunlight_through_air(const double position[3], const double L[3], double C[3]) {
  const AirFilterInstance *air = current_air_instance;
  if (!air || !air->atmosphere) return;
  const double back[3] = {-L[0], -L[1], -L[2]};
  double transmittance[3] = {0, 0, 0};
  air->transmission_along_ray(position, back, -1, transmittance);
  for (int k = 0; k < 3; ++k) C[k] *= transmittance[k];
}
