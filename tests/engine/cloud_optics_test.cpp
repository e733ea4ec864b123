#include "engine/cloud_optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "diagnostic_capture.h"

using namespace osmira;

namespace {

// A uniform cubic cloud of n^3 nodes and side l.
struct UniformCloud {
  std::vector<float> lwc;
  CloudOpticsParams params;
  UniformCloud(int n, double l, float density) : lwc(size_t(n + 2) * n * n, 0.0f) {
    for (size_t e = 0; e < size_t(n) * n * n; ++e) lwc[e] = density;
    params.nx = params.ny = params.nz = n;
    params.lx = params.ly = params.lz = l;
    params.lwc_values = lwc.data();
  }
};

struct RayResult {
  double light[3];
  double trans[3];
  int32_t ok;
};

RayResult integrate(PGCloudOptics &optics, const double p[3], const double d[3], double length) {
  RayResult r;
  r.ok = optics.integrate_view_ray(&p[0], &p[1], &p[2], &d[0], &d[1], &d[2], &length, &r.light[0],
                                   &r.light[1], &r.light[2], &r.trans[0], &r.trans[1], &r.trans[2]);
  return r;
}

int32_t add_light(PGCloudOptics &optics, double dx, double dy, double dz, double colour,
                  int32_t shadow) {
  return optics.add_directional_light(&dx, &dy, &dz, &colour, &colour, &colour, &shadow);
}

// One uniform cloud and light, with and without self-shadowing: the ratio of
// their light along a short ray is the shadowing light's transmittance there.
struct ShadowPair {
  UniformCloud cloud;
  std::unique_ptr<PGCloudOptics> shadowed, open;
  ShadowPair(float rho, const double travel[3]) : cloud(21, 2.0, rho) {
    for (double &v : cloud.params.visibility) v = 1.0;
    cloud.params.self_shadow = 1;
    shadowed.reset(new PGCloudOptics(&cloud.params));
    cloud.params.self_shadow = 0;
    open.reset(new PGCloudOptics(&cloud.params));
    for (PGCloudOptics *o : {shadowed.get(), open.get()}) {
      add_light(*o, travel[0], travel[1], travel[2], 1.0, 1);
      EXPECT_EQ(o->initialize_cloud_for_render(), 1);
    }
  }
  double ratio(const double p[3], const double d[3], double length) {
    RayResult a = integrate(*shadowed, p, d, length);
    RayResult b = integrate(*open, p, d, length);
    EXPECT_GT(b.light[0], 0.0);
    EXPECT_EQ(a.trans[0], b.trans[0]);  // the view ray itself is the same
    return a.light[0] / b.light[0];
  }
};

}  // namespace

TEST(CloudOptics, UniformBoxFollowsBeerLambertAlongTheViewRay) {
  const float rho = 2.0f;
  UniformCloud cloud(17, 4.0, rho);
  cloud.params.visibility[0] = 5.0;  // extinction 1/5, 1/8, 1/20 per unit density
  cloud.params.visibility[1] = 8.0;
  cloud.params.visibility[2] = 20.0;
  cloud.params.self_illumination[0] = 0.3;
  for (double scale : {0.25, 1.0}) {
    cloud.params.integration_scale = scale;
    PGCloudOptics optics(&cloud.params);
    add_light(optics, 0.0, 0.6, -0.8, 0.5, 0);  // unshadowed
    ASSERT_EQ(optics.initialize_cloud_for_render(), 1);
    // Slant ray clipped to the box, from outside.
    const double start[3] = {-5.0, -1.0, 0.3};
    double d[3] = {1.0, 0.25, -0.1};
    const double ld = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double &v : d) v /= ld;
    double entry[3], t_in, length;
    ASSERT_EQ(optics.clip_ray_to_box(&start[0], &start[1], &start[2], &d[0], &d[1], &d[2],
                                     &entry[0], &entry[1], &entry[2], &t_in, &length),
              1);
    RayResult r = integrate(optics, entry, d, length);
    ASSERT_EQ(r.ok, 1);
    const double mu = -(0.6 * d[1] - 0.8 * d[2]);
    const double g = 1.0 - std::pow(10.0, -0.4);
    const double phase = (1 - g * g) / (4 * M_PI * std::pow(1 + g * g - 2 * g * mu, 1.5));
    for (int c = 0; c < 3; ++c) {
      const double kappa = 1.0 / cloud.params.visibility[c];
      const double t = std::exp(-kappa * rho * length);
      EXPECT_NEAR(r.trans[c], t, 1e-9 * t) << c;
      // Light: glow plus single scattering of the unshadowed light,
      // integrated along the ray: (eps + sigma 15 C phase / kappa) (1 - T).
      const double source =
          cloud.params.self_illumination[c] * kappa + 0.1 * 15 * 0.5 * phase;  // per unit density
      const double want = source / kappa * (1 - t);
      if (scale < 1.0) {
        EXPECT_NEAR(r.light[c], want, 0.01 * want) << "ch " << c;
      } else {
        // Without sub-steps the light is the plain sum of the M step
        // integrands, M = floor(s / spacing) + 2 over M - 1 steps.
        const int m = int(std::floor(length / 0.25)) + 2;
        const double e = length / (m - 1);
        double sum = 0;
        for (int i = 0; i < m; ++i) sum += e * rho * source * std::exp(-kappa * rho * i * e);
        EXPECT_NEAR(r.light[c], sum, 1e-7 * sum) << "ch " << c;  // pi as 3.1415926535
        EXPECT_NEAR(r.light[c], want, 0.1 * want);
      }
    }
  }
}

TEST(CloudOptics, ShadowFieldGivesBeerLambertTowardTheLight) {
  const float rho = 1.5f;
  const double down[3] = {0.0, 0.0, -1.0};  // straight down: a pure z sweep
  ShadowPair pair(rho, down);
  // Short level rays at several heights: the shadowed light is the open light
  // times exp(-kappa rho (distance up to the top face)).
  const double d[3] = {1.0, 0.0, 0.0};
  for (double zc : {-0.9, -0.37, 0.0, 0.55, 0.95}) {
    const double p[3] = {-0.2, 0.1, zc};
    EXPECT_NEAR(pair.ratio(p, d, 0.3), std::exp(-rho * (1.0 - zc)), 1e-5) << zc;
  }
  // Sweep weights: straight down is a pure z sweep; 45 degrees in x and z on
  // a cubic grid splits evenly; a mostly-x light sweeps along x alone.
  const double spacing[3] = {0.1, 0.1, 0.1};
  struct Case {
    double dir[3];
    double w[3];
  } cases[] = {{{0, 0, 1}, {0, 0, 1}},
               {{M_SQRT1_2, 0, M_SQRT1_2}, {0.5, 0, 0.5}},
               {{0.97, 0.1, -0.22}, {1, 0, 0}}};
  for (const Case &k : cases) {
    double w[3];
    shadow_sweep_weights(k.dir, spacing, w);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(w[a], k.w[a], 1e-12) << k.dir[0] << " " << a;
  }
  const double oblique[3] = {0.6, 0.6, 0.52};  // three sweeps, weights sum to 1
  double w[3];
  shadow_sweep_weights(oblique, spacing, w);
  EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
  EXPECT_NEAR(w[0], w[1], 1e-12);
  EXPECT_GT(w[2], 0.0);
}

TEST(CloudOptics, ObliqueShadowSweepsFollowTheLight) {
  // Lights whose sweeps run along one axis with the back points offset
  // sideways in both directions: away from the box's sides the column is
  // rho times the path length to the lit face.
  const float rho = 1.5f;
  struct Case {
    double toward[3];
    double p[3];
    double distance;
  } cases[] = {
      {{0.25, 0.15, 0.956}, {0.0, 0.0, 0.5}, 0.5},     // z sweep from the top
      {{-0.25, -0.15, 0.956}, {0.1, -0.1, 0.5}, 0.5},  // the other sideways way
      {{0.25, -0.15, -0.956}, {0.0, 0.1, -0.5}, 0.5},  // from below
      {{0.956, 0.15, -0.25}, {0.5, 0.0, 0.0}, 0.5},    // x sweep
      {{-0.15, -0.956, 0.25}, {0.0, -0.5, 0.0}, 0.5},  // y sweep
  };
  for (const Case &k : cases) {
    double d[3];
    const double n = std::sqrt(k.toward[0] * k.toward[0] + k.toward[1] * k.toward[1] +
                               k.toward[2] * k.toward[2]);
    double along = 0;
    for (int a = 0; a < 3; ++a) {
      d[a] = k.toward[a] / n;
      along = std::max(along, std::fabs(d[a]));
    }
    const double travel[3] = {-d[0], -d[1], -d[2]};
    ShadowPair pair(rho, travel);
    double dir[3] = {0, 0, 0};
    dir[std::fabs(d[0]) == along ? 1 : 0] = 1.0;  // a short ray across the light
    EXPECT_NEAR(pair.ratio(k.p, dir, 0.02), std::exp(-rho * k.distance / along), 1e-4)
        << k.toward[0] << " " << k.toward[1] << " " << k.toward[2];
  }
}

TEST(CloudOptics, MarchStopsAtTheTransmissionCut) {
  UniformCloud cloud(33, 1.0, 20.0f);
  cloud.params.visibility[0] = cloud.params.visibility[1] = cloud.params.visibility[2] = 1.0;
  cloud.params.transmission_cut = 1e-4;
  PGCloudOptics optics(&cloud.params);
  ASSERT_EQ(optics.initialize_cloud_for_render(), 1);
  const double p[3] = {-0.4999, 0.0, 0.0};
  const double d[3] = {1.0, 0.0, 0.0};
  RayResult r = integrate(optics, p, d, 0.9998);
  // The march ends in the step that takes the optical depth past -ln(1e-4).
  const double step = 0.9998 / (std::floor(0.9998 / (1.0 / 32)) + 1);
  EXPECT_LE(r.trans[0], 1e-4);
  EXPECT_GE(r.trans[0], 1e-4 * std::exp(-20.0 * step) * 0.999);
}

TEST(CloudOptics, EmptyRaysAndDegenerateSettings) {
  UniformCloud cloud(9, 1.0, 1.0f);
  cloud.params.self_illumination[1] = 1.0;
  PGCloudOptics before(&cloud.params);
  const double p[3] = {0, 0, 0};
  const double d[3] = {0, 0, 1};
  RayResult r = integrate(before, p, d, 0.3);  // no buffers yet: refused, neutral
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.trans[1], 1.0);

  cloud.params.integration_scale = 0.0;  // no sub-steps rather than 1/0
  cloud.params.rainbow_flag = 1;
  cloud.params.rainbow_overlap = 0.0;  // zero band width
  PGCloudOptics zero_scale(&cloud.params);
  cloud.params.integration_scale = 1.0;
  PGCloudOptics unit_scale(&cloud.params);
  add_light(zero_scale, 0, 0, -1, 1, 0);
  add_light(unit_scale, 0, 0, -1, 1, 0);
  ASSERT_EQ(zero_scale.initialize_cloud_for_render(), 1);
  ASSERT_EQ(unit_scale.initialize_cloud_for_render(), 1);
  RayResult a = integrate(zero_scale, p, d, 0.4);
  RayResult b = integrate(unit_scale, p, d, 0.4);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isfinite(a.light[c]));
    EXPECT_EQ(a.light[c], b.light[c]);
    EXPECT_GT(a.light[c], 0.0);
  }
  // A ray of length 0 or less is empty: no light, nothing absorbed.
  for (double length : {0.0, -0.5}) {
    RayResult e = integrate(unit_scale, p, d, length);
    EXPECT_EQ(e.ok, 1);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(e.light[c], 0.0);
      EXPECT_EQ(e.trans[c], 1.0);
    }
  }
  // The density array is the one given at construction, whatever later
  // parameter records hold.
  CloudOpticsParams other = cloud.params;
  other.lwc_values = nullptr;
  unit_scale.set_parameters(&other);
  EXPECT_EQ(unit_scale.parameters().lwc_values, cloud.lwc.data());
  EXPECT_EQ(unit_scale.refresh_cloud_for_render(), 1);
  // A model without a density grid cannot be prepared, nor one whose box
  // has no positive, finite size along an axis.
  CloudOpticsParams empty;
  PGCloudOptics nothing(&empty);
  EXPECT_EQ(nothing.initialize_cloud_for_render(), 0);
  for (double size : {0.0, -1.0, HUGE_VAL}) {
    CloudOpticsParams flat = cloud.params;
    flat.ly = size;
    PGCloudOptics degenerate(&flat);
    add_light(degenerate, 0, 0, -1, 1, 1);
    EXPECT_EQ(degenerate.initialize_cloud_for_render(), 0) << size;
  }
}

TEST(CloudOptics, ClipRayToBox) {
  UniformCloud cloud(5, 2.0, 1.0f);
  cloud.params.ly = 1.0;  // box 2 x 1 x 2
  PGCloudOptics optics(&cloud.params);
  struct Case {
    double p[3], d[3];
    int32_t hit;
    double t_in, length;
  } cases[] = {
      {{-3, 0, 0}, {1, 0, 0}, 1, 3 - 0.99999, 2 * 0.99999},  // through, from outside
      {{0.5, 0, 0}, {1, 0, 0}, 1, 0, 0.99999 - 0.5},         // starts inside
      {{-3, 0, 0}, {-1, 0, 0}, 0, 0, 0},                     // points away
      {{-3, 2, 0}, {1, 0, 0}, 0, 0, 0},                      // passes beside
      {{0, 0, 5}, {0, 0, -1}, 1, 5 - 0.99999, 2 * 0.99999},  // from above
      {{-3, -5, 0}, {M_SQRT1_2, M_SQRT1_2, 0}, 0, 0, 0},     // passes the corner
      // Grazing a face: within its tolerance, just beyond it, well beyond.
      {{-3, 0.500002, 0}, {1, 0, 0}, 1, 3 - 0.99999, 2 * 0.99999},
      {{-3, 0.5075, 0}, {1, 0, 0}, 0, 0, 0},
      {{-3, 0.55, 0}, {1, 0, 0}, 0, 0, 0},
      {{-1e5, 0, 0.99}, {1, 0, 0}, 1, 1e5 - 0.99999, 2 * 0.99999},  // from far off
  };
  for (const Case &k : cases) {
    double e[3], t_in = -1, length = -1;
    const int32_t hit = optics.clip_ray_to_box(&k.p[0], &k.p[1], &k.p[2], &k.d[0], &k.d[1], &k.d[2],
                                               &e[0], &e[1], &e[2], &t_in, &length);
    EXPECT_EQ(hit, k.hit) << k.p[0] << " " << k.p[1];
    EXPECT_NEAR(t_in, k.t_in, 1e-9);
    EXPECT_NEAR(length, k.length, 1e-9);
    if (hit) {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(e[a], k.p[a] + t_in * k.d[a], 1e-9);
    }
  }
}

TEST(CloudOptics, LightsAreCountedAndAdjusted) {
  UniformCloud cloud(9, 1.0, 1.0f);
  cloud.params.self_shadow = 1;
  PGCloudOptics optics(&cloud.params);
  for (int i = 1; i <= 99; ++i) ASSERT_EQ(add_light(optics, 0, 0, -1, 1, i % 2), i);
  {
    osmira_test::DiagnosticCapture capture;
    EXPECT_EQ(add_light(optics, 0, 0, -1, 1, 1), 0);
    EXPECT_EQ(capture.texts().size(), 1u);
  }
  EXPECT_EQ(optics.light_count(), 99);
  ASSERT_EQ(optics.initialize_cloud_for_render(), 1);  // 50 shadow fields

  UniformCloud one(9, 1.0, 1.0f);
  PGCloudOptics o(&one.params);
  const int32_t id = add_light(o, 0, 0, -1, 1, 0);
  ASSERT_EQ(o.initialize_cloud_for_render(), 1);
  const double p[3] = {-0.3, 0, 0};
  const double d[3] = {1, 0, 0};
  RayResult dim = integrate(o, p, d, 0.5);
  double dx = 0, dy = 0, dz = -1, c = 3.0;
  int32_t shadow = 0, unknown = 42;
  EXPECT_EQ(o.adjust_directional_light(&id, &dx, &dy, &dz, &c, &c, &c, &shadow), id);
  RayResult bright = integrate(o, p, d, 0.5);
  EXPECT_NEAR(bright.light[0], 3.0 * dim.light[0], 1e-12);
  osmira_test::DiagnosticCapture capture;
  EXPECT_EQ(o.adjust_directional_light(&unknown, &dx, &dy, &dz, &c, &c, &c, &shadow), 0);
  EXPECT_EQ(capture.texts().size(), 3u);  // not found, requested id, one current id
}

// A single dense node at (8, 8, 8) of a 17^3 grid lies on the far faces of
// the cells just below it. Rays along z through cells on either side of it
// (mirrored in x and y, the light straight down) see the same density and
// shadow columns, so the same light; one shadowing light gives exactly what
// two of half its colour give.
TEST(CloudOptics, IsolatedNodeIsSeenFromEveryCellAroundIt) {
  const int n = 17;
  std::vector<float> lwc(size_t(n) * n * n, 0.0f);
  lwc[(size_t(8) * n + 8) * n + 8] = 50.0f;
  CloudOpticsParams params;
  params.nx = params.ny = params.nz = n;
  params.lx = params.ly = params.lz = 4.0;  // spacing 0.25, exact in binary
  params.lwc_values = lwc.data();
  params.self_shadow = 1;
  for (double &v : params.visibility) v = 1.0;
  const double d[3] = {0.0, 0.0, 1.0};
  double first = 0.0;
  for (int lights : {1, 2}) {
    PGCloudOptics optics(&params);
    for (int k = 0; k < lights; ++k) add_light(optics, 0.0, 0.0, -1.0, 1.0 / lights, 1);
    ASSERT_EQ(optics.initialize_cloud_for_render(), 1);
    for (double side : {-0.125, 0.125}) {  // grid index 7.5 or 8.5 in x and y
      const double p[3] = {side, side, -2.0};
      RayResult r = integrate(optics, p, d, 4.0);
      ASSERT_EQ(r.ok, 1);
      EXPECT_LT(r.trans[0], 1.0) << lights << " " << side;
      EXPECT_GT(r.light[0], 0.0) << lights << " " << side;
      if (first == 0.0) first = r.light[0];
      EXPECT_EQ(r.light[0], first) << lights << " " << side;
    }
  }
}
