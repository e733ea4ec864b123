// The sky beyond a traced ray, for the shaders: every cloud instance along
// the ray, then the current air instance's haze. The shaders call these from
// their per-sample work, on whatever thread the host shades on: they walk no
// shared cursor and change nothing.
#pragma once

#include "sdk/host_services.h"

// Each cloud instance in list order runs its trace_ray (position, direction,
// length (-1 = to infinity), colour, a zeroed transmittance); returns how
// many met a cloud.
int clouds_along_ray(const double position[3], const double direction[3], double length,
                     double colour[3]);

// Whether there is a current air instance.
bool air_present();
// The current air instance's haze along the ray: non-zero when it has an
// atmosphere, with the in-scattered light and the transmittance.
int air_haze_along_ray(const double position[3], const double direction[3], double length,
                       double in_scatter[3], double transmittance[3]);
// The light the air instance takes for the sun, none without one.
HostItemID air_sun_light();

// The light colour C of a light shining along L (towards the spot) as it
// reaches the position through the current air.
void sunlight_through_air(const double position[3], const double L[3], double C[3]);
