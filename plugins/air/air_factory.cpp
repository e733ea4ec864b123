/*
 * Makes a new air filter instance, which the caller then owns.
 */
#include "plugins/air/air_filter.h"
#include "plugins/server_factories.h"

PixelFilterInstance *make_air_filter_instance() { return new AirFilterInstance(); }
