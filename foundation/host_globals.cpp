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

// Copies at most size - 1 characters and the zero; null copies as empty.
void copy_cut(char *out, std::size_t size, const char *text) {
  if (!out || !size) return;
  std::size_t n = 0;
  if (text)
    while (n + 1 < size && text[n]) ++n;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

void seed_folder(const FileRequest &request, HostGlobalFunc lookup) {
  if (!request.folder || !request.folder_known || *request.folder_known) return;
  *request.folder_known = true;
  const char *dir = nullptr;
  for (const char *kind : request.seed_kinds) {
    if (!kind) continue;
    dir = host_directory_path(kind, lookup);
    if (dir && *dir) break;
    dir = nullptr;
  }
  copy_cut(request.folder, request.folder_size, dir);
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

FileAnswer request_host_file(const FileRequest &request, FileChoice &choice,
                             HostGlobalFunc lookup) {
  choice.name[0] = choice.folder[0] = choice.full[0] = 0;
  HostFileRequestFunc ask = host_file_request(lookup);
  if (!ask) return FileAnswer::no_requester;
  seed_folder(request, lookup);
  int length = request.length;
  if (length < 0) length = 0;
  if (length > int(kMaxPathBytes) - 1) length = int(kMaxPathBytes) - 1;
  copy_cut(choice.name, sizeof choice.name, request.pattern);
  copy_cut(choice.folder, sizeof choice.folder, request.folder);
  const int chosen = ask(request.title, choice.name, choice.folder, choice.full, length);
  // The host writes at most length characters and the zero into each; the
  // cut keeps that true whatever it does.
  choice.name[length] = choice.folder[length] = choice.full[length] = 0;
  if (request.folder) copy_cut(request.folder, request.folder_size, choice.folder);
  return chosen ? FileAnswer::chosen : FileAnswer::cancelled;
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
