// Water, air and cloud optics: the table fill, the per-pixel queries, the
// cloud shadow-field refresh and the view-ray march.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/atmosphere_optics.h"
#include "engine/cloud_density.h"
#include "engine/cloud_optics.h"
#include "engine/water_optics.h"

using namespace osmira;

namespace {

void BM_ReflectanceTableFill(benchmark::State &state) {
  OceanOpticsParams params;
  PGOceanOptics optics(&params);
  for (auto _ : state) {
    optics.prepare_above_water();
    benchmark::DoNotOptimize(optics.table()->reflectance[0][100]);
  }
}
BENCHMARK(BM_ReflectanceTableFill)->Unit(benchmark::kMillisecond);

void BM_ReflectanceAndGlitter(benchmark::State &state) {
  OceanOpticsParams params;
  PGOceanOptics optics(&params);
  // The table is prepared once, ahead of the loop, so that only the queries are timed.
  optics.prepare_above_water();
  const int32_t side = 1;
  const double lx = -0.5, ly = 0.1, lz = -0.86;
  double sum = 0.0;
  int i = 0;
  for (auto _ : state) {
    // t steps from 0 to 1.023 and starts again, which varies the normal and the ray a little from
    // query to query.
    const double t = 0.001 * (i++ & 1023);
    double n[3] = {0.05 * std::sin(t * 7), 0.04 * std::cos(t * 5), 1.0};
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1.0);
    for (double &v : n) v /= ln;
    // dz is solved to make the direction unit length, 0.36 being dx squared. At t = 1, dy is 0.05
    // and dz about -0.798, so the ray heads downwards.
    const double dx = 0.6, dy = 0.05 * t, dz = -std::sqrt(1 - 0.36 - dy * dy);
    double r, g, b, gr, gg, gb;
    optics.surface_reflectance(&n[0], &n[1], &n[2], &dx, &dy, &dz, &side, &r, &g, &b);
    optics.glitter(&n[0], &n[1], &n[2], &dx, &dy, &dz, &lx, &ly, &lz, &side, &gr, &gg, &gb);
    sum += r + gr;
  }
  // Using the sum once after the loop keeps the compiler from dropping the queries, without adding
  // a barrier to each iteration.
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ReflectanceAndGlitter);

void BM_AtmosphereQuery(benchmark::State &state) {
  AtmosphereParams params;
  params.haze_flag = static_cast<int32_t>(state.range(0));
  PGAtmosphereOptics air(&params);
  const double x = 0, y = 0, z = 2.0, sx = -0.3, sy = 0.5, sz = -0.81, one = 1.0;
  double sum = 0.0;
  int i = 0;
  for (auto _ : state) {
    const double a = 0.0005 * (i++ & 2047);
    // dz changes sign where sin(a) passes 0.3: steps 0 to 609 look down and steps 610 to 2047 look
    // up.
    const double dx = std::cos(a), dy = 0.0, dz = std::sin(a) - 0.3;
    // i has already been incremented above, so the first query has length 0 and the second 1500,
    // and so on in turn.
    const double length = (i & 1) ? 0.0 : 1500.0;
    double tr, tg, tb, r, g, b;
    air.transmittance(&x, &y, &z, &dx, &dy, &dz, &length, &tr, &tg, &tb);
    air.scatter_along_ray_with_sun(&x, &y, &z, &dx, &dy, &dz, &length, &sx, &sy, &sz, &one, &one,
                                   &r, &g, &b);
    sum += tr + r;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_AtmosphereQuery)->Arg(0)->Arg(1)->ArgName("haze");

// A 128^3 turbulent cloud, shaped and tapered, with its optics.
struct Cloud {
  std::unique_ptr<PGCloudDensityModel> model;
  CloudOpticsParams params;
  Cloud() {
    CloudGridDims dims{128, 128, 128, 1000.0, 1000.0, 1000.0};
    // The order matters: the array is allocated before turbulence fills it, and shaping and
    // tapering then work on that field. The optics parameters take the array last, from a model
    // that this struct keeps alive.
    model.reset(new PGCloudDensityModel(&dims));
    model->allocate_lwc();
    model->generate_turbulence(1290, 0.5, 0.6, 300.0, 11.0 / 6.0);
    model->shape_cloud(0.0, 0.0, 0.0, 800.0, 400.0 * 400.0);
    model->taper_edges(100.0, 100.0, 100.0, 1.0);
    params.nx = params.ny = params.nz = 128;
    params.lx = params.ly = params.lz = 1000.0;
    params.lwc_values = model->get_lwc_array();
    params.self_shadow = 1;
    for (double &v : params.visibility) v = 60.0;
  }
};

Cloud &shared_cloud() {
  // Built on the first call and then shared, so the cloud is generated once for both cloud
  // benchmarks. Each fetches it before its timed loop.
  static Cloud cloud;
  return cloud;
}

void add_lights(PGCloudOptics &optics, int count) {
  for (int k = 0; k < count; ++k) {
    // The angles give unit vectors that point down. Light 0 is about (0.878, 0, -0.479), and the
    // eighth has e = 1.2, still short of straight down.
    const double a = 0.7 * k, e = 0.5 + 0.1 * k;
    double dx = std::cos(a) * std::cos(e), dy = std::sin(a) * std::cos(e), dz = -std::sin(e);
    double c = 1.0;
    int32_t shadow = 1;
    optics.add_directional_light(&dx, &dy, &dz, &c, &c, &c, &shadow);
  }
}

void BM_CloudShadowRefresh(benchmark::State &state) {
  Cloud &cloud = shared_cloud();
  PGCloudOptics optics(&cloud.params);
  add_lights(optics, static_cast<int>(state.range(0)));
  // The lights are added once, before the loop, so each iteration times a refresh over the same
  // set.
  for (auto _ : state) benchmark::DoNotOptimize(optics.refresh_cloud_for_render());
}
BENCHMARK(BM_CloudShadowRefresh)->Arg(1)->Arg(8)->ArgName("lights")->Unit(benchmark::kMillisecond);

void BM_CloudViewRay(benchmark::State &state) {
  Cloud &cloud = shared_cloud();
  PGCloudOptics optics(&cloud.params);
  add_lights(optics, static_cast<int>(state.range(0)));
  // The refresh runs before the march and outside the timing, so that the rays are integrated with
  // the lights already taken in.
  optics.refresh_cloud_for_render();
  double sum = 0.0;
  int i = 0;
  for (auto _ : state) {
    // Rays from the camera side through the cloud's middle, fanning a little.
    const double t = 0.002 * (i++ & 255) - 0.25;
    // t runs from -0.25 to 0.26 over 256 rays, so y goes from -37.5 to 39 and z from -25 to 26.
    const double x = -2000.0, y = 150.0 * t, z = 100.0 * t;
    double dx = 1.0, dy = 0.1 * t, dz = 0.05;
    const double ld = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx /= ld;
    dy /= ld;
    dz /= ld;
    double ex, ey, ez, t_in, length, lr, lg, lb, tr, tg, tb;
    // Clipping yields the entry point and the length inside the box, and the march takes these in
    // place of the distant start at x = -2000. Both calls are timed together.
    optics.clip_ray_to_box(&x, &y, &z, &dx, &dy, &dz, &ex, &ey, &ez, &t_in, &length);
    optics.integrate_view_ray(&ex, &ey, &ez, &dx, &dy, &dz, &length, &lr, &lg, &lb, &tr, &tg, &tb);
    sum += lr + tr;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CloudViewRay)->Arg(1)->Arg(8)->ArgName("lights")->Unit(benchmark::kMicrosecond);

}  // namespace
