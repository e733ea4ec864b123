#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/pg_grid.h"
#include "engine/pg_grid_multi.h"
#include "tests/engine/diagnostic_capture.h"

using osmira::AuxGrid;
using osmira::GridParams;
using osmira::PGGrid;
using osmira::PGGridMulti;
using osmira_test::DiagnosticCapture;

namespace {

const double kInf = 99999999.0;
const int32_t kNoSkip = 0;
const int32_t kSkip = 1;

void fill(float *d, int nx, int ny, const std::function<double(int, int)> &f) {
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) d[i + nx * j] = static_cast<float>(f(i, j));
}

double height(const PGGrid &g, double x, double y) { return g.get_height(x, y, &kNoSkip); }

void gradient(const PGGrid &g, double x, double y, double *gx, double *gy) {
  g.get_gradient(x, y, gx, gy, &kNoSkip);
}

// Central differences of the height, for slopes of smooth fields.
void numeric(const PGGrid &g, double x, double y, double h, double *gx, double *gy) {
  *gx = (height(g, x + h, y) - height(g, x - h, y)) / (2 * h);
  *gy = (height(g, x, y + h) - height(g, x, y - h)) / (2 * h);
}

}  // namespace

TEST(PGGrid, LinearHeightsInterpolateExactly) {
  // Bilinear interpolation of a linear field is that field; backward node
  // differences centred on their interval give its slope.
  for (int wrap : {0, 1}) {
    PGGrid g(GridParams{16, 8, 0.5, 2.0, wrap});
    ASSERT_NE(g.data, nullptr);
    fill(g.data, 16, 8, [](int i, int j) { return 1.0 + 0.25 * i - 0.75 * j; });
    // Grid-local (x + 4, y + 8): node i at x = 0.5 i - 4, node j at y = 2 j - 8.
    for (double x : {-3.0, -1.3, 0.0, 2.2}) {
      for (double y : {-5.0, 0.7, 3.9}) {
        const double i = (x + 4.0) / 0.5, j = (y + 8.0) / 2.0;
        EXPECT_NEAR(height(g, x, y), 1.0 + 0.25 * i - 0.75 * j, 1e-6) << x << "," << y;
        double gx, gy;
        gradient(g, x, y, &gx, &gy);
        EXPECT_NEAR(gx, 0.25 / 0.5, 1e-6);
        EXPECT_NEAR(gy, -0.75 / 2.0, 1e-6);
        double n[3] = {0.0, 0.0, 1.0};
        g.tilt_normal(&x, &y, &n[0], &n[1], &n[2]);
        const double len = std::sqrt(0.25 + 0.375 * 0.375 + 1.0);
        EXPECT_NEAR(n[0], -0.5 / len, 1e-6);
        EXPECT_NEAR(n[1], 0.375 / len, 1e-6);
        EXPECT_NEAR(n[2], 1.0 / len, 1e-6);
      }
    }
  }
  // Beyond the last column of a non-wrapping grid the differences clamp:
  // a quarter cell out, the x-slope cell has a quarter of its weight on
  // the last inside difference and the rest on clamped (zero) ones.
  {
    PGGrid open(GridParams{16, 8, 0.5, 2.0, 0});
    fill(open.data, 16, 8, [](int i, int j) { return 1.0 + 0.25 * i - 0.75 * j; });
    double gx, gy;
    gradient(open, 15 * 0.5 - 4.0 + 0.125, 0.0, &gx, &gy);
    EXPECT_NEAR(gx, 0.25 * 0.5, 1e-6);
    EXPECT_NEAR(gy, -0.375, 1e-6);
  }
  double lo, hi;
  PGGrid g(4, 4, 1.0, 1.0);
  fill(g.data, 4, 4,
       [](int i, int j) { return i == 2 && j == 1 ? 5.0 : (i == 3 && j == 3 ? -2.0 : 1.0); });
  g.get_height_range(&lo, &hi);
  EXPECT_EQ(lo, -2.0);
  EXPECT_EQ(hi, 5.0);
}

TEST(PGGrid, WrappingAndTheOutsideSentinel) {
  PGGrid wrapped(8, 6, 1.5, 1.0);
  fill(wrapped.data, 8, 6, [](int i, int j) { return std::sin(i * 0.7) + j * j * 0.1; });
  for (double x : {-5.9, 0.3, 4.4}) {
    for (double y : {-2.5, 1.1}) {
      EXPECT_NEAR(height(wrapped, x, y), height(wrapped, x + 8 * 1.5, y), 1e-9);
      EXPECT_NEAR(height(wrapped, x, y), height(wrapped, x - 16 * 1.5, y + 6.0), 1e-9);
    }
  }
  // Across the seam: between the last node and node 0.
  const double last = wrapped.data[7 + 8 * 2], first = wrapped.data[0 + 8 * 2];
  EXPECT_NEAR(height(wrapped, 7.5 * 1.5 - 6.0, 2.0 - 3.0), 0.5 * (last + first), 1e-6);

  PGGrid open(GridParams{8, 6, 1.0, 1.0, 0});
  fill(open.data, 8, 6, [](int, int) { return 2.0; });
  // Half a cell beyond the last column: two corners outside.
  const double h = height(open, 3.5, 0.0);
  EXPECT_LT(h, -kInf + 2.0 * 0.5 + 1e-6);
  EXPECT_NEAR(h, -2 * kInf + 2.0 * 0.5, 1e-6);
  EXPECT_EQ(height(open, 100.0, 100.0), -4 * kInf);
  // Far beyond the int range: still the sentinel, no overflow.
  EXPECT_EQ(height(open, 1e300, -1e300), -4 * kInf);
  EXPECT_NEAR(height(wrapped, 1e300, 3.0), height(wrapped, 1e300, 3.0), 0.0);
}

TEST(PGGrid, CurvatureNumericGradientAndTiltedNormal) {
  PGGrid flat(32, 32, 1.0, 1.0);
  flat.curvature_on = 1;
  flat.surface_radius = 1000.0;
  for (double x : {-7.0, 3.0}) {
    EXPECT_DOUBLE_EQ(height(flat, x, 0.0), -x * x / 2000.0);
    EXPECT_EQ(flat.get_height(x, 0.0, &kSkip), 0.0);
    double gx, gy;
    gradient(flat, x, 0.0, &gx, &gy);
    EXPECT_DOUBLE_EQ(gx, -x / 1000.0);
    EXPECT_EQ(gy, 0.0);
  }
  flat.curvature_on = 2;  // only exactly 1 applies
  EXPECT_EQ(height(flat, 5.0, 0.0), 0.0);

  PGGrid g(32, 32, 0.5, 0.5);
  fill(g.data, 32, 32, [](int i, int j) { return std::sin(0.3 * i) * std::cos(0.2 * j); });
  // Steps below the spacing are raised to it.
  double gx, gy;
  g.get_numeric_gradient(1.1, -0.4, 0.01, 0.2, &gx, &gy);
  EXPECT_DOUBLE_EQ(gx, (height(g, 1.1 + 0.25, -0.4) - height(g, 1.1 - 0.25, -0.4)) / 0.5);
  EXPECT_DOUBLE_EQ(gy, (height(g, 1.1, -0.4 + 0.25) - height(g, 1.1, -0.4 - 0.25)) / 0.5);
  double hx = 1.0, hy = 2.0, x = 1.1, y = -0.4, nx2, ny2;
  g.numeric_gradient_at(&hx, &hy, &x, &y, &nx2, &ny2);
  EXPECT_DOUBLE_EQ(nx2, (height(g, 1.6, -0.4) - height(g, 0.6, -0.4)) / 1.0);

  // Tilting the upright normal gives (-gx, -gy, 1) normalised; tilting a
  // normal that stands for a slope adds that slope.
  double ax, ay;
  g.gradient_at(&x, &y, &ax, &ay);
  double n[3] = {0.0, 0.0, 1.0};
  g.tilt_normal(&x, &y, &n[0], &n[1], &n[2]);
  const double len = std::sqrt(ax * ax + ay * ay + 1.0);
  EXPECT_NEAR(n[0], -ax / len, 1e-12);
  EXPECT_NEAR(n[1], -ay / len, 1e-12);
  EXPECT_NEAR(n[2], 1.0 / len, 1e-12);
  double m[3] = {-0.2, 0.1, 2.0};  // slope (0.1, -0.05)
  g.tilt_normal(&x, &y, &m[0], &m[1], &m[2]);
  const double mx = ax + 0.1, my = ay - 0.05, ml = std::sqrt(mx * mx + my * my + 1.0);
  EXPECT_NEAR(m[0], -mx / ml, 1e-12);
  EXPECT_NEAR(m[1], -my / ml, 1e-12);
  double side[3] = {0.6, 0.8, 0.0};
  g.tilt_normal(&x, &y, &side[0], &side[1], &side[2]);
  g.tilt_normal_numeric(&x, &y, &hx, &hy, &side[0], &side[1], &side[2]);
  EXPECT_EQ(side[0], 0.6);
  EXPECT_EQ(side[1], 0.8);
  EXPECT_EQ(side[2], 0.0);
  double t[3] = {0.0, 0.0, 1.0};
  g.tilt_normal_numeric(&x, &y, &hx, &hy, &t[0], &t[1], &t[2]);
  const double tl = std::sqrt(nx2 * nx2 + ny2 * ny2 + 1.0);
  EXPECT_NEAR(t[0], -nx2 / tl, 1e-12);
}

TEST(PGGrid, ResetPrimaryGrid) {
  PGGrid g(GridParams{4, 4, 1.0, 1.0, 0});
  g.curvature_on = 1;
  g.surface_radius = 50.0;
  ASSERT_EQ(g.reset_primary_grid(10, 6, 0.25, 0.5), 1);
  EXPECT_EQ(g.nx, 10);
  EXPECT_EQ(g.wrap_x, 1);
  EXPECT_EQ(g.wrap_y, 1);
  EXPECT_DOUBLE_EQ(g.half_extent[0], 1.25);
  EXPECT_DOUBLE_EQ(g.inv_spacing[1], 2.0);
  EXPECT_EQ(g.curvature_on, 1);
  for (int k = 0; k < 12 * 6; ++k) EXPECT_EQ(g.data[k], 0.0f);
  DiagnosticCapture capture;
  EXPECT_EQ(g.reset_primary_grid(0, 6, 1.0, 1.0), 0);
  EXPECT_EQ(g.data, nullptr);
  EXPECT_EQ(DiagnosticCapture::texts().at(0), "PGGrid: error allocating primary grid ");
  EXPECT_EQ(g.get_height(0.0, 0.0, &kSkip), 0.0);  // no array: no crash
}

namespace {

// A composite of a 64 x 64 primary grid (spacing 1) holding a linear field
// and one aux grid (32 x 32, spacing 0.5) whose local position (u, v) is
// centred on (8, 8) at the origin of the surface plane.
struct Composite {
  PGGridMulti g{GridParams{64, 64, 1.0, 1.0, 1}};
  float *aux = nullptr;
  double angle = 0.0;

  static double primary(double x, double y) { return 0.5 + 0.02 * (x + 32) - 0.03 * (y + 32); }

  void add(int type, int rotate, double a, int wrap = 1) {
    fill(g.data, 64, 64, [](int i, int j) { return 0.5 + 0.02 * i - 0.03 * j; });
    AuxGrid rec{32, 32, 0.5, 0.5, wrap, type, rotate, a};
    aux = g.add_aux_grid(&rec);
    ASSERT_NE(aux, nullptr);
    angle = rotate ? a : 0.0;
    // Offset so that the origin maps to local (8, 8) after the rotation.
    const double c = std::cos(angle), s = std::sin(angle);
    const double ox = 8 * c + 8 * s, oy = -8 * s + 8 * c;
    EXPECT_EQ(g.set_aux_grid_offset(aux, &ox, &oy), 0);
  }
  // Aux-local position of a surface point.
  void local(double x, double y, double *u, double *v) const {
    const double c = std::cos(angle), s = std::sin(angle);
    const double ox = 8 * c + 8 * s, oy = -8 * s + 8 * c;
    const double a = x + ox, b = y + oy;
    *u = a * c - b * s;
    *v = a * s + b * c;
  }
};

}  // namespace

TEST(PGGridMulti, PlanarAuxGridsOfEachRuleRotatedAndOffset) {
  // Linear aux content: the composite value and slope are known in closed
  // form at any point whose corners lie inside both grids.
  const auto aux_field = [](double u, double v) { return 0.3 + 0.1 * u - 0.05 * v; };
  for (double angle : {0.0, 0.4, 1.9, -2.6}) {
    for (int type : {0, 2}) {
      Composite c;
      c.add(type, angle != 0.0, angle);
      fill(c.aux, 32, 32, [&](int i, int j) { return aux_field(i * 0.5, j * 0.5); });
      for (double x : {-2.3, 0.0, 1.7}) {
        for (double y : {-1.1, 2.9}) {
          double u, v;
          c.local(x, y, &u, &v);
          const double p = Composite::primary(x, y), a = aux_field(u, v);
          const double expected = type == 0 ? p + a : p * a;
          EXPECT_NEAR(height(c.g, x, y), expected, 1e-6) << angle << " type " << type;

          // Slope of the aux field in surface axes (chain rule through the
          // rotation); multiplicative grids scale the slope without adding
          // their own.
          const double ca = std::cos(angle), sa = std::sin(angle);
          const double ax = 0.1 * ca - 0.05 * sa, ay = -0.1 * sa - 0.05 * ca;
          double gx, gy;
          gradient(c.g, x, y, &gx, &gy);
          if (type == 0) {
            EXPECT_NEAR(gx, 0.02 + ax, 1e-6) << angle;
            EXPECT_NEAR(gy, -0.03 + ay, 1e-6) << angle;
          } else {
            EXPECT_NEAR(gx, 0.02 * a, 1e-6);
            EXPECT_NEAR(gy, -0.03 * a, 1e-6);
          }
        }
      }
    }
  }
}

TEST(PGGridMulti, RotatedGradientsMatchNumericDifferences) {
  // Smooth content, additive planar and radial grids at several angles.
  for (double angle : {0.3, 1.0, 2.0, -2.5}) {
    Composite c;
    c.add(0, 1, angle);
    fill(c.aux, 32, 32, [](int i, int j) { return 2.0 * std::sin(0.08 * i) * std::cos(0.06 * j); });
    for (double x : {-1.5, 0.4, 2.0}) {
      for (double y : {-2.0, 0.9}) {
        double gx, gy, nx, ny;
        gradient(c.g, x, y, &gx, &gy);
        numeric(c.g, x, y, 0.5, &nx, &ny);
        EXPECT_NEAR(gx, nx, 3e-3) << "angle " << angle << " at " << x << "," << y;
        EXPECT_NEAR(gy, ny, 3e-3) << "angle " << angle << " at " << x << "," << y;
      }
    }
  }
  // Radial grids: value f(r) with r measured from their local origin, added
  // to or multiplying a primary of constant height 2.
  for (int type : {1, 3})
    for (double angle : {0.0, 0.8}) {
      PGGridMulti g(GridParams{64, 64, 0.01, 0.01, 1});
      fill(g.data, 64, 64, [](int, int) { return 2.0; });
      AuxGrid rec{200, 1, 0.05, 0.05, 1, type, angle != 0.0, angle};
      float *d = g.add_aux_grid(&rec);
      ASSERT_NE(d, nullptr);
      for (int k = 0; k < 200; ++k) d[k] = static_cast<float>(std::cos(k * 0.05 * 0.4));
      const double ox = 1.0, oy = -2.0;
      g.set_aux_grid_offset(d, &ox, &oy);
      for (double x : {0.5, 2.0}) {
        for (double y : {0.3, 3.5}) {
          double u = x + ox, v = y + oy;
          const double ca = std::cos(angle), sa = std::sin(angle);
          const double ru = u * ca - v * sa, rv = u * sa + v * ca;
          const double r = std::hypot(ru, rv);
          const double f = std::cos(0.4 * r);
          EXPECT_NEAR(height(g, x, y), type == 1 ? 2.0 + f : 2.0 * f, 4e-4);
          double gx, gy, nx, ny;
          gradient(g, x, y, &gx, &gy);
          if (type == 3) {  // a factor scales the slope of the rest: here 0
            EXPECT_EQ(gx, 0.0);
            EXPECT_EQ(gy, 0.0);
            continue;
          }
          numeric(g, x, y, 1e-3, &nx, &ny);
          EXPECT_NEAR(gx, nx, 3e-3) << angle;
          EXPECT_NEAR(gy, ny, 3e-3) << angle;
          // The tilted normal of the composite follows its slope.
          double n[3] = {0.0, 0.0, 1.0};
          g.tilt_normal(&x, &y, &n[0], &n[1], &n[2]);
          const double len = std::sqrt(gx * gx + gy * gy + 1.0);
          EXPECT_NEAR(n[0], -gx / len, 1e-12);
          EXPECT_NEAR(n[1], -gy / len, 1e-12);
        }
      }
    }
}

TEST(PGGridMulti, AuxGridBordersAndRadialLimits) {
  // A non-wrapping planar grid fades to 0 (additive) or 1 (multiplicative)
  // across its border cell and is exactly that beyond it.
  for (int type : {0, 2}) {
    PGGridMulti g(GridParams{8, 8, 1.0, 1.0, 1});
    AuxGrid rec{4, 4, 1.0, 1.0, 0, type, 0, 0.0};
    float *d = g.add_aux_grid(&rec);
    fill(d, 4, 4, [](int, int) { return 3.0; });
    fill(g.data, 8, 8, [](int, int) { return 1.0; });
    const double outside = type == 0 ? 1.0 : 1.0;  // primary 1 (+0 or *1)
    // Aux local = (x + 2, y + 2): nodes at x = -2..1.
    EXPECT_DOUBLE_EQ(height(g, 0.0, 0.0), type == 0 ? 4.0 : 3.0);
    EXPECT_DOUBLE_EQ(height(g, 2.0, 0.0), outside);
    EXPECT_DOUBLE_EQ(height(g, -3.0, 0.5), outside);
    EXPECT_DOUBLE_EQ(height(g, 1.5, 0.0), type == 0 ? 1.0 + 1.5 : 0.5 * 3.0 + 0.5);
    double gx, gy;
    gradient(g, 3.0, 3.0, &gx, &gy);
    EXPECT_EQ(gx, 0.0);
    EXPECT_EQ(gy, 0.0);
  }
  // Radial grids: 0 or 1 at r = (nx - 1) dx exactly, interpolated inside.
  for (int type : {1, 3}) {
    PGGridMulti g(GridParams{8, 8, 1.0, 1.0, 1});
    AuxGrid rec{5, 1, 0.5, 0.5, 1, type, 0, 0.0};
    float *d = g.add_aux_grid(&rec);
    for (int k = 0; k < 5; ++k) d[k] = static_cast<float>(10 + k);
    const double zero = 0.0;
    g.set_aux_grid_offset(d, &zero, &zero);
    EXPECT_DOUBLE_EQ(height(g, 2.0, 0.0), 0.0);  // r = 4 x 0.5
    EXPECT_DOUBLE_EQ(height(g, 0.0, -2.5), 0.0);
    fill(g.data, 8, 8, [](int, int) { return 1.0; });
    const double at_edge = height(g, 2.0, 0.0);
    EXPECT_DOUBLE_EQ(at_edge, type == 1 ? 1.0 : 1.0);
    EXPECT_DOUBLE_EQ(height(g, 0.6, 0.8), type == 1 ? 1.0 + 12.0 : 12.0);  // r = 1
    EXPECT_NEAR(height(g, 0.75, 0.0), type == 1 ? 1.0 + 11.5 : 11.5, 1e-12);
  }
}

TEST(PGGridMulti, ReflectingLinesMirrorTheField) {
  auto build = [](PGGridMulti &g) {
    fill(g.data, 32, 32,
         [](int i, int j) { return std::sin(2 * M_PI * i / 32) + std::cos(2 * M_PI * j / 32); });
    AuxGrid rec{16, 16, 1.0, 1.0, 1, 0, 1, 0.5};
    float *d = g.add_aux_grid(&rec);
    fill(d, 16, 16, [](int i, int j) { return 0.5 * std::cos(2 * M_PI * (i - j) / 16); });
  };
  PGGridMulti plain(GridParams{32, 32, 1.0, 1.0, 1});
  PGGridMulti mirrored(GridParams{32, 32, 1.0, 1.0, 1});
  build(plain);
  build(mirrored);
  const double lx = 1.0, ly = -2.0, la = 0.7;
  mirrored.add_reflecting_line(&lx, &ly, &la);
  const double c = std::cos(la), s = std::sin(la);
  for (double x : {-3.0, 0.5, 4.2}) {
    for (double y : {-1.0, 2.5}) {
      const double e = (x - lx) * c + (y - ly) * s;
      const double mx = 2 * (lx + e * c) - x, my = 2 * (ly + e * s) - y;
      EXPECT_NEAR(height(mirrored, x, y), height(plain, x, y) + height(plain, mx, my), 1e-12);
      double gx, gy, nx, ny;
      gradient(mirrored, x, y, &gx, &gy);
      numeric(mirrored, x, y, 0.5, &nx, &ny);
      EXPECT_NEAR(gx, nx, 0.02) << x << "," << y;
      EXPECT_NEAR(gy, ny, 0.02) << x << "," << y;
      double px, py, qx, qy;
      gradient(plain, x, y, &px, &py);
      gradient(plain, mx, my, &qx, &qy);
      const double dot = qx * c + qy * s;
      EXPECT_NEAR(gx, px + 2 * dot * c - qx, 1e-12);
      EXPECT_NEAR(gy, py + 2 * dot * s - qy, 1e-12);
    }
  }
  // Behind: strictly left of the line's direction.
  const double bx = 1.0 - s, by = -2.0 + c;  // one unit to the left
  const double fx = 1.0 + s, fy = -2.0 - c;
  EXPECT_EQ(mirrored.is_behind_reflecting_line(&bx, &by), 1);
  EXPECT_EQ(mirrored.is_behind_reflecting_line(&fx, &fy), 0);
  EXPECT_EQ(plain.is_behind_reflecting_line(&bx, &by), 0);

  // The range grows with the aux grid's extremes and scales with the lines.
  double plo, phi, mlo, mhi;
  plain.get_height_range(&plo, &phi);
  mirrored.get_height_range(&mlo, &mhi);
  EXPECT_DOUBLE_EQ(mlo, 2 * plo);
  EXPECT_DOUBLE_EQ(mhi, 2 * phi);
  double glo, ghi;
  mirrored.PGGrid::get_height_range(&glo, &ghi);
  EXPECT_LT(plo, glo);
  EXPECT_GT(phi, ghi);

  // Removal matches exactly.
  const double near_angle = std::nextafter(la, 1.0);
  EXPECT_EQ(mirrored.remove_reflecting_line(&lx, &ly, &near_angle), 0);
  EXPECT_EQ(mirrored.line_count, 1);
  EXPECT_EQ(mirrored.remove_reflecting_line(&lx, &ly, &la), 1);
  EXPECT_EQ(mirrored.line_count, 0);
}

TEST(PGGridMulti, TableLimitsAndBookkeeping) {
  PGGridMulti g(16, 16, 1.0, 1.0, 8, 8, 2.0, 2.0);
  ASSERT_EQ(g.aux_count, 1);
  ASSERT_NE(g.aux_data[0], nullptr);
  EXPECT_DOUBLE_EQ(g.aux_offset[0][0], 8.0);
  {
    DiagnosticCapture capture;
    AuxGrid rec{4, 4, 1.0, 1.0, 1, 0, 0, 0.0};
    std::vector<float *> grids;
    for (int k = 1; k < 100; ++k) grids.push_back(g.add_aux_grid(&rec));
    EXPECT_EQ(g.aux_count, 100);
    EXPECT_EQ(g.add_aux_grid(&rec), nullptr);
    EXPECT_TRUE(DiagnosticCapture::texts().empty());
    // Removal closes the gap and keeps the others' arrays.
    float *third = grids[2];
    ASSERT_EQ(g.remove_aux_grid(grids[1]), 1);
    EXPECT_EQ(g.find_aux_grid(third), 2);
    EXPECT_EQ(g.find_aux_grid(grids[1]), -1);
    EXPECT_EQ(g.remove_aux_grid(grids[1]), 0);
    EXPECT_EQ(g.aux_count, 99);
    double o = 1.0;
    EXPECT_EQ(g.set_aux_grid_offset(grids[1], &o, &o), -1);
    EXPECT_EQ(g.set_aux_grid_rotation(nullptr, &o), -1);
    EXPECT_EQ(g.find_aux_grid(nullptr), -1);

    for (int k = 0; k < 100; ++k) {
      double x = k, y = 0.0, a = 0.1;
      g.add_reflecting_line(&x, &y, &a);
    }
    EXPECT_TRUE(DiagnosticCapture::texts().empty());
    double x = 0.0, a = 0.0;
    g.add_reflecting_line(&x, &x, &a);
    EXPECT_EQ(g.line_count, 100);
    ASSERT_EQ(DiagnosticCapture::texts().size(), 3u);
    EXPECT_EQ(DiagnosticCapture::texts()[0], "unable to allocate reflecting line ");
    EXPECT_EQ(DiagnosticCapture::texts()[1], "too many disturbances on surface ");
    EXPECT_EQ(DiagnosticCapture::texts()[2], "Error");
    g.clear_reflecting_lines();
    EXPECT_EQ(g.line_count, 0);
  }

  // Setters by index; bad indices are ignored.
  int idx = 0, bad = 99, neg = -1;
  g.set_aux_radial_additive(&idx);
  EXPECT_EQ(g.aux_type[0], 1);
  g.set_aux_planar_multiplicative(&idx);
  EXPECT_EQ(g.aux_type[0], 2);
  g.set_aux_radial_multiplicative(&idx);
  EXPECT_EQ(g.aux_type[0], 3);
  g.set_aux_planar_additive(&bad);
  g.set_aux_wrap_off(&neg);
  g.set_aux_wrap_off(&idx);
  EXPECT_EQ(g.aux_wrap[0], 0);
  double angle = 0.5;
  g.rotate_aux_grid(&idx, &angle);
  EXPECT_EQ(g.aux_rotate[0], 1);
  EXPECT_DOUBLE_EQ(g.aux_sin[0], std::sin(-0.5));
  g.unrotate_aux_grid(&idx);
  EXPECT_EQ(g.aux_rotate[0], 0);
  EXPECT_DOUBLE_EQ(g.aux_cos[0], std::cos(0.5));
  g.set_aux_wrap_on(&idx);
  EXPECT_EQ(g.aux_wrap[0], 1);

  // Reset: planar additive, wrapping, unrotated, centred, zeroed.
  g.set_aux_radial_additive(&idx);
  g.set_aux_wrap_off(&idx);
  g.rotate_aux_grid(&idx, &angle);
  ASSERT_EQ(g.reset_aux_grid(0, 6, 4, 0.5, 1.0), 1);
  EXPECT_EQ(g.aux_type[0], 0);
  EXPECT_EQ(g.aux_wrap[0], 1);
  EXPECT_EQ(g.aux_rotate[0], 0);
  EXPECT_EQ(g.aux_cos[0], 1.0);
  EXPECT_DOUBLE_EQ(g.aux_offset[0][0], 1.5);
  EXPECT_DOUBLE_EQ(g.aux_offset[0][1], 2.0);
  for (int k = 0; k < 8 * 4; ++k) EXPECT_EQ(g.aux_data[0][k], 0.0f);
  DiagnosticCapture capture;
  EXPECT_EQ(g.reset_aux_grid(99, 4, 4, 1.0, 1.0), 0);
  EXPECT_EQ(g.reset_aux_grid(0, -4, 4, 1.0, 1.0), 0);
  ASSERT_EQ(DiagnosticCapture::texts().size(), 2u);
  EXPECT_EQ(DiagnosticCapture::texts()[0], "PGGridMulti: attempt to reset uninitialized aux grid ");
  EXPECT_EQ(DiagnosticCapture::texts()[1], "PGGridMulti: allocation of new grid failed");
  // The refused entry has no array; queries skip it.
  EXPECT_EQ(g.aux_data[0], nullptr);
  double gx, gy;
  gradient(g, 0.0, 0.0, &gx, &gy);
  EXPECT_EQ(height(g, 0.0, 0.0), 0.0);

  // An unknown type contributes nothing and says so.
  PGGridMulti h(GridParams{4, 4, 1.0, 1.0, 1});
  AuxGrid odd{4, 4, 1.0, 1.0, 1, 7, 0, 0.0};
  float *od = h.add_aux_grid(&odd);
  fill(od, 4, 4, [](int, int) { return 5.0; });
  DiagnosticCapture c2;
  EXPECT_EQ(height(h, 0.0, 0.0), 0.0);
  EXPECT_EQ(DiagnosticCapture::texts().at(0), "assertion failure:  illegal grid type ");
}
