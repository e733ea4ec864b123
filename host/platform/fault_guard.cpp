// The fault guard of the stand-in: faults arrive as signals, and the guard
// jumps back out of the faulted call with the structured-exception code of
// the same kind.  (On Windows the module guards itself; this file is not
// built there.)
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <ucontext.h>

#include "sdk/os_calls.h"

namespace {

const int kGuardedSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP};
const int kSignalCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];

struct GuardFrame {
  sigjmp_buf jump;  // saved without the signal mask: no system call
  volatile uint32_t code;
  sigset_t mask;  // the thread's mask when the fault came
  GuardFrame *outer;
};

// Each thread's innermost guarded call.
thread_local GuardFrame *innermost = nullptr;

// The handlers' room to run in when the stack ran out: one alternate stack
// per thread, set up at the thread's first guarded call and let go when the
// thread ends.
const size_t kAlternateStackSize = 64 * 1024;

struct AlternateStack {
  char *memory = nullptr;
  ~AlternateStack() {
    if (!memory) return;
    stack_t none;
    std::memset(&none, 0, sizeof none);
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
    std::free(memory);
  }
};

thread_local AlternateStack alternate_stack;
thread_local bool alternate_stack_tried = false;

void set_up_alternate_stack() {
  alternate_stack_tried = true;
  stack_t current;
  // A stack the thread already has (a sanitizer's, say) is kept.
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  char *memory = static_cast<char *>(std::malloc(kAlternateStackSize));
  if (!memory) return;
  stack_t stack;
  stack.ss_sp = memory;
  stack.ss_size = kAlternateStackSize;
  stack.ss_flags = 0;
  if (sigaltstack(&stack, nullptr) != 0) {
    std::free(memory);
    return;
  }
  alternate_stack.memory = memory;
}

// The actions that were there before ours: a fault outside every guarded
// call goes to them.
struct sigaction previous_actions[kSignalCount];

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

void pass_on(int signal_number, siginfo_t *info, void *context) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kGuardedSignals[i] != signal_number) continue;
    const struct sigaction &previous = previous_actions[i];
    // An ignored fault would only come back at once: it takes the default
    // course as well.
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) break;
    if (previous.sa_flags & SA_SIGINFO)
      previous.sa_sigaction(signal_number, info, context);
    else
      previous.sa_handler(signal_number);
    return;
  }
  // The default: the process ends as it would have without us.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void on_fault(int signal_number, siginfo_t *info, void *context) {
  GuardFrame *frame = innermost;
  if (!frame) {
    // A fault outside any guarded call: let it take its usual course.
    pass_on(signal_number, info, context);
    return;
  }
  frame->code = code_of(signal_number, info);
  // The mask the thread had before the signal, to restore after the jump.
  frame->mask = static_cast<ucontext_t *>(context)->uc_sigmask;
  siglongjmp(frame->jump, 1);
}

void install_handlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kGuardedSignals[i], &action, &previous_actions[i]);
}

std::once_flag handlers_installed;

}  // namespace

// The handlers are installed once, at the first guarded call, and stay.
// The fast path is a jump buffer saved without the mask and two stores of
// the thread's innermost frame.
extern "C" uint32_t OsGuardedCall(OsGuardedBody body, void *context) {
  std::call_once(handlers_installed, install_handlers);
  if (!alternate_stack_tried) set_up_alternate_stack();

  GuardFrame frame;
  frame.code = 0;
  frame.outer = innermost;
  uint32_t result;
  if (sigsetjmp(frame.jump, 0) == 0) {
    innermost = &frame;
    result = body(context);
  } else {
    pthread_sigmask(SIG_SETMASK, &frame.mask, nullptr);
    result = frame.code;
  }
  innermost = frame.outer;
  return result;
}
