// Small double-precision geometry: 3-vectors, quaternions, 3x3 and 4x4
// row-major matrices, and the conversions from a rotation matrix to a
// quaternion and to heading, pitch and bank.
//
// Matrices are plain arrays: a 3x3 matrix is 9 doubles with element (r, c) at
// 3r + c, a 4x4 matrix 16 doubles with element (r, c) at 4r + c.  Points are
// row vectors multiplied from the left, so a translation is the fourth row.
//
// Axis convention: a host point (x, y, z) with y up is the engine point
// (z, -x, y) with the third axis up.
#pragma once

#include <cmath>

struct GeomVector {
  double x = 0.0, y = 0.0, z = 0.0;

  GeomVector() = default;
  GeomVector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

  GeomVector plus(double ax, double ay, double az) const { return {x + ax, y + ay, z + az}; }
  GeomVector plus(const GeomVector &v) const { return plus(v.x, v.y, v.z); }
  GeomVector minus(double ax, double ay, double az) const { return {x - ax, y - ay, z - az}; }
  GeomVector minus(const GeomVector &v) const { return minus(v.x, v.y, v.z); }
  GeomVector scaled(double s) const { return {x * s, y * s, z * s}; }
  GeomVector divided(double s) const { return {x / s, y / s, z / s}; }
  GeomVector negated() const { return {-x, -y, -z}; }

  double dot(double ax, double ay, double az) const { return x * ax + y * ay + z * az; }
  double dot(const GeomVector &v) const { return dot(v.x, v.y, v.z); }

  // this x (ax, ay, az)
  GeomVector cross(double ax, double ay, double az) const {
    return {y * az - z * ay, z * ax - x * az, x * ay - y * ax};
  }
  GeomVector cross(const GeomVector &v) const { return cross(v.x, v.y, v.z); }

  double length() const { return std::sqrt(x * x + y * y + z * z); }

  // In place; a vector of length 0 is left as it is.
  void normalize() {
    const double len = length();
    if (len > 0.0) {
      x /= len;
      y /= len;
      z /= len;
    }
  }

  // In place; each returns a copy of the result.
  GeomVector add(double ax, double ay, double az) {
    x += ax;
    y += ay;
    z += az;
    return *this;
  }
  GeomVector add(const GeomVector &v) { return add(v.x, v.y, v.z); }
  GeomVector divide(double s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
};

struct GeomQuaternion {
  double w = 1.0, x = 0.0, y = 0.0, z = 0.0;  // w is the scalar part

  GeomQuaternion() = default;
  GeomQuaternion(double aw, double ax, double ay, double az) : w(aw), x(ax), y(ay), z(az) {}

  // Hamilton product this x (w2, x2, y2, z2).
  GeomQuaternion product(double w2, double x2, double y2, double z2) const {
    return {w * w2 - x * x2 - y * y2 - z * z2, w * x2 + x * w2 + y * z2 - z * y2,
            w * y2 - x * z2 + y * w2 + z * x2, w * z2 + x * y2 - y * x2 + z * w2};
  }
  GeomQuaternion product(const GeomQuaternion &q) const { return product(q.w, q.x, q.y, q.z); }

  // Conjugate over the squared norm; the caller never passes a zero
  // quaternion (rotation quaternions have norm 1).
  GeomQuaternion inverse() const {
    const double n = w * w + x * x + y * y + z * z;
    return {w / n, -x / n, -y / n, -z / n};
  }
  GeomQuaternion divided(double s) const { return {w / s, x / s, y / s, z / s}; }
  double dot(const GeomQuaternion &q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
  GeomVector vector_part() const { return {x, y, z}; }
};

void identity3(double m[9]);
void identity4(double m[16]);
// result = a x b; result must not share storage with a or b.
void multiply3(const double a[9], const double b[9], double result[9]);
void multiply4(const double a[16], const double b[16], double result[16]);
void transpose3(double m[9]);
// The 4x4 identity with the fourth row (x, y, z, 1).
void make_translation(double m[16], double x, double y, double z);
// result = (point, 1) x matrix, without a perspective division.
void transform_point(GeomVector &result, const GeomVector &point, const double m[16]);
void matrix_to_quaternion(const double m[9], GeomQuaternion &result);
// Heading, pitch and bank in radians.
void matrix_to_euler(const double m[9], double &heading, double &pitch, double &bank);

// The two directions of the axis convention.
inline GeomVector host_to_engine(const GeomVector &p) { return {p.z, -p.x, p.y}; }
inline GeomVector engine_to_host(const GeomVector &p) { return {-p.y, p.z, p.x}; }
