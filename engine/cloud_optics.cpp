#include "engine/cloud_optics.h"

#include "engine/numeric_constants.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/exp_fast.h"
#include "engine/interpolation.h"

namespace osmira {

namespace {

const double kUnbounded = 99999999.0;
const double kInvFourPi = kOneOverFourPiPhase;
const double kDeg = kPi10 / 180.0;
// Sub-steps per coarse step are capped so that a tiny integration scale
// stays a finite amount of work.
const int kMaxSubSteps = 100;

// Phase blended toward isotropic scattering at optical depth tau.
inline double blended_phase(double p, double tau) {
  const double b = tau / 15.0;
  if (b > 2.0 && p > 0.0) {
    const double e = exp_fast(-0.1 * (b - 2.0));
    return p * e + (1.0 - e) * kInvFourPi;
  }
  return p;
}

// Channels whose extinction and scattering agree share their
// exponentials: alias[c] is the first channel equal to c.
void shared_channels(const double kappa[3], const double sigma[3], int alias[3]) {
  for (int c = 0; c < 3; ++c) {
    alias[c] = c;
    for (int e = 0; e < c; ++e)
      if (kappa[e] == kappa[c] && sigma[e] == sigma[c]) {
        alias[c] = alias[e];
        break;
      }
  }
}

// exp(-kappa x) per channel, computed once per group of shared channels.
// The first channel is always its own group's first, which is said plainly
// so that the 32-bit Windows compiler sees every channel read is set.
inline void shared_exponentials(const int alias[3], const double kappa[3], double x,
                                double out[3]) {
  out[0] = exp_fast(-kappa[0] * x);
  for (int c = 1; c < 3; ++c) out[c] = alias[c] == c ? exp_fast(-kappa[c] * x) : out[alias[c]];
}

// The samples of the coarse pass along a ray of length s: its step is the
// lattice spacings weighted by how much the ray runs along each (never
// below the smallest), the count at most most_steps.
int32_t coarse_step_count(const double d[3], const double spacing[3], const double inv_spacing[3],
                          double s, int32_t most_steps) {
  double min_spacing = kUnbounded, wsum = 0.0, wstep = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (d[a] == 0.0) continue;
    min_spacing = std::min(min_spacing, spacing[a]);
    const double w = (d[a] * inv_spacing[a]) * (d[a] * inv_spacing[a]);
    wsum += w;
    wstep += w * spacing[a];
  }
  double delta = wsum > 0.0 ? wstep / wsum : min_spacing;
  if (delta < min_spacing) delta = min_spacing;
  const double steps = std::floor(s / delta) + 2.0;
  return steps > most_steps ? most_steps : int32_t(steps);
}

// The fine samples taken inside each coarse step where the small scales
// matter: 1 / integration scale - 1, at most kMaxSubSteps, none for a
// scale that is not positive.
int32_t fine_steps_per_coarse_step(double integration_scale) {
  if (!(integration_scale > 0.0)) return 0;
  const double q = std::floor(0.1 + 1.0 / integration_scale) - 1.0;
  return q > kMaxSubSteps ? kMaxSubSteps : (q > 0.0 ? int32_t(q) : 0);
}

}  // namespace

CloudOpticsParams::CloudOpticsParams()
    : nx(0),
      ny(0),
      nz(0),
      lx(0.0),
      ly(0.0),
      lz(0.0),
      lwc_values(nullptr),
      scattering_diffusivity(0.1),
      rainbow_flag(0),
      rainbow_radius(42.0 * kDeg),
      rainbow_strength(2.0),
      rainbow_overlap(1.0),
      rainbow_per_channel(0),
      self_shadow(0),
      threshold_density(0.0),
      integration_scale(0.25),
      transmission_cut(0.0001),
      small_scale_integration_threshold(0.001) {
  for (int c = 0; c < 3; ++c) {
    scattering[c] = 0.1;
    visibility[c] = 100.0;
    self_illumination[c] = 0.0;
    rainbow_angle[c] = 42.0 * kDeg;
    rainbow_intensity[c] = 2.0;
    rainbow_width[c] = 0.25 * kDeg;
  }
}

void shadow_sweep_weights(const double toward_light[3], const double spacing[3],
                          double weights[3]) {
  double sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    weights[a] = std::fabs(toward_light[a] / spacing[a]);
    sum += weights[a];
  }
  if (!(sum > 0.0)) {
    weights[0] = weights[1] = weights[2] = 0.0;
    return;
  }
  for (int a = 0; a < 3; ++a) weights[a] /= sum;
  for (int a = 0; a < 3; ++a) {
    if (weights[a] > 0.7) {
      for (int b = 0; b < 3; ++b) weights[b] = b == a ? 1.0 : 0.0;
      return;
    }
  }
  sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    weights[a] = std::max(0.0, weights[a] - 0.3);
    sum += weights[a];
  }
  for (int a = 0; a < 3; ++a) weights[a] /= sum;
}

// Density and shadow columns (per shadow field) at one point of the march.
struct PGCloudOptics::Sample {
  double density;
  double column[PGCloudOptics::LIGHT_ROOM];
};

PGCloudOptics::PGCloudOptics(const CloudOpticsParams *params)
    : params_(),
      asymmetry_(0.0),
      rainbow_on_(0),
      rainbow_(),
      n_{0, 0, 0},
      inv_spacing_{0, 0, 0},
      spacing_{0, 0, 0},
      lwc_(params ? params->lwc_values : nullptr),
      shadow_fields_(nullptr),
      shadow_count_(0),
      light_count_(0),
      next_id_(1),
      empty_blocks_(nullptr),
      blocks_{0, 0, 0},
      density_at_step_(nullptr),
      density_integral_at_step_(nullptr),
      integrand_value_{nullptr, nullptr, nullptr} {
  std::memset(light_dir_, 0, sizeof light_dir_);
  std::memset(light_colour_, 0, sizeof light_colour_);
  std::memset(light_id_, 0, sizeof light_id_);
  std::memset(light_shadow_, 0, sizeof light_shadow_);
  for (int k = 0; k < LIGHT_ROOM; ++k) light_field_[k] = -1;
  params_.lwc_values = params ? params->lwc_values : nullptr;
  if (params) set_parameters(params);
}

PGCloudOptics::~PGCloudOptics() { release_render_data(); }

void PGCloudOptics::release_render_data() {
  delete[] empty_blocks_;
  empty_blocks_ = nullptr;
  delete[] shadow_fields_;
  shadow_fields_ = nullptr;
  shadow_count_ = 0;
  for (int k = 0; k < LIGHT_ROOM; ++k) light_field_[k] = -1;
  delete[] density_at_step_;
  delete[] density_integral_at_step_;
  density_at_step_ = density_integral_at_step_ = nullptr;
  for (double *&buffer : integrand_value_) {
    delete[] buffer;
    buffer = nullptr;
  }
}

int32_t PGCloudOptics::set_parameters(const CloudOpticsParams *p) {
  float *keep = params_.lwc_values;
  params_ = *p;
  params_.lwc_values = keep;
  for (int c = 0; c < 3; ++c)
    params_.visibility[c] = p->visibility[c] > 0.0 ? 1.0 / p->visibility[c] : kUnbounded;
  params_.transmission_cut =
      p->transmission_cut > 0.0 ? -std::log(p->transmission_cut) : kUnbounded;
  asymmetry_ = 1.0 - std::pow(10.0, -4.0 * p->scattering_diffusivity);
  rainbow_on_ = p->rainbow_flag != 0 ? 1 : 0;
  build_rainbow_bands(p->rainbow_per_channel, p->rainbow_radius, p->rainbow_strength,
                      p->rainbow_overlap, p->rainbow_angle, p->rainbow_intensity, p->rainbow_width,
                      &rainbow_);
  const int32_t counts[3] = {p->nx, p->ny, p->nz};
  const double sizes[3] = {p->lx, p->ly, p->lz};
  for (int a = 0; a < 3; ++a) {
    n_[a] = counts[a];
    spacing_[a] = sizes[a] / (counts[a] - 1);
    inv_spacing_[a] = 1.0 / spacing_[a];
  }
  return 1;
}

void PGCloudOptics::set_light(int32_t k, const double *dx, const double *dy, const double *dz,
                              const double *r, const double *g, const double *b,
                              const int32_t *shadow) {
  light_dir_[k][0] = *dx;
  light_dir_[k][1] = *dy;
  light_dir_[k][2] = *dz;
  light_colour_[k][0] = *r * 15.0;
  light_colour_[k][1] = *g * 15.0;
  light_colour_[k][2] = *b * 15.0;
  light_shadow_[k] = *shadow;
}

int32_t PGCloudOptics::add_directional_light(const double *dx, const double *dy, const double *dz,
                                             const double *r, const double *g, const double *b,
                                             const int32_t *shadow) {
  if (light_count_ >= MAX_LIGHTS) {
    no_op("PGCloudOptics::add_directional_light  lights maxed out ", 0, 0);
    return 0;
  }
  const int32_t k = light_count_++;
  set_light(k, dx, dy, dz, r, g, b, shadow);
  light_id_[k] = next_id_++;
  light_field_[k] = -1;
  return light_id_[k];
}

int32_t PGCloudOptics::adjust_directional_light(const int32_t *id, const double *dx,
                                                const double *dy, const double *dz, const double *r,
                                                const double *g, const double *b,
                                                const int32_t *shadow) {
  for (int32_t k = light_count_ - 1; k >= 0; --k) {
    if (light_id_[k] != *id) continue;
    set_light(k, dx, dy, dz, r, g, b, shadow);
    return *id;
  }
  no_op("PGCloudOptics::adjust_directional_light light not found ", 0, 0);
  no_op("you requested id ", *id, 0);
  for (int32_t k = 0; k < light_count_; ++k) no_op("current ids ", light_id_[k], 0);
  return 0;
}

int32_t PGCloudOptics::refresh_cloud_for_render() {
  release_render_data();
  return initialize_cloud_for_render();
}

int32_t PGCloudOptics::initialize_cloud_for_render() {
  release_render_data();
  bool grid = lwc_ != nullptr;
  for (int a = 0; a < 3; ++a)
    grid = grid && n_[a] >= 2 && spacing_[a] > 0.0 && std::isfinite(spacing_[a]);
  if (!grid) {
    no_op("PGCloudOptics::initialize_cloud_for_render no density grid ", 0, 0);
    return 0;
  }
  const size_t nodes = size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]);
  int32_t shadowing = 0;
  if (params_.self_shadow)
    for (int32_t k = 0; k < light_count_; ++k) shadowing += light_shadow_[k] == 1;
  if (shadowing > 0) {
    const char *refused =
        "PGCloudOptics::initialize_cloud_for_render unable to allocate cloud shadow field ";
    const size_t per_node = size_t(shadowing) + 1;
    if (nodes > size_t(-1) / sizeof(float) / per_node) {
      no_op(refused, 0, 0);
      return 0;
    }
    shadow_fields_ = new (std::nothrow) float[nodes * per_node];
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[nodes]);
    if (!shadow_fields_ || !scratch) {
      no_op(refused, 0, 0);
      return 0;
    }
    for (int32_t k = 0; k < light_count_; ++k) {
      if (light_shadow_[k] != 1) continue;
      const int32_t f = shadow_count_++;
      light_field_[k] = f;
      no_op("making shadow field of light ", k, 0);
      double toward[3] = {-light_dir_[k][0], -light_dir_[k][1], -light_dir_[k][2]};
      const double len =
          std::sqrt(toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2]);
      if (len > 0.0)
        for (double &v : toward) v /= len;
      build_shadow_field(toward, scratch.get());
      float *out = shadow_fields_ + 1 + f;
      for (size_t e = 0; e < nodes; ++e) out[e * per_node] = scratch[e];
      no_op("done making shadow field for light ", k, 0);
    }
    // Each node's density sits before its columns, so that a sample reads
    // one run of memory a node.
    for (size_t e = 0; e < nodes; ++e) shadow_fields_[e * per_node] = lwc_[e];
  }
  struct {
    double **buffer;
    const char *text;
  } buffers[5] = {
      {&density_at_step_, "initialize_cloud_for_render:: unable to allocate density_at_step "},
      {&density_integral_at_step_,
       "initialize_cloud_for_render:: unable to allocate density_integral_at_step "},
      {&integrand_value_[0],
       "initialize_cloud_for_render:: unable to allocate integrand_value[0] "},
      {&integrand_value_[1],
       "initialize_cloud_for_render:: unable to allocate integrand_value[1] "},
      {&integrand_value_[2],
       "initialize_cloud_for_render:: unable to allocate integrand_value[2] "},
  };
  for (auto &b : buffers) {
    *b.buffer = new (std::nothrow) double[MAX_STEPS];
    if (!*b.buffer) {
      no_op(b.text, 0, 0);
      return 0;
    }
  }
  build_empty_blocks();
  return 1;
}

// Most of a cloud's box is clear air: a sample whose cell lies in a block
// with no density anywhere reads none of the grid. Without room for the
// flags every sample reads the grid, with the same result.
void PGCloudOptics::build_empty_blocks() {
  const int32_t block = 1 << kBlockShift;
  size_t count = 1;
  for (int a = 0; a < 3; ++a) {
    blocks_[a] = (n_[a] - 1 + block - 1) / block;
    count *= size_t(blocks_[a]);
  }
  empty_blocks_ = new (std::nothrow) unsigned char[count];
  if (!empty_blocks_) return;
  const size_t sx = size_t(n_[1]) * size_t(n_[2]), sy = size_t(n_[2]);
  size_t b = 0;
  for (int32_t bi = 0; bi < blocks_[0]; ++bi)
    for (int32_t bj = 0; bj < blocks_[1]; ++bj)
      for (int32_t bk = 0; bk < blocks_[2]; ++bk, ++b) {
        bool empty = true;
        const int32_t i_end = std::min(bi * block + block, n_[0] - 1);
        const int32_t j_end = std::min(bj * block + block, n_[1] - 1);
        const int32_t k_end = std::min(bk * block + block, n_[2] - 1);
        for (int32_t i = bi * block; empty && i <= i_end; ++i)
          for (int32_t j = bj * block; empty && j <= j_end; ++j) {
            const float *row = lwc_ + size_t(i) * sx + size_t(j) * sy;
            for (int32_t k = bk * block; empty && k <= k_end; ++k) empty = row[k] == 0.0f;
          }
        empty_blocks_[b] = empty ? 1 : 0;
      }
}

void PGCloudOptics::build_shadow_field(const double toward_light[3], float *field) const {
  const size_t nodes = size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]);
  std::fill(field, field + nodes, 0.0f);
  double weights[3];
  shadow_sweep_weights(toward_light, spacing_, weights);
  for (int a = 0; a < 3; ++a)
    if (weights[a] > 0.0) sweep(a, toward_light, weights[a], field);
}

// One sweep along axis a toward the light: plane by plane from the lit face,
// each node's column is the column at the point one plane back toward the
// light (bilinear in that plane) plus the trapezoid of the density between.
// The back point is offset from the node by a fixed fraction of a cell, so
// every node shares the bilinear weights; corners outside the grid are
// dropped.  Sweeps along x and y walk the z rows of each plane contiguously.
void PGCloudOptics::sweep(int a, const double toward[3], double weight, float *field) const {
  if (toward[a] == 0.0) return;
  if (a == 2) {
    sweep_z(toward, weight, field);
    return;
  }
  const int b = a == 0 ? 1 : 0;  // the other plane axis is z (c), stride 1
  const size_t stride[3] = {size_t(n_[1]) * size_t(n_[2]), size_t(n_[2]), 1};
  const int32_t na = n_[a], nb = n_[b], nc = n_[2];
  const double step = spacing_[a] / std::fabs(toward[a]);
  const double threshold = params_.threshold_density;

  // Corners along b: per row j, the two neighbour rows and their weights.
  const double offset_b = step * toward[b] * inv_spacing_[b];
  const int shift_b = floor_index(offset_b);
  const double fb = index_fraction(offset_b, shift_b);
  std::vector<size_t> grid_b0(nb), grid_b1(nb), plane_b0(nb), plane_b1(nb);
  std::vector<double> wb0(nb), wb1(nb);
  for (int32_t j = 0; j < nb; ++j) {
    const long j0 = long(j) + shift_b, j1 = j0 + 1;
    const bool in0 = j0 >= 0 && j0 < nb, in1 = j1 >= 0 && j1 < nb;
    grid_b0[j] = in0 ? size_t(j0) * stride[b] : 0;
    grid_b1[j] = in1 ? size_t(j1) * stride[b] : 0;
    plane_b0[j] = in0 ? size_t(j0) * nc : 0;
    plane_b1[j] = in1 ? size_t(j1) * nc : 0;
    wb0[j] = in0 ? 1.0 - fb : 0.0;
    wb1[j] = in1 ? fb : 0.0;
  }
  // Along z: rows k in [k_lo, k_hi) have both neighbours inside.
  const double offset_c = step * toward[2] * inv_spacing_[2];
  const int shift_c = floor_index(offset_c);
  const double fc = index_fraction(offset_c, shift_c);
  const long k_lo = std::max(0L, -long(shift_c));
  const long k_hi = std::max(k_lo, std::min(long(nc), long(nc) - 1 - shift_c));

  std::vector<double> previous(size_t(nb) * nc, 0.0), current(size_t(nb) * nc, 0.0);
  const int dir = toward[a] < 0.0 ? 1 : -1;  // light on the low side: sweep upward
  const int32_t start = dir > 0 ? 0 : na - 1;
  for (int32_t i = start + dir; i >= 0 && i < na; i += dir) {
    const float *back = lwc_ + size_t(i - dir) * stride[a];
    const float *own = lwc_ + size_t(i) * stride[a];
    float *out = field + size_t(i) * stride[a];
    for (int32_t j = 0; j < nb; ++j) {
      const float *back0 = back + grid_b0[j];
      const float *back1 = back + grid_b1[j];
      const double *prev0 = previous.data() + plane_b0[j];
      const double *prev1 = previous.data() + plane_b1[j];
      const double wj0 = wb0[j], wj1 = wb1[j];
      const float *own_row = own + size_t(j) * stride[b];
      float *out_row = out + size_t(j) * stride[b];
      double *cur = current.data() + size_t(j) * nc;
      auto node = [&](long k, double w0, long k0, double w1, long k1) {
        double rho_b =
            wj0 * (w0 * back0[k0] + w1 * back0[k1]) + wj1 * (w0 * back1[k0] + w1 * back1[k1]);
        if (rho_b < threshold) rho_b = 0.0;
        const double col_b =
            wj0 * (w0 * prev0[k0] + w1 * prev0[k1]) + wj1 * (w0 * prev1[k0] + w1 * prev1[k1]);
        const double column = col_b + step * (rho_b + own_row[k]) / 2.0;
        cur[k] = column;
        out_row[k] = static_cast<float>(out_row[k] + weight * column);
      };
      auto edge = [&](long k) {
        const long k0 = k + shift_c, k1 = k0 + 1;
        const bool in0 = k0 >= 0 && k0 < nc, in1 = k1 >= 0 && k1 < nc;
        node(k, in0 ? 1.0 - fc : 0.0, in0 ? k0 : 0, in1 ? fc : 0.0, in1 ? k1 : 0);
      };
      for (long k = 0; k < k_lo && k < nc; ++k) edge(k);
      const double wc0 = 1.0 - fc, wc1 = fc;
      for (long k = k_lo; k < k_hi; ++k) node(k, wc0, k + shift_c, wc1, k + shift_c + 1);
      for (long k = k_hi; k < nc; ++k) edge(k);
    }
    previous.swap(current);
  }
}

// The sweep along z keeps a whole column array, so that it can walk each
// (x, y) column contiguously: columns are visited against the direction of the
// in-plane offset, so every column the back points need is complete before
// its neighbours use it.
void PGCloudOptics::sweep_z(const double toward[3], double weight, float *field) const {
  const int32_t nx = n_[0], ny = n_[1], nz = n_[2];
  const size_t sx = size_t(ny) * size_t(nz), sy = size_t(nz);
  const double step = spacing_[2] / std::fabs(toward[2]);
  const double threshold = params_.threshold_density;
  const double ox = step * toward[0] * inv_spacing_[0];
  const double oy = step * toward[1] * inv_spacing_[1];
  const int si = floor_index(ox), sj = floor_index(oy);
  const double fx = index_fraction(ox, si), fy = index_fraction(oy, sj);
  const double w[4] = {(1 - fx) * (1 - fy), (1 - fx) * fy, fx * (1 - fy), fx * fy};
  const int di[4] = {si, si, si + 1, si + 1}, dj[4] = {sj, sj + 1, sj, sj + 1};

  std::vector<float> columns(size_t(nx) * sx);
  const int dir = toward[2] < 0.0 ? 1 : -1;
  const long k_start = dir > 0 ? 0 : nz - 1;
  const int i_step = si >= 0 ? -1 : 1, j_step = sj >= 0 ? -1 : 1;
  for (int32_t ii = 0; ii < nx; ++ii) {
    const int32_t i = i_step > 0 ? ii : nx - 1 - ii;
    for (int32_t jj = 0; jj < ny; ++jj) {
      const int32_t j = j_step > 0 ? jj : ny - 1 - jj;
      const size_t base = size_t(i) * sx + size_t(j) * sy;
      const float *rho[4];
      const float *col[4];
      double wc[4];
      for (int c = 0; c < 4; ++c) {
        const long ic = long(i) + di[c], jc = long(j) + dj[c];
        const bool in = ic >= 0 && ic < nx && jc >= 0 && jc < ny;
        const size_t cbase = in ? size_t(ic) * sx + size_t(jc) * sy : base;
        rho[c] = lwc_ + cbase;
        col[c] = columns.data() + cbase;
        wc[c] = in ? w[c] : 0.0;
      }
      const float *own = lwc_ + base;
      float *own_col = columns.data() + base;
      float *out = field + base;
      own_col[k_start] = 0.0f;
      for (long k = k_start + dir; k >= 0 && k < nz; k += dir) {
        const long kb = k - dir;
        double rho_b =
            wc[0] * rho[0][kb] + wc[1] * rho[1][kb] + wc[2] * rho[2][kb] + wc[3] * rho[3][kb];
        if (rho_b < threshold) rho_b = 0.0;
        const double col_b =
            wc[0] * col[0][kb] + wc[1] * col[1][kb] + wc[2] * col[2][kb] + wc[3] * col[3][kb];
        const double column = col_b + step * (rho_b + own[k]) / 2.0;
        own_col[k] = static_cast<float>(column);
        out[k] = static_cast<float>(out[k] + weight * column);
      }
    }
  }
}

// Where a point falls in the grid: its cell's lower node on each axis and
// the fraction of the way to the upper one.
struct PGCloudOptics::Spot {
  int index[3];
  double f[3];
};

// The cell the last sample of a march fell in and what was read for it.
// The fine samples lie a quarter of a cell apart, so most of them share
// the cell of the sample before: they reuse its node offsets, its empty-
// block answer and its corner values, and form only their own weights.
struct PGCloudOptics::Cell {
  int index[3];         // no cell's index before the first sample
  bool in0[3], in1[3];  // the lower and the upper node of each axis lie in the grid
  bool inside;          // all eight corners lie in the grid
  bool empty;           // inside, in a block that holds no density
  bool densities_read;
  bool columns_read;  // the corner columns of the one shadowing light
  size_t run[8];      // element of each corner's first value
  double density[8];
  double column[8];
  Cell() : index{INT_MIN, INT_MIN, INT_MIN} {}
};

OSMIRA_HOT_INLINE void PGCloudOptics::locate(const double p[3], Spot *spot) const {
  for (int a = 0; a < 3; ++a) {
    const double u = p[a] * inv_spacing_[a];
    const int i0 = floor_index(u);
    spot->index[a] = i0;
    spot->f[a] = index_fraction(u, i0);
  }
}

// Corners outside the grid keep offset 0 along their axis (and weight 0),
// so every corner's element is a node of the grid.
void PGCloudOptics::enter_cell(const int index[3], Cell *c) const {
  const size_t per_node = size_t(shadow_count_) + 1;
  const size_t stride[3] = {size_t(n_[1]) * size_t(n_[2]), size_t(n_[2]), 1};
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    const int i0 = index[a];
    c->index[a] = i0;
    c->in0[a] = i0 >= 0 && i0 < n_[a];
    c->in1[a] = i0 + 1 >= 0 && i0 + 1 < n_[a];
    inside = inside && c->in0[a] && c->in1[a];
  }
  c->inside = inside;
  c->empty = false;
  c->densities_read = false;
  c->columns_read = false;
  if (inside) {
    // The usual cell: its corners lie at fixed steps from the first.
    const size_t dx = stride[0] * per_node, dy = stride[1] * per_node, dz = per_node;
    const size_t base =
        (size_t(index[0]) * stride[0] + size_t(index[1]) * stride[1] + size_t(index[2])) * per_node;
    c->run[0] = base;
    c->run[1] = base + dz;
    c->run[2] = base + dy;
    c->run[3] = base + dy + dz;
    c->run[4] = base + dx;
    c->run[5] = base + dx + dz;
    c->run[6] = base + dx + dy;
    c->run[7] = base + dx + dy + dz;
    if (empty_blocks_) {
      const size_t b =
          (size_t(index[0] >> kBlockShift) * size_t(blocks_[1]) + size_t(index[1] >> kBlockShift)) *
              size_t(blocks_[2]) +
          size_t(index[2] >> kBlockShift);
      c->empty = empty_blocks_[b] != 0;
    }
    return;
  }
  size_t offset[2][3];
  for (int a = 0; a < 3; ++a) {
    offset[0][a] = c->in0[a] ? size_t(index[a]) * stride[a] : 0;
    offset[1][a] = c->in1[a] ? size_t(index[a] + 1) * stride[a] : 0;
  }
  int n = 0;
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 2; ++z)
        c->run[n++] = (offset[x][0] + offset[y][1] + offset[z][2]) * per_node;
}

void PGCloudOptics::sample(const Spot &spot, Cell *c, Sample *s) const {
  if (spot.index[0] != c->index[0] || spot.index[1] != c->index[1] || spot.index[2] != c->index[2])
    enter_cell(spot.index, c);
  // Eight zero corners with finite weights sum to +0, below any threshold
  // or not: the density is 0 and the columns are not read. (A fraction
  // that is not a number gives weights that are not either.)
  const bool whole = c->inside && spot.f[0] >= 0.0 && spot.f[1] >= 0.0 && spot.f[2] >= 0.0;
  if (whole && c->empty) {
    s->density = 0.0;
    return;
  }
  // Per axis the weights of the lower and the upper node; corner x y z (x
  // the slowest) weighs (wx wy) wz. Written out, so that they stay in
  // registers and need no loop.
  const double fx = spot.f[0], fy = spot.f[1], fz = spot.f[2];
  const double x0 = c->in0[0] ? 1.0 - fx : 0.0, x1 = c->in1[0] ? fx : 0.0;
  const double y0 = c->in0[1] ? 1.0 - fy : 0.0, y1 = c->in1[1] ? fy : 0.0;
  const double z0 = c->in0[2] ? 1.0 - fz : 0.0, z1 = c->in1[2] ? fz : 0.0;
  const double xy00 = x0 * y0, xy01 = x0 * y1, xy10 = x1 * y0, xy11 = x1 * y1;
  const double weight[8] = {xy00 * z0, xy00 * z1, xy01 * z0, xy01 * z1,
                            xy10 * z0, xy10 * z1, xy11 * z0, xy11 * z1};
  const int32_t nf = shadow_count_;
  // The nodes' densities, each followed by its shadow columns when a light
  // casts shadows.
  const float *grid = nf > 0 ? shadow_fields_ : lwc_;
  if (!c->densities_read) {
    for (int e = 0; e < 8; ++e) c->density[e] = grid[c->run[e]];
    c->densities_read = true;
  }
  const double *v = c->density;
  double density = 0.0;
  density += weight[0] * v[0];
  density += weight[1] * v[1];
  density += weight[2] * v[2];
  density += weight[3] * v[3];
  density += weight[4] * v[4];
  density += weight[5] * v[5];
  density += weight[6] * v[6];
  density += weight[7] * v[7];
  s->density = density < params_.threshold_density ? 0.0 : density;
  // The columns only matter where there is density to light: the march
  // reads them only after a positive density, so elsewhere they are left.
  if (nf == 0 || !(s->density > 0.0)) return;
  if (nf == 1) {
    // One shadowing light (the usual sun): its corner columns are kept with
    // the cell, and the sum stays in a register, added in the same order as
    // below.
    if (!c->columns_read) {
      for (int e = 0; e < 8; ++e) c->column[e] = grid[c->run[e] + 1];
      c->columns_read = true;
    }
    const double *u = c->column;
    double col = 0.0;
    if (weight[0] != 0.0) col += weight[0] * u[0];
    if (weight[1] != 0.0) col += weight[1] * u[1];
    if (weight[2] != 0.0) col += weight[2] * u[2];
    if (weight[3] != 0.0) col += weight[3] * u[3];
    if (weight[4] != 0.0) col += weight[4] * u[4];
    if (weight[5] != 0.0) col += weight[5] * u[5];
    if (weight[6] != 0.0) col += weight[6] * u[6];
    if (weight[7] != 0.0) col += weight[7] * u[7];
    s->column[0] = col;
    return;
  }
  for (int32_t f = 0; f < nf; ++f) s->column[f] = 0.0;
  for (int e = 0; e < 8; ++e) {
    if (weight[e] == 0.0) continue;
    const float *col = grid + c->run[e] + 1;
    const double we = weight[e];
    for (int32_t f = 0; f < nf; ++f) s->column[f] += we * col[f];
  }
}

// Asks for the grid lines that a sample at the spot reads, so that the work
// of the sample before it hides their wait; nothing when both lie in one
// cell, whose lines that sample reads anyway. It changes nothing that is
// read.
void PGCloudOptics::prefetch(const Spot &spot, const Spot &before) const {
#if defined(__GNUC__)
  if (spot.index[0] == before.index[0] && spot.index[1] == before.index[1] &&
      spot.index[2] == before.index[2])
    return;
  for (int a = 0; a < 3; ++a)
    if (!(spot.index[a] >= 0 && spot.index[a] + 1 < n_[a])) return;
  const size_t sx = size_t(n_[1]) * size_t(n_[2]), sy = size_t(n_[2]);
  const size_t base =
      size_t(spot.index[0]) * sx + size_t(spot.index[1]) * sy + size_t(spot.index[2]);
  const size_t corner[4] = {base, base + sy, base + sx, base + sx + sy};
  const float *grid = shadow_count_ > 0 ? shadow_fields_ : lwc_;
  const size_t per_node = size_t(shadow_count_) + 1;
  for (size_t k : corner) __builtin_prefetch(grid + k * per_node);
#else
  (void)spot;
  (void)before;
#endif
}

int32_t PGCloudOptics::clip_ray_to_box(const double *x, const double *y, const double *z,
                                       const double *dx, const double *dy, const double *dz,
                                       double *ex, double *ey, double *ez, double *t_in,
                                       double *length) {
  const double p[3] = {*x, *y, *z};
  const double d[3] = {*dx, *dy, *dz};
  const double size[3] = {params_.lx, params_.ly, params_.lz};
  auto inside = [&](const double q[3]) {
    for (int a = 0; a < 3; ++a)
      if (std::fabs(q[a]) > 0.5 * size[a] * 1.00001) return false;
    return true;
  };
  // Smallest (or largest) slab distance from q whose point lies in the box.
  auto slab = [&](const double q[3], bool largest, double *best) {
    bool found = false;
    for (int a = 0; a < 3; ++a) {
      if (std::fabs(d[a]) < 1e-6) continue;
      for (double side : {-1.0, 1.0}) {
        const double t = (side * 0.5 * 0.99999 * size[a] - q[a]) / d[a];
        if (!(t >= 0.00001)) continue;
        const double at[3] = {q[0] + t * d[0], q[1] + t * d[1], q[2] + t * d[2]};
        if (!inside(at)) continue;
        if (!found || (largest ? t > *best : t < *best)) *best = t;
        found = true;
      }
    }
    return found;
  };
  // Most rays pass far from the box: one slab test against the box grown
  // by 2 % tells them apart. Rounding in the exact test below stays far
  // inside that margin for any start within a billion box sizes, so a ray
  // found to miss here is one it finds no entry for either.
  bool near = true, misses = false;
  for (int a = 0; a < 3; ++a)
    near = near && size[a] > 0.0 && std::isfinite(size[a]) && std::isfinite(d[a]) &&
           std::fabs(p[a]) <= 1e9 * size[a];
  if (near) {
    double lo = 0.0, hi = HUGE_VAL;
    for (int a = 0; a < 3; ++a) {
      const double h = 0.51 * size[a];
      if (d[a] == 0.0) {
        misses = misses || std::fabs(p[a]) > h;
        continue;
      }
      double t1 = (-h - p[a]) / d[a], t2 = (h - p[a]) / d[a];
      if (t1 > t2) std::swap(t1, t2);
      lo = std::max(lo, t1);
      hi = std::min(hi, t2);
    }
    misses = misses || lo > hi;
  }
  if (misses) {
    *ex = p[0];
    *ey = p[1];
    *ez = p[2];
    *t_in = 0.0;
    *length = 0.0;
    return 0;
  }
  double entry[3] = {p[0], p[1], p[2]};
  double t = 0.0;
  if (!inside(p)) {
    if (!slab(p, false, &t)) {
      *ex = p[0];
      *ey = p[1];
      *ez = p[2];
      *t_in = 0.0;
      *length = 0.0;
      return 0;
    }
    for (int a = 0; a < 3; ++a) entry[a] = p[a] + t * d[a];
  }
  double exit_t = 0.0;
  // A ray that only touches the box at its entry point has no length inside.
  if (!slab(entry, true, &exit_t)) exit_t = 0.0;
  *ex = entry[0];
  *ey = entry[1];
  *ez = entry[2];
  *t_in = t;
  *length = exit_t;
  return 1;
}

int32_t PGCloudOptics::integrate_view_ray(const double *x, const double *y, const double *z,
                                          const double *dx, const double *dy, const double *dz,
                                          const double *length, double *light_r, double *light_g,
                                          double *light_b, double *trans_r, double *trans_g,
                                          double *trans_b) {
  *light_r = *light_g = *light_b = 0.0;
  *trans_r = *trans_g = *trans_b = 1.0;
  if (!density_at_step_ || !density_integral_at_step_ || !integrand_value_[0] ||
      !integrand_value_[1] || !integrand_value_[2])
    return 0;
  const double p[3] = {*x, *y, *z}, d[3] = {*dx, *dy, *dz};
  double light[3], trans[3];
  const int32_t result = integrate(p, d, *length, light, trans, density_at_step_,
                                   density_integral_at_step_, integrand_value_);
  *light_r = light[0];
  *light_g = light[1];
  *light_b = light[2];
  *trans_r = trans[0];
  *trans_g = trans[1];
  *trans_b = trans[2];
  return result;
}

int32_t PGCloudOptics::integrate_view_ray(const double *x, const double *y, const double *z,
                                          const double *dx, const double *dy, const double *dz,
                                          const double *length, double *light_r, double *light_g,
                                          double *light_b, double *trans_r, double *trans_g,
                                          double *trans_b, CloudRayScratch *scratch) const {
  *light_r = *light_g = *light_b = 0.0;
  *trans_r = *trans_g = *trans_b = 1.0;
  if (!scratch || !density_at_step_) return 0;
  const double p[3] = {*x, *y, *z}, d[3] = {*dx, *dy, *dz};
  double light[3], trans[3];
  double *const integrand[3] = {scratch->integrand[0], scratch->integrand[1],
                                scratch->integrand[2]};
  const int32_t result =
      integrate(p, d, *length, light, trans, scratch->density, scratch->column, integrand);
  *light_r = light[0];
  *light_g = light[1];
  *light_b = light[2];
  *trans_r = trans[0];
  *trans_g = trans[1];
  *trans_b = trans[2];
  return result;
}

int32_t PGCloudOptics::integrate(const double p_in[3], const double d_in[3], double s,
                                 double out_light[3], double out_trans[3], double *dens,
                                 double *col, double *const integrand[3]) const {
  for (int c = 0; c < 3; ++c) {
    out_light[c] = 0.0;
    out_trans[c] = 1.0;
  }
  if (!(s > 0.0)) return 1;

  const double d[3] = {d_in[0], d_in[1], d_in[2]};
  const double p0[3] = {p_in[0] + 0.5 * params_.lx, p_in[1] + 0.5 * params_.ly,
                        p_in[2] + 0.5 * params_.lz};
  const double *kappa = params_.visibility;
  const double *sigma = params_.scattering;
  const double *glow = params_.self_illumination;
  const double cut = params_.transmission_cut;

  int alias[3];
  shared_channels(kappa, sigma, alias);
  // Per light: the phase toward the eye and the scattering weight.
  const int32_t nl = light_count_;
  double phase[LIGHT_ROOM][3], weight[LIGHT_ROOM][3];
  int phase_alias[LIGHT_ROOM][3];
  for (int32_t k = 0; k < nl; ++k) {
    const double mu =
        -(light_dir_[k][0] * d[0] + light_dir_[k][1] * d[1] + light_dir_[k][2] * d[2]);
    for (int c = 0; c < 3; ++c) {
      double p = haze_phase(asymmetry_, mu);
      if (rainbow_on_)
        p += rainbow_band(mu, rainbow_.centre[c], rainbow_.half_width[c], rainbow_.intensity[c]);
      phase[k][c] = p;
      weight[k][c] = sigma[c] * light_colour_[k][c];
    }
    // Channels of one scattering and phase blend their phase alike.
    for (int c = 0; c < 3; ++c)
      phase_alias[k][c] = alias[c] != c && phase[k][c] == phase[k][alias[c]] ? alias[c] : c;
  }
  // Without glow, and with an extinction that is finite and not negative,
  // the glow term is kappa * 0 * att with att = exp(-kappa b) in [0, 1] for
  // any finite b >= 0: a zero of kappa * glow's sign, so its exponential
  // need not be taken.
  bool no_glow = true;
  for (int c = 0; c < 3; ++c)
    no_glow = no_glow && glow[c] == 0.0 && kappa[c] >= 0.0 && std::isfinite(kappa[c]);
  // The light scattered and glowing per unit density at view column b.
  auto bracket = [&](double b, const Sample &smp, double out[3]) {
    if (no_glow && b >= 0.0 && std::isfinite(b)) {
      for (int c = 0; c < 3; ++c) out[c] = kappa[c] * glow[c];
    } else {
      double att[3];
      shared_exponentials(alias, kappa, b, att);
      for (int c = 0; c < 3; ++c) out[c] = kappa[c] * glow[c] * att[c];
    }
    for (int32_t k = 0; k < nl; ++k) {
      const double depth = b + (light_field_[k] >= 0 ? smp.column[light_field_[k]] : 0.0);
      // A channel takes an earlier channel's phase where they share it; the
      // zeros only quiet the compiler, which cannot see that.
      double a[3], blended[3] = {0.0, 0.0, 0.0};
      shared_exponentials(alias, kappa, depth, a);
      for (int c = 0; c < 3; ++c)
        blended[c] = phase_alias[k][c] == c ? blended_phase(phase[k][c], sigma[c] * depth)
                                            : blended[phase_alias[k][c]];
      for (int c = 0; c < 3; ++c) out[c] += weight[k][c] * blended[c] * a[c];
    }
  };

  const int32_t m_steps = coarse_step_count(d, spacing_, inv_spacing_, s, MAX_STEPS - 1);
  const double e_step = s / (m_steps - 1);
  const int32_t sub = fine_steps_per_coarse_step(params_.integration_scale);

  Sample smp;
  Cell cell;
  Spot here, next;
  double br[3], total[3];
  locate(p0, &here);
  sample(here, &cell, &smp);
  br[0] = br[1] = br[2] = 0.0;
  if (smp.density > 0.0) bracket(0.0, smp, br);
  for (int c = 0; c < 3; ++c) {
    integrand[c][0] = e_step * smp.density * br[c];
    total[c] = integrand[c][0];
  }
  dens[0] = smp.density;
  col[0] = 0.0;
  double column = 0.0, previous = smp.density;
  int32_t taken = 1;
  if (m_steps > 1) {
    const double t = 1 * e_step;
    const double p[3] = {p0[0] + t * d[0], p0[1] + t * d[1], p0[2] + t * d[2]};
    locate(p, &here);
  }
  for (int32_t e = 1; e < m_steps; ++e) {
    // Each point is located once, for its prefetch a step ahead and then
    // for its sample.
    const double t_next = (e + 1) * e_step;
    const double p_next[3] = {p0[0] + t_next * d[0], p0[1] + t_next * d[1], p0[2] + t_next * d[2]};
    locate(p_next, &next);
    prefetch(next, here);
    sample(here, &cell, &smp);
    here = next;
    const double n = smp.density;
    column += (previous + n) * e_step / 2.0;
    bool stop = false;
    if (n > 0.0) {
      bracket(column, smp, br);
      for (int c = 0; c < 3; ++c) {
        integrand[c][e] = e_step * n * br[c];
        total[c] += integrand[c][e];
      }
      stop = kappa[0] * column > cut;
    } else {
      integrand[0][e] = integrand[1][e] = integrand[2][e] = 0.0;
    }
    dens[e] = n;
    col[e] = column;
    previous = n;
    taken = e + 1;
    if (stop) break;
  }

  double light[3] = {total[0], total[1], total[2]};
  if (sub > 0) {
    const double d_step = e_step / (sub + 1);
    const double gate = taken > 1 ? params_.small_scale_integration_threshold * total[0] : 0.0;
    double correction = 0.0;
    // The correction's exponentials, taken again only when it changes.
    double fix[3] = {0.0, 0.0, 0.0};
    double fix_of = 0.0;
    bool fix_known = false;
    light[0] = light[1] = light[2] = 0.0;
    for (int32_t q = 1; q < taken; ++q) {
      double scale = 0.5;
      if ((integrand[0][q - 1] + integrand[0][q]) / 2.0 > gate) {
        double n_prev = dens[q - 1], n = n_prev;
        double fine = correction + col[q - 1];
        {
          const int32_t r = 1;
          const double t = (q - 1) * e_step + r * d_step;
          const double p[3] = {p0[0] + t * d[0], p0[1] + t * d[1], p0[2] + t * d[2]};
          locate(p, &here);
        }
        for (int32_t r = 1; r <= sub; ++r) {
          if (r < sub) {
            const double t_next = (q - 1) * e_step + (r + 1) * d_step;
            const double p_next[3] = {p0[0] + t_next * d[0], p0[1] + t_next * d[1],
                                      p0[2] + t_next * d[2]};
            locate(p_next, &next);
            prefetch(next, here);
          }
          sample(here, &cell, &smp);
          if (r < sub) here = next;
          n = smp.density;
          fine += (n_prev + n) * d_step / 2.0;
          if (n > 0.0) {
            bracket(fine, smp, br);
            for (int c = 0; c < 3; ++c) light[c] += d_step * n * br[c];
          }
          n_prev = n;
        }
        correction = (dens[q] + n) * d_step / 2.0 + fine - col[q];
        scale = (d_step / e_step) / 2.0;
      }
      if (!fix_known || !(correction == fix_of) ||
          std::signbit(correction) != std::signbit(fix_of)) {
        shared_exponentials(alias, kappa, correction, fix);
        fix_of = correction;
        fix_known = true;
      }
      for (int c = 0; c < 3; ++c) {
        integrand[c][q] *= fix[c];
        light[c] += (integrand[c][q - 1] + integrand[c][q]) * scale;
      }
    }
  }
  double tr[3] = {0.0, 0.0, 0.0};
  shared_exponentials(alias, kappa, column, tr);
  for (int c = 0; c < 3; ++c) {
    out_light[c] = light[c];
    out_trans[c] = tr[c];
  }
  return 1;
}

}  // namespace osmira
