// Three-component vectors of the stand-in (renderer, frame runner), as
// plain arrays of float or double.
#pragma once

#include <cmath>

template <class T>
inline T vec3_dot(const T a[3], const T b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <class T>
inline void vec3_cross(const T a[3], const T b[3], T out[3]) {
  T x = a[1] * b[2] - a[2] * b[1];
  T y = a[2] * b[0] - a[0] * b[2];
  T z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

template <class T>
inline void vec3_sub(const T a[3], const T b[3], T out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

// Scales v to unit length; a zero vector stays as it is.
template <class T>
inline void vec3_normalise(T v[3]) {
  T length = std::sqrt(vec3_dot(v, v));
  if (length > 0)
    for (int k = 0; k < 3; ++k) v[k] /= length;
}
