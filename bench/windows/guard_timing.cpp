// What the module's own fault guard costs a call in the 32-bit Windows
// build (run under Wine): the mean time of a bare call and of the same
// call under the guard.
#include <chrono>
#include <cstdio>

#include "foundation/crash_guard.h"

namespace {

volatile int sink = 0;

__attribute__((noinline)) void work(void *context) { sink = sink + (context != nullptr); }

template <class F>
double nanoseconds_per_call(F &&call) {
  const int kCalls = 2000000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) call();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kCalls;
}

}  // namespace

int main() {
  int value = 0;
  const double bare = nanoseconds_per_call([&] { work(&value); });
  const double guarded = nanoseconds_per_call([&] { run_guarded(work, &value); });
  std::printf("bare call     %7.1f ns\nguarded call  %7.1f ns\n", bare, guarded);
  return 0;
}
