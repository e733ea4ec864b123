// The crash guard: a fault or exception inside a guarded call stops the
// call and is reported instead of taking the host down. Every entry from
// the host into the module runs under it; around option panels the report
// is a message box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The code under which a C++ exception reaches the guard (the target
// system's code for one).
const uint32_t kCppExceptionCode = 0xE06D7363u;

// The kind text of a structured-exception code, or none for an unknown code.
const char *crash_kind_text(uint32_t code);

// Formats the guard's message of a code into buffer (of size bytes; the
// guard uses 256). Returns false, with an empty buffer, when the text does
// not fit.
bool format_crash_message(uint32_t code, char *buffer, size_t size);

// Runs body(context) under the guard and tells no one. Returns 0 when the
// body returned normally, kCppExceptionCode when it threw, or the code of
// the fault that stopped it. Nests, works on any thread, and is cheap
// enough to wrap one call per sample.
uint32_t run_guarded(void (*body)(void *), void *context);

// Shows the guard's message of a code in a modal message box titled
// "Halcyra Error".
void show_crash_message(uint32_t code);

// Runs body(context) under the guard. A fault or exception is shown in a
// modal message box titled "Halcyra Error"; returns its code, or 0 when the
// body returned normally.
uint32_t run_under_crash_guard(void (*body)(void *), void *context);

// Runs f() (anything callable without arguments) under the guard, telling
// no one; returns as run_guarded.
template <class F>
uint32_t run_guarded_call(F &&f) {
  using Callable = typename std::remove_reference<F>::type;
  return run_guarded([](void *callable) { (*static_cast<Callable *>(callable))(); }, &f);
}

// Runs f() under the guard, showing what stopped it; returns as
// run_under_crash_guard.
template <class F>
uint32_t run_under_crash_guard_call(F &&f) {
  using Callable = typename std::remove_reference<F>::type;
  return run_under_crash_guard([](void *callable) { (*static_cast<Callable *>(callable))(); }, &f);
}
