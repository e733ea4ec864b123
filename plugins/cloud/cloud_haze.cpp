/*
 * Answers the clouds' questions about air from current_air_instance, looked up afresh on each call
 * and kept nowhere here, so a missing instance yields false or HOST_ITEM_NONE.
 */
#include "plugins/cloud/cloud_haze.h"

#include "plugins/air/air_filter.h"

bool cloud_air_haze(const double point[3], const double direction[3], double length, double S[3],
                    double T[3]) {
  const AirFilterInstance *air = current_air_instance;
  return air && air->haze_along_ray(point, direction, length, S, T) != 0;
}

bool cloud_air_transmission(const double point[3], const double direction[3], double length,
                            double T[3]) {
  const AirFilterInstance *air = current_air_instance;
  // T is left unwritten on this path, so callers set it to 1 beforehand, as new_time does.
  if (!air || !air->atmosphere) return false;
  air->transmission_along_ray(point, direction, length, T);
  return true;
}

HostItemID cloud_air_sun_light() {
  return current_air_instance ? current_air_instance->sun_light() : HOST_ITEM_NONE;
}
