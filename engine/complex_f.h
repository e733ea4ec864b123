// Single-precision complex number of the engine's spectra.  Each product,
// sum and quotient is rounded to single precision (as_float), also where
// the arithmetic would keep more (the x87's registers).
#pragma once

#include "engine/double_rounding.h"

namespace osmira {

struct ComplexF {
  float re;
  float im;

  void set_zero() {
    re = 0.0f;
    im = 0.0f;
  }
  void set(float r, float i) {
    re = r;
    im = i;
  }
  // this = a * b
  void set_product(const ComplexF &a, const ComplexF &b) {
    float r = as_float(as_float(a.re * b.re) - as_float(a.im * b.im));
    float i = as_float(as_float(a.re * b.im) + as_float(b.re * a.im));
    re = r;
    im = i;
  }
  // this = a / b (no test for a zero divisor)
  void set_quotient(const ComplexF &a, const ComplexF &b) {
    float c = as_float(as_float(b.re * b.re) + as_float(b.im * b.im));
    float r = as_float(as_float(as_float(b.re * a.re) + as_float(a.im * b.im)) / c);
    float i = as_float(as_float(as_float(b.re * a.im) - as_float(a.re * b.im)) / c);
    re = r;
    im = i;
  }
};

}  // namespace osmira
