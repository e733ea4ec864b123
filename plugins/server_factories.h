// One factory per server: allocates the server's instance class. A factory
// returns none while its class is not part of the module (the host is then
// told that the plug-in is not available); an allocation failure throws
// std::bad_alloc, which the create adapter turns into the host's
// out-of-memory text.
#pragma once

#include "foundation/instance_bases.h"
#include "sdk/host_module.h"

PixelFilterInstance *make_cloud_filter_instance();
PixelFilterInstance *make_air_filter_instance();
ShaderInstance *make_volume_shader_instance();
ShaderInstance *make_ocean_shader_instance();
DisplacementInstance *make_ocean_displacement_instance(HostItemID object);
DisplacementInstance *make_levelcast_instance(HostItemID object);
ImageFilterInstance *make_gamma_filter_instance();
ItemMotionInstance *make_floatwise_instance(HostItemID item);

// The scene exporter's "LayoutGeneric" entry.
int scene_export_activate(int32_t version, HostGlobalFunc global, void *local, void *server_data);
