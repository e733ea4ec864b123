/*
 * Builds a new ocean displacement on the heap for an object.
 */
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/server_factories.h"

DisplacementInstance *make_ocean_displacement_instance(HostItemID object) {
  return new OceanDisplacementInstance(object);
}
