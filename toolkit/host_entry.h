// The entries through which the host calls the toolkit (panel, control and
// list callbacks). An exception must never unwind into the host's frames,
// which know nothing of it: each entry ends it here and gives the host a
// harmless answer. Faults are the crash guard's, around the options call
// that runs the panel.
#pragma once

#include <type_traits>

template <class F>
void host_entry(F &&body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

template <class R, class F>
R host_entry(R fallback, F &&body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}
