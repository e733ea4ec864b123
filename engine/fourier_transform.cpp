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

// The butterflies' loops over independent sequences carry no dependence
// between iterations.
#if defined(__GNUC__) && !defined(__clang__)
#define OSMIRA_IVDEP _Pragma("GCC ivdep")
#else
#define OSMIRA_IVDEP
#endif

constexpr int kMaxStages = 40;
constexpr int kMaxPlans = 32;
// Lines (or columns) transformed together.  An odd count keeps the
// butterflies' input streams, n * batch / radix floats apart, off a
// power-of-two stride, where they would compete for the same cache sets.
constexpr int kBatch = 9;

// Radix stages of one length and sign (autosorting, decimation in frequency).
struct LinePlan {
  int n = 0;
  int sign = 0;
  int stages = 0;
  int radix[kMaxStages] = {};
  int length[kMaxStages] = {};  // current sequence length at each stage
  C *twiddle[kMaxStages] = {};  // per k < length/p: w^t for t = 1..p-1
  C *roots[kMaxStages] = {};    // odd radix p: exp(sign 2 pi i q / p), q < p
  C *real_twiddle = nullptr;    // exp(sign 2 pi i k / 2n), k = 0..n (real forms)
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

bool ensure_buffers(size_t count) {
  if (count <= g_ws.capacity) return true;
  float *p = static_cast<float *>(std::malloc(sizeof(float) * 4 * count));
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
// im[q + batch j]).
struct Split {
  float *re;
  float *im;
};

// One radix-4 butterfly group: s sequences, inputs sm apart, outputs s
// apart, multiplied by the twiddles w[0..2] when Twiddle.
template <bool Twiddle>
inline void radix4_block(const float *__restrict ar0, const float *__restrict ai0,
                         float *__restrict br0, float *__restrict bi0, size_t s, size_t sm,
                         const C *w, float sg) {
  const float w1r = Twiddle ? w[0].re : 1.0f, w1i = Twiddle ? w[0].im : 0.0f;
  const float w2r = Twiddle ? w[1].re : 1.0f, w2i = Twiddle ? w[1].im : 0.0f;
  const float w3r = Twiddle ? w[2].re : 1.0f, w3i = Twiddle ? w[2].im : 0.0f;
  OSMIRA_IVDEP
  for (size_t q = 0; q < s; ++q) {
    const float x0r = ar0[q], x0i = ai0[q];
    const float x1r = ar0[q + sm], x1i = ai0[q + sm];
    const float x2r = ar0[q + 2 * sm], x2i = ai0[q + 2 * sm];
    const float x3r = ar0[q + 3 * sm], x3i = ai0[q + 3 * sm];
    const float s0r = x0r + x2r, s0i = x0i + x2i;
    const float d0r = x0r - x2r, d0i = x0i - x2i;
    const float s1r = x1r + x3r, s1i = x1i + x3i;
    const float d1r = x1r - x3r, d1i = x1i - x3i;
    const float jr = -sg * d1i, ji = sg * d1r;  // sign * i * d1
    const float y1r = d0r + jr, y1i = d0i + ji;
    const float y2r = s0r - s1r, y2i = s0i - s1i;
    const float y3r = d0r - jr, y3i = d0i - ji;
    br0[q] = s0r + s1r;
    bi0[q] = s0i + s1i;
    if (Twiddle) {
      br0[q + s] = y1r * w1r - y1i * w1i;
      bi0[q + s] = y1r * w1i + y1i * w1r;
      br0[q + 2 * s] = y2r * w2r - y2i * w2i;
      bi0[q + 2 * s] = y2r * w2i + y2i * w2r;
      br0[q + 3 * s] = y3r * w3r - y3i * w3i;
      bi0[q + 3 * s] = y3r * w3i + y3i * w3r;
    } else {
      br0[q + s] = y1r;
      bi0[q + s] = y1i;
      br0[q + 2 * s] = y2r;
      bi0[q + 2 * s] = y2i;
      br0[q + 3 * s] = y3r;
      bi0[q + 3 * s] = y3i;
    }
  }
}

// Transforms `batch` sequences of length p->n held in x, using y as the
// other buffer.  Returns the buffer holding the result in the same form.
Split run_line(const LinePlan *p, Split x, Split y, int batch, C *work) {
  Split a = x, b = y;
  size_t s = size_t(batch);
  const float sg = static_cast<float>(p->sign);
  for (int st = 0; st < p->stages; ++st) {
    const int r = p->radix[st];
    const int m = p->length[st] / r;
    const C *tw = p->twiddle[st];
    const size_t sm = s * size_t(m);
    if (r == 4) {
      // k = 0 has unit twiddles (the whole of the last stage).
      radix4_block<false>(a.re, a.im, b.re, b.im, s, sm, tw, sg);
      for (int k = 1; k < m; ++k)
        radix4_block<true>(a.re + s * k, a.im + s * k, b.re + s * (4 * size_t(k)),
                           b.im + s * (4 * size_t(k)), s, sm, tw + 3 * k, sg);
    } else if (r == 2) {
      for (int k = 0; k < m; ++k) {
        const float wr = tw[k].re, wi = tw[k].im;
        const float *__restrict ar0 = a.re + s * k;
        const float *__restrict ai0 = a.im + s * k;
        float *__restrict br0 = b.re + s * (2 * size_t(k));
        float *__restrict bi0 = b.im + s * (2 * size_t(k));
        OSMIRA_IVDEP
        for (size_t q = 0; q < s; ++q) {
          const float x0r = ar0[q], x0i = ai0[q], x1r = ar0[q + sm], x1i = ai0[q + sm];
          const float dr = x0r - x1r, di = x0i - x1i;
          br0[q] = x0r + x1r;
          bi0[q] = x0i + x1i;
          br0[q + s] = dr * wr - di * wi;
          bi0[q + s] = dr * wi + di * wr;
        }
      }
    } else if (r == 3) {
      // sign * sin(2 pi / 3)
      const float h = sg * 0.866025403784438646763723170752936f;
      for (int k = 0; k < m; ++k) {
        const float w1r = tw[2 * k].re, w1i = tw[2 * k].im;
        const float w2r = tw[2 * k + 1].re, w2i = tw[2 * k + 1].im;
        const float *__restrict ar0 = a.re + s * k;
        const float *__restrict ai0 = a.im + s * k;
        float *__restrict br0 = b.re + s * (3 * size_t(k));
        float *__restrict bi0 = b.im + s * (3 * size_t(k));
        OSMIRA_IVDEP
        for (size_t q = 0; q < s; ++q) {
          const float x0r = ar0[q], x0i = ai0[q];
          const float x1r = ar0[q + sm], x1i = ai0[q + sm];
          const float x2r = ar0[q + 2 * sm], x2i = ai0[q + 2 * sm];
          const float tr = x1r + x2r, ti = x1i + x2i;
          const float ur = x1r - x2r, ui = x1i - x2i;
          const float mr = x0r - 0.5f * tr, mi = x0i - 0.5f * ti;
          const float nr = -h * ui, ni = h * ur;  // sign i sin(2 pi / 3) (x1 - x2)
          const float y1r = mr + nr, y1i = mi + ni;
          const float y2r = mr - nr, y2i = mi - ni;
          br0[q] = x0r + tr;
          bi0[q] = x0i + ti;
          br0[q + s] = y1r * w1r - y1i * w1i;
          bi0[q + s] = y1r * w1i + y1i * w1r;
          br0[q + 2 * s] = y2r * w2r - y2i * w2i;
          bi0[q + 2 * s] = y2r * w2i + y2i * w2r;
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

// The two split buffers of the workspace, each of `count` complex values.
void buffers(size_t count, Split *x, Split *y) {
  x->re = g_ws.buffer;
  x->im = g_ws.buffer + count;
  y->re = g_ws.buffer + 2 * count;
  y->im = g_ws.buffer + 3 * count;
}

// Complex transform along one dimension of length n: the data is
// [outer][n][inner] complex values.  Neighbouring columns (or, when the
// dimension is the fastest, neighbouring lines) are transformed together.
bool complex_dimension(C *data, int n, size_t inner, size_t outer, int sign, C *work) {
  if (n == 1) return true;
  LinePlan *p = get_plan(n, sign);
  if (!p) return false;
  const size_t lines = inner == 1 ? outer : inner;
  const int batch = lines >= size_t(kBatch) ? kBatch : static_cast<int>(lines);
  const size_t cap = size_t(n) * batch;
  if (!ensure_buffers(cap)) return false;
  Split x, y;
  buffers(cap, &x, &y);
  if (inner == 1) {
    for (size_t l0 = 0; l0 < outer; l0 += batch) {
      const int bw = (outer - l0) < size_t(batch) ? static_cast<int>(outer - l0) : batch;
      for (int q = 0; q < bw; ++q) {
        const C *line = data + (l0 + q) * size_t(n);
        for (int j = 0; j < n; ++j) {
          x.re[q + size_t(bw) * j] = line[j].re;
          x.im[q + size_t(bw) * j] = line[j].im;
        }
      }
      const Split res = run_line(p, x, y, bw, work);
      for (int q = 0; q < bw; ++q) {
        C *line = data + (l0 + q) * size_t(n);
        for (int j = 0; j < n; ++j) {
          line[j].re = res.re[q + size_t(bw) * j];
          line[j].im = res.im[q + size_t(bw) * j];
        }
      }
    }
    return true;
  }
  for (size_t o = 0; o < outer; ++o) {
    C *block = data + o * size_t(n) * inner;
    for (size_t c0 = 0; c0 < inner; c0 += batch) {
      const int bw = (inner - c0) < size_t(batch) ? static_cast<int>(inner - c0) : batch;
      for (int j = 0; j < n; ++j) {
        const C *row = block + size_t(j) * inner + c0;
        for (int q = 0; q < bw; ++q) {
          x.re[q + size_t(bw) * j] = row[q].re;
          x.im[q + size_t(bw) * j] = row[q].im;
        }
      }
      const Split res = run_line(p, x, y, bw, work);
      for (int j = 0; j < n; ++j) {
        C *row = block + size_t(j) * inner + c0;
        for (int q = 0; q < bw; ++q) {
          row[q].re = res.re[q + size_t(bw) * j];
          row[q].im = res.im[q + size_t(bw) * j];
        }
      }
    }
  }
  return true;
}

// Plan and buffers of a real-row pass: rows of nx reals as nx/2 complex
// values, transformed `batch` at a time.
struct RealRows {
  LinePlan *p;
  int n;
  int batch;
  Split x, y;
};

bool prepare_real_rows(int nx, size_t rows, int sign, RealRows *rr) {
  rr->n = nx / 2;
  rr->p = get_plan(rr->n, sign);
  rr->batch = rows >= size_t(kBatch) ? kBatch : static_cast<int>(rows);
  const size_t cap = size_t(rr->n) * rr->batch;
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
  const C *w = rr.p->real_twiddle;
  const size_t batches = (rows + batch - 1) / batch;
  for (size_t bi = batches; bi-- > 0;) {
    const size_t r0 = bi * batch;
    const int bw = (rows - r0) < size_t(batch) ? static_cast<int>(rows - r0) : batch;
    for (int q = 0; q < bw; ++q) {
      const float *in = data + (r0 + q) * size_t(nx);
      for (int j = 0; j < n; ++j) {
        rr.x.re[q + size_t(bw) * j] = in[2 * j];
        rr.x.im[q + size_t(bw) * j] = in[2 * j + 1];
      }
    }
    const Split z = run_line(rr.p, rr.x, rr.y, bw, work);
    for (int q = bw; q-- > 0;) {
      C *out = reinterpret_cast<C *>(data + (r0 + q) * size_t(nx + 2));
      const float z0r = z.re[q], z0i = z.im[q];
      for (int k = 1; k <= n / 2; ++k) {
        // Bins k and n - k from Z(k) and Z(n - k):
        // E = (Z(k) + conj Z(n-k)) / 2, O = -i (Z(k) - conj Z(n-k)) / 2.
        const int k2 = n - k;
        const float ar = z.re[q + size_t(bw) * k], ai = z.im[q + size_t(bw) * k];
        const float br = z.re[q + size_t(bw) * k2], bi2 = z.im[q + size_t(bw) * k2];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi2);
        const float orr = 0.5f * (ai + bi2), oi = -0.5f * (ar - br);
        const C wk = w[k], wk2 = w[k2];
        out[k].re = er + (wk.re * orr - wk.im * oi);
        out[k].im = ei + (wk.re * oi + wk.im * orr);
        // Bin n - k: conj(E) + w^(n-k) conj(O).
        out[k2].re = er + (wk2.re * orr + wk2.im * oi);
        out[k2].im = -ei + (-wk2.re * oi + wk2.im * orr);
      }
      out[0].re = z0r + z0i;
      out[0].im = 0.0f;
      out[n].re = z0r - z0i;
      out[n].im = 0.0f;
    }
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
  const C *w = rr.p->real_twiddle;
  for (size_t r0 = 0; r0 < rows; r0 += batch) {
    const int bw = (rows - r0) < size_t(batch) ? static_cast<int>(rows - r0) : batch;
    for (int q = 0; q < bw; ++q) {
      const C *in = reinterpret_cast<const C *>(data + (r0 + q) * size_t(nx + 2));
      for (int k = 0; k < n; ++k) {
        // A = X(k) + conj X(n-k), B = (X(k) - conj X(n-k)) w^k, z = A + i B.
        const C a = in[k];
        const float cr = in[n - k].re, ci = -in[n - k].im;
        const float ar = a.re + cr, ai = a.im + ci;
        const float dr = a.re - cr, di = a.im - ci;
        const float br = dr * w[k].re - di * w[k].im, bi = dr * w[k].im + di * w[k].re;
        rr.x.re[q + size_t(bw) * k] = ar - bi;
        rr.x.im[q + size_t(bw) * k] = ai + br;
      }
    }
    const Split z = run_line(rr.p, rr.x, rr.y, bw, work);
    for (int q = 0; q < bw; ++q) {
      float *out = data + (r0 + q) * size_t(nx);
      for (int j = 0; j < n; ++j) {
        out[2 * j] = z.re[q + size_t(bw) * j];
        out[2 * j + 1] = z.im[q + size_t(bw) * j];
      }
    }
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
