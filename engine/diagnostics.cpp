/*
 * Forwards each diagnostic to the single file-wide hook, or drops it while that hook is null.
 */
#include "engine/diagnostics.h"

namespace osmira {

namespace {
DiagnosticHook g_hook = nullptr;
}

void no_op(const char *text, int a, int b) {
  if (g_hook) g_hook(text, a, b);
}

DiagnosticHook set_diagnostic_hook(DiagnosticHook hook) {
  DiagnosticHook previous = g_hook;
  g_hook = hook;
  return previous;
}

}  // namespace osmira
