// The fault guard of the stand-in: faults arrive as signals, and the guard
// jumps back out of the faulted call with the structured-exception code of
// the same kind.  (On Windows the module guards itself; this file is not
// built there.)
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sdk/os_calls.h"

namespace {

const int kGuardedSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP};
const int kSignalCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];

struct GuardFrame {
  sigjmp_buf jump;
  volatile uint32_t code;
  GuardFrame *outer;
};

GuardFrame *volatile innermost = nullptr;

uint32_t code_of(int signal_number, const siginfo_t *info) {
  int detail = info ? info->si_code : 0;
  switch (signal_number) {
    case SIGSEGV:
      return 0xC0000005u;  // access violation
    case SIGFPE:
      switch (detail) {
        case FPE_INTDIV:
          return 0xC0000094u;
        case FPE_INTOVF:
          return 0xC0000095u;
        case FPE_FLTDIV:
          return 0xC000008Eu;
        case FPE_FLTOVF:
          return 0xC0000091u;
        case FPE_FLTUND:
          return 0xC0000093u;
        case FPE_FLTRES:
          return 0xC000008Fu;
        case FPE_FLTINV:
          return 0xC0000090u;
        case FPE_FLTSUB:
          return 0xC000008Cu;
        default:
          return 0xC0000090u;
      }
    case SIGILL:
      return (detail == ILL_PRVOPC || detail == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du;
    case SIGBUS:
      return detail == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGTRAP:
      return detail == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    default:
      return 0xC0000025u;
  }
}

void on_fault(int signal_number, siginfo_t *info, void *) {
  GuardFrame *frame = innermost;
  if (!frame) {
    // A fault outside any guarded call: let it take its usual course.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  frame->code = code_of(signal_number, info);
  siglongjmp(frame->jump, 1);
}

// Room to handle a stack overflow.
alignas(16) char alternate_stack[64 * 1024];

}  // namespace

extern "C" uint32_t OsGuardedCall(OsGuardedBody body, void *context) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);

  stack_t stack, old_stack;
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  stack.ss_flags = 0;
  bool stack_set = false;
  if (!innermost) stack_set = sigaltstack(&stack, &old_stack) == 0;

  struct sigaction old_actions[kSignalCount];
  for (int i = 0; i < kSignalCount; ++i) sigaction(kGuardedSignals[i], &action, &old_actions[i]);

  GuardFrame frame;
  frame.code = 0;
  frame.outer = innermost;
  uint32_t result;
  if (sigsetjmp(frame.jump, 1) == 0) {
    innermost = &frame;
    result = body(context);
  } else {
    result = frame.code;
  }
  innermost = frame.outer;

  for (int i = 0; i < kSignalCount; ++i) sigaction(kGuardedSignals[i], &old_actions[i], nullptr);
  if (stack_set) sigaltstack(&old_stack, nullptr);
  return result;
}
