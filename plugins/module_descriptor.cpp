// The one record the host reads from the module.
#include "engine/fourier_transform.h"
#include "foundation/module_entry.h"
#include "panels/option_panels_install.h"
#include "plugins/servers.h"
#include "sdk/host_module.h"

#if defined(_WIN32)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" MODULE_EXPORT HostModuleDescriptor _mod_descrip;

namespace {

// The plug-ins' options operations open their panels from the start.
uintptr_t halcyra_startup() {
  install_option_panels();
  return module_startup();
}

// The foundation's shutdown, then the engine's kept transform state (plans
// and buffers, and with FFTW its planner state: the module holds its own
// copy of FFTW), which would otherwise outlive the module's unloading.
void halcyra_shutdown() {
  module_shutdown();
  osmira::fft_release_library_state();
}

}  // namespace

HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC_WORD, HOST_MODULE_VERSION, HOST_MODULE_MACHINE,
    halcyra_startup,       halcyra_shutdown,    halcyra_servers,
};
