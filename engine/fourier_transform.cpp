#include "engine/fourier_transform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/complex_f.h"

#ifdef OSMIRA_USE_FFTW
#include <fftw3.h>
#endif

namespace osmira {

namespace {

using C = ComplexF;

constexpr int kMaxStages = 40;
constexpr int kMaxPlans = 32;
constexpr int kBatch = 16;  // columns transformed together in a strided dimension

// Radix stages of one length and sign (autosorting, decimation in frequency).
struct LinePlan {
  int n = 0;
  int sign = 0;
  int stages = 0;
  int radix[kMaxStages] = {};
  int length[kMaxStages] = {};  // current sequence length at each stage
  C* twiddle[kMaxStages] = {};  // per k < length/p: w^t for t = 1..p-1
  C* roots[kMaxStages] = {};    // odd radix p: exp(sign 2 pi i q / p), q < p
  C* real_twiddle = nullptr;    // exp(sign 2 pi i k / 2n), k = 0..n (real forms)
};

struct Workspace {
  LinePlan* plans[kMaxPlans] = {};
  int plan_count = 0;
  C* buf_a = nullptr;
  C* buf_b = nullptr;
  size_t capacity = 0;  // complex values in each buffer
};

// The transform's module-level state (one transform at a time).
Workspace g_ws;

void free_plan(LinePlan* p) {
  if (!p) return;
  for (int s = 0; s < p->stages; ++s) {
    std::free(p->twiddle[s]);
    std::free(p->roots[s]);
  }
  std::free(p->real_twiddle);
  delete p;
}

void release_workspace() {
  for (int i = 0; i < g_ws.plan_count; ++i) free_plan(g_ws.plans[i]);
  g_ws.plan_count = 0;
  std::free(g_ws.buf_a);
  std::free(g_ws.buf_b);
  g_ws.buf_a = g_ws.buf_b = nullptr;
  g_ws.capacity = 0;
}

C unit(int sign, double fraction) {
  const double two_pi = 6.283185307179586476925286766559;
  double a = sign * two_pi * fraction;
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
int factor(int n, int* radix) {
  int count = 0;
  while (n % 4 == 0) { radix[count++] = 4; n /= 4; }
  if (n % 2 == 0) { radix[count++] = 2; n /= 2; }
  for (int f = 3; f <= n / f; f += 2) {
    while (n % f == 0) { radix[count++] = f; n /= f; }
  }
  if (n > 1) radix[count++] = n;
  return count;
}

LinePlan* get_plan(int n, int sign) {
  for (int i = 0; i < g_ws.plan_count; ++i) {
    LinePlan* p = g_ws.plans[i];
    if (p->n == n && p->sign == sign) return p;
  }
  if (g_ws.plan_count == kMaxPlans) {
    for (int i = 0; i < g_ws.plan_count; ++i) free_plan(g_ws.plans[i]);
    g_ws.plan_count = 0;
  }
  LinePlan* p = new (std::nothrow) LinePlan;
  if (!p) return nullptr;
  p->n = n;
  p->sign = sign;
  p->stages = factor(n, p->radix);
  int len = n;
  for (int s = 0; s < p->stages; ++s) {
    int r = p->radix[s];
    int m = len / r;
    p->length[s] = len;
    p->twiddle[s] = static_cast<C*>(std::malloc(sizeof(C) * size_t(m) * size_t(r - 1)));
    if (!p->twiddle[s]) { p->stages = s + 1; free_plan(p); return nullptr; }
    for (int k = 0; k < m; ++k)
      for (int t = 1; t < r; ++t)
        p->twiddle[s][size_t(k) * (r - 1) + (t - 1)] =
            unit(sign, double((int64_t(k) * t) % len) / len);
    if (r != 2 && r != 4) {
      p->roots[s] = static_cast<C*>(std::malloc(sizeof(C) * size_t(r)));
      if (!p->roots[s]) { p->stages = s + 1; free_plan(p); return nullptr; }
      for (int q = 0; q < r; ++q) p->roots[s][q] = unit(sign, double(q) / r);
    }
    len = m;
  }
  g_ws.plans[g_ws.plan_count++] = p;
  return p;
}

bool ensure_real_twiddle(LinePlan* p) {
  if (p->real_twiddle) return true;
  p->real_twiddle = static_cast<C*>(std::malloc(sizeof(C) * size_t(p->n + 1)));
  if (!p->real_twiddle) return false;
  for (int k = 0; k <= p->n; ++k) p->real_twiddle[k] = unit(p->sign, double(k) / (2.0 * p->n));
  return true;
}

bool ensure_buffers(size_t count) {
  if (count <= g_ws.capacity) return true;
  C* a = static_cast<C*>(std::malloc(sizeof(C) * count));
  C* b = static_cast<C*>(std::malloc(sizeof(C) * count));
  if (!a || !b) {
    std::free(a);
    std::free(b);
    return false;
  }
  std::free(g_ws.buf_a);
  std::free(g_ws.buf_b);
  g_ws.buf_a = a;
  g_ws.buf_b = b;
  g_ws.capacity = count;
  return true;
}

inline C cmul(C a, C b) {
  C r;
  r.re = a.re * b.re - a.im * b.im;
  r.im = a.re * b.im + a.im * b.re;
  return r;
}

// Transforms `batch` interleaved sequences of length p->n held in x
// (element j of sequence q at x[q + batch * j]).  Returns the buffer (x or y)
// holding the result in the same arrangement.
C* run_line(const LinePlan* p, C* x, C* y, int batch, C* work) {
  C* a = x;
  C* b = y;
  int s = batch;
  const float sg = static_cast<float>(p->sign);
  for (int st = 0; st < p->stages; ++st) {
    const int r = p->radix[st];
    const int len = p->length[st];
    const int m = len / r;
    const C* tw = p->twiddle[st];
    if (r == 4) {
      for (int k = 0; k < m; ++k) {
        const C w1 = tw[3 * k], w2 = tw[3 * k + 1], w3 = tw[3 * k + 2];
        const C* a0 = a + size_t(s) * k;
        const C* a1 = a0 + size_t(s) * m;
        const C* a2 = a1 + size_t(s) * m;
        const C* a3 = a2 + size_t(s) * m;
        C* b0 = b + size_t(s) * (4 * k);
        C* b1 = b0 + s;
        C* b2 = b1 + s;
        C* b3 = b2 + s;
        for (int q = 0; q < s; ++q) {
          float s0r = a0[q].re + a2[q].re, s0i = a0[q].im + a2[q].im;
          float d0r = a0[q].re - a2[q].re, d0i = a0[q].im - a2[q].im;
          float s1r = a1[q].re + a3[q].re, s1i = a1[q].im + a3[q].im;
          float d1r = a1[q].re - a3[q].re, d1i = a1[q].im - a3[q].im;
          // sign * i * d1
          float jr = -sg * d1i, ji = sg * d1r;
          b0[q].re = s0r + s1r;
          b0[q].im = s0i + s1i;
          float y1r = d0r + jr, y1i = d0i + ji;
          float y2r = s0r - s1r, y2i = s0i - s1i;
          float y3r = d0r - jr, y3i = d0i - ji;
          b1[q].re = y1r * w1.re - y1i * w1.im;
          b1[q].im = y1r * w1.im + y1i * w1.re;
          b2[q].re = y2r * w2.re - y2i * w2.im;
          b2[q].im = y2r * w2.im + y2i * w2.re;
          b3[q].re = y3r * w3.re - y3i * w3.im;
          b3[q].im = y3r * w3.im + y3i * w3.re;
        }
      }
    } else if (r == 2) {
      for (int k = 0; k < m; ++k) {
        const C w = tw[k];
        const C* a0 = a + size_t(s) * k;
        const C* a1 = a0 + size_t(s) * m;
        C* b0 = b + size_t(s) * (2 * k);
        C* b1 = b0 + s;
        for (int q = 0; q < s; ++q) {
          float dr = a0[q].re - a1[q].re, di = a0[q].im - a1[q].im;
          b0[q].re = a0[q].re + a1[q].re;
          b0[q].im = a0[q].im + a1[q].im;
          b1[q].re = dr * w.re - di * w.im;
          b1[q].im = dr * w.im + di * w.re;
        }
      }
    } else {
      const C* roots = p->roots[st];
      for (int k = 0; k < m; ++k) {
        const C* twk = tw + size_t(k) * (r - 1);
        for (int q = 0; q < s; ++q) {
          for (int j = 0; j < r; ++j) work[j] = a[q + size_t(s) * (k + size_t(j) * m)];
          for (int t = 0; t < r; ++t) {
            float sr = 0.0f, si = 0.0f;
            int idx = 0;
            for (int j = 0; j < r; ++j) {
              const C& rt = roots[idx];
              sr += work[j].re * rt.re - work[j].im * rt.im;
              si += work[j].re * rt.im + work[j].im * rt.re;
              idx += t;
              if (idx >= r) idx -= r;
            }
            C out;
            out.re = sr;
            out.im = si;
            if (t > 0) out = cmul(out, twk[t - 1]);
            b[q + size_t(s) * (size_t(r) * k + t)] = out;
          }
        }
      }
    }
    C* tmp = a;
    a = b;
    b = tmp;
    s *= r;
  }
  return a;
}

// Complex transform along one dimension of length n: the data is
// [outer][n][inner] complex values.
bool complex_dimension(C* data, int n, size_t inner, size_t outer, int sign, C* work) {
  if (n == 1) return true;
  LinePlan* p = get_plan(n, sign);
  if (!p) return false;
  const int batch = inner >= size_t(kBatch) ? kBatch : static_cast<int>(inner);
  if (!ensure_buffers(size_t(n) * batch)) return false;
  for (size_t o = 0; o < outer; ++o) {
    C* block = data + o * size_t(n) * inner;
    for (size_t c0 = 0; c0 < inner; c0 += batch) {
      const int bw = (inner - c0) < size_t(batch) ? static_cast<int>(inner - c0) : batch;
      C* x = g_ws.buf_a;
      for (int j = 0; j < n; ++j)
        std::memcpy(x + size_t(bw) * j, block + size_t(j) * inner + c0, sizeof(C) * bw);
      C* res = run_line(p, x, g_ws.buf_b, bw, work);
      for (int j = 0; j < n; ++j)
        std::memcpy(block + size_t(j) * inner + c0, res + size_t(bw) * j, sizeof(C) * bw);
    }
  }
  return true;
}

// Real rows of length nx (packed, row stride nx) to half spectra (row stride
// nx/2 + 1 complex), for `rows` rows.
bool real_forward_rows(float* data, int nx, size_t rows, int sign, C* work) {
  const int n = nx / 2;
  LinePlan* p = get_plan(n, sign);
  if (!p || !ensure_real_twiddle(p) || !ensure_buffers(size_t(n))) return false;
  const C* w = p->real_twiddle;
  for (size_t r = rows; r-- > 0;) {
    C* x = g_ws.buf_a;
    std::memcpy(x, data + r * size_t(nx), sizeof(float) * size_t(nx));
    const C* z = run_line(p, x, g_ws.buf_b, 1, work);
    C* out = reinterpret_cast<C*>(data + r * size_t(nx + 2));
    // out may overlap z's source row only, which is already copied.
    C z0 = z[0];
    for (int k = 1; k <= n / 2; ++k) {
      // Pairs (k, n - k) are computed together.
      const int k2 = n - k;
      C a = z[k], b = z[k2];
      // E = (a + conj b) / 2, O = -i (a - conj b) / 2
      float er = 0.5f * (a.re + b.re), ei = 0.5f * (a.im - b.im);
      float orr = 0.5f * (a.im + b.im), oi = -0.5f * (a.re - b.re);
      C wk = w[k];
      float tr = wk.re * orr - wk.im * oi, ti = wk.re * oi + wk.im * orr;
      C xk, xk2;
      xk.re = er + tr;
      xk.im = ei + ti;
      // For k2: E' = conj(E), O' = conj(O), w^(k2) = -conj(w^k) (same sign)
      C wk2 = w[k2];
      float tr2 = wk2.re * orr - wk2.im * (-oi), ti2 = wk2.re * (-oi) + wk2.im * orr;
      xk2.re = er + tr2;
      xk2.im = -ei + ti2;
      out[k] = xk;
      out[k2] = xk2;
    }
    out[0].re = z0.re + z0.im;
    out[0].im = 0.0f;
    out[n].re = z0.re - z0.im;
    out[n].im = 0.0f;
  }
  return true;
}

// Half spectra (row stride nx/2 + 1 complex) back to packed real rows.
bool real_inverse_rows(float* data, int nx, size_t rows, int sign, C* work) {
  const int n = nx / 2;
  LinePlan* p = get_plan(n, sign);
  if (!p || !ensure_real_twiddle(p) || !ensure_buffers(size_t(n))) return false;
  const C* w = p->real_twiddle;
  for (size_t r = 0; r < rows; ++r) {
    const C* in = reinterpret_cast<const C*>(data + r * size_t(nx + 2));
    C* x = g_ws.buf_a;
    for (int k = 0; k < n; ++k) {
      C a = in[k];
      C bc = in[n - k];
      bc.im = -bc.im;
      // A = a + conj b, B = (a - conj b) w^k, z = A + i B
      float ar = a.re + bc.re, ai = a.im + bc.im;
      float dr = a.re - bc.re, di = a.im - bc.im;
      float br = dr * w[k].re - di * w[k].im, bi = dr * w[k].im + di * w[k].re;
      x[k].re = ar - bi;
      x[k].im = ai + br;
    }
    const C* z = run_line(p, x, g_ws.buf_b, 1, work);
    std::memcpy(data + r * size_t(nx), z, sizeof(float) * size_t(nx));
  }
  return true;
}

bool dimension_allowed(int n, const float* work, int work_limit) {
  int f = largest_odd_factor(n);
  if (f == 1) return true;
  return work != nullptr && f <= work_limit;
}

}  // namespace

int fourier_transform(float* data, const int* dims, int ndim, int sign, int form, float* work,
                      int work_limit) {
  if (!data || !dims || ndim < 1) return 0;
  if (form != 1 && form != 0 && form != -1) return 0;
  for (int d = 0; d < ndim; ++d)
    if (dims[d] < 1) return 0;
  sign = sign < 0 ? -1 : 1;
  C* cdata = reinterpret_cast<C*>(data);
  C* cwork = reinterpret_cast<C*>(work);

  if (form == 1) {
    size_t inner = 1;
    size_t total = 1;
    for (int d = 0; d < ndim; ++d) total *= size_t(dims[d]);
    for (int d = 0; d < ndim; ++d) {
      if (!dimension_allowed(dims[d], work, work_limit)) return 0;
      size_t outer = total / (inner * size_t(dims[d]));
      if (!complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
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
    if (!real_forward_rows(data, nx, rows, sign, cwork)) return 0;
    size_t inner = half;
    size_t outer = rows;
    for (int d = 1; d < ndim; ++d) {
      if (!dimension_allowed(dims[d], work, work_limit)) return 0;
      outer /= size_t(dims[d]);
      if (!complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
      inner *= size_t(dims[d]);
    }
    return 1;
  }

  // form -1: dimensions in reverse order, the real one last.
  size_t inner = half * rows;
  size_t outer = 1;
  for (int d = ndim - 1; d >= 1; --d) {
    if (!dimension_allowed(dims[d], work, work_limit)) return 0;
    inner /= size_t(dims[d]);
    if (!complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
    outer *= size_t(dims[d]);
  }
  if (!dimension_allowed(nx, work, work_limit)) return 0;
  if (!real_inverse_rows(data, nx, rows, sign, cwork)) return 0;
  return 1;
}

#ifdef OSMIRA_USE_FFTW
namespace {

struct FftwPlan {
  int nx, ny, direction, aligned;
  fftwf_plan plan;
};

constexpr int kMaxFftwPlans = 16;
FftwPlan g_fftw_plans[kMaxFftwPlans];
int g_fftw_count = 0;

void release_fftw_plans() {
  for (int i = 0; i < g_fftw_count; ++i) fftwf_destroy_plan(g_fftw_plans[i].plan);
  g_fftw_count = 0;
}

fftwf_plan get_fftw_plan(int nx, int ny, int direction, int aligned) {
  for (int i = 0; i < g_fftw_count; ++i) {
    const FftwPlan& p = g_fftw_plans[i];
    if (p.nx == nx && p.ny == ny && p.direction == direction && p.aligned == aligned) return p.plan;
  }
  if (g_fftw_count == kMaxFftwPlans) release_fftw_plans();
  // Planning measures on a scratch array of the same layout; the plan is
  // then applied to the caller's array with the new-array interface.
  float* scratch = fftwf_alloc_real(size_t(nx + 2) * size_t(ny));
  if (!scratch) return nullptr;
  unsigned flags = FFTW_MEASURE | (aligned ? 0u : FFTW_UNALIGNED);
  fftwf_plan plan =
      direction == 1
          ? fftwf_plan_dft_r2c_2d(ny, nx, scratch, reinterpret_cast<fftwf_complex*>(scratch), flags)
          : fftwf_plan_dft_c2r_2d(ny, nx, reinterpret_cast<fftwf_complex*>(scratch), scratch, flags);
  fftwf_free(scratch);
  if (!plan) return nullptr;
  g_fftw_plans[g_fftw_count++] = FftwPlan{nx, ny, direction, aligned, plan};
  return plan;
}

// FFTW's in-place real layout pads every real row to nx + 2 floats, while
// ours packs the real rows: spread them before the forward transform and
// close them up after the inverse.
bool fftw_real_2d(float* data, int nx, int ny, int direction) {
  const int aligned = fftwf_alignment_of(data) == 0;
  fftwf_plan plan = get_fftw_plan(nx, ny, direction, aligned);
  if (!plan) return false;
  const size_t row = size_t(nx + 2);
  if (direction == 1) {
    for (size_t r = size_t(ny); r-- > 1;)
      std::memmove(data + r * row, data + r * size_t(nx), sizeof(float) * size_t(nx));
    fftwf_execute_dft_r2c(plan, data, reinterpret_cast<fftwf_complex*>(data));
  } else {
    fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(data), data);
    for (size_t r = 1; r < size_t(ny); ++r)
      std::memmove(data + r * size_t(nx), data + r * row, sizeof(float) * size_t(nx));
  }
  return true;
}

}  // namespace
#endif

int fft_real_2d(float* data, int nx, int ny, int direction) {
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

}  // namespace osmira
