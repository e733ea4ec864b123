#include "foundation/crash_guard.h"

#include <cstdio>

#include "sdk/os_calls.h"

#if defined(_WIN32)
#include <csetjmp>
#endif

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

#if defined(_WIN32)
// On Windows the module guards itself: a vectored exception handler sees a
// fault of a named kind raised on a thread inside a guarded call, records
// its code and resumes that thread in a function that jumps back out of
// the call.  Nothing of the host is needed.
struct WindowsGuardFrame {
  std::jmp_buf jump;
  volatile uint32_t code;
  WindowsGuardFrame *outer;
};

thread_local WindowsGuardFrame *innermost_frame = nullptr;

bool is_named_fault(uint32_t code);

[[noreturn]] void leave_faulted_call() { std::longjmp(innermost_frame->jump, 1); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS *exception) {
  WindowsGuardFrame *frame = innermost_frame;
  const uint32_t code = exception->ExceptionRecord->ExceptionCode;
  if (!frame || !is_named_fault(code)) return EXCEPTION_CONTINUE_SEARCH;
  frame->code = code;
  // Resume, in the function that leaves the guarded call, on the faulted
  // call's stack: a little below where the fault left it, or for a deep
  // fault (a stack overflow leaves no room below) 4 KB under the guard's
  // frame, in the stack the faulted call had used.  Aligned as at a call.
  CONTEXT *context = exception->ContextRecord;
  const uintptr_t near_frame = reinterpret_cast<uintptr_t>(frame) - 4096;
#if defined(_M_X64) || defined(__x86_64__)
  uintptr_t stack = context->Rsp - 256;
  if (stack < near_frame) stack = near_frame;
  context->Rsp = (stack & ~uintptr_t(15)) - 8;
  context->Rip = reinterpret_cast<uintptr_t>(&leave_faulted_call);
#else
  uintptr_t stack = context->Esp - 256;
  if (stack < near_frame) stack = near_frame;
  context->Esp = DWORD((stack & ~uintptr_t(15)) - 4);
  context->Eip = reinterpret_cast<DWORD>(&leave_faulted_call);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

// The jump's landing place, kept apart so that no local of the caller
// lives across the jump.
__attribute__((noinline)) uint32_t run_framed(WindowsGuardFrame *frame, uint32_t (*body)(void *),
                                              void *context) {
  innermost_frame = frame;
  if (setjmp(frame->jump) != 0) return frame->code;
  return body(context);
}

uint32_t guarded_call(uint32_t (*body)(void *), void *context) {
  PVOID handler = nullptr;
  if (!innermost_frame) handler = AddVectoredExceptionHandler(1, on_exception);
  WindowsGuardFrame frame;
  frame.code = 0;
  frame.outer = innermost_frame;
  const uint32_t result = run_framed(&frame, body, context);
  innermost_frame = frame.outer;
  if (handler) RemoveVectoredExceptionHandler(handler);
  return result;
}
#else
// Elsewhere the host process provides the guard.
uint32_t guarded_call(uint32_t (*body)(void *), void *context) {
  return OsGuardedCall(body, context);
}
#endif

#if defined(_WIN32)
bool is_named_fault(uint32_t code) {
  for (const CrashKind &kind : kCrashKinds)
    if (kind.code == code) return true;
  return false;
}
#endif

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
  uint32_t code = guarded_call(run_body, &call);
  if (code != 0) {
    char message[kMessageBufferSize];
    format_crash_message(code, message, sizeof message);
    MessageBoxA(nullptr, message, kTitle, MB_OK | MB_TASKMODAL);
  }
  return code;
}
