#include "engine/fourier_transform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/complex_f.h"
#include "engine/cpu_features.h"
#include "engine/double_rounding.h"

#if defined(__SSE2__) || (defined(__i386__) && defined(__GNUC__) && !defined(__clang__))
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#ifdef OSMIRA_USE_FFTW
#include <fftw3.h>
#endif

namespace osmira {

namespace {

using C = ComplexF;

constexpr int kMaxStages = 40;
constexpr int kMaxPlans = 32;
// Rows and columns transformed together (multiples of four, the lanes of
// a vector).
constexpr int kRowBatch = 8;
constexpr int kColumnBatch = 16;

// Radix stages of one length and sign (autosorting, decimation in frequency).
struct LinePlan {
  int n = 0;
  int sign = 0;
  int stages = 0;
  int radix[kMaxStages] = {};
  int length[kMaxStages] = {};  // current sequence length at each stage
  C *twiddle[kMaxStages] = {};  // per k < length/p: w^t for t = 1..p-1
  C *roots[kMaxStages] = {};    // odd radix p: exp(sign 2 pi i q / p), q < p
  // Radix 4: the twiddles of each k as four-lane vectors (w^1, w^2, w^3,
  // real then imaginary parts, 24 floats), 16-byte aligned in lanes_raw.
  float *lanes_raw[kMaxStages] = {};
  const float *lanes[kMaxStages] = {};
  C *real_twiddle = nullptr;  // exp(sign 2 pi i k / 2n), k = 0..n (real forms)
};

struct Workspace {
  LinePlan *plans[kMaxPlans] = {};
  int plan_count = 0;
  float *buffer = nullptr;  // two split buffers: 4 x capacity floats
  size_t capacity = 0;      // complex values in each buffer
};

// The transform's module-level state (one transform at a time).
Workspace g_ws;

void free_plan(LinePlan *p) {
  if (!p) return;
  for (int s = 0; s < p->stages; ++s) {
    std::free(p->twiddle[s]);
    std::free(p->roots[s]);
    std::free(p->lanes_raw[s]);
  }
  std::free(p->real_twiddle);
  delete p;
}

void release_workspace() {
  for (int i = 0; i < g_ws.plan_count; ++i) free_plan(g_ws.plans[i]);
  g_ws.plan_count = 0;
  std::free(g_ws.buffer);
  g_ws.buffer = nullptr;
  g_ws.capacity = 0;
}

C unit(int sign, double fraction) {
  const double two_pi = 6.283185307179586476925286766559;
  double a = as_double(as_double(sign * two_pi) * fraction);
  C c;
  c.re = static_cast<float>(std::cos(a));
  c.im = static_cast<float>(std::sin(a));
  return c;
}

// Largest odd prime factor of n (1 when n is a power of two).
int largest_odd_factor(int n) {
  while (n % 2 == 0) n /= 2;
  int largest = 1;
  for (int f = 3; f <= n / f; f += 2) {
    while (n % f == 0) {
      largest = f;
      n /= f;
    }
  }
  if (n > 1) largest = n;
  return largest;
}

// Factors n into 4s, then a 2, then odd primes.
int factor(int n, int *radix) {
  int count = 0;
  while (n % 4 == 0) {
    radix[count++] = 4;
    n /= 4;
  }
  if (n % 2 == 0) {
    radix[count++] = 2;
    n /= 2;
  }
  for (int f = 3; f <= n / f; f += 2) {
    while (n % f == 0) {
      radix[count++] = f;
      n /= f;
    }
  }
  if (n > 1) radix[count++] = n;
  return count;
}

LinePlan *get_plan(int n, int sign) {
  for (int i = 0; i < g_ws.plan_count; ++i) {
    LinePlan *p = g_ws.plans[i];
    if (p->n == n && p->sign == sign) return p;
  }
  if (g_ws.plan_count == kMaxPlans) {
    for (int i = 0; i < g_ws.plan_count; ++i) free_plan(g_ws.plans[i]);
    g_ws.plan_count = 0;
  }
  LinePlan *p = new (std::nothrow) LinePlan;
  if (!p) return nullptr;
  p->n = n;
  p->sign = sign;
  p->stages = factor(n, p->radix);
  int len = n;
  for (int s = 0; s < p->stages; ++s) {
    int r = p->radix[s];
    int m = len / r;
    p->length[s] = len;
    p->twiddle[s] = static_cast<C *>(std::malloc(sizeof(C) * size_t(m) * size_t(r - 1)));
    if (!p->twiddle[s]) {
      p->stages = s + 1;
      free_plan(p);
      return nullptr;
    }
    for (int k = 0; k < m; ++k)
      for (int t = 1; t < r; ++t)
        p->twiddle[s][size_t(k) * (r - 1) + (t - 1)] =
            unit(sign, double((int64_t(k) * t) % len) / len);
    if (r == 4) {
      p->lanes_raw[s] = static_cast<float *>(std::malloc(sizeof(float) * (24 * size_t(m) + 4)));
      if (!p->lanes_raw[s]) {
        p->stages = s + 1;
        free_plan(p);
        return nullptr;
      }
      float *lanes = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(p->lanes_raw[s]) + 15) &
                                               ~uintptr_t(15));
      for (int k = 0; k < m; ++k)
        for (int t = 0; t < 3; ++t)
          for (int l = 0; l < 4; ++l) {
            lanes[24 * size_t(k) + 8 * t + l] = p->twiddle[s][3 * size_t(k) + t].re;
            lanes[24 * size_t(k) + 8 * t + 4 + l] = p->twiddle[s][3 * size_t(k) + t].im;
          }
      p->lanes[s] = lanes;
    }
    if (r != 2 && r != 4) {
      p->roots[s] = static_cast<C *>(std::malloc(sizeof(C) * size_t(r)));
      if (!p->roots[s]) {
        p->stages = s + 1;
        free_plan(p);
        return nullptr;
      }
      for (int q = 0; q < r; ++q) p->roots[s][q] = unit(sign, double(q) / r);
    }
    len = m;
  }
  g_ws.plans[g_ws.plan_count++] = p;
  return p;
}

bool ensure_real_twiddle(LinePlan *p) {
  if (p->real_twiddle) return true;
  p->real_twiddle = static_cast<C *>(std::malloc(sizeof(C) * size_t(p->n + 1)));
  if (!p->real_twiddle) return false;
  for (int k = 0; k <= p->n; ++k) p->real_twiddle[k] = unit(p->sign, double(k) / (2.0 * p->n));
  return true;
}

// The four arrays of the two split buffers start 64-byte aligned and are
// spaced apart by a little more than their size, so that equal offsets in
// them do not fall into the same cache sets.
constexpr size_t kArrayPad = 48;  // floats

size_t array_stride(size_t count) { return (count + 15) / 16 * 16 + kArrayPad; }

bool ensure_buffers(size_t count) {
  if (count <= g_ws.capacity) return true;
  const size_t floats = 4 * array_stride(count) + 16;
  float *p = static_cast<float *>(std::malloc(sizeof(float) * floats));
  if (!p) return false;
  std::free(g_ws.buffer);
  g_ws.buffer = p;
  g_ws.capacity = count;
  return true;
}

// Sequences in split form: element j of sequence q is (re[q + batch j],
// im[q + batch j]).  The batch is a multiple of four, and the butterflies
// work on four neighbouring sequences at a time, one per vector lane.  Lanes
// never mix, and every lane does the same operations in the same order as
// the plain code, so a sequence's result does not depend on its batch.
struct Split {
  float *re;
  float *im;
};

// The two split buffers of the workspace, each of `count` complex values.
void buffers(size_t count, Split *x, Split *y) {
  float *base =
      reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(g_ws.buffer) + 63) & ~uintptr_t(63));
  const size_t stride = array_stride(count);
  x->re = base;
  x->im = base + stride;
  y->re = base + 2 * stride;
  y->im = base + 3 * stride;
}

// The two copies of the kernels.  On x86-64 (and any build for SSE2) the
// vector copy is the code's own; on 32-bit x86 built for processors
// without SSE2 it is compiled for SSE2 here and chosen at run time when the
// processor reports SSE2.  The plain copy exists everywhere.
namespace plain {
#define OSMIRA_FFT_SSE 0
#define OSMIRA_FFT_AVX 0
#include "engine/fourier_kernels.inc"
#undef OSMIRA_FFT_AVX
#undef OSMIRA_FFT_SSE
}  // namespace plain

#if defined(__SSE2__)
#define OSMIRA_FFT_VECTOR_COPY 1
namespace sse_lanes {
#define OSMIRA_FFT_SSE 1
#define OSMIRA_FFT_AVX 0
#include "engine/fourier_kernels.inc"
#undef OSMIRA_FFT_AVX
#undef OSMIRA_FFT_SSE
}  // namespace sse_lanes
#elif defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define OSMIRA_FFT_VECTOR_COPY 1
// Every function defined from here to the pop is compiled for SSE2, its
// scalar arithmetic in SSE registers too (single rounding, as on x86-64).
// All of them have internal linkage: none can stand in for a plain copy
// elsewhere.  scripts/check_windows.sh holds the names of this namespace
// as the only places of the DLL where SSE instructions may be.
#pragma GCC push_options
#pragma GCC target("sse2")
namespace sse_lanes {
#define OSMIRA_FFT_SSE 1
#define OSMIRA_FFT_AVX 0
#include "engine/fourier_kernels.inc"
#undef OSMIRA_FFT_AVX
#undef OSMIRA_FFT_SSE
}  // namespace sse_lanes
#pragma GCC pop_options
#endif

// On x86-64 a third copy runs on eight-lane AVX vectors where the
// processor and the system have them (asked once).  Its lanes do the same
// single operations as the four-lane copy's (no fused multiply-adds), so it
// gives the same bits, twice the work an instruction.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OSMIRA_FFT_WIDE_COPY 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
namespace avx_lanes {
#define OSMIRA_FFT_SSE 1
#define OSMIRA_FFT_AVX 1
#include "engine/fourier_kernels.inc"
#undef OSMIRA_FFT_AVX
#undef OSMIRA_FFT_SSE
}  // namespace avx_lanes
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

struct Kernels {
  bool (*complex_dimension)(C *data, int n, size_t inner, size_t outer, int sign, C *work);
  bool (*real_forward_rows)(float *data, int nx, size_t rows, int sign, C *work);
  bool (*real_inverse_rows)(float *data, int nx, size_t rows, int sign, C *work);
};

const Kernels kPlainKernels = {plain::complex_dimension, plain::real_forward_rows,
                               plain::real_inverse_rows};
#if defined(OSMIRA_FFT_VECTOR_COPY)
const Kernels kVectorKernels = {sse_lanes::complex_dimension, sse_lanes::real_forward_rows,
                                sse_lanes::real_inverse_rows};
#endif

#if defined(OSMIRA_FFT_WIDE_COPY)
const Kernels kWideKernels = {avx_lanes::complex_dimension, avx_lanes::real_forward_rows,
                              avx_lanes::real_inverse_rows};
bool g_four_lanes_asked = false;

bool processor_has_avx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
#endif

// The copy in use: the widest vector one the processor has, unless a
// narrower one was asked for.  Read at each transform (one at a time).
const Kernels &kernels() {
#if defined(OSMIRA_FFT_VECTOR_COPY)
  if (engine_vector_kernels()) {
#if defined(OSMIRA_FFT_WIDE_COPY)
    if (!g_four_lanes_asked && processor_has_avx()) return kWideKernels;
#endif
    return kVectorKernels;
  }
#endif
  return kPlainKernels;
}

// A half spectrum holds its kx = 0 and kx = nx/2 planes whole, so they
// need not be conjugate-symmetric over the other dimensions as a spectrum
// of real data is.  Each backend would read such a plane its own way; every
// one first replaces it by its conjugate-symmetric part, (X(k) + conj X(-k))
// / 2, so the real output is the real part of the full complex inverse.
void make_edges_symmetric(float *data, const int *dims, int ndim) {
  const int nx = dims[0];
  const size_t half = size_t(nx / 2 + 1);
  size_t rows = 1;
  for (int d = 1; d < ndim; ++d) rows *= size_t(dims[d]);
  for (size_t r = 0; r < rows; ++r) {
    // The row with every other index negated.
    size_t rest = r, mirror = 0, place = 1;
    for (int d = 1; d < ndim; ++d) {
      const size_t n = size_t(dims[d]), j = rest % n;
      rest /= n;
      mirror += ((n - j) % n) * place;
      place *= n;
    }
    if (mirror < r) continue;
    const size_t edges[2] = {0, size_t(nx / 2)};
    for (size_t kx : edges) {
      float *a = data + 2 * (r * half + kx);
      float *b = data + 2 * (mirror * half + kx);
      if (mirror == r) {
        a[1] = 0.0f;
      } else {
        const float re = as_float(0.5f * as_float(a[0] + b[0]));
        const float im = as_float(0.5f * as_float(a[1] - b[1]));
        a[0] = re;
        a[1] = im;
        b[0] = re;
        b[1] = -im;
      }
    }
  }
}

bool dimension_allowed(int n, const float *work, int work_limit) {
  int f = largest_odd_factor(n);
  if (f == 1) return true;
  return work != nullptr && f <= work_limit;
}

}  // namespace

int fourier_transform(float *data, const int *dims, int ndim, int sign, int form, float *work,
                      int work_limit) {
  if (!data || !dims || ndim < 1) return 0;
  if (form != 1 && form != 0 && form != -1) return 0;
  for (int d = 0; d < ndim; ++d)
    if (dims[d] < 1) return 0;
  sign = sign < 0 ? -1 : 1;
  C *cdata = reinterpret_cast<C *>(data);
  C *cwork = reinterpret_cast<C *>(work);
  const Kernels &k = kernels();

  if (form == 1) {
    size_t inner = 1;
    size_t total = 1;
    for (int d = 0; d < ndim; ++d) total *= size_t(dims[d]);
    for (int d = 0; d < ndim; ++d) {
      if (!dimension_allowed(dims[d], work, work_limit)) return 0;
      size_t outer = total / (inner * size_t(dims[d]));
      if (!k.complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
      inner *= size_t(dims[d]);
    }
    return 1;
  }

  const int nx = dims[0];
  if (nx % 2 != 0) return 0;
  size_t rows = 1;
  for (int d = 1; d < ndim; ++d) rows *= size_t(dims[d]);
  const size_t half = size_t(nx / 2 + 1);

  if (form == 0) {
    if (!dimension_allowed(nx, work, work_limit)) return 0;
    if (!k.real_forward_rows(data, nx, rows, sign, cwork)) return 0;
    size_t inner = half;
    size_t outer = rows;
    for (int d = 1; d < ndim; ++d) {
      if (!dimension_allowed(dims[d], work, work_limit)) return 0;
      outer /= size_t(dims[d]);
      if (!k.complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
      inner *= size_t(dims[d]);
    }
    return 1;
  }

  // form -1: dimensions in reverse order, the real one last.
  // The edge planes are made symmetric once the first dimension runs.
  size_t inner = half * rows;
  size_t outer = 1;
  for (int d = ndim - 1; d >= 1; --d) {
    if (!dimension_allowed(dims[d], work, work_limit)) return 0;
    if (d == ndim - 1) make_edges_symmetric(data, dims, ndim);
    inner /= size_t(dims[d]);
    if (!k.complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
    outer *= size_t(dims[d]);
  }
  if (!dimension_allowed(nx, work, work_limit)) return 0;
  if (ndim == 1) make_edges_symmetric(data, dims, ndim);
  if (!k.real_inverse_rows(data, nx, rows, sign, cwork)) return 0;
  return 1;
}

#ifdef OSMIRA_USE_FFTW
namespace {

// FFTW runs out of place (its fastest real transforms) between the caller's
// array and a kept scratch array; one copy turns that into our in-place
// contract.  Out of place, FFTW's r2c input and c2r output are exactly our
// packed real rows, and its half spectrum exactly our half-spectrum layout.
struct FftwPlan {
  int nx, ny, direction, aligned;
  fftwf_plan plan;
};

constexpr int kMaxFftwPlans = 16;
FftwPlan g_fftw_plans[kMaxFftwPlans];
int g_fftw_count = 0;
float *g_fftw_scratch = nullptr;
size_t g_fftw_scratch_size = 0;  // floats

void release_fftw_plans() {
  for (int i = 0; i < g_fftw_count; ++i) fftwf_destroy_plan(g_fftw_plans[i].plan);
  g_fftw_count = 0;
  fftwf_free(g_fftw_scratch);
  g_fftw_scratch = nullptr;
  g_fftw_scratch_size = 0;
}

float *fftw_scratch(size_t floats) {
  if (floats <= g_fftw_scratch_size) return g_fftw_scratch;
  float *p = fftwf_alloc_real(floats);
  if (!p) return nullptr;
  fftwf_free(g_fftw_scratch);
  g_fftw_scratch = p;
  g_fftw_scratch_size = floats;
  return p;
}

fftwf_plan get_fftw_plan(int nx, int ny, int direction, int aligned) {
  for (int i = 0; i < g_fftw_count; ++i) {
    const FftwPlan &p = g_fftw_plans[i];
    if (p.nx == nx && p.ny == ny && p.direction == direction && p.aligned == aligned) return p.plan;
  }
  if (g_fftw_count == kMaxFftwPlans) {
    for (int i = 0; i < g_fftw_count; ++i) fftwf_destroy_plan(g_fftw_plans[i].plan);
    g_fftw_count = 0;
  }
  const size_t floats = size_t(nx + 2) * size_t(ny);
  float *scratch = fftw_scratch(floats);
  // Plans are estimated, never measured: a measured plan depends on the
  // timings of the moment, and with it the rounding of every result.  The
  // plan is made on arrays of the caller's layout and alignment and then
  // applied to the caller's array with the new-array interface.
  float *real = fftwf_alloc_real(floats);
  if (!scratch || !real) {
    fftwf_free(real);
    return nullptr;
  }
  const unsigned flags = FFTW_ESTIMATE | (aligned ? 0u : FFTW_UNALIGNED);
  fftwf_complex *half_spectrum = reinterpret_cast<fftwf_complex *>(scratch);
  fftwf_plan plan = direction == 1 ? fftwf_plan_dft_r2c_2d(ny, nx, real, half_spectrum, flags)
                                   : fftwf_plan_dft_c2r_2d(ny, nx, half_spectrum, real, flags);
  fftwf_free(real);
  if (!plan) return nullptr;
  g_fftw_plans[g_fftw_count++] = FftwPlan{nx, ny, direction, aligned, plan};
  return plan;
}

bool fftw_real_2d(float *data, int nx, int ny, int direction) {
  const int aligned = fftwf_alignment_of(data) == 0;
  fftwf_plan plan = get_fftw_plan(nx, ny, direction, aligned);
  if (!plan) return false;
  const size_t floats = size_t(nx + 2) * size_t(ny);
  float *scratch = g_fftw_scratch;
  fftwf_complex *half_spectrum = reinterpret_cast<fftwf_complex *>(scratch);
  if (direction == 1) {
    fftwf_execute_dft_r2c(plan, data, half_spectrum);
    std::memcpy(data, scratch, sizeof(float) * floats);
  } else {
    const int dims[2] = {nx, ny};
    make_edges_symmetric(data, dims, 2);
    std::memcpy(scratch, data, sizeof(float) * floats);
    fftwf_execute_dft_c2r(plan, half_spectrum, data);
  }
  return true;
}

}  // namespace
#endif

int fft_real_2d(float *data, int nx, int ny, int direction) {
  float work[200];
  const int limit = 100;
#ifdef OSMIRA_USE_FFTW
  if (data && (direction == 1 || direction == -1) && nx > 0 && ny > 0 && nx % 2 == 0 &&
      largest_odd_factor(nx) <= limit && largest_odd_factor(ny) <= limit &&
      fftw_real_2d(data, nx, ny, direction))
    return 1;
#endif
  const int dims[2] = {nx, ny};
  return fourier_transform(data, dims, 2, -direction, direction == 1 ? 0 : -1, work, limit);
}

void fft_use_plain_kernels(bool plain) { engine_use_plain_kernels(plain); }

void fft_use_four_lane_kernels(bool four) {
#if defined(OSMIRA_FFT_WIDE_COPY)
  g_four_lanes_asked = four;
#else
  (void)four;
#endif
}

bool fft_vector_kernels_in_use() { return fft_kernel_lanes() > 1; }

int fft_kernel_lanes() {
  const Kernels *k = &kernels();
#if defined(OSMIRA_FFT_WIDE_COPY)
  if (k == &kWideKernels) return 8;
#endif
#if defined(OSMIRA_FFT_VECTOR_COPY)
  if (k == &kVectorKernels) return 4;
#endif
  (void)k;
  return 1;
}

bool fft_uses_fftw() {
#ifdef OSMIRA_USE_FFTW
  return true;
#else
  return false;
#endif
}

void fft_release_plans() {
  release_workspace();
#ifdef OSMIRA_USE_FFTW
  release_fftw_plans();
#endif
}

void fft_release_library_state() {
  fft_release_plans();
#ifdef OSMIRA_USE_FFTW
  fftwf_cleanup();
#endif
}

}  // namespace osmira
