// The crash guard around option panels: a fault or exception inside the
// guarded call is reported in a message box instead of taking the host down.
#pragma once

#include <cstddef>
#include <cstdint>

// The code under which a C++ exception reaches the guard (the target
// system's code for one).
const uint32_t kCppExceptionCode = 0xE06D7363u;

// The kind text of a structured-exception code, or none for an unknown code.
const char *crash_kind_text(uint32_t code);

// Formats the guard's message of a code into buffer (of size bytes; the
// guard uses 256). Returns false, with an empty buffer, when the text does
// not fit.
bool format_crash_message(uint32_t code, char *buffer, size_t size);

// Runs body(context) under the guard. A fault or exception is shown in a
// modal message box titled "Halcyra Error"; returns its code, or 0 when the
// body returned normally.
uint32_t run_under_crash_guard(void (*body)(void *), void *context);
