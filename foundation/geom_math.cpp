/*
 * Builds, multiplies and applies row-major matrices for row vectors, and recovers a quaternion or
 * heading, pitch and bank from a rotation matrix. Both conversions expect a pure rotation and
 * branch where their usual divisor vanishes.
 */
#include "foundation/geom_math.h"

#include <algorithm>

void identity3(double m[9]) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

void identity4(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

namespace {

// result = a x b for n x n row-major matrices.
template <int n>
void multiply(const double *a, const double *b, double *result) {
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += a[n * r + k] * b[n * k + c];
      result[n * r + c] = s;
    }
}

}  // namespace

void multiply3(const double a[9], const double b[9], double result[9]) {
  multiply<3>(a, b, result);
}

void multiply4(const double a[16], const double b[16], double result[16]) {
  multiply<4>(a, b, result);
}

void transpose3(double m[9]) {
  std::swap(m[1], m[3]);
  std::swap(m[2], m[6]);
  std::swap(m[5], m[7]);
}

void make_translation(double m[16], double x, double y, double z) {
  identity4(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

// The sums go to locals first, so result may be the same object as p.
void transform_point(GeomVector &result, const GeomVector &p, const double m[16]) {
  const double x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  const double y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  const double z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  result = GeomVector(x, y, z);
}

// Each test finds the square of one component, given that those before it are 0, and divides by
// the first one large enough. A half turn about x, with diagonal 1, -1, -1, gives a = 0 and b = 1,
// hence x = 1 and the rest 0.
void matrix_to_quaternion(const double m[9], GeomQuaternion &q) {
  const double eps = 1e-10;
  const double a = (m[0] + m[4] + m[8] + 1.0) / 4.0;
  if (a > eps) {
    q.w = std::sqrt(a);
    const double w4 = 4.0 * q.w;
    q.x = (m[5] - m[7]) / w4;
    q.y = (m[6] - m[2]) / w4;
    q.z = (m[1] - m[3]) / w4;
    return;
  }
  q.w = 0.0;
  const double b = -(m[4] + m[8]) / 2.0;
  if (b > eps) {
    q.x = std::sqrt(b);
    q.y = m[1] / (2.0 * q.x);
    q.z = m[2] / (2.0 * q.x);
    return;
  }
  q.x = 0.0;
  const double c = (1.0 - m[8]) / 2.0;
  if (c > eps) {
    q.y = std::sqrt(c);
    q.z = m[5] / (2.0 * q.y);
    return;
  }
  q.y = 0.0;
  q.z = 1.0;
}

void matrix_to_euler(const double m[9], double &heading, double &pitch, double &bank) {
  const double sp = -m[7];
  // Rounding can push |sp| a hair above 1; the cosine is then 0, not NaN.
  const double cp = std::sqrt(std::max(0.0, 1.0 - sp * sp));
  if (cp > 0.0) {
    heading = std::atan2(m[6] / cp, m[8] / cp);
    pitch = std::atan2(sp, cp);
    bank = std::atan2(m[1] / cp, m[4] / cp);
  } else {
    // At a pitch of straight up or down, heading and bank turn about the same axis, so bank is set
    // to 0 and heading takes the whole turn.
    heading = std::atan2(-m[2], m[5] / sp);
    pitch = std::atan2(sp, 0.0);
    bank = 0.0;
  }
}
