// The system side of thread_shim.h: slim reader/writer locks, condition
// variables and threads of the stand-in host's Windows build.
#include "thread_shim.h"

#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS)
#include <float.h>
#include <process.h>
#include <windows.h>

#include <system_error>

namespace std {

static_assert(sizeof(SRWLOCK) == sizeof(void *), "an SRWLOCK is one pointer");
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void *), "a condition is one pointer");

void mutex::lock() { AcquireSRWLockExclusive(static_cast<PSRWLOCK>(native_handle())); }
bool mutex::try_lock() {
  return TryAcquireSRWLockExclusive(static_cast<PSRWLOCK>(native_handle())) != 0;
}
void mutex::unlock() { ReleaseSRWLockExclusive(static_cast<PSRWLOCK>(native_handle())); }

void condition_variable::notify_one() noexcept {
  WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&cv_));
}
void condition_variable::notify_all() noexcept {
  WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&cv_));
}
bool condition_variable::wait_ms(unique_lock<mutex> &lock, unsigned long ms) {
  return SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&cv_),
                                   static_cast<PSRWLOCK>(lock.mutex()->native_handle()),
                                   ms == ~0ul ? INFINITE : DWORD(ms), 0) != 0;
}

namespace {

// The hosts the module runs in are built with Microsoft's compiler, whose
// programs keep the x87 at 53-bit precision (the system's own setting for
// every thread); this program's runtime sets 64 bits at start-up and on
// each new thread.  The stand-in runs its threads as those hosts do, so
// that the module's x87 arithmetic rounds here as it does there.
void use_hosts_precision() { _controlfp(_PC_53, _MCW_PC); }

const bool g_main_thread_precision = (use_hosts_precision(), true);

struct Start {
  void (*run)(void *);
  void *data;
};
unsigned __stdcall thread_entry(void *arg) {
  Start start = *static_cast<Start *>(arg);
  delete static_cast<Start *>(arg);
  use_hosts_precision();
  start.run(start.data);
  return 0;
}
}  // namespace

void osmira_host_thread::start(void (*run)(void *), void *data) {
  Start *start = new Start{run, data};
  uintptr_t handle = _beginthreadex(nullptr, 0, thread_entry, start, 0, nullptr);
  if (!handle) {
    delete start;
    throw system_error(make_error_code(errc::resource_unavailable_try_again));
  }
  handle_ = reinterpret_cast<void *>(handle);
}

void osmira_host_thread::join() {
  if (!joinable()) throw system_error(make_error_code(errc::invalid_argument));
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

unsigned osmira_host_thread::hardware_concurrency() noexcept {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

}  // namespace std
#endif
