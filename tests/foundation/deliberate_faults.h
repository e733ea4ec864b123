// Faults made on purpose, out of the sanitizers' sight so that they reach
// the crash guard as the faults they are.
#pragma once

namespace deliberate_faults {

__attribute__((noinline, no_sanitize("address", "undefined", "thread"))) inline void
write_through_null() {
  volatile int *volatile nowhere = nullptr;
  *nowhere = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) inline void divide_by_zero() {
  volatile int zero = 0;
  volatile int result = 10 / zero;
  (void)result;
}

// Recurses (a page of stack a call) until the stack runs out.
__attribute__((noinline, no_sanitize("address", "undefined"))) inline int overflow_stack(
    int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (depth >= 0) return overflow_stack(depth + 1) + page[0];
  return page[0];
}

}  // namespace deliberate_faults
