#include "engine/cpu_features.h"

#if defined(__i386__) && defined(__GNUC__) && !defined(__SSE2__)
#include <cpuid.h>
#endif

namespace osmira {

namespace {

// Where the build is for SSE2 it is there (unless the build asks for the
// plain copies alone); on other 32-bit x86 builds
// CPUID leaf 1 reports it in bit 26 of edx; elsewhere there is none.
bool processor_has_sse2() {
#if defined(OSMIRA_PLAIN_KERNELS)
  return false;
#elif defined(__SSE2__)
  return true;
#elif defined(__i386__) && defined(__GNUC__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (d & (1u << 26)) != 0;
#else
  return false;
#endif
}

bool g_plain_asked = false;

}  // namespace

bool engine_vector_kernels() {
  static const bool has_sse2 = processor_has_sse2();
  return has_sse2 && !g_plain_asked;
}

void engine_use_plain_kernels(bool plain) { g_plain_asked = plain; }

}  // namespace osmira
