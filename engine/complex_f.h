// Single-precision complex number of the engine's spectra.
#pragma once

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
    float r = a.re * b.re - a.im * b.im;
    float i = a.re * b.im + b.re * a.im;
    re = r;
    im = i;
  }
  // this = a / b (no test for a zero divisor)
  void set_quotient(const ComplexF &a, const ComplexF &b) {
    float c = b.re * b.re + b.im * b.im;
    float r = (b.re * a.re + a.im * b.im) / c;
    float i = (b.re * a.im - a.re * b.im) / c;
    re = r;
    im = i;
  }
};

}  // namespace osmira
