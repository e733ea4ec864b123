/*
 * Checks the vector, quaternion and matrix helpers against small values worked out by hand.
 * Matrices are row by row and multiply row vectors from the right, so in a product the left matrix
 * acts first. Conversions are tried on plain rotations and on the half turns and right-angle pitch
 * where the usual formulas break down.
 */
#include "foundation/geom_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_vec(const GeomVector &v, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void expect_quat(const GeomQuaternion &q, double w, double x, double y, double z,
                 double tol = 1e-12) {
  EXPECT_NEAR(q.w, w, tol);
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
}

// Rotation matrix (row-vector convention) for an angle about one axis.
void rotation_about(int axis, double a, double m[9]) {
  identity3(m);
  const double c = std::cos(a), s = std::sin(a);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  m[3 * i + i] = c;
  m[3 * i + j] = s;
  m[3 * j + i] = -s;
  m[3 * j + j] = c;
}

}  // namespace

TEST(GeomVector, ArithmeticAndNormalize) {
  GeomVector v(3, 0, 4);
  EXPECT_DOUBLE_EQ(v.length(), 5.0);
  v.normalize();
  expect_vec(v, 0.6, 0, 0.8);

  GeomVector zero;
  zero.normalize();  // length 0: unchanged, no NaN
  expect_vec(zero, 0, 0, 0, 0);

  expect_vec(GeomVector(1, 0, 0).cross(0, 1, 0), 0, 0, 1);
  expect_vec(GeomVector(1, 2, 3).cross(4, 5, 6), -3, 6, -3);
  EXPECT_DOUBLE_EQ(GeomVector(1, 2, 3).dot(4, 5, 6), 32.0);
  // These calls return new vectors: (2, 3, 4), then (2, 1, 4), (4, 2, 8) and (1, 0.5, 2).
  expect_vec(GeomVector(1, 2, 3).plus(1, 1, 1).minus(0, 2, 0).scaled(2).divided(4), 1, 0.5, 2);

  GeomVector w(1, 2, 3);
  // Unlike plus, add changes the vector itself and also returns the result.
  GeomVector copy = w.add(1, 1, 1);
  expect_vec(w, 2, 3, 4);
  expect_vec(copy, 2, 3, 4);
  w.divide(2);
  expect_vec(w, 1, 1.5, 2);
  expect_vec(w.negated(), -1, -1.5, -2);
}

TEST(GeomQuaternion, ProductInverseAndParts) {
  // i x j = k, j x i = -k
  expect_quat(GeomQuaternion(0, 1, 0, 0).product(0, 0, 1, 0), 0, 0, 0, 1);
  expect_quat(GeomQuaternion(0, 0, 1, 0).product(0, 1, 0, 0), 0, 0, 0, -1);

  // The squared length is 1 + 4 + 1 + 0.25 = 6.25, so an inverse that only flipped the signs would
  // give 6.25 here instead of 1.
  GeomQuaternion q(1, 2, -1, 0.5);
  expect_quat(q.product(q.inverse()), 1, 0, 0, 0);
  expect_quat(q.divided(2), 0.5, 1, -0.5, 0.25);
  expect_vec(q.vector_part(), 2, -1, 0.5);
}

TEST(GeomMatrix, ProductTransposeTranslation) {
  // The second matrix only reorders columns: the row 1, 2, 3 becomes 3, 1, 2.
  double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0}, r[9];
  multiply3(a, b, r);
  const double expect3[9] = {3, 1, 2, 6, 4, 5, 9, 7, 8};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(r[i], expect3[i]) << i;

  transpose3(a);
  const double at[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(a[i], at[i]) << i;

  // Translation, then a scaling: the row convention applies the left
  // matrix first.
  double t[16], s[16], ts[16];
  make_translation(t, 1, 2, 3);
  identity4(s);
  s[0] = 2;
  s[5] = 3;
  s[10] = 4;
  // The point (1, 1, 1) moves to (2, 3, 4) and is then scaled to (4, 9, 16); the other order would
  // give (3, 5, 7).
  multiply4(t, s, ts);
  GeomVector p;
  transform_point(p, GeomVector(1, 1, 1), ts);
  expect_vec(p, 4, 9, 16);
}

TEST(GeomMatrix, MatrixToQuaternionBranches) {
  double m[9];
  GeomQuaternion q;
  identity3(m);
  matrix_to_quaternion(m, q);
  expect_quat(q, 1, 0, 0, 0);

  // For a half turn the diagonal adds up to -1 and w is 0, so the conversion cannot divide by w.
  // The three matrices each make a different diagonal entry the largest.
  const double half_x[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  matrix_to_quaternion(half_x, q);
  expect_quat(q, 0, 1, 0, 0);

  const double half_y[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  matrix_to_quaternion(half_y, q);
  expect_quat(q, 0, 0, 1, 0);

  const double half_z[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  matrix_to_quaternion(half_z, q);
  expect_quat(q, 0, 0, 0, 1);

  // A general rotation: the quaternion rotates like the matrix.
  rotation_about(1, 0.7, m);
  matrix_to_quaternion(m, q);
  // A quaternion holds half the angle, 0.35 for 0.7. The sign of y is left open by the fabs.
  EXPECT_NEAR(q.w, std::cos(0.35), 1e-12);
  EXPECT_NEAR(std::fabs(q.y), std::sin(0.35), 1e-12);
  EXPECT_NEAR(q.x, 0, 1e-12);
  EXPECT_NEAR(q.z, 0, 1e-12);
}

TEST(GeomMatrix, MatrixToEuler) {
  double m[9], h, p, b;
  identity3(m);
  matrix_to_euler(m, h, p, b);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(b, 0.0);

  // Heading alone about the up axis.
  rotation_about(1, 0.4, m);
  matrix_to_euler(m, h, p, b);
  EXPECT_NEAR(std::fabs(h), 0.4, 1e-12);
  EXPECT_NEAR(p, 0, 1e-12);
  EXPECT_NEAR(b, 0, 1e-12);

  // m21 = -1: the degenerate branch, pitch +90 degrees.
  const double up[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  matrix_to_euler(up, h, p, b);
  EXPECT_NEAR(p, M_PI / 2, 1e-12);
  EXPECT_EQ(b, 0.0);

  // A sine a rounding step beyond 1 still gives finite angles.
  const double over[9] = {1, 0, 0, 0, 0, 1, 0, -(1.0 + 1e-15), 0};
  matrix_to_euler(over, h, p, b);
  EXPECT_TRUE(std::isfinite(h) && std::isfinite(p) && std::isfinite(b));
}

TEST(GeomAxes, HostEngineConversion) {
  // Engine x is host z, engine y is minus host x and engine z is host y; the second check shows
  // that the two conversions undo each other.
  expect_vec(host_to_engine(GeomVector(1, 2, 3)), 3, -1, 2);
  expect_vec(engine_to_host(host_to_engine(GeomVector(1, 2, 3))), 1, 2, 3);
}
