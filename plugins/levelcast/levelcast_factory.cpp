/*
 * Allocates a Levelcast instance for an object and returns it.
 */
#include "plugins/levelcast/levelcast.h"
#include "plugins/server_factories.h"

DisplacementInstance *make_levelcast_instance(HostItemID object) {
  return new LevelcastInstance(object);
}
