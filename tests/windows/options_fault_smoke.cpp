// The Windows build's smoke test of the crash guard, run under Wine: a
// module whose options fault (a write through null, an integer division by
// zero, a C++ exception, a stack overflow) is loaded, each fault is caught
// inside the module and the host goes on, and the instance still saves its
// settings; and a fault that code inside a guarded call handles itself is
// left to it.
//   options_fault_smoke MODULE SCENE
// Prints one line per fault and exits 0 when every one was caught.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/crash_guard.h"

#include "host/memory_states.h"
#include "host/module_loader.h"
#include "host/plugin_server.h"
#include "host/scene.h"
#include "host/standin_host.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: options_fault_smoke MODULE SCENE\n");
    return 2;
  }
  LoadedModule module;
  std::string error;
  StandinHost host;
  PluginServer server;
  if (!module.load(argv[1], error) || !read_scene(argv[2], host.scene, error) ||
      !server.activate(module, "DisplacementHandler", "KV_HalcyraOcean", error)) {
    std::fprintf(stderr, "options_fault_smoke: %s\n", error.c_str());
    return 1;
  }
  int failures = 0;
  for (const char *setting : {"fault null", "fault divide", "fault throw", "fault stack"}) {
    HostInstance instance = server.create(host.item_id(host.scene.items[0]), error);
    if (!instance) {
      std::fprintf(stderr, "options_fault_smoke: %s\n", error.c_str());
      return 1;
    }
    TextStateBuffer settings({setting});
    server.load(instance, settings.load_state());
    const int result = server.open_options(module, instance);
    TextStateBuffer saved;
    server.save(instance, saved.save_state());
    const bool kept = !saved.lines().empty() && saved.lines()[0] == setting;
    std::printf("%s: options returned %d, the host goes on%s\n", setting, result,
                kept ? " and the instance keeps its settings" : ", but the settings are lost");
    if (result != 0 || !kept) ++failures;
    server.destroy(instance);
  }
  // A fault that the code inside the guard handles itself (the system's
  // probe of an address handles its own access violation) stays its own.
  struct Probe {
    static void run(void *result) {
      *static_cast<BOOL *>(result) = IsBadReadPtr(reinterpret_cast<const void *>(16), 4);
    }
  };
  BOOL bad = FALSE;
  const uint32_t code = run_under_crash_guard(Probe::run, &bad);
  std::printf("a fault handled inside the guarded call: guard code %x, probe says %s\n",
              unsigned(code), bad ? "unreadable" : "readable");
  if (code != 0 || !bad) ++failures;
  return failures == 0 ? 0 : 1;
}
