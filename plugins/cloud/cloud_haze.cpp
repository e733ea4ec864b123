#include "plugins/cloud/cloud_haze.h"

bool cloud_air_haze(const double *, const double *, double, double *, double *) { return false; }

HostItemID cloud_air_sun_light() { return HOST_ITEM_NONE; }
