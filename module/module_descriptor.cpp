// The one record the host reads from the module.
#include "engine/fourier_transform.h"
#include "foundation/crash_guard.h"
#include "foundation/module_entry.h"
#include "module/servers.h"
#include "panels/option_panels_install.h"
#include "sdk/host_module.h"

#if defined(_WIN32)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" MODULE_EXPORT HostModuleDescriptor _mod_descrip;

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
// The runtime's start-up code of a DLL resets the floating-point unit of
// the thread that loads it and of every thread the host starts afterwards
// (its thread-attach callback calls this). That would put the host's x87
// precision and exception masks back to the processor's defaults under
// the host's feet. The module leaves the host's floating-point state as
// the host set it: this takes the place of the runtime's reset.
extern "C" void _fpreset(void) {}
#endif

namespace {

// What start-up hands the host on success (the host passes it back to
// shutdown and the activations, which need nothing of it).
char server_data_token;

// The plug-ins' options operations open their panels from the start. A
// fault or exception stops the start: the host is told the module cannot
// be used.
void *halcyra_startup() {
  uintptr_t started = 0;
  const uint32_t code = run_guarded_call([&] {
    install_option_panels();
    started = module_startup();
  });
  if (code != 0) {
    if (code != kCppExceptionCode) show_crash_message(code);
    return nullptr;
  }
  return started ? &server_data_token : nullptr;
}

// The foundation's shutdown, then the engine's kept transform state (plans
// and buffers, and with FFTW its planner state: the module holds its own
// copy of FFTW), which would otherwise outlive the module's unloading.
void halcyra_shutdown(void *) {
  const uint32_t code = run_guarded_call([] {
    module_shutdown();
    osmira::fft_release_library_state();
  });
  if (code != 0 && code != kCppExceptionCode) show_crash_message(code);
}

}  // namespace

HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC_WORD, HOST_MODULE_VERSION, HOST_MODULE_MACHINE,
    halcyra_startup,       halcyra_shutdown,    halcyra_servers,
};
