#include "foundation/host_globals.h"

#include <cstring>

HostGlobalFunc host_global_func = nullptr;
HostGlobalFunc global_lookup = nullptr;
const HostMessageFuncs *host_messages = nullptr;
const HostItemInfo *host_item_info = nullptr;
const HostLightInfo *host_light_info = nullptr;
const HostCameraInfo *host_camera_info = nullptr;
const HostObjectInfo *host_object_info = nullptr;

namespace {

// The function a service name stands for. A data pointer and a function
// pointer have the same size on every platform the host runs on; the bytes
// are copied, since C++ does not convert the one into the other.
template <class Function>
Function host_function(HostGlobalFunc lookup, const char *name) {
  static_assert(sizeof(Function) == sizeof(void *), "a function address fits a pointer");
  void *address = lookup ? lookup(name, HOST_GLOBAL_TRANSIENT) : nullptr;
  Function function = nullptr;
  if (address) std::memcpy(&function, &address, sizeof function);
  return function;
}

}  // namespace

HostFileRequestFunc host_file_request(HostGlobalFunc lookup) {
  return host_function<HostFileRequestFunc>(lookup, HOST_SERVICE_FILE_REQUEST);
}

HostDirectoryInfoFunc host_directory_info(HostGlobalFunc lookup) {
  return host_function<HostDirectoryInfoFunc>(lookup, HOST_SERVICE_DIRECTORY);
}

const char *host_directory_path(const char *kind, HostGlobalFunc lookup) {
  HostDirectoryInfoFunc directory = host_directory_info(lookup);
  return directory ? directory(kind) : nullptr;
}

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
