#include "engine/fourier_transform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/complex_f.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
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

inline C cmul(C a, C b) {
  C r;
  r.re = a.re * b.re - a.im * b.im;
  r.im = a.re * b.im + a.im * b.re;
  return r;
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

#if defined(__SSE2__)
struct V4 {
  __m128 v;
};
inline V4 load4(const float *p) { return {_mm_load_ps(p)}; }
inline void store4(float *p, V4 a) { _mm_store_ps(p, a.v); }
inline V4 splat(float f) { return {_mm_set1_ps(f)}; }
inline V4 operator+(V4 a, V4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline V4 operator-(V4 a, V4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline V4 operator*(V4 a, V4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline V4 zero4() { return {_mm_setzero_ps()}; }
inline V4 neg(V4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
#else
struct V4 {
  float f[4];
};
inline V4 load4(const float *p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void store4(float *p, V4 a) {
  for (int i = 0; i < 4; ++i) p[i] = a.f[i];
}
inline V4 splat(float f) { return {{f, f, f, f}}; }
inline V4 operator+(V4 a, V4 b) {
  return {{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}};
}
inline V4 operator-(V4 a, V4 b) {
  return {{a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2], a.f[3] - b.f[3]}};
}
inline V4 operator*(V4 a, V4 b) {
  return {{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], a.f[3] * b.f[3]}};
}
inline V4 zero4() { return splat(0.0f); }
inline V4 neg(V4 a) { return {{-a.f[0], -a.f[1], -a.f[2], -a.f[3]}}; }
#endif

// Four lanes of complex values, and their product with one complex value.
struct CV {
  V4 re, im;
};
inline CV cload(Split a, size_t at) { return {load4(a.re + at), load4(a.im + at)}; }
inline void cstore(Split a, size_t at, CV v) {
  store4(a.re + at, v.re);
  store4(a.im + at, v.im);
}
inline CV operator+(CV a, CV b) { return {a.re + b.re, a.im + b.im}; }
inline CV operator-(CV a, CV b) { return {a.re - b.re, a.im - b.im}; }
inline CV twiddled(CV y, V4 wr, V4 wi) { return {y.re * wr - y.im * wi, y.re * wi + y.im * wr}; }

// One radix-4 butterfly group: s sequences, inputs sm apart, outputs s
// apart, multiplied by the twiddles w[0..2] when Twiddle.
template <bool Twiddle, int Sign>
inline void radix4_block(Split a, size_t ia, Split b, size_t ib, size_t s, size_t sm,
                         const float *w) {
  for (size_t q = 0; q < s; q += 4) {
    const CV x0 = cload(a, ia + q), x1 = cload(a, ia + q + sm);
    const CV x2 = cload(a, ia + q + 2 * sm), x3 = cload(a, ia + q + 3 * sm);
    const CV s0 = x0 + x2, d0 = x0 - x2, s1 = x1 + x3, d1 = x1 - x3;
    // sign * i * d1
    const CV j = Sign > 0 ? CV{neg(d1.im), d1.re} : CV{d1.im, neg(d1.re)};
    const CV y1 = d0 + j, y2 = s0 - s1, y3 = d0 - j;
    cstore(b, ib + q, s0 + s1);
    if (Twiddle) {
      cstore(b, ib + q + s, twiddled(y1, load4(w), load4(w + 4)));
      cstore(b, ib + q + 2 * s, twiddled(y2, load4(w + 8), load4(w + 12)));
      cstore(b, ib + q + 3 * s, twiddled(y3, load4(w + 16), load4(w + 20)));
    } else {
      cstore(b, ib + q + s, y1);
      cstore(b, ib + q + 2 * s, y2);
      cstore(b, ib + q + 3 * s, y3);
    }
  }
}

// Passes [from, to) of the transform of `batch` (a multiple of four)
// sequences of length p->n held in x, using y as the other buffer; the
// passes before `from` have been made.  Returns the buffer holding the
// result in the same form.
Split run_passes(const LinePlan *p, Split x, Split y, int batch, C *work, int from, int to) {
  Split a = x, b = y;
  size_t s = size_t(batch);
  for (int st = 0; st < from; ++st) s *= size_t(p->radix[st]);
  const float sg = static_cast<float>(p->sign);
  for (int st = from; st < to; ++st) {
    const int r = p->radix[st];
    const int m = p->length[st] / r;
    const C *tw = p->twiddle[st];
    const size_t sm = s * size_t(m);
    if (r == 4) {
      // k = 0 has unit twiddles (the whole of the last stage).
      const float *w4 = p->lanes[st];
      if (p->sign > 0) {
        radix4_block<false, 1>(a, 0, b, 0, s, sm, w4);
        for (int k = 1; k < m; ++k)
          radix4_block<true, 1>(a, s * k, b, s * (4 * size_t(k)), s, sm, w4 + 24 * size_t(k));
      } else {
        radix4_block<false, -1>(a, 0, b, 0, s, sm, w4);
        for (int k = 1; k < m; ++k)
          radix4_block<true, -1>(a, s * k, b, s * (4 * size_t(k)), s, sm, w4 + 24 * size_t(k));
      }
    } else if (r == 2) {
      for (int k = 0; k < m; ++k) {
        const V4 wr = splat(tw[k].re), wi = splat(tw[k].im);
        const size_t ia = s * k, ib = s * (2 * size_t(k));
        for (size_t q = 0; q < s; q += 4) {
          const CV x0 = cload(a, ia + q), x1 = cload(a, ia + q + sm);
          cstore(b, ib + q, x0 + x1);
          cstore(b, ib + q + s, twiddled(x0 - x1, wr, wi));
        }
      }
    } else if (r == 3) {
      // sign * sin(2 pi / 3)
      const float h = sg * 0.866025403784438646763723170752936f;
      const V4 half = splat(0.5f), nh = splat(-h), ph = splat(h);
      for (int k = 0; k < m; ++k) {
        const V4 w1r = splat(tw[2 * k].re), w1i = splat(tw[2 * k].im);
        const V4 w2r = splat(tw[2 * k + 1].re), w2i = splat(tw[2 * k + 1].im);
        const size_t ia = s * k, ib = s * (3 * size_t(k));
        for (size_t q = 0; q < s; q += 4) {
          const CV x0 = cload(a, ia + q), x1 = cload(a, ia + q + sm);
          const CV x2 = cload(a, ia + q + 2 * sm);
          const CV t = x1 + x2, u = x1 - x2;
          const CV mid = {x0.re - half * t.re, x0.im - half * t.im};
          const CV n = {nh * u.im, ph * u.re};  // sign i sin(2 pi / 3) (x1 - x2)
          cstore(b, ib + q, x0 + t);
          cstore(b, ib + q + s, twiddled(mid + n, w1r, w1i));
          cstore(b, ib + q + 2 * s, twiddled(mid - n, w2r, w2i));
        }
      }
    } else {
      const C *roots = p->roots[st];
      for (int k = 0; k < m; ++k) {
        const C *twk = tw + size_t(k) * (r - 1);
        for (size_t q = 0; q < s; ++q) {
          for (int j = 0; j < r; ++j) {
            const size_t at = q + s * k + sm * size_t(j);
            work[j].re = a.re[at];
            work[j].im = a.im[at];
          }
          for (int t = 0; t < r; ++t) {
            float sr = 0.0f, si = 0.0f;
            int idx = 0;
            for (int j = 0; j < r; ++j) {
              const C &rt = roots[idx];
              sr += work[j].re * rt.re - work[j].im * rt.im;
              si += work[j].re * rt.im + work[j].im * rt.re;
              idx += t;
              if (idx >= r) idx -= r;
            }
            C out;
            out.re = sr;
            out.im = si;
            if (t > 0) out = cmul(out, twk[t - 1]);
            const size_t to = q + s * (size_t(r) * k + t);
            b.re[to] = out.re;
            b.im[to] = out.im;
          }
        }
      }
    }
    Split tmp = a;
    a = b;
    b = tmp;
    s *= size_t(r);
  }
  return a;
}

// Every pass.
Split run_line(const LinePlan *p, Split x, Split y, int batch, C *work) {
  return run_passes(p, x, y, batch, work, 0, p->stages);
}

// Four neighbouring complex values where they lie (interleaved), as lanes.
inline CV load_lanes(const C *at) {
  const float *f = reinterpret_cast<const float *>(at);
#if defined(__SSE2__)
  const __m128 lo = _mm_loadu_ps(f), hi = _mm_loadu_ps(f + 4);
  return {{_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))},
          {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))}};
#else
  return {{{f[0], f[2], f[4], f[6]}}, {{f[1], f[3], f[5], f[7]}}};
#endif
}

inline void store_lanes(C *at, CV v) {
  float *f = reinterpret_cast<float *>(at);
#if defined(__SSE2__)
  _mm_storeu_ps(f, _mm_unpacklo_ps(v.re.v, v.im.v));
  _mm_storeu_ps(f + 4, _mm_unpackhi_ps(v.re.v, v.im.v));
#else
  for (int l = 0; l < 4; ++l) {
    f[2 * l] = v.re.f[l];
    f[2 * l + 1] = v.im.f[l];
  }
#endif
}

// The radix-4 butterfly of the passes above.
template <int Sign>
inline void butterfly4(CV x0, CV x1, CV x2, CV x3, CV *y) {
  const CV s0 = x0 + x2, d0 = x0 - x2, s1 = x1 + x3, d1 = x1 - x3;
  const CV j = Sign > 0 ? CV{neg(d1.im), d1.re} : CV{d1.im, neg(d1.re)};
  y[0] = s0 + s1;
  y[1] = d0 + j;
  y[2] = s0 - s1;
  y[3] = d0 - j;
}

// A transform of `lanes` neighbouring columns read and written where they
// lie (element e of column q at first[e * step + q]): the first pass reads
// the columns and the last writes them, with the same operations as
// split_columns, run_line and join_columns.  Only for a first pass of
// radix 4 and a last of radix 4 or 2, at least two passes.
bool columns_in_place(const LinePlan *p) {
  const int last = p->radix[p->stages - 1];
  return p->stages >= 2 && p->radix[0] == 4 && (last == 4 || last == 2);
}

template <int Sign>
void transform_columns_in_place(const LinePlan *p, C *first, size_t step, int lanes, Split x,
                                Split y, C *work) {
  const size_t s = size_t(lanes);
  const int m = p->length[0] / 4;
  for (int k = 0; k < m; ++k) {
    const float *w = p->lanes[0] + 24 * size_t(k);
    const size_t ib = s * (4 * size_t(k));
    for (size_t q = 0; q < s; q += 4) {
      CV out[4];
      butterfly4<Sign>(load_lanes(first + size_t(k) * step + q),
                       load_lanes(first + size_t(k + m) * step + q),
                       load_lanes(first + size_t(k + 2 * m) * step + q),
                       load_lanes(first + size_t(k + 3 * m) * step + q), out);
      cstore(x, ib + q, out[0]);
      if (k == 0) {
        cstore(x, ib + q + s, out[1]);
        cstore(x, ib + q + 2 * s, out[2]);
        cstore(x, ib + q + 3 * s, out[3]);
      } else {
        cstore(x, ib + q + s, twiddled(out[1], load4(w), load4(w + 4)));
        cstore(x, ib + q + 2 * s, twiddled(out[2], load4(w + 8), load4(w + 12)));
        cstore(x, ib + q + 3 * s, twiddled(out[3], load4(w + 16), load4(w + 20)));
      }
    }
  }
  Split y1 = y, x1 = x;
  const Split a = run_passes(p, x1, y1, lanes, work, 1, p->stages - 1);
  // The last pass (one group, length r): element e0 + t n / r of every
  // column from the lanes of a.
  const int r = p->radix[p->stages - 1];
  const int rest = p->n / r;
  const size_t sm = s * size_t(rest);
  if (r == 4) {
    for (int e = 0; e < rest; ++e)
      for (size_t l = 0; l < s; l += 4) {
        const size_t q = s * size_t(e) + l;
        CV out[4];
        butterfly4<Sign>(cload(a, q), cload(a, q + sm), cload(a, q + 2 * sm), cload(a, q + 3 * sm),
                         out);
        for (int t = 0; t < 4; ++t) store_lanes(first + size_t(e + t * rest) * step + l, out[t]);
      }
  } else {
    const C *tw = p->twiddle[p->stages - 1];
    const V4 wr = splat(tw[0].re), wi = splat(tw[0].im);
    for (int e = 0; e < rest; ++e)
      for (size_t l = 0; l < s; l += 4) {
        const size_t q = s * size_t(e) + l;
        const CV x0 = cload(a, q), x1 = cload(a, q + sm);
        store_lanes(first + size_t(e) * step + l, x0 + x1);
        store_lanes(first + size_t(e + rest) * step + l, twiddled(x0 - x1, wr, wi));
      }
  }
}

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

int round_up4(int n) { return (n + 3) & ~3; }

// Moves between interleaved complex values and split form.  A row of
// interleaved values (rows `step` complex values apart, `rows` of them, a
// multiple of four) and a split buffer of `count` values per row: element
// k of row q is at (re, im)[q + batch k].
#if defined(__SSE2__)
// Four rows of two complex values each <-> two rows of the split buffer.
inline void split_four_rows(const float *const rows[4], size_t k, Split to, size_t at,
                            size_t batch) {
  __m128 r0 = _mm_loadu_ps(rows[0] + 2 * k), r1 = _mm_loadu_ps(rows[1] + 2 * k);
  __m128 r2 = _mm_loadu_ps(rows[2] + 2 * k), r3 = _mm_loadu_ps(rows[3] + 2 * k);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  _mm_store_ps(to.re + at, r0);
  _mm_store_ps(to.im + at, r1);
  _mm_store_ps(to.re + at + batch, r2);
  _mm_store_ps(to.im + at + batch, r3);
}
inline void join_four_rows(Split from, size_t at, size_t batch, float *const rows[4], size_t k) {
  __m128 r0 = _mm_load_ps(from.re + at), r1 = _mm_load_ps(from.im + at);
  __m128 r2 = _mm_load_ps(from.re + at + batch), r3 = _mm_load_ps(from.im + at + batch);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  _mm_storeu_ps(rows[0] + 2 * k, r0);
  _mm_storeu_ps(rows[1] + 2 * k, r1);
  _mm_storeu_ps(rows[2] + 2 * k, r2);
  _mm_storeu_ps(rows[3] + 2 * k, r3);
}
#endif

// Rows q < bw of interleaved values (row q at rows[q]) into split form,
// count values each; rows bw to batch are zero.
void split_rows(const float *const *rows, int bw, int batch, size_t count, Split to) {
  for (int q0 = 0; q0 < batch; q0 += 4) {
    if (q0 + 4 <= bw) {
      size_t k = 0;
#if defined(__SSE2__)
      const float *four[4] = {rows[q0], rows[q0 + 1], rows[q0 + 2], rows[q0 + 3]};
      for (; k + 2 <= count; k += 2) split_four_rows(four, k, to, q0 + size_t(batch) * k, batch);
#endif
      for (; k < count; ++k)
        for (int q = q0; q < q0 + 4; ++q) {
          to.re[q + size_t(batch) * k] = rows[q][2 * k];
          to.im[q + size_t(batch) * k] = rows[q][2 * k + 1];
        }
      continue;
    }
    for (size_t k = 0; k < count; ++k)
      for (int q = q0; q < q0 + 4; ++q) {
        to.re[q + size_t(batch) * k] = q < bw ? rows[q][2 * k] : 0.0f;
        to.im[q + size_t(batch) * k] = q < bw ? rows[q][2 * k + 1] : 0.0f;
      }
  }
}

// The reverse: rows q < bw of split form back to interleaved values.
void join_rows(Split from, int bw, int batch, size_t count, float *const *rows) {
  for (int q0 = 0; q0 < bw; q0 += 4) {
    if (q0 + 4 <= bw) {
      size_t k = 0;
#if defined(__SSE2__)
      float *four[4] = {rows[q0], rows[q0 + 1], rows[q0 + 2], rows[q0 + 3]};
      for (; k + 2 <= count; k += 2) join_four_rows(from, q0 + size_t(batch) * k, batch, four, k);
#endif
      for (; k < count; ++k)
        for (int q = q0; q < q0 + 4; ++q) {
          rows[q][2 * k] = from.re[q + size_t(batch) * k];
          rows[q][2 * k + 1] = from.im[q + size_t(batch) * k];
        }
      continue;
    }
    for (size_t k = 0; k < count; ++k)
      for (int q = q0; q < bw; ++q) {
        rows[q][2 * k] = from.re[q + size_t(batch) * k];
        rows[q][2 * k + 1] = from.im[q + size_t(batch) * k];
      }
  }
}

// Neighbouring columns: `bw` complex values from each of `n` rows `step`
// complex values apart, into split form (batch lanes, the rest zero), and
// back.
void split_columns(const C *first, size_t step, int n, int bw, int batch, Split to) {
  for (int j = 0; j < n; ++j) {
    const float *row = reinterpret_cast<const float *>(first + size_t(j) * step);
    float *re = to.re + size_t(batch) * j, *im = to.im + size_t(batch) * j;
    int q = 0;
#if defined(__SSE2__)
    for (; q + 4 <= bw; q += 4) {
      const __m128 lo = _mm_loadu_ps(row + 2 * q), hi = _mm_loadu_ps(row + 2 * q + 4);
      _mm_store_ps(re + q, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_store_ps(im + q, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; q < bw; ++q) {
      re[q] = row[2 * q];
      im[q] = row[2 * q + 1];
    }
    for (; q < batch; ++q) re[q] = im[q] = 0.0f;
  }
}

void join_columns(Split from, int n, int bw, int batch, C *first, size_t step) {
  for (int j = 0; j < n; ++j) {
    float *row = reinterpret_cast<float *>(first + size_t(j) * step);
    const float *re = from.re + size_t(batch) * j, *im = from.im + size_t(batch) * j;
    int q = 0;
#if defined(__SSE2__)
    for (; q + 4 <= bw; q += 4) {
      const __m128 r = _mm_load_ps(re + q), i = _mm_load_ps(im + q);
      _mm_storeu_ps(row + 2 * q, _mm_unpacklo_ps(r, i));
      _mm_storeu_ps(row + 2 * q + 4, _mm_unpackhi_ps(r, i));
    }
#endif
    for (; q < bw; ++q) {
      row[2 * q] = re[q];
      row[2 * q + 1] = im[q];
    }
  }
}

// Complex transform along one dimension of length n: the data is
// [outer][n][inner] complex values.  Neighbouring columns (or, when the
// dimension is the fastest, neighbouring lines) are transformed together.
bool complex_dimension(C *data, int n, size_t inner, size_t outer, int sign, C *work) {
  if (n == 1) return true;
  LinePlan *p = get_plan(n, sign);
  if (!p) return false;
  const size_t lines = inner == 1 ? outer : inner;
  const int limit = inner == 1 ? kRowBatch : kColumnBatch;
  const int batch = lines >= size_t(limit) ? limit : round_up4(static_cast<int>(lines));
  const size_t cap = size_t(n) * batch;
  if (!ensure_buffers(cap)) return false;
  Split x, y;
  buffers(cap, &x, &y);
  if (inner == 1) {
    const float *in[kRowBatch];
    float *out[kRowBatch];
    for (size_t l0 = 0; l0 < outer; l0 += batch) {
      const int bw = (outer - l0) < size_t(batch) ? static_cast<int>(outer - l0) : batch;
      for (int q = 0; q < bw; ++q) {
        out[q] = reinterpret_cast<float *>(data + (l0 + q) * size_t(n));
        in[q] = out[q];
      }
      split_rows(in, bw, batch, size_t(n), x);
      join_rows(run_line(p, x, y, batch, work), bw, batch, size_t(n), out);
    }
    return true;
  }
  for (size_t o = 0; o < outer; ++o) {
    C *block = data + o * size_t(n) * inner;
    for (size_t c0 = 0; c0 < inner; c0 += batch) {
      const int bw = (inner - c0) < size_t(batch) ? static_cast<int>(inner - c0) : batch;
      const int lanes = round_up4(bw);
      if (bw == lanes && columns_in_place(p)) {
        if (sign > 0)
          transform_columns_in_place<1>(p, block + c0, inner, lanes, x, y, work);
        else
          transform_columns_in_place<-1>(p, block + c0, inner, lanes, x, y, work);
        continue;
      }
      split_columns(block + c0, inner, n, bw, lanes, x);
      join_columns(run_line(p, x, y, lanes, work), n, bw, lanes, block + c0, inner);
    }
  }
  return true;
}

// Plan and buffers of a real-row pass: rows of nx reals as nx/2 complex
// values, transformed `batch` at a time (room for nx/2 + 1 values each).
struct RealRows {
  LinePlan *p;
  int n;
  int batch;
  Split x, y;
};

bool prepare_real_rows(int nx, size_t rows, int sign, RealRows *rr) {
  rr->n = nx / 2;
  rr->p = get_plan(rr->n, sign);
  rr->batch = rows >= size_t(kRowBatch) ? kRowBatch : round_up4(static_cast<int>(rows));
  const size_t cap = size_t(rr->n + 1) * rr->batch;
  if (!rr->p || !ensure_real_twiddle(rr->p) || !ensure_buffers(cap)) return false;
  buffers(cap, &rr->x, &rr->y);
  return true;
}

// Real rows of length nx (packed, row stride nx) to half spectra (row stride
// nx/2 + 1 complex), for `rows` rows.  The rows are taken in batches from
// the last: each output row reaches only into its own and later rows.
bool real_forward_rows(float *data, int nx, size_t rows, int sign, C *work) {
  RealRows rr;
  if (!prepare_real_rows(nx, rows, sign, &rr)) return false;
  const int n = rr.n, batch = rr.batch;
  const size_t sb = size_t(batch);
  const C *w = rr.p->real_twiddle;
  const size_t batches = (rows + batch - 1) / batch;
  const float *in[kRowBatch];
  float *out[kRowBatch];
  const V4 half = splat(0.5f), nhalf = splat(-0.5f);
  for (size_t bi = batches; bi-- > 0;) {
    const size_t r0 = bi * batch;
    const int bw = (rows - r0) < size_t(batch) ? static_cast<int>(rows - r0) : batch;
    for (int q = 0; q < bw; ++q) {
      in[q] = data + (r0 + q) * size_t(nx);
      out[q] = data + (r0 + q) * size_t(nx + 2);
    }
    split_rows(in, bw, batch, size_t(n), rr.x);
    const Split z = run_line(rr.p, rr.x, rr.y, batch, work);
    const Split o = z.re == rr.x.re ? rr.y : rr.x;
    for (int k = 1; k <= n / 2; ++k) {
      // Bins k and n - k from Z(k) and Z(n - k):
      // E = (Z(k) + conj Z(n-k)) / 2, O = -i (Z(k) - conj Z(n-k)) / 2.
      const int k2 = n - k;
      const V4 wr = splat(w[k].re), wi = splat(w[k].im);
      const V4 w2r = splat(w[k2].re), w2i = splat(w[k2].im), nw2r = splat(-w[k2].re);
      for (size_t q = 0; q < sb; q += 4) {
        const CV a = cload(z, q + sb * k), b = cload(z, q + sb * k2);
        const V4 er = half * (a.re + b.re), ei = half * (a.im - b.im);
        const V4 orr = half * (a.im + b.im), oi = nhalf * (a.re - b.re);
        cstore(o, q + sb * k, {er + (wr * orr - wi * oi), ei + (wr * oi + wi * orr)});
        // Bin n - k: conj(E) + w^(n-k) conj(O).
        cstore(o, q + sb * k2,
               {er + (w2r * orr + w2i * oi), (zero4() - ei) + (nw2r * oi + w2i * orr)});
      }
    }
    for (size_t q = 0; q < sb; q += 4) {
      const CV z0 = cload(z, q);
      cstore(o, q, {z0.re + z0.im, zero4()});
      cstore(o, q + sb * n, {z0.re - z0.im, zero4()});
    }
    join_rows(o, bw, batch, size_t(n + 1), out);
  }
  return true;
}

// Half spectra (row stride nx/2 + 1 complex) back to packed real rows, in
// batches from the first: each output row reaches only into its own and
// earlier rows.
bool real_inverse_rows(float *data, int nx, size_t rows, int sign, C *work) {
  RealRows rr;
  if (!prepare_real_rows(nx, rows, sign, &rr)) return false;
  const int n = rr.n, batch = rr.batch;
  const size_t sb = size_t(batch);
  const C *w = rr.p->real_twiddle;
  const float *in[kRowBatch];
  float *out[kRowBatch];
  for (size_t r0 = 0; r0 < rows; r0 += batch) {
    const int bw = (rows - r0) < size_t(batch) ? static_cast<int>(rows - r0) : batch;
    for (int q = 0; q < bw; ++q) {
      in[q] = data + (r0 + q) * size_t(nx + 2);
      out[q] = data + (r0 + q) * size_t(nx);
    }
    split_rows(in, bw, batch, size_t(n + 1), rr.y);
    for (int k = 0; k < n; ++k) {
      // A = X(k) + conj X(n-k), B = (X(k) - conj X(n-k)) w^k, z = A + i B.
      const V4 wr = splat(w[k].re), wi = splat(w[k].im);
      for (size_t q = 0; q < sb; q += 4) {
        const CV a = cload(rr.y, q + sb * k), c = cload(rr.y, q + sb * (n - k));
        const V4 ar = a.re + c.re, ai = a.im - c.im;
        const V4 dr = a.re - c.re, di = a.im + c.im;
        const V4 br = dr * wr - di * wi, bi = dr * wi + di * wr;
        cstore(rr.x, q + sb * k, {ar - bi, ai + br});
      }
    }
    join_rows(run_line(rr.p, rr.x, rr.y, batch, work), bw, batch, size_t(n), out);
  }
  return true;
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
        const float re = 0.5f * (a[0] + b[0]), im = 0.5f * (a[1] - b[1]);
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
  // The edge planes are made symmetric once the first dimension runs.
  size_t inner = half * rows;
  size_t outer = 1;
  for (int d = ndim - 1; d >= 1; --d) {
    if (!dimension_allowed(dims[d], work, work_limit)) return 0;
    if (d == ndim - 1) make_edges_symmetric(data, dims, ndim);
    inner /= size_t(dims[d]);
    if (!complex_dimension(cdata, dims[d], inner, outer, sign, cwork)) return 0;
    outer *= size_t(dims[d]);
  }
  if (!dimension_allowed(nx, work, work_limit)) return 0;
  if (ndim == 1) make_edges_symmetric(data, dims, ndim);
  if (!real_inverse_rows(data, nx, rows, sign, cwork)) return 0;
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
