#include "foundation/crash_guard.h"

#include <cstdio>

#include "sdk/os_calls.h"

namespace {

struct CrashKind {
  uint32_t code;
  const char *text;
};

const CrashKind kCrashKinds[] = {
    {0xC0000005u, "Access Violation"},
    {0x80000002u, "Datatype Misalignment"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single-step"},
    {0xC0000006u, "In-page Error"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Noncontinuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Float Divide By Zero"},
    {0xC000008Fu, "Float Inexact Result"},
    {0xC0000090u, "Float Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide By Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Private Instruction"},
    {0xC00000FDu, "Stack Overflow"},
};

const char kTrailer[] =
    "\nThis plugin has hit a critical error.  Please save your scene and "
    "email Kelvasto tech support.";
const char kTitle[] = "Halcyra Error";
const size_t kMessageBufferSize = 256;

struct GuardedBody {
  void (*body)(void *);
  void *context;
};

// Runs the body and turns a C++ exception into its code, so that none
// crosses the guard.
uint32_t run_body(void *guarded) {
  GuardedBody *call = static_cast<GuardedBody *>(guarded);
  try {
    call->body(call->context);
  } catch (...) {
    return kCppExceptionCode;
  }
  return 0;
}

}  // namespace

const char *crash_kind_text(uint32_t code) {
  for (const CrashKind &kind : kCrashKinds)
    if (kind.code == code) return kind.text;
  return nullptr;
}

bool format_crash_message(uint32_t code, char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  const char *kind = crash_kind_text(code);
  int written = kind ? std::snprintf(buffer, size, "Fatal Exception: %s\n%s\n", kind, kTrailer)
                     : std::snprintf(buffer, size, "Fatal Exception: Unknown: %x\n%s\n",
                                     static_cast<unsigned>(code), kTrailer);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

uint32_t run_under_crash_guard(void (*body)(void *), void *context) {
  GuardedBody call = {body, context};
  uint32_t code = OsGuardedCall(run_body, &call);
  if (code != 0) {
    char message[kMessageBufferSize];
    format_crash_message(code, message, sizeof message);
    MessageBoxA(nullptr, message, kTitle, MB_OK | MB_TASKMODAL);
  }
  return code;
}
