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
// On Windows the module guards itself with the system's structured
// exceptions.  A fault of a named kind raised inside a guarded call, and
// left unhandled by the code it was raised in, reaches the guard's handler,
// which records its code and resumes the thread in a function that jumps
// back out of the call.  On 32-bit x86 the handler is a frame of the
// thread's own exception chain, so code inside the call (the host's panel
// services, say) still handles its own exceptions first; elsewhere it is a
// vectored handler.  Nothing of the host is needed.
struct WindowsGuardFrame {
  std::jmp_buf jump;
  volatile uint32_t code;
  WindowsGuardFrame *outer;
};

thread_local WindowsGuardFrame *innermost_frame = nullptr;

bool is_named_fault(uint32_t code);

[[noreturn]] void leave_faulted_call() { std::longjmp(innermost_frame->jump, 1); }

// Takes a fault of the innermost guarded call: true when it is one.
bool take_fault(uint32_t code, CONTEXT *context) {
  WindowsGuardFrame *frame = innermost_frame;
  if (!frame || !is_named_fault(code)) return false;
  frame->code = code;
  // Resume, in the function that leaves the guarded call, on the faulted
  // call's stack: a little below where the fault left it, or for a deep
  // fault (a stack overflow leaves no room below) 4 KB under the guard's
  // frame, in the stack the faulted call had used.  Aligned as at a call.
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
  return true;
}

#if defined(__i386__) || defined(_M_IX86)
// A registration of the thread's exception chain (fs:[0]).
struct ChainRecord {
  ChainRecord *next;
  void *handler;
};

extern "C" EXCEPTION_DISPOSITION __cdecl on_chained_exception(EXCEPTION_RECORD *record, void *,
                                                              CONTEXT *context, void *) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
    return ExceptionContinueSearch;
  return take_fault(record->ExceptionCode, context) ? ExceptionContinueExecution
                                                    : ExceptionContinueSearch;
}

ChainRecord *chain_head() {
  ChainRecord *head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void set_chain_head(ChainRecord *head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// The jump's landing place, kept apart so that no local of the caller
// lives across the jump.  The chain record lives in this frame, on the
// thread's stack as the system requires; the jump set after it is linked
// unwinds the chain back to it.
__attribute__((noinline)) uint32_t run_framed(WindowsGuardFrame *frame, uint32_t (*body)(void *),
                                              void *context) {
  ChainRecord record;
  record.next = chain_head();
  record.handler = reinterpret_cast<void *>(&on_chained_exception);
  set_chain_head(&record);
  innermost_frame = frame;
  uint32_t result;
  if (setjmp(frame->jump) != 0)
    result = frame->code;
  else
    result = body(context);
  set_chain_head(record.next);
  return result;
}

uint32_t guarded_call(uint32_t (*body)(void *), void *context) {
  WindowsGuardFrame frame;
  frame.code = 0;
  frame.outer = innermost_frame;
  const uint32_t result = run_framed(&frame, body, context);
  innermost_frame = frame.outer;
  return result;
}
#else
LONG CALLBACK on_exception(EXCEPTION_POINTERS *exception) {
  return take_fault(exception->ExceptionRecord->ExceptionCode, exception->ContextRecord)
             ? EXCEPTION_CONTINUE_EXECUTION
             : EXCEPTION_CONTINUE_SEARCH;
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
#endif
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

uint32_t run_guarded(void (*body)(void *), void *context) {
  GuardedBody call = {body, context};
  return guarded_call(run_body, &call);
}

void show_crash_message(uint32_t code) {
  char message[kMessageBufferSize];
  format_crash_message(code, message, sizeof message);
  MessageBoxA(nullptr, message, kTitle, MB_OK | MB_TASKMODAL);
}

uint32_t run_under_crash_guard(void (*body)(void *), void *context) {
  const uint32_t code = run_guarded(body, context);
  if (code != 0) show_crash_message(code);
  return code;
}
