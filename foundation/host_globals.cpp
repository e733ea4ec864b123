#include "foundation/host_globals.h"

HostGlobalFunc host_global_func = nullptr;
HostGlobalFunc global_lookup = nullptr;
const HostMessageFuncs *host_messages = nullptr;
const HostItemInfo *host_item_info = nullptr;
const HostLightInfo *host_light_info = nullptr;
const HostCameraInfo *host_camera_info = nullptr;
const HostObjectInfo *host_object_info = nullptr;

void reset_host_globals() {
  host_global_func = global_lookup = nullptr;
  host_messages = nullptr;
  host_item_info = nullptr;
  host_light_info = nullptr;
  host_camera_info = nullptr;
  host_object_info = nullptr;
}

int acquire_host_globals(HostGlobalFunc global) {
  if (host_messages) return HOST_AFUNC_OK;
  if (!global) return HOST_AFUNC_BAD_GLOBAL;
  const void *messages = global(HOST_SERVICE_MESSAGES, HOST_GLOBAL_ACQUIRE);
  if (!messages) return HOST_AFUNC_BAD_GLOBAL;
  const void *items = global(HOST_SERVICE_ITEM_INFO, HOST_GLOBAL_ACQUIRE);
  const void *lights = global(HOST_SERVICE_LIGHT_INFO, HOST_GLOBAL_ACQUIRE);
  const void *cameras = global(HOST_SERVICE_CAMERA_INFO, HOST_GLOBAL_ACQUIRE);
  const void *objects = global(HOST_SERVICE_OBJECT_INFO, HOST_GLOBAL_ACQUIRE);
  // Every service is called later without a test: a host that lacks one
  // cannot run the module.
  if (!items || !lights || !cameras || !objects) return HOST_AFUNC_BAD_GLOBAL;
  host_global_func = global_lookup = global;
  host_messages = static_cast<const HostMessageFuncs *>(messages);
  host_item_info = static_cast<const HostItemInfo *>(items);
  host_light_info = static_cast<const HostLightInfo *>(lights);
  host_camera_info = static_cast<const HostCameraInfo *>(cameras);
  host_object_info = static_cast<const HostObjectInfo *>(objects);
  return HOST_AFUNC_OK;
}
