#include "foundation/host_globals.h"
#include "plugins/server_factories.h"

// The exporter's entry. The export itself joins the module here; until then
// the user is told that there is nothing it can write.
int scene_export_activate(int32_t, HostGlobalFunc global, void *, void *) {
  HostGlobalFunc lookup = global;
  const char *text = host_global_func ? "Scene export is not available in this build of Halcyra"
                                      : "No Halcyra data to export";
  if (!lookup) return 0;
  const HostMessageFuncs *messages =
      static_cast<const HostMessageFuncs *>(lookup(HOST_SERVICE_MESSAGES, HOST_GLOBAL_TRANSIENT));
  if (messages && messages->warning) messages->warning(text, nullptr);
  return 0;
}
