// The engine's diagnostic sink.  Every failure of an engine operation passes
// one fixed text (naming the class and the operation, then the reason) and
// two integers to `no_op`, which discards them; callers learn of failures
// from results only.  Tests may install a hook to see the texts.
#pragma once

namespace osmira {

using DiagnosticHook = void (*)(const char *text, int a, int b);

// The sink.  Does nothing unless a hook is installed.
void no_op(const char *text, int a = 0, int b = 0);

// Installs `hook` (null restores the silent sink); returns the previous one.
DiagnosticHook set_diagnostic_hook(DiagnosticHook hook);

}  // namespace osmira
