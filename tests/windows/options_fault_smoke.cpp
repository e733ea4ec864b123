// The Windows build's smoke test of the crash guard, run under Wine: a
// module whose options fault (a write through null, an integer division by
// zero, a C++ exception, a stack overflow) is loaded, each fault is caught
// inside the module and the host goes on, and the instance still saves its
// settings; and a fault that code inside a guarded call handles itself is
// left to it.  Then every code the guard names, raised inside a guarded
// call, comes back as that code (the guard is a frame of the thread's
// exception chain on 32-bit x86, with no vectored handler), and so do a
// real illegal instruction and a real floating-point division by zero.
//   options_fault_smoke MODULE SCENE
// Prints one line per fault and exits 0 when every one was caught.
#include <windows.h>

#include <float.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/crash_guard.h"

#include "host/module/module_loader.h"
#include "host/module/plugin_server.h"
#include "host/module/standin_host.h"
#include "host/scene/memory_states.h"
#include "host/scene/scene.h"

namespace {

// A floating-point division by zero as the module's code makes one, on the
// x87 (this program is built for SSE2, as the stand-in is).  The x87
// raises it only when it is unmasked; the guard's caller puts the control
// word back.
__attribute__((target("fpmath=387"))) void divide_on_the_x87(void *zero) {
  const unsigned old = _controlfp(0, 0);
  _controlfp(old & ~unsigned(_EM_ZERODIVIDE), _MCW_EM);
  volatile double x = 1.0 / *static_cast<volatile double *>(zero);
  (void)x;
  _controlfp(old, _MCW_EM);
}

}  // namespace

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

  const uint32_t named[] = {0xC0000005u, 0x80000002u, 0x80000003u, 0x80000004u, 0xC0000006u,
                            0xC000001Du, 0xC0000025u, 0xC0000026u, 0xC000008Cu, 0xC000008Du,
                            0xC000008Eu, 0xC000008Fu, 0xC0000090u, 0xC0000091u, 0xC0000092u,
                            0xC0000093u, 0xC0000094u, 0xC0000095u, 0xC0000096u, 0xC00000FDu};
  struct Raise {
    static void run(void *code) { RaiseException(*static_cast<uint32_t *>(code), 0, 0, nullptr); }
  };
  int raised = 0;
  for (uint32_t c : named) {
    const uint32_t got = run_under_crash_guard(Raise::run, &c);
    if (got == c && crash_kind_text(c)) {
      ++raised;
    } else {
      std::printf("code %x raised in a guarded call came back as %x\n", unsigned(c), unsigned(got));
      ++failures;
    }
  }
  std::printf("%d of %d named codes raised in a guarded call were caught as themselves\n", raised,
              int(sizeof named / sizeof named[0]));

  struct Illegal {
    static void run(void *) { __asm__ volatile("ud2"); }
  };
  const uint32_t illegal = run_under_crash_guard(Illegal::run, nullptr);
  std::printf("an illegal instruction: guard code %x\n", unsigned(illegal));
  if (illegal != 0xC000001Du) ++failures;

  double zero = 0.0;
  const unsigned control = _controlfp(0, 0);
  const uint32_t divide = run_under_crash_guard(divide_on_the_x87, &zero);
  _clearfp();
  _controlfp(control, _MCW_EM);
  std::printf("a floating-point division by zero: guard code %x\n", unsigned(divide));
  if (divide != 0xC000008Eu) ++failures;
  return failures == 0 ? 0 : 1;
}
