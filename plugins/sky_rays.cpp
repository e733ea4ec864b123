#include "plugins/sky_rays.h"

// The cloud and air plug-ins join here once they are part of the module;
// until then a ray meets no cloud and no haze.

void sky_rays_new_frame() {}

int clouds_along_ray(const double *, const double *, double, double *) { return 0; }

bool air_present() { return false; }

int air_haze_along_ray(const double *, const double *, double, double in_scatter[3],
                       double transmittance[3]) {
  for (int k = 0; k < 3; ++k) in_scatter[k] = 0, transmittance[k] = 1;
  return 0;
}

HostItemID air_sun_light() { return HOST_ITEM_NONE; }
