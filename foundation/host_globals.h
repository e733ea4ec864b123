// The host services that the module keeps for its whole life.
#pragma once

#include <cstddef>

#include "foundation/file_paths.h"
#include "sdk/host_file_request.h"
#include "sdk/host_module.h"
#include "sdk/host_services.h"

// The host's global-service function, kept in two globals that always hold
// the same value (panels and dialogs pass either one on).
extern HostGlobalFunc host_global_func;
extern HostGlobalFunc global_lookup;

extern const HostMessageFuncs *host_messages;   // "Info Messages"
extern const HostItemInfo *host_item_info;      // "LW Item Info 2"
extern const HostLightInfo *host_light_info;    // "LW Light Info 2"
extern const HostCameraInfo *host_camera_info;  // "LW Camera Info"
extern const HostObjectInfo *host_object_info;  // "LW Object Info"

// A service of the host by name, looked up through a global-service
// function (by default host_global_func) for the moment
// (HOST_GLOBAL_TRANSIENT) or to keep (HOST_GLOBAL_ACQUIRE); null when there
// is no function yet or the host does not offer the service.
template <class Service>
Service *host_service(HostGlobalFunc lookup, const char *name, int use = HOST_GLOBAL_TRANSIENT) {
  return lookup ? static_cast<Service *>(lookup(name, use)) : nullptr;
}
template <class Service>
Service *host_service(const char *name, int use = HOST_GLOBAL_TRANSIENT) {
  return host_service<Service>(host_global_func, name, use);
}

// "File Request" and "Directory Info" are functions of the host, not
// records: the global hands out the function's address. Null when there is
// no global function or the host lacks the service.
HostFileRequestFunc host_file_request(HostGlobalFunc lookup = host_global_func);
HostDirectoryInfoFunc host_directory_info(HostGlobalFunc lookup = host_global_func);

// The host's directory of a kind ("Content", "Motions", ...) through
// "Directory Info"; null when the host has no such service or no answer.
const char *host_directory_path(const char *kind, HostGlobalFunc lookup = host_global_func);

// One request through the host's "File Request". The name buffer starts as
// the pattern, the directory buffer as the remembered folder (empty when
// there is none). A remembered folder is seeded on its first use from the
// host's "Directory Info" for the first kind, else the second when the first
// gives none, and afterwards keeps what the requester leaves in its
// directory buffer, cut to the folder's size.
struct FileRequest {
  const char *title = "";
  const char *pattern = "";
  int length = 255;  // characters each buffer holds besides its zero
  char *folder = nullptr;
  std::size_t folder_size = 0;
  bool *folder_known = nullptr;  // false until the folder is seeded
  const char *seed_kinds[2] = {"Content", "Install"};
};

// What the requester left in its buffers, each cut at the request's length.
struct FileChoice {
  char name[kMaxPathBytes];
  char folder[kMaxPathBytes];
  char full[kMaxPathBytes];
};

enum class FileAnswer { no_requester, cancelled, chosen };

FileAnswer request_host_file(const FileRequest &request, FileChoice &choice,
                             HostGlobalFunc lookup = host_global_func);

// Acquires the services above, once: the first call that succeeds wins and
// later calls return 0 at once. Returns 0 on success and 2 when the host
// lacks any of them; nothing is kept then, and the next call tries again.
int acquire_host_globals(HostGlobalFunc global);

// Forgets every acquired service: the state of a freshly loaded module.
void reset_host_globals();
