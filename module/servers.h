// The module's servers: their activations and the server table.
#pragma once

#include "sdk/host_module.h"

// The 16 server records in order, ended by a record of three zeros.
extern const HostServerRecord halcyra_servers[];

#define HALCYRA_ACTIVATION(name) \
  int name(int32_t version, HostGlobalFunc global, void *local, void *server_data)

HALCYRA_ACTIVATION(cloud_filter_handler_activate);
HALCYRA_ACTIVATION(cloud_filter_interface_activate);
HALCYRA_ACTIVATION(air_filter_handler_activate);
HALCYRA_ACTIVATION(air_filter_interface_activate);
HALCYRA_ACTIVATION(volume_shader_handler_activate);
HALCYRA_ACTIVATION(ocean_shader_handler_activate);
HALCYRA_ACTIVATION(ocean_shader_interface_activate);
HALCYRA_ACTIVATION(ocean_displacement_handler_activate);
HALCYRA_ACTIVATION(ocean_displacement_interface_activate);
HALCYRA_ACTIVATION(levelcast_handler_activate);
HALCYRA_ACTIVATION(levelcast_interface_activate);
HALCYRA_ACTIVATION(gamma_filter_handler_activate);
HALCYRA_ACTIVATION(gamma_filter_interface_activate);
HALCYRA_ACTIVATION(floatwise_handler_activate);
HALCYRA_ACTIVATION(floatwise_interface_activate);

#undef HALCYRA_ACTIVATION
