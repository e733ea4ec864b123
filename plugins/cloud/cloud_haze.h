// The current air instance as the clouds see it: the haze along a ray and
// the light it takes as the sun. Without an air instance there is no haze.
#pragma once

#include "sdk/host_services.h"

// In-scatter S (added to) and transmittance T along a ray of host world
// axes; length -1 is to infinity. False without an air instance.
bool cloud_air_haze(const double point[3], const double direction[3], double length, double S[3],
                    double T[3]);
// The air's transmittance along a ray (length -1 is to infinity). False
// without an air instance.
bool cloud_air_transmission(const double point[3], const double direction[3], double length,
                            double T[3]);
// The air instance's sun light, or none.
HostItemID cloud_air_sun_light();
