#include "engine/water_optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace osmira;

namespace {

const double kDeg = M_PI / 180.0;

// Unpolarised Fresnel reflectance from medium n1 into n2 at incidence angle
// theta (textbook s and p amplitudes).
double exact_fresnel(double n1, double n2, double theta) {
  double ci = std::cos(theta);
  double st = n1 / n2 * std::sin(theta);
  if (st >= 1.0) return 1.0;
  double ct = std::sqrt(1.0 - st * st);
  double rs = (n1 * ci - n2 * ct) / (n1 * ci + n2 * ct);
  double rp = (n1 * ct - n2 * ci) / (n1 * ct + n2 * ci);
  return 0.5 * (rs * rs + rp * rp);
}

OceanOpticsParams three_index_params() {
  OceanOpticsParams p;
  p.refractive_index[0] = 1.33;
  p.refractive_index[1] = 1.34;
  p.refractive_index[2] = 1.36;
  return p;
}

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TEST(WaterOptics, FresnelMatchesUnpolarisedValueAboveAndBelow) {
  OceanOpticsParams params = three_index_params();
  PGOceanOptics optics(&params);
  struct Case {
    double degrees;
    int side;
    double tol;
  } cases[] = {{0, 1, 1e-4},  {30, 1, 1e-3}, {60, 1, 1e-3},
               {75, 1, 1e-3}, {0, -1, 1e-4}, {30, -1, 1e-3}};
  for (const Case &k : cases) {
    const double th = k.degrees * kDeg;
    const double n[3] = {0, 0, 1};
    // From above the view ray travels down onto the surface, from below up.
    const double d[3] = {std::sin(th), 0, k.side == 1 ? -std::cos(th) : std::cos(th)};
    int32_t side = k.side;
    double r[3];
    // Above the water before the table is filled, and always below it, the
    // surface reflectance is the channel's Fresnel value.
    optics.surface_reflectance(&n[0], &n[1], &n[2], &d[0], &d[1], &d[2], &side, &r[0], &r[1],
                               &r[2]);
    for (int c = 0; c < 3; ++c) {
      const double m = params.refractive_index[c];
      const double want = k.side == 1 ? exact_fresnel(1.0, m, th) : exact_fresnel(m, 1.0, th);
      EXPECT_NEAR(r[c], want, k.tol) << k.degrees << " deg side " << k.side << " ch " << c;
      // The slope average reads the same table at the reversed facet cosine.
      EXPECT_NEAR(fresnel_lookup(optics.table(), c, -std::cos(th) * k.side), want, k.tol);
    }
  }
  // Normal incidence is ((1 - m) / (1 + m))^2 itself.
  EXPECT_NEAR(fresnel_reflectance(M_PI, 1.34), std::pow(0.34 / 2.34, 2), 1e-15);
}

TEST(WaterOptics, TotalInternalReflectionBeyondCriticalAngle) {
  OceanOpticsParams params = three_index_params();
  PGOceanOptics optics(&params);
  const SlopeReflectanceTable *t = optics.table();
  for (int c = 0; c < 3; ++c) {
    const double m = params.refractive_index[c];
    for (int i = 101; i < 201; ++i) {  // positive cosines: leaving the water
      const double cosine = -1.0 + 0.01 * i;
      const double s = std::sqrt(1.0 - cosine * cosine);
      if (m * s >= 1.0)
        EXPECT_EQ(t->fresnel[c][i], 1.0) << i;
      else
        EXPECT_LT(t->fresnel[c][i], 1.0) << i;
    }
  }
  // Beyond the critical angle no refracted ray exists.
  const double n[3] = {0, 0, 1};
  const double crit = std::asin(1.0 / 1.34);
  for (double th : {crit + 0.01, 80 * kDeg}) {
    const double d[3] = {std::sin(th), 0, std::cos(th)};
    double tr[3];
    int32_t ch = 1;
    EXPECT_EQ(optics.refract_direction_for_channel(&n[0], &n[1], &n[2], &d[0], &d[1], &d[2], &ch,
                                                   &tr[0], &tr[1], &tr[2]),
              0);
  }
  int32_t bad = 3;
  const double d[3] = {0, 0, -1};
  double tr[3];
  EXPECT_EQ(optics.refract_direction_for_channel(&n[0], &n[1], &n[2], &d[0], &d[1], &d[2], &bad,
                                                 &tr[0], &tr[1], &tr[2]),
            0);
}

TEST(WaterOptics, RefractionObeysSnellAndReflectionStaysOnItsSide) {
  OceanOpticsParams params;
  PGOceanOptics optics(&params);
  const double index = 1.34;
  // A tilted facet and rays hitting it from either side.
  double n[3] = {0.2, -0.1, 1.0};
  const double ln = std::sqrt(dot(n, n));
  for (double &v : n) v /= ln;
  for (double az = 0; az < 6.28; az += 0.7) {
    for (double th : {0.0, 20 * kDeg, 45 * kDeg, 70 * kDeg}) {
      for (int side : {1, -1}) {
        if (side == -1 && th > 40 * kDeg) continue;  // stay below the critical angle
        double d[3] = {std::sin(th) * std::cos(az), std::sin(th) * std::sin(az),
                       -side * std::cos(th)};
        // Rotate d so that it meets the tilted facet at angle th.
        double c0 = dot(n, d);
        double u[3] = {d[0] - c0 * n[0], d[1] - c0 * n[1], d[2] - c0 * n[2]};
        double lu = std::sqrt(dot(u, u));
        double cos_i = std::cos(th);
        double sin_i = std::sin(th);
        for (int i = 0; i < 3; ++i) d[i] = (lu > 0 ? sin_i * u[i] / lu : 0.0) - side * cos_i * n[i];
        double t[3];
        ASSERT_EQ(optics.refract_direction(&n[0], &n[1], &n[2], &d[0], &d[1], &d[2], &index, &t[0],
                                           &t[1], &t[2]),
                  1);
        EXPECT_NEAR(dot(t, t), 1.0, 1e-12);
        const double ct = dot(t, n);
        double tn[3] = {t[1] * n[2] - t[2] * n[1], t[2] * n[0] - t[0] * n[2],
                        t[0] * n[1] - t[1] * n[0]};
        const double sin_t = std::sqrt(dot(tn, tn));
        const double n1 = side == 1 ? 1.0 : index, n2 = side == 1 ? index : 1.0;
        EXPECT_NEAR(n1 * sin_i, n2 * sin_t, 1e-12);
        EXPECT_EQ(ct < 0, side == 1);  // it crosses the surface
        // Coplanar with the normal and the incoming ray.
        double cr[3] = {d[1] * n[2] - d[2] * n[1], d[2] * n[0] - d[0] * n[2],
                        d[0] * n[1] - d[1] * n[0]};
        EXPECT_NEAR(dot(cr, t), 0.0, 1e-12);

        double r[3];
        optics.reflect_direction(&n[0], &n[1], &n[2], &d[0], &d[1], &d[2], &r[0], &r[1], &r[2]);
        EXPECT_NEAR(dot(r, r), 1.0, 1e-12);
        // The mirrored ray leaves on the side it came from.
        EXPECT_NEAR(dot(r, n), -dot(d, n), 1e-12);
        EXPECT_EQ(dot(r, n) > 0, side == 1);
      }
    }
  }
  // On a level surface the reflection of a downward ray goes up.
  const double up[3] = {0, 0, 1};
  const double d[3] = {0.6, 0, -0.8};
  double r[3];
  optics.reflect_direction(&up[0], &up[1], &up[2], &d[0], &d[1], &d[2], &r[0], &r[1], &r[2]);
  EXPECT_DOUBLE_EQ(r[2], 0.8);
}

TEST(WaterOptics, SlopeAverageTendsToFresnelAsSlopeVarianceVanishes) {
  OceanOpticsParams params = three_index_params();
  PGOceanOptics optics(&params);
  SlopeReflectanceTable table = *optics.table();
  for (double view_deg : {10.0, 45.0, 70.0}) {
    const double c = std::cos(view_deg * kDeg);
    double previous = 1e9;
    for (double sigma : {0.1, 0.03, 0.01, 0.001}) {
      table.sigma_glitter = sigma;
      double r[3];
      ASSERT_EQ(slope_averaged_reflectance(&table, c, 0.0, c, r), 1);
      double worst = 0;
      for (int ch = 0; ch < 3; ++ch)
        worst = std::max(worst, std::fabs(r[ch] - fresnel_lookup(&table, ch, -c)));
      EXPECT_LE(worst, previous + 1e-9);
      previous = worst;
    }
    EXPECT_LT(previous, 2e-3) << view_deg;
  }
}

TEST(WaterOptics, AboveWaterUsesTheFilledSlopeTable) {
  OceanOpticsParams params = three_index_params();
  PGOceanOptics optics(&params);
  int32_t side = 1;
  const double flat[3] = {0, 0, 1};
  const double d[3] = {std::sqrt(1 - 0.4 * 0.4), 0, -0.4};
  double before[3], after[3];
  optics.surface_reflectance(&flat[0], &flat[1], &flat[2], &d[0], &d[1], &d[2], &side, &before[0],
                             &before[1], &before[2]);
  EXPECT_EQ(optics.is_above_water_ready(), 0);
  ASSERT_EQ(optics.prepare_above_water(), 1);
  EXPECT_EQ(optics.is_above_water_ready(), 1);
  optics.surface_reflectance(&flat[0], &flat[1], &flat[2], &d[0], &d[1], &d[2], &side, &after[0],
                             &after[1], &after[2]);
  const SlopeReflectanceTable *t = optics.table();
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(before[c], fresnel_lookup(t, c, -0.4), 1e-15);
    // Unresolved slopes raise the reflectance of a moderately oblique view.
    EXPECT_GT(after[c], before[c]);
  }
  // At the table's nodes the lookup returns the entries, and between them
  // it follows the direct slope average closely, for level and tilted facets.
  struct Case {
    double view_cos, tilt_x, tilt_y;
    double tol;
  } cases[] = {{0.005 + 0.12375 * 3, 0.0, 0.0, 1e-12},
               {0.005 + 0.12375 * 7, 0.0, 0.0, 1e-12},
               {0.3, 0.15, 0.0, 0.01},
               {0.6, -0.1, 0.2, 0.01},
               {0.85, 0.05, 0.05, 0.01}};
  for (const Case &k : cases) {
    double n[3] = {-k.tilt_x, -k.tilt_y, 1.0};
    const double ln = std::sqrt(dot(n, n));
    for (double &v : n) v /= ln;
    const double v[3] = {std::sqrt(1 - k.view_cos * k.view_cos), 0, -k.view_cos};
    double got[3], want[3];
    optics.surface_reflectance(&n[0], &n[1], &n[2], &v[0], &v[1], &v[2], &side, &got[0], &got[1],
                               &got[2]);
    const double tilt2 = (n[0] * n[0] + n[1] * n[1]) / (n[2] * n[2]);
    slope_averaged_reflectance(t, -dot(n, v), tilt2, k.view_cos, want);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], k.tol) << k.view_cos;
  }
  int32_t odd = 0;
  optics.surface_reflectance(&flat[0], &flat[1], &flat[2], &d[0], &d[1], &d[2], &odd, &after[0],
                             &after[1], &after[2]);
  EXPECT_EQ(after[0] + after[1] + after[2], 3.0);

  // A vertical facet (the side of a shaded object) has no finite slope: it
  // keeps its plain Fresnel value instead of a lookup at an infinite tilt.
  const double wall[3] = {-1, 0, 0};
  optics.surface_reflectance(&wall[0], &wall[1], &wall[2], &d[0], &d[1], &d[2], &side, &after[0],
                             &after[1], &after[2]);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(after[c], fresnel_lookup(t, c, dot(wall, d))) << c;
}

TEST(WaterOptics, SlopeBudgetAndWaterColours) {
  OceanOpticsParams params;
  params.wind_speed = 0.0;    // no peak frequency: both bands fall back
  params.glassiness = 0.001;  // raised to 0.01
  PGOceanOptics calm(&params);
  EXPECT_EQ(calm.parameters().glassiness, 0.01);
  EXPECT_DOUBLE_EQ(calm.table()->sigma_glitter, std::sqrt(0.0015));
  EXPECT_DOUBLE_EQ(calm.table()->sigma_resolved, std::sqrt(0.003));

  // With both bands present they share the whole slope variance.
  OceanOpticsParams windy;
  windy.wind_speed = 8.0;
  PGOceanOptics w(&windy);
  const double total = 0.003 + 0.00508 * 8.0;
  EXPECT_NEAR(2 * std::pow(w.table()->sigma_glitter, 2) + std::pow(w.table()->sigma_resolved, 2),
              total, 1e-12);

  // User water keeps its colours; Jerlov type 3 derives them per channel.
  OceanOpticsParams user;
  user.water_type = 0;
  user.upwelling_colour[1] = 0.3;
  user.attenuation_length[2] = 4.0;
  PGOceanOptics u(&user);
  double r, g, b;
  u.get_scatter_coefficients(&r, &g, &b);
  EXPECT_EQ(g, 0.3);
  u.get_attenuation_lengths(&r, &g, &b);
  EXPECT_EQ(b, 4.0);

  OceanOpticsParams j3;
  j3.water_type = 3;
  PGOceanOptics jerlov(&j3);
  jerlov.get_scatter_coefficients(&r, &g, &b);
  // 0.535 um lies 0.4 of the way from 525 to 550 nm.
  EXPECT_NEAR(g, (0.017f + 0.4 * (0.0125f - 0.017f)) * 15 / (M_PI * 1.34 * 1.34), 1e-8);
  jerlov.get_attenuation_lengths(&r, &g, &b);
  EXPECT_NEAR(g, 1.0 / (0.054f + 0.4 * (0.072f - 0.054f)), 1e-5);
  EXPECT_NEAR(r, 1.0 / 0.58f, 1e-5);  // 701 nm lies past the table's end
}

TEST(WaterOptics, GlitterPeaksAtTheMirrorAndStaysFinite) {
  OceanOpticsParams params;
  PGOceanOptics optics(&params);
  const double n[3] = {0, 0, 1};
  const double sun = 40 * kDeg;
  const double l[3] = {-std::sin(sun), 0, -std::cos(sun)};  // from high up on the +x side
  int32_t above = 1;
  auto glitter_at = [&](const double *nn, const double *d, const double *ll, int32_t side) {
    double g[3];
    optics.glitter(&nn[0], &nn[1], &nn[2], &d[0], &d[1], &d[2], &ll[0], &ll[1], &ll[2], &side,
                   &g[0], &g[1], &g[2]);
    return std::vector<double>(g, g + 3);
  };
  // The sun's mirror image is seen along the reversed reflected ray.
  const double mirror_view[3] = {std::sin(sun), 0, -std::cos(sun)};
  std::vector<double> peak = glitter_at(n, mirror_view, l, above);
  EXPECT_GT(peak[0], 0.0);
  for (double off : {10.0, 25.0}) {
    const double a = sun + off * kDeg;
    const double v[3] = {std::sin(a), 0, -std::cos(a)};
    EXPECT_LT(glitter_at(n, v, l, above)[0], peak[0]) << off;
  }
  // Equal indices share one value.
  EXPECT_EQ(peak[0], peak[1]);
  EXPECT_EQ(peak[1], peak[2]);

  // A light that does not shine downward gives none.
  const double upward[3] = {0, 0, 0.5};
  EXPECT_EQ(glitter_at(n, mirror_view, upward, above)[0], 0.0);

  // Every geometry, including a view straight up from under a steep facet,
  // gives a finite, non-negative answer.
  for (double tilt : {0.0, 0.3, 0.7, 0.9, 1.5}) {
    double nt[3] = {std::sin(tilt), 0, std::cos(tilt)};
    for (int32_t side : {1, -1}) {
      for (double vz : {-1.0, -0.7, -0.1, 0.0, 0.1, 0.7, 1.0}) {
        const double v[3] = {std::sqrt(1 - vz * vz), 0, vz};
        for (double lz : {-1.0, -0.5, -0.05}) {
          const double ll[3] = {std::sqrt(1 - lz * lz), 0, lz};
          std::vector<double> g = glitter_at(nt, v, ll, side);
          for (double x : g) {
            EXPECT_TRUE(std::isfinite(x)) << tilt << " " << side << " " << vz;
            EXPECT_GE(x, 0.0);
          }
        }
      }
    }
  }
  // No slope spread at all: no glitter rather than a division by zero.
  OceanOpticsParams flat = params;
  flat.glitter_width_scale = 0.0;
  PGOceanOptics sharp(&flat);
  double g[3];
  sharp.glitter(&n[0], &n[1], &n[2], &mirror_view[0], &mirror_view[1], &mirror_view[2], &l[0],
                &l[1], &l[2], &above, &g[0], &g[1], &g[2]);
  EXPECT_EQ(g[0], 0.0);
}
