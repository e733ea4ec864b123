#include "engine/atmosphere_optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace osmira;

namespace {

const double kCentre[3] = {0.701, 0.535, 0.473};
const double kWidth[3] = {0.158, 0.085, 0.037};

double simpson(const std::function<double(double)> &f, double a, double b, int n = 4000) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += f(a + i * h) * (i % 2 ? 4 : 2);
  return s * h / 3;
}

// Vertical molecular optical depth of a channel: the band mean of
// 1.07e-6 l^-b lm^(b - 4.1) per metre times the 8000 m scale height.
double molecular_depth(int c, double b) {
  const double lm = (kCentre[0] + kCentre[1] + kCentre[2]) / 3;
  const double l = kCentre[c] - kWidth[c] / 2, u = kCentre[c] + kWidth[c] / 2;
  auto beta = [&](double x) { return 1.07e-6 * std::pow(x, -b) * std::pow(lm, b - 4.1); };
  return 8000.0 * simpson(beta, l, u) / (u - l);
}

struct Rgb {
  double v[3];
};

Rgb transmit(PGAtmosphereOptics &air, double z, double dx, double dz, double length) {
  const double x = 0, y = 0, dy = 0;
  Rgb t;
  air.transmittance(&x, &y, &z, &dx, &dy, &dz, &length, &t.v[0], &t.v[1], &t.v[2]);
  return t;
}

Rgb scatter(PGAtmosphereOptics &air, double z, const double d[3], double length, const double s[3],
            bool with_sun = false) {
  const double x = 0, y = 0, one = 1.0;
  Rgb o;
  if (with_sun)
    air.scatter_along_ray_with_sun(&x, &y, &z, &d[0], &d[1], &d[2], &length, &s[0], &s[1], &s[2],
                                   &one, &one, &o.v[0], &o.v[1], &o.v[2]);
  else
    air.scatter_along_ray(&x, &y, &z, &d[0], &d[1], &d[2], &length, &s[0], &s[1], &s[2], &o.v[0],
                          &o.v[1], &o.v[2]);
  return o;
}

// Optical depth along a ray of a layer of vertical depth tau and scale height
// H starting at the surface height zs, integrated numerically.
double optical_depth(double tau, double H, double zs, double z0, double dz, double s) {
  auto beta = [&](double t) { return tau / H * std::exp(-(z0 + t * dz - zs) / H); };
  return simpson(beta, 0.0, s, 20000);
}

}  // namespace

TEST(AtmosphereOptics, TransmittanceIsExpOfOpticalDepth) {
  struct Layer {
    int mol, haze;
    double bias;
  } layers[] = {{1, 0, 4.0}, {1, 0, 4.1}, {1, 0, 1.0}, {0, 1, 4.0}};
  for (const Layer &layer : layers) {
    AtmosphereParams p;
    p.mol_scattering_flag = layer.mol;
    p.haze_flag = layer.haze;
    p.mol_scattering_bias = layer.bias;
    p.haze_visibility = 3000.0;
    p.haze_color[0] = 2.0;  // normalised by the mean: (1.5, 0.75, 0.75)
    p.haze_color[1] = 1.0;
    p.haze_color[2] = 1.0;
    PGAtmosphereOptics air(&p);
    const double zs = p.surface_height;
    const double H = layer.mol ? 8000.0 : p.haze_height;
    double tau[3];
    for (int c = 0; c < 3; ++c) {
      const double n = (c == 0 ? 2.0 : 1.0) / (4.0 / 3.0);
      tau[c] = layer.mol ? molecular_depth(c, layer.bias)
                         : 9400.0 / p.haze_visibility * n * p.haze_height * 0.000106;
    }
    struct Ray {
      double z, angle_deg, length;
      double s_true;
    } rays[] = {
        {20.0, 0.0, 5000.0, 5000.0},                                 // horizontal
        {20.0, 90.0, 3000.0, 3000.0},                                // straight up
        {200.0, 30.0, 8000.0, 8000.0},                               // slant up
        {300.0, -20.0, 400.0, 400.0},                                // slant down, ends in the air
        {300.0, -20.0, 0.0, 310.0 / std::sin(20.0 * M_PI / 180.0)},  // ends at the surface
        {300.0, -90.0, 99999.0, 310.0},  // a long length is cut at the surface
        {20.0, 0.0, 0.5, 0.5},           // very short: the series form
    };
    for (const Ray &r : rays) {
      const double a = r.angle_deg * M_PI / 180.0;
      const double dx = std::cos(a), dz = std::sin(a);
      Rgb t = transmit(air, r.z, dx, dz, r.length);
      for (int c = 0; c < 3; ++c) {
        const double want = std::exp(-optical_depth(tau[c], H, zs, r.z, dz, r.s_true));
        EXPECT_NEAR(t.v[c], want, 1e-6 * want + 1e-12)
            << layer.mol << layer.bias << " ray " << r.z << "/" << r.angle_deg;
      }
    }
    // An unbounded upward ray (length 0 or less) sees the whole column above.
    for (double none : {0.0, -1.0}) {
      Rgb t = transmit(air, 20.0, 0.6, 0.8, none);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(t.v[c], std::exp(-tau[c] * std::exp(-(20.0 - zs) / H) / 0.8), 1e-9);
    }
  }
}

TEST(AtmosphereOptics, RaysBelowTheSurfaceAndZeroLengths) {
  AtmosphereParams p;
  PGAtmosphereOptics air(&p);
  const double zs = p.surface_height;
  const double up[3] = {0, 0.6, 0.8};
  const double down[3] = {0, 0.6, -0.8};
  const double sun[3] = {0, -0.6, -0.8};
  // Below the surface looking down: nothing of the air is crossed.
  Rgb t = transmit(air, zs - 5.0, 0.6, -0.8, 100.0);
  Rgb s = scatter(air, zs - 5.0, down, 100.0, sun, true);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(t.v[c], 1.0);
    EXPECT_EQ(s.v[c], 0.0);
  }
  // Looking up from below, the climb to the surface is not in the air: a
  // length that ends before the surface is an empty ray, not an unbounded one.
  t = transmit(air, zs - 8.0, 0.6, 0.8, 5.0);
  s = scatter(air, zs - 8.0, up, 5.0, sun, true);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(t.v[c], 1.0);
    EXPECT_EQ(s.v[c], 0.0);
  }
  // A longer length keeps only its part above the surface.
  Rgb from_below = transmit(air, zs - 8.0, 0.6, 0.8, 1010.0);
  Rgb from_surface = transmit(air, zs, 0.6, 0.8, 1000.0);
  // Without a length the ray is unbounded, and sees the sun when it looks at it.
  Rgb open_below = scatter(air, zs - 8.0, up, 0.0, sun, true);
  Rgb open_surface = scatter(air, zs, up, 0.0, sun, true);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(from_below.v[c], from_surface.v[c], 1e-12);
    EXPECT_NEAR(open_below.v[c], open_surface.v[c], 1e-12);
    EXPECT_GT(open_below.v[c], 0.5);  // the disc, at its radiance limit
  }
}

TEST(AtmosphereOptics, PhaseFunctionsIntegrateToOne) {
  // Integrate over the sphere in x = 1 - mu on a logarithmic grid so that
  // sharp forward peaks are resolved.
  auto sphere_integral = [](const std::function<double(double)> &f) {
    auto g = [&](double y) {
      const double x = std::exp(y);
      return f(1.0 - x) * x;
    };
    return 2 * M_PI * simpson(g, std::log(1e-14), std::log(2.0), 200000);
  };
  EXPECT_NEAR(sphere_integral(molecular_phase), 1.0, 1e-3);
  for (double diffusivity : {0.0, 0.05, 0.3, 0.9}) {
    const double g = 1.0 - std::pow(10.0, -4.0 * diffusivity);
    EXPECT_NEAR(sphere_integral([g](double mu) { return haze_phase(g, mu); }), 1.0, 1e-3) << g;
  }
}

TEST(AtmosphereOptics, HorizontalInScatterIsSingleScattering) {
  // Along a level ray the sun's path and the density are constant, so the
  // single-scattered light is 15 phase T_sun (1 - T_view).
  const double sun_elev = 35.0 * M_PI / 180.0;
  const double s[3] = {-std::cos(sun_elev), 0, -std::sin(sun_elev)};
  const double m = std::sin(sun_elev);
  const double d[3] = {1, 0, 0};
  const double mu = -(d[0] * s[0] + d[2] * s[2]);
  for (int haze : {0, 1}) {
    AtmosphereParams p;
    p.mol_scattering_flag = haze ? 0 : 1;
    p.haze_flag = haze;
    p.haze_diffusivity = 0.2;
    PGAtmosphereOptics air(&p);
    const double z = p.surface_height + 150.0;
    for (double length : {200.0, 3000.0, 0.0}) {
      Rgb got = scatter(air, z, d, length, s);
      Rgb tv = transmit(air, z, 1, 0, length);
      for (int c = 0; c < 3; ++c) {
        const double H = haze ? air.haze_scale_height() : 8000.0;
        const double tau = haze ? air.haze_depth()[c] : air.molecular_depth()[c];
        const double rho = std::exp(-150.0 / H);
        const double phase = haze ? haze_phase(1 - std::pow(10.0, -0.8), mu) : molecular_phase(mu);
        const double want = 15 * phase * std::exp(-rho * tau / m) * (1 - tv.v[c]);
        EXPECT_NEAR(got.v[c], want, 3e-3 * want) << haze << " " << length << " " << c;
      }
    }
  }
  // No sun above the horizon, or no air at all: nothing scattered, nothing lost.
  AtmosphereParams p;
  PGAtmosphereOptics air(&p);
  const double set_sun[3] = {-1, 0, 0};
  Rgb none = scatter(air, 0.0, d, 0.0, set_sun, true);
  AtmosphereParams off;
  off.mol_scattering_flag = 0;
  PGAtmosphereOptics vacuum(&off);
  Rgb t = transmit(vacuum, 0.0, 1, 0, 0.0);
  Rgb v = scatter(vacuum, 0.0, d, 0.0, s, true);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(none.v[c], 0.0);
    EXPECT_EQ(t.v[c], 1.0);
    EXPECT_EQ(v.v[c], 0.0);
  }
}

TEST(AtmosphereOptics, UpwardInScatterInDenseHazeUnderALowSun) {
  // Along an unbounded upward ray from height h the single-scattered light is
  // 15 phase (tau / H) S with S = (H / dz) * integral over the density rho
  // from 0 to rho0 of exp(-tau (rho0 - rho) / dz - rho tau / G), G the sun
  // cosine raised by 0.001.  Dense fog under a low sun drives the closed
  // form's two exponentials to 0 and infinity; the light must stay that
  // (tiny, finite) integral.
  struct Case {
    double visibility, sun_deg, dz, h;
  } cases[] = {
      {2000.0, 30.0, 0.8, 0.0},  // ordinary haze
      {10.0, 1.0, 1.0, 0.0},     // fog at sunrise, looking straight up
      {10.0, 0.2, 0.9, 40.0},
      {3.0, 5.0, 0.7, 0.0},
  };
  for (const Case &k : cases) {
    AtmosphereParams p;
    p.mol_scattering_flag = 0;
    p.haze_flag = 1;
    p.haze_visibility = k.visibility;
    PGAtmosphereOptics air(&p);
    const double e = k.sun_deg * M_PI / 180.0;
    const double s[3] = {-std::cos(e), 0, -std::sin(e)};
    const double d[3] = {std::sqrt(1 - k.dz * k.dz), 0, k.dz};
    Rgb got = scatter(air, p.surface_height + k.h, d, 0.0, s);
    const double H = air.haze_scale_height(), G = std::sin(e) + 0.001;
    const double rho0 = std::exp(-k.h / H);
    const double mu = -(d[0] * s[0] + d[2] * s[2]);
    const double g = 1 - std::pow(10.0, -4 * p.haze_diffusivity);
    for (int c = 0; c < 3; ++c) {
      const double tau = air.haze_depth()[c];
      auto f = [&](double rho) { return std::exp(-tau * (rho0 - rho) / k.dz - rho * tau / G); };
      const double S = H / k.dz * simpson(f, 0.0, rho0, 200000);
      const double want = 15 * haze_phase(g, mu) * tau / H * S;
      EXPECT_TRUE(std::isfinite(got.v[c])) << k.visibility << " " << k.sun_deg;
      EXPECT_NEAR(got.v[c], want, 1e-6 * want) << k.visibility << " " << k.sun_deg;
    }
  }
}

TEST(AtmosphereOptics, SunDiscOnlyWithinItsRadius) {
  AtmosphereParams p;
  p.sun_diameter = 1.5;
  p.sun_radiance_limit = 2.0;
  PGAtmosphereOptics air(&p);
  const double elev = 30.0 * M_PI / 180.0;
  const double s[3] = {-std::cos(elev), 0, -std::sin(elev)};
  // Angular radius: 1 - cos(a) = 10 d^2 x 1.0758874153319637e-05.
  const double radius = std::acos(1.0 - 10.0 * 1.5 * 1.5 * 1.0758874153319637e-05);
  const double x = 0, y = 0, z = 0, one = 1.0, none = 0.0, far = 5000.0;
  for (double frac : {0.0, 0.5, 0.98, 1.02, 2.0}) {
    const double a = elev + frac * radius;
    const double d[3] = {std::cos(a), 0, std::sin(a)};
    double disc[3];
    air.sun_disc(&x, &y, &z, &d[0], &d[1], &d[2], &none, &s[0], &s[1], &s[2], &one, &one, &disc[0],
                 &disc[1], &disc[2]);
    const double sx = s[0], sy = s[1], sz = s[2];
    EXPECT_EQ(air.is_sun_visible(&one, &d[0], &d[1], &d[2], &sx, &sy, &sz, &one), frac < 1.0);
    if (frac < 1.0) {
      // 15 x transmittance is far above the limit: the largest channel is cut to it.
      Rgb t = transmit(air, 0.0, d[0], d[2], 0.0);
      EXPECT_NEAR(std::max(disc[0], std::max(disc[1], disc[2])), 2.0, 1e-12);
      EXPECT_NEAR(disc[2] / disc[0], t.v[2] / t.v[0], 1e-12);  // the colour is kept
    } else {
      EXPECT_EQ(disc[0] + disc[1] + disc[2], 0.0) << frac;
    }
    // A bounded ray ends before the sky: no disc.
    air.sun_disc(&x, &y, &z, &d[0], &d[1], &d[2], &far, &s[0], &s[1], &s[2], &one, &one, &disc[0],
                 &disc[1], &disc[2]);
    EXPECT_EQ(disc[0] + disc[1] + disc[2], 0.0);
  }
}

TEST(AtmosphereOptics, HazeColourAndRainbows) {
  AtmosphereParams p;
  p.haze_flag = 1;
  p.haze_color[0] = 1.0;
  p.haze_color[1] = 0.0;
  p.haze_color[2] = 0.0;
  PGAtmosphereOptics red(&p);
  EXPECT_NEAR(red.haze_depth()[0] / red.haze_depth()[1], 30.0, 1e-12);  // (3, 0.1, 0.1)
  EXPECT_EQ(red.haze_depth()[1], red.haze_depth()[2]);
  p.haze_color[0] = 0.0;  // black haze counts as grey
  PGAtmosphereOptics black(&p);
  EXPECT_TRUE(std::isfinite(black.haze_depth()[0]));
  EXPECT_EQ(black.haze_depth()[0], black.haze_depth()[1]);

  // A visibility of 0 (the air panel's lower limit) is an opaque haze, not
  // an infinite extinction: every ray answers finite numbers.
  AtmosphereParams fog;
  fog.haze_flag = 1;
  fog.haze_visibility = 0.0;
  PGAtmosphereOptics opaque(&fog);
  EXPECT_EQ(opaque.haze_depth()[0], 99999999.0 * fog.haze_height * 0.000106);
  // A haze height of 0 (also the panel's lower limit) is a layer with no
  // haze in it: nothing lost, nothing scattered by it, and no number
  // undefined.  The molecular air still lights an upward ray to the sky.
  AtmosphereParams shallow;
  shallow.haze_flag = 1;
  shallow.haze_height = 0.0;
  PGAtmosphereOptics flat(&shallow);
  const double up_ray[3] = {0.6, 0, 0.8};
  const double high_sun[3] = {0, 0.6, -0.8};
  for (double h : {0.0, 30.0}) {
    for (double length : {0.0, 200.0}) {
      Rgb t = transmit(flat, shallow.surface_height + h, 0.6, 0.8, length);
      Rgb s = scatter(flat, shallow.surface_height + h, up_ray, length, high_sun);
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(t.v[c], 1.0) << h << " " << length;
        if (length > 0.0) {
          EXPECT_EQ(s.v[c], 0.0) << h;
        } else {
          EXPECT_GT(s.v[c], 0.0) << h;
        }
        EXPECT_TRUE(std::isfinite(s.v[c]));
      }
    }
  }

  const double low_sun[3] = {-0.99, 0, -0.141};
  for (double dz : {0.8, 0.0, -0.3}) {
    const double d[3] = {std::sqrt(1 - dz * dz), 0, dz};
    for (double length : {0.0, 50.0}) {
      for (double h : {0.0, 20.0, 3000.0}) {
        Rgb t = transmit(opaque, fog.surface_height + h, d[0], dz, length);
        Rgb s = scatter(opaque, fog.surface_height + h, d, length, low_sun, true);
        for (int c = 0; c < 3; ++c) {
          EXPECT_TRUE(std::isfinite(t.v[c]) && std::isfinite(s.v[c]))
              << dz << " " << length << " " << h;
          EXPECT_GE(s.v[c], 0.0);
        }
        if (h == 0.0 && dz >= 0.0) {
          EXPECT_LT(t.v[0], 1e-6) << dz << " " << length;
        }
      }
    }
  }

  // A haze rainbow brightens the ray that looks at the rainbow angle.
  AtmosphereParams base;
  base.mol_scattering_flag = 0;
  base.haze_flag = 1;
  const double sun[3] = {0, 0.6, -0.8};  // behind the viewer, above
  const double radius = base.rainbow_radius;
  // View ray at the rainbow radius from the antisolar direction (0, 0.6, -0.8).
  const double d[3] = {std::sin(radius), 0.6 * std::cos(radius), -0.8 * std::cos(radius)};
  const double z = base.surface_height + 50.0;
  PGAtmosphereOptics plain(&base);
  Rgb without = scatter(plain, z, d, 200.0, sun);
  base.rainbow_flag = 1;
  PGAtmosphereOptics bow(&base);
  Rgb with = scatter(bow, z, d, 200.0, sun);
  EXPECT_GT(with.v[0], 1.5 * without.v[0]);
  // Zero overlap collapses the bands to zero width: no NaN, and no band.
  base.rainbow_overlap = 0.0;
  PGAtmosphereOptics thin(&base);
  Rgb collapsed = scatter(thin, z, d, 200.0, sun);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isfinite(collapsed.v[c]));
    EXPECT_NEAR(collapsed.v[c], without.v[c], 1e-12);
  }
  EXPECT_EQ(rainbow_band(0.3, 0.3, 0.0, 1.0), 0.0);
}

// Molecular air seen through a shallow haze, looking out toward the horizon
// from a few metres above the sea under a low sun. The molecular light
// scattered at a distance s reaches the eye dimmed by the haze between, so
// toward the horizon it tends to the light of the haze-clear stretch
// instead of to black, and every row of the sky stays close to the single
// scattering integral over the ray with that dimming in it.
TEST(AtmosphereOptics, MolecularLightThroughHazeStaysLitDownToTheHorizon) {
  AtmosphereParams p;
  p.haze_flag = 1;
  p.haze_visibility = 30000.0;
  p.haze_height = 100.0;
  p.haze_diffusivity = 0.75;
  p.surface_height = 0.0;
  PGAtmosphereOptics air(&p);
  AtmosphereParams q = p;
  q.mol_scattering_flag = 0;
  PGAtmosphereOptics haze_only(&q);
  const double sun_elevation = 5.0 * M_PI / 180.0;
  const double s[3] = {-std::cos(sun_elevation) * 0.96, -std::cos(sun_elevation) * 0.28,
                       -std::sin(sun_elevation)};
  const double z = 5.0, H = 8000.0, Hh = air.haze_scale_height();
  const double rho_h = std::exp(-z / Hh);

  double previous = 0.0;
  for (double deg = 3.0; deg > 1e-4; deg *= 0.8) {
    const double a = deg * M_PI / 180.0;
    const double d[3] = {std::cos(a), 0, std::sin(a)};
    const Rgb all = scatter(air, z, d, -1.0, s), hazy = scatter(haze_only, z, d, -1.0, s);
    const double mu = -(d[0] * s[0] + d[1] * s[1] + d[2] * s[2]);
    const double B = d[2] + 0.01, C = -s[2] + 0.01;
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double tau = air.molecular_depth()[c], tau_h = air.haze_depth()[c];
      auto f = [&](double t) {
        const double u = std::exp(-t * B / H);
        const double haze = rho_h * tau_h * (1.0 - std::exp(-t * d[2] / Hh)) / d[2];
        return tau / H * u * std::exp(-tau * (1.0 - u) / B - tau * u / C - haze);
      };
      const double want = 15.0 * molecular_phase(mu) * simpson(f, 0.0, 40.0 * H / B, 400000);
      const double got = all.v[c] - hazy.v[c];
      EXPECT_NEAR(got, want, 0.05 * want + 2e-4) << deg << " degrees, channel " << c;
      sum += all.v[c];
    }
    // Row by row toward the horizon the sky never darkens by more than a
    // few per cent from one row to the next.
    if (previous > 0.0) {
      EXPECT_GT(sum, 0.9 * previous) << deg << " degrees";
    }
    previous = sum;
  }
}

// The one-call query gives exactly the in-scatter with the sun disc and the
// transmittance of the separate calls, in every mode, for rays up, down,
// level, from below the surface, bounded and unbounded, and into the sun.
TEST(AtmosphereOptics, OneCallQueryEqualsTheSeparateCalls) {
  const double sun_elevation = 4.0 * M_PI / 180.0;
  const double s[3] = {-std::cos(sun_elevation), 0, -std::sin(sun_elevation)};
  const double into_sun[3] = {-s[0], -s[1], -s[2]};
  const double up[3] = {0.6, 0, 0.8}, down[3] = {0.8, 0, -0.6}, level[3] = {0, 1, 0};
  const double *directions[] = {up, down, level, into_sun};
  for (int mode = 0; mode < 4; ++mode) {
    AtmosphereParams p;
    p.mol_scattering_flag = mode & 1;
    p.haze_flag = (mode >> 1) & 1;
    p.rainbow_flag = 2;
    PGAtmosphereOptics air(&p);
    for (const double *d : directions)
      for (double z : {-30.0, 5.0, 400.0})
        for (double length : {-1.0, 0.5, 60.0, 1e5}) {
          const double x = 0, y = 0, one = 1.0;
          Rgb light, t, got_light, got_t;
          air.scatter_along_ray_with_sun(&x, &y, &z, &d[0], &d[1], &d[2], &length, &s[0], &s[1],
                                         &s[2], &one, &one, &light.v[0], &light.v[1], &light.v[2]);
          t = transmit(air, z, d[0], d[2], length);
          const double at[3] = {x, y, z};
          air.scatter_with_sun_and_transmittance(at, d, length, s, 1.0, 1.0, got_light.v, got_t.v);
          for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(got_light.v[c], light.v[c]) << mode << " " << z << " " << length;
            EXPECT_EQ(got_t.v[c], t.v[c]) << mode << " " << z << " " << length;
          }
        }
  }
}

// What a thread keeps of one sun never leaks into another atmosphere or
// into the same one after its parameters change: queries under the same
// sun, alternating between two airs and across a change, answer as a
// fresh object does.
TEST(AtmosphereOptics, SunTermsKeptPerThreadFollowTheirAtmosphere) {
  AtmosphereParams blue, red;
  blue.haze_flag = red.haze_flag = 1;
  red.mol_scattering_bias = 1.0;
  const double s[3] = {-0.99, 0, -0.14};
  const double d[3] = {0.8, 0, 0.6};
  auto fresh = [&](const AtmosphereParams &p) {
    PGAtmosphereOptics air(&p);
    return scatter(air, 0.0, d, -1.0, s);
  };
  const Rgb want_blue = fresh(blue), want_red = fresh(red);
  PGAtmosphereOptics a(&blue), b(&red);
  for (int round = 0; round < 2; ++round) {
    const Rgb got_a = scatter(a, 0.0, d, -1.0, s), got_b = scatter(b, 0.0, d, -1.0, s);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(got_a.v[c], want_blue.v[c]);
      EXPECT_EQ(got_b.v[c], want_red.v[c]);
    }
  }
  a.set_parameters(&red);
  const Rgb changed = scatter(a, 0.0, d, -1.0, s);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(changed.v[c], want_red.v[c]);
  EXPECT_NE(want_blue.v[2], want_red.v[2]);
}
