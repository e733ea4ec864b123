// The scene exporter's "LayoutGeneric" entry.
#pragma once

#include <cstdint>

#include "sdk/host_module.h"

int scene_export_activate(int32_t version, HostGlobalFunc global, void *local, void *server_data);
