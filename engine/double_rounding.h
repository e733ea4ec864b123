// Values rounded to double (or single) precision where the arithmetic
// keeps more.
// x87 arithmetic (the 32-bit Windows build, for processors without SSE2)
// holds intermediates in 80-bit registers.  A decision that rests on the
// exact double result of a product or sum (a wave number on the edge of a
// cut-off, rounding to an integer by adding 1.5 * 2^52) stores the value
// first, which rounds it as SSE2 arithmetic would have, so that the sea is
// the same.  Elsewhere the value is returned as it is.
#pragma once

namespace osmira {

inline double as_double(double x) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
  volatile double stored = x;
  return stored;
#else
  return x;
#endif
}

inline float as_float(float x) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
  volatile float stored = x;
  return stored;
#else
  return x;
#endif
}

// kx^2 + ky^2, each step rounded to double.
inline double squared_length(double kx, double ky) {
  return as_double(as_double(kx * kx) + as_double(ky * ky));
}

}  // namespace osmira
