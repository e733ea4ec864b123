// The march reads the grid through the cell of the sample before it; here
// it is held, bit for bit, to a plain form of the same march that reads
// every sample's eight corners afresh, and takes its exponentials as the
// march does.
#include "engine/cloud_optics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/atmosphere_optics.h"
#include "engine/exp_fast.h"
#include "engine/interpolation.h"

namespace osmira {

// Recomputes light and transmittance along a view ray from a prepared PGCloudOptics and checks the
// model's own results against them. march walks the ray in coarse steps, sample gives density and
// shadow columns at a point, and bracket turns those into light per unit density; a second pass
// refines the brighter intervals with sub-steps. The test runs each lighting setup against each
// ray through one lumpy cloud. Rounding counts, so even an algebraically neutral reordering of the
// arithmetic here can break the match. The model must be initialised first, since the reference
// reads its grids.
struct CloudMarchReference {
  const PGCloudOptics &o;

  // Trilinear weights over the eight corners; corners outside the grid
  // are skipped.
  void sample(const double p[3], double *density, double *column) const {
    size_t offset[2][3];
    double w[2][3];
    const size_t stride[3] = {size_t(o.n_[1]) * size_t(o.n_[2]), size_t(o.n_[2]), 1};
    for (int a = 0; a < 3; ++a) {
      const double u = p[a] * o.inv_spacing_[a];
      const int i0 = floor_index(u);
      const double f = index_fraction(u, i0);
      // The two corners are tested apart because a sample just outside still touches the grid. At
      // x index -0.2 the low corner is node -1 and is dropped, while node 0 keeps weight 0.8. A
      // dropped corner gets offset 0 as well as weight 0, so the reads below stay in range.
      const bool in0 = i0 >= 0 && i0 < o.n_[a], in1 = i0 + 1 >= 0 && i0 + 1 < o.n_[a];
      offset[0][a] = in0 ? size_t(i0) * stride[a] : 0;
      offset[1][a] = in1 ? size_t(i0 + 1) * stride[a] : 0;
      w[0][a] = in0 ? 1.0 - f : 0.0;
      w[1][a] = in1 ? f : 0.0;
    }
    const int32_t nf = o.shadow_count_;
    // Each node stores its density followed by nf shadow columns. Without shadow fields the stride
    // is 1, and the same index formula works on the bare density grid.
    const size_t per_node = size_t(nf) + 1;
    const float *grid = nf > 0 ? o.shadow_fields_ : o.lwc_;
    double n = 0.0, weight[8];
    size_t node[8];
    int e = 0;
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 2; ++z, ++e) {
          weight[e] = w[x][0] * w[y][1] * w[z][2];
          node[e] = (offset[x][0] + offset[y][1] + offset[z][2]) * per_node;
          n += weight[e] * grid[node[e]];
        }
    *density = n < o.params_.threshold_density ? 0.0 : n;
    // The columns are filled in even when the threshold has set the density to zero; only the
    // density is cut.
    for (int32_t f = 0; f < nf; ++f) {
      column[f] = 0.0;
      for (e = 0; e < 8; ++e)
        if (weight[e] != 0.0) column[f] += weight[e] * grid[node[e] + 1 + f];
    }
  }

  // Light scattered and glowing per unit density at view column b.
  void bracket(double b, const double *column, const double phase[][3], double out[3]) const {
    const double *kappa = o.params_.visibility, *sigma = o.params_.scattering;
    for (int c = 0; c < 3; ++c) {
      out[c] = kappa[c] * o.params_.self_illumination[c] * osmira::exp_fast(-kappa[c] * b);
      for (int32_t k = 0; k < o.light_count_; ++k) {
        // Light reaching this point has crossed the column toward the light and then b back along
        // the ray. A negative field number marks a light without shadows, for which only b counts.
        const double depth = b + (o.light_field_[k] >= 0 ? column[o.light_field_[k]] : 0.0);
        double p = phase[k][c];
        const double beta = sigma[c] * depth / 15.0;
        // Deep in the cloud the phase value fades toward one constant for all directions. The
        // blend starts at e = 1 for beta = 2, so there is no jump; at beta = 12, e is about 0.37
        // and the constant has 63 percent of the weight.
        if (beta > 2.0 && p > 0.0) {
          const double e = osmira::exp_fast(-0.1 * (beta - 2.0));
          p = p * e + (1.0 - e) * 0.07957746910384868;
        }
        out[c] += sigma[c] * o.light_colour_[k][c] * p * osmira::exp_fast(-kappa[c] * depth);
      }
    }
  }

  void march(const double p_in[3], const double d[3], double s, double light[3],
             double trans[3]) const {
    const CloudOpticsParams &q = o.params_;
    const double *kappa = q.visibility;
    // Callers give positions relative to the box centre, while sample counts from the low corner.
    const double p0[3] = {p_in[0] + 0.5 * q.lx, p_in[1] + 0.5 * q.ly, p_in[2] + 0.5 * q.lz};
    double phase[PGCloudOptics::LIGHT_ROOM][3];
    // The phase depends only on the ray and light directions, so it is computed once per ray. mu
    // is 1 when the ray looks straight toward the light, against its direction of travel.
    for (int32_t k = 0; k < o.light_count_; ++k) {
      const double mu =
          -(o.light_dir_[k][0] * d[0] + o.light_dir_[k][1] * d[1] + o.light_dir_[k][2] * d[2]);
      for (int c = 0; c < 3; ++c) {
        phase[k][c] = haze_phase(o.asymmetry_, mu);
        if (o.rainbow_on_)
          phase[k][c] += rainbow_band(mu, o.rainbow_.centre[c], o.rainbow_.half_width[c],
                                      o.rainbow_.intensity[c]);
      }
    }
    // Coarse step: the spacings weighted by the direction, at least the
    // smallest spacing along which the ray runs.
    double min_spacing = 99999999.0, wsum = 0.0, wstep = 0.0;
    for (int a = 0; a < 3; ++a) {
      if (d[a] == 0.0) continue;
      min_spacing = std::min(min_spacing, o.spacing_[a]);
      const double w = (d[a] * o.inv_spacing_[a]) * (d[a] * o.inv_spacing_[a]);
      wsum += w;
      wstep += w * o.spacing_[a];
    }
    double delta = wsum > 0.0 ? wstep / wsum : min_spacing;
    if (delta < min_spacing) delta = min_spacing;
    // At least two samples keep m - 1 above zero. A length of 3 with delta 0.25 gives 14 samples
    // and 13 steps of about 0.23; the cap at 2499 lets steps grow longer than delta on very long
    // rays.
    const int32_t m = int32_t(std::min(std::floor(s / delta) + 2.0, 2499.0));
    const double e_step = s / (m - 1);
    // Number of extra samples inside a coarse step: a scale of 0.25 gives 3, 0.1 gives 9 and 1
    // gives none. The added 0.1 keeps a quotient that rounds just below a whole number from losing
    // a step.
    const int sub = int(std::floor(0.1 + 1.0 / q.integration_scale) - 1.0);

    std::vector<double> dens(m), col(m), in[3];
    // Samples without density are never written below, yet the second pass reads them, so they
    // must start at zero.
    for (auto &v : in) v.assign(m, 0.0);
    double n, column[PGCloudOptics::LIGHT_ROOM], br[3], total[3] = {0.0, 0.0, 0.0};
    double b = 0.0, previous = 0.0;
    int32_t taken = 0;
    for (int32_t e = 0; e < m; ++e) {
      const double t = e * e_step;
      const double p[3] = {p0[0] + t * d[0], p0[1] + t * d[1], p0[2] + t * d[2]};
      sample(p, &n, column);
      // The column is brought up to this sample by the trapezoid rule before bracket uses it.
      if (e > 0) b += (previous + n) * e_step / 2.0;
      if (n > 0.0) {
        bracket(b, column, phase, br);
        for (int c = 0; c < 3; ++c) total[c] += in[c][e] = e_step * n * br[c];
      }
      dens[e] = n;
      col[e] = b;
      previous = n;
      taken = e + 1;
      // Stops once the optical depth of channel 0 passes the cut. The stopping sample is already
      // counted in taken, so its light and column are kept.
      if (e > 0 && n > 0.0 && kappa[0] * b > q.transmission_cut) break;
    }
    for (int c = 0; c < 3; ++c) light[c] = total[c];
    if (sub > 0) {
      const double d_step = e_step / (sub + 1);
      // Only intervals whose mean channel 0 light exceeds this share of the coarse total are
      // refined.
      const double gate = taken > 1 ? q.small_scale_integration_threshold * total[0] : 0.0;
      // x is the running difference between the refined column and the coarse one. It carries over
      // intervals that are not refined, so later samples are still corrected.
      double x = 0.0;
      light[0] = light[1] = light[2] = 0.0;
      for (int32_t k = 1; k < taken; ++k) {
        double scale = 0.5;
        if ((in[0][k - 1] + in[0][k]) / 2.0 > gate) {
          double n_prev = dens[k - 1], fine = x + col[k - 1];
          n = n_prev;
          for (int r = 1; r <= sub; ++r) {
            const double t = (k - 1) * e_step + r * d_step;
            const double p[3] = {p0[0] + t * d[0], p0[1] + t * d[1], p0[2] + t * d[2]};
            sample(p, &n, column);
            fine += (n_prev + n) * d_step / 2.0;
            if (n > 0.0) {
              bracket(fine, column, phase, br);
              for (int c = 0; c < 3; ++c) light[c] += d_step * n * br[c];
            }
            n_prev = n;
          }
          // Closes the last sub-step up to sample k, then subtracts the coarse column there to get
          // the new difference.
          x = (dens[k] + n) * d_step / 2.0 + fine - col[k];
          // The stored end values already contain e_step, so this factor turns them into half a
          // sub-step each. With 3 extra samples it is 0.125.
          scale = (d_step / e_step) / 2.0;
        }
        for (int c = 0; c < 3; ++c) {
          // Corrects the sample's light for the refined column. It happens before the sum, and the
          // next interval reuses the corrected value as its start.
          in[c][k] *= osmira::exp_fast(-kappa[c] * x);
          light[c] += (in[c][k - 1] + in[c][k]) * scale;
        }
      }
    }
    // Transmittance comes from the coarse column; the refinement affects only the light.
    for (int c = 0; c < 3; ++c) trans[c] = osmira::exp_fast(-kappa[c] * b);
  }
};

}  // namespace osmira

using namespace osmira;

namespace {

// 13 x 11 x 9 nodes over a box of 3 x 2.5 x 2: a lumpy cloud whose density
// reaches every face but the low-x quarter, which is clear air (whole empty
// blocks beside cells with density).
std::vector<float> lumpy_density(const int n[3]) {
  std::vector<float> lwc(size_t(n[0]) * n[1] * n[2], 0.0f);
  for (int i = 0; i < n[0]; ++i)
    for (int j = 0; j < n[1]; ++j)
      for (int k = 0; k < n[2]; ++k) {
        if (i < 4) continue;
        // A repeatable hash adds up to 96/97 of node-to-node roughness. The products are signed
        // ints, so indices must stay small: i up to 29 and k up to 25 fit.
        const unsigned h = unsigned(i * 73856093) ^ unsigned(j * 19349663) ^ unsigned(k * 83492791);
        // The sum lies between 0.1 and 2.9, so each node from i = 4 on has density.
        const double lump = 1.5 + std::sin(0.9 * i) * std::cos(0.7 * j) + 0.4 * std::sin(1.3 * k);
        lwc[(size_t(i) * n[1] + j) * n[2] + k] = float(std::max(0.0, lump) + (h % 97) / 97.0);
      }
  return lwc;
}

struct Lighting {
  const char *name;
  int shadowing, open;  // lights that cast shadows in the cloud, and those that do not
  double threshold, scale, glow;
  int rainbow;
};

struct Ray {
  const char *name;
  // p is relative to the box centre. d need not be a unit vector, as the test normalises it;
  // length is measured along the normalised direction.
  double p[3], d[3], length;
  bool lit;  // must gather light
};

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs with identical bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(CloudMarch, SamplesThroughTheLastCellMatchAFreshReadOfEachSample) {
  const int n[3] = {13, 11, 9};
  std::vector<float> lwc = lumpy_density(n);
  const Lighting setups[] = {
      {"one unshadowed light", 0, 1, 0.0, 0.25, 0.0, 0},
      {"one shadowing light", 1, 0, 0.0, 0.25, 0.0, 0},
      {"three shadowing lights and one open", 3, 1, 0.0, 0.25, 0.0, 0},
      {"a threshold density", 1, 1, 1.2, 0.25, 0.0, 0},
      {"fine steps of a tenth", 2, 0, 0.0, 0.1, 0.0, 0},
      {"no fine steps, glow and a rainbow", 1, 0, 0.0, 1.0, 0.3, 1},
  };
  // The spacing is 0.25 on each axis, exact in binary, so rays on a face hit whole indices: z = 1
  // becomes (1 + 1) * 4 = 8, the last node.
  const double h[3] = {1.5, 1.25, 1.0};  // half sizes
  const Ray rays[] = {
      {"slant through the cloud", {-1.5, -1.0, -0.7}, {0.8, 0.5, 0.33}, 3.2, true},
      {"along x from the clear quarter", {-1.5, 0.1, 0.05}, {1.0, 0.0, 0.0}, 3.0, true},
      {"starting inside, leaving the grid", {0.4, 0.2, 0.1}, {0.3, -0.6, 0.74}, 4.0, true},
      {"grazing the top face", {-0.5, -1.2, h[2]}, {0.6, 0.8, 0.0}, 2.5, true},
      {"grazing the far y face", {0.2, h[1], -0.9}, {0.0, 0.0, 1.0}, 2.0, true},
      {"on the low z face", {1.4, 1.2, -h[2]}, {-0.7, -0.7, 0.0}, 3.0, true},
      {"on the box's top edge", {-1.4, h[1], h[2]}, {1.0, 0.0, 0.0}, 3.0, true},
      {"starting below the low x face", {-1.55, 0.3, 0.2}, {0.9, 0.3, -0.2}, 3.0, false},
      {"in the clear quarter", {-1.4, -1.0, -0.8}, {0.0, 0.8, 0.6}, 2.5, false},
      {"a short ray inside one cell", {0.61, 0.11, 0.07}, {0.2, 0.1, 0.97}, 0.1, true},
  };
  for (const Lighting &setup : setups) {
    CloudOpticsParams params;
    params.nx = n[0];
    params.ny = n[1];
    params.nz = n[2];
    params.lx = 2 * h[0];
    params.ly = 2 * h[1];
    params.lz = 2 * h[2];
    params.lwc_values = lwc.data();
    params.self_shadow = 1;
    params.threshold_density = setup.threshold;
    params.integration_scale = setup.scale;
    params.rainbow_flag = setup.rainbow;
    params.visibility[0] = 1.2;
    params.visibility[1] = 2.0;
    params.visibility[2] = 2.0;
    params.scattering[2] = 0.2;
    params.self_illumination[1] = setup.glow;
    PGCloudOptics optics(&params);
    // Shadowing lights are added first. Direction and colour change with k, so the lights are not
    // interchangeable.
    for (int k = 0; k < setup.shadowing + setup.open; ++k) {
      double dir[3] = {0.3 - 0.2 * k, 0.1 * k - 0.4, -0.85};
      const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
      const double colour = 1.0 - 0.1 * k;
      const int32_t shadow = k < setup.shadowing ? 1 : 0;
      for (double &v : dir) v /= len;
      optics.add_directional_light(&dir[0], &dir[1], &dir[2], &colour, &colour, &colour, &shadow);
    }
    ASSERT_EQ(optics.initialize_cloud_for_render(), 1);
    const CloudMarchReference reference{optics};
    for (const Ray &ray : rays) {
      double d[3] = {ray.d[0], ray.d[1], ray.d[2]};
      const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (double &v : d) v /= len;
      double light[3], trans[3], want_light[3], want_trans[3];
      ASSERT_EQ(optics.integrate_view_ray(&ray.p[0], &ray.p[1], &ray.p[2], &d[0], &d[1], &d[2],
                                          &ray.length, &light[0], &light[1], &light[2], &trans[0],
                                          &trans[1], &trans[2]),
                1);
      reference.march(ray.p, d, ray.length, want_light, want_trans);
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(same_bits(light[c], want_light[c]))
            << setup.name << ", " << ray.name << ", channel " << c << ": " << light[c]
            << " against " << want_light[c];
        EXPECT_TRUE(same_bits(trans[c], want_trans[c]))
            << setup.name << ", " << ray.name << ", channel " << c << ": " << trans[c]
            << " against " << want_trans[c];
      }
      // Equal bits alone would also pass if both marches returned darkness, so these rays must
      // show light and absorption. An unlit ray is not required to be dark.
      if (ray.lit) {
        EXPECT_GT(light[0], 0.0) << setup.name << ", " << ray.name;
        EXPECT_LT(trans[0], 1.0) << setup.name << ", " << ray.name;
      }
    }
  }
}
