/*
 * Models the optics of a sea surface in three colour channels: what share of light it reflects,
 * how it glitters, how rays bend through it, and how the water body colours and dims light.
 * PGOceanOptics::set_parameters turns wind, wave and water values into slope deviations, Fresnel
 * tables and axes held in one heap table. prepare_above_water then integrates over those values to
 * fill the slope-averaged reflectance, so it has to run after set_parameters. surface_reflectance
 * reads that result only while above_ready_ is set, and otherwise uses the plain Fresnel table.
 * The free functions take the table as a const pointer and keep no state between calls apart from
 * two lookup tables built on first use.
 */
#include "engine/water_optics.h"

#include "engine/numeric_constants.h"

#include <cmath>
#include <new>

namespace osmira {

namespace {

const double kSqrtTwoPi = 2.5066283;
const double kUnbounded = 99999999.0;

// Jerlov upwelling reflectance at 400, 425, ..., 700 nm.
const float kJerlovReflectance[5][13] = {
    {0.097f, 0.097f, 0.074f, 0.053f, 0.031f, 0.015f, 0.0105f, 0.0063f, 0.0035f, 0.0014f, 0.0007f,
     0.0004f, 0.0002f},
    {0.071f, 0.07f, 0.059f, 0.045f, 0.028f, 0.016f, 0.011f, 0.0069f, 0.0035f, 0.0018f, 0.0009f,
     0.0005f, 0.0002f},
    {0.05f, 0.052f, 0.046f, 0.04f, 0.026f, 0.017f, 0.0125f, 0.0081f, 0.004f, 0.002f, 0.001f,
     0.0005f, 0.0003f},
    {0.03f, 0.034f, 0.034f, 0.03f, 0.024f, 0.018f, 0.013f, 0.0098f, 0.0049f, 0.0025f, 0.0012f,
     0.0006f, 0.0003f},
    {0.0155f, 0.019f, 0.022f, 0.024f, 0.023f, 0.019f, 0.017f, 0.013f, 0.0065f, 0.0032f, 0.0016f,
     0.0008f, 0.0004f},
};

// Jerlov attenuation coefficients (per metre) at 350, 375, ..., 700 nm.
const float kJerlovAttenuation[5][15] = {
    {0.062f, 0.038f, 0.028f, 0.022f, 0.019f, 0.018f, 0.027f, 0.043f, 0.063f, 0.089f, 0.235f, 0.305f,
     0.36f, 0.42f, 0.56f},
    {0.078f, 0.052f, 0.038f, 0.031f, 0.026f, 0.025f, 0.032f, 0.048f, 0.067f, 0.094f, 0.24f, 0.31f,
     0.37f, 0.43f, 0.57f},
    {0.1f, 0.066f, 0.051f, 0.042f, 0.036f, 0.033f, 0.042f, 0.054f, 0.072f, 0.099f, 0.245f, 0.315f,
     0.375f, 0.435f, 0.58f},
    {0.175f, 0.122f, 0.096f, 0.081f, 0.068f, 0.062f, 0.07f, 0.076f, 0.089f, 0.115f, 0.26f, 0.335f,
     0.4f, 0.465f, 0.61f},
    {0.32f, 0.22f, 0.185f, 0.16f, 0.135f, 0.116f, 0.115f, 0.116f, 0.12f, 0.148f, 0.295f, 0.375f,
     0.445f, 0.52f, 0.66f},
};

// Gaussian weights of the slope-average quadrature, exp(-o^2 / 2) at the
// fixed offsets o = -3 + 0.1 i (along the view plane) and -3 + 0.2 j (across).
struct QuadratureWeights {
  // The two ranges differ: 71 steps of 0.1 run from -3 to +4 deviations, 31 steps of 0.2 from -3
  // to +3. slope_averaged_reflectance repeats the same offsets and loop limits, so a change here
  // must be made there too.
  double along[71];
  double across[31];
  QuadratureWeights() {
    for (int i = 0; i < 71; ++i) {
      double o = -3.0 + 0.1 * i;
      along[i] = std::exp(-o * o / 2.0);
    }
    for (int j = 0; j < 31; ++j) {
      double o = -3.0 + 0.2 * j;
      across[j] = std::exp(-o * o / 2.0);
    }
  }
};

// Built on the first call; C++ guarantees that concurrent first calls construct a local static
// only once.
const QuadratureWeights &quadrature_weights() {
  static const QuadratureWeights weights;
  return weights;
}

// The count must be at least 2 and the ends must differ, or one of the divisions has a zero
// divisor. With 9 values from 0.005 to 0.995 the step is 0.99 / 8 = 0.12375.
void set_axis(ReflectanceAxis *axis, int32_t count, double start, double end) {
  axis->count = count;
  axis->start = start;
  axis->end = end;
  axis->step = (end - start) / (count - 1);
  axis->inv_step = 1.0 / axis->step;
}

// Position of x on an axis: two indices and their weights, clamped at the ends.
void place_on_axis(const ReflectanceAxis &axis, double x, int *i0, int *i1, double *w0,
                   double *w1) {
  // Outside the axis both indices name the same end entry, so the weights only need to add up to
  // 1.
  if (x < axis.start) {
    *i0 = *i1 = 0;
    *w0 = 0.0;
    *w1 = 1.0;
    return;
  }
  if (x > axis.end) {
    *i0 = *i1 = axis.count - 1;
    *w0 = 1.0;
    *w1 = 0.0;
    return;
  }
  double t = (x - axis.start) * axis.inv_step;
  int i = static_cast<int>(std::floor(t));
  // x equal to the end would otherwise pair the last entry with one past it. On a 9-value axis t =
  // 8 becomes i = 7 with fraction 1, which still yields entry 8.
  if (i > axis.count - 2) i = axis.count - 2;
  if (i < 0) i = 0;
  double f = t - i;
  *i0 = i;
  *i1 = i + 1;
  *w0 = 1.0 - f;
  *w1 = f;
}

// Range of facet cosines reachable from a view cosine c with squared tilt v.
void facet_cosine_range(double c, double v, double *lo, double *hi) {
  // A facet of slope p in the view plane has cosine (c + sqrt(1 - c^2) p) / sqrt(1 + v), and p
  // cannot exceed sqrt(v) in size, which gives the two ends. For c = 0.6 and v = 0.25, w is 0.4
  // and the range is 0.179 to 0.894.
  double s2 = 1.0 - c * c;
  if (s2 < 0.0) s2 = 0.0;
  double w = std::sqrt(s2 * v);
  double e = 1.0 / std::sqrt(v + 1.0);
  *lo = (c - w) * e;
  *hi = (c + w) * e;
  // Negative cosines belong to facets turned away from the eye, so the range is cut at 0. With v =
  // 0, both ends equal c, a case reflectance_table_lookup has to catch before it divides.
  if (*lo < 0.0) *lo = 0.0;
  if (*hi < 0.0) *hi = 0.0;
}

// Index and fraction of a cosine on the Fresnel table.
inline void fresnel_position(double cosine, int *i0, int *i1, double *f) {
  // Maps -1..1 onto 0..200, so -0.995 gives t = 0.5, halfway between entries 0 and 1. Beyond the
  // ends both indices clamp to the same entry, and the fraction then has no effect on the result.
  double t = (cosine + 1.0) * 100.0;
  double fl = std::floor(t);
  *f = t - fl;
  // The limits -1 and 300 are applied while the value is still a double, because converting an
  // out-of-range double to int is undefined.
  int i = fl < -1.0 ? -1 : (fl > 300.0 ? 300 : static_cast<int>(fl));
  int j = i + 1;
  const int last = SlopeReflectanceTable::FRESNEL_COUNT - 1;
  *i0 = i < 0 ? 0 : (i > last ? last : i);
  *i1 = j < 0 ? 0 : (j > last ? last : j);
}

// The fallback keeps both slope deviations above zero. With no wind the peak frequency is
// kUnbounded, far above a top frequency of at most 100, so span is negative and both bands get
// 0.003.
double band_variance(double share, double span) {
  return (span > 0.0 && share > 0.0) ? share : 0.003;
}

}  // namespace

// As water_type starts at 1, set_parameters derives the upwelling colours and attenuation lengths
// from the Jerlov tables; the values given here count only for a type below 1.
OceanOpticsParams::OceanOpticsParams()
    : wave_scale(0.5), wind_speed(5.0), glassiness(0.01), water_type(1), glitter_width_scale(1.0) {
  for (int c = 0; c < 3; ++c) {
    upwelling_colour[c] = 0.1;
    attenuation_length[c] = 10.0;
    refractive_index[c] = 1.34;
  }
}

// Finds the transmitted angle by Snell's law and averages the reflectances of the two
// polarisations. For theta beyond a right angle the transmitted angle is mirrored as well, so both
// angles stay on the same side of the surface.
double fresnel_reflectance(double theta, double m) {
  double s = std::sin(kPi10 - theta);
  // Total reflection, which also keeps the argument of asin in range. For m = 1 / 1.34 it begins
  // where sin(theta) reaches 0.746, at about 48 degrees.
  if (s / m >= 1.0) return 1.0;
  double phi = std::asin(s / m);
  if (theta > kHalfPi10) phi = kPi10 - phi;
  double r;
  // Close to the normal both quotients below tend to 0 / 0, so the closed form for perpendicular
  // incidence is used. For m = 1.34 it gives (0.34 / 2.34)^2 = 0.021.
  if (std::fabs(kPi10 - theta) < 0.001 || std::fabs(theta) < 0.001) {
    r = (1.0 - m) * (1.0 - m) / ((1.0 + m) * (1.0 + m));
  } else {
    double sd = std::sin(phi - theta), ss = std::sin(theta + phi);
    double td = std::tan(phi - theta), ts = std::tan(theta + phi);
    r = 0.5 * (sd * sd / (ss * ss) + td * td / (ts * ts));
  }
  return r > 1.0 ? 1.0 : r;
}

// The sign of the cosine selects the medium: negative values hold rays arriving from the air,
// positive ones rays arriving from the water, as set_parameters fills them. Callers must therefore
// pass the cosine between the ray and the upward normal with its sign.
double fresnel_lookup(const SlopeReflectanceTable *table, int channel, double cosine) {
  int i0, i1;
  double f;
  fresnel_position(cosine, &i0, &i1, &f);
  return (1.0 - f) * table->fresnel[channel][i0] + f * table->fresnel[channel][i1];
}

// Sums 71 x 31 small slopes around the slope of the resolved facet, weighting each by its Gaussian
// probability and by the area it shows to the eye. view_cos must lie strictly between -1 and 1,
// since its sine is a divisor; the view axis keeps to 0.005..0.995.
int slope_averaged_reflectance(const SlopeReflectanceTable *table, double facet_cos, double tilt2,
                               double view_cos, double out[3]) {
  const QuadratureWeights &qw = quadrature_weights();
  const double c = view_cos;
  const double s_theta = std::sqrt(1.0 - c * c);
  // Inverts facet_cosine_range to recover the facet's slope in the view plane. For c = 0.6, tilt2
  // = 0.25 and a facet cosine of 0.894 it gives (1.118 * 0.894 - 0.6) / 0.8 = 0.5, the full tilt.
  double p0 = (std::sqrt(tilt2 + 1.0) * facet_cos - c) / s_theta;
  double q0;
  // Rounding can ask for more slope than the tilt holds; the whole tilt then goes along the view
  // plane instead of taking the root of a negative number.
  if (tilt2 < p0 * p0) {
    p0 = std::sqrt(tilt2);
    q0 = 0.0;
  } else {
    q0 = std::sqrt(tilt2 - p0 * p0);
  }
  const double tan_theta = std::fabs(c) >= 0.00001 ? s_theta / std::fabs(c) : s_theta * 100000.0;
  const double sigma = table->sigma_glitter;
  const double *f0 = table->fresnel[0];
  const double *f1 = table->fresnel[1];
  const double *f2 = table->fresnel[2];

  // Channels of equal index share one table: one look-up serves them all.
  const bool shared = table->refractive_index[0] == table->refractive_index[1] &&
                      table->refractive_index[1] == table->refractive_index[2];
  const int last = SlopeReflectanceTable::FRESNEL_COUNT - 1;
  double weight_sum = 0.0, sum0 = 0.0, sum1 = 0.0, sum2 = 0.0;
  for (int i = 0; i < 71; ++i) {
    const double p = sigma * (-3.0 + 0.1 * i) + p0;
    // Area the slope shows to the eye, relative to level water. For a view cosine of 0.6 the
    // tangent is 1.333, so slopes of -0.75 and steeper away from the eye are hidden and skipped.
    const double area = 1.0 + p * tan_theta;
    if (area <= 0.0) continue;
    const double w1 = area * qw.along[i];
    const double cp = c + s_theta * p;
    const double p2 = p * p + 1.0;
    for (int j = 0; j < 31; ++j) {
      const double q = sigma * (-3.0 + 0.2 * j) + q0;
      const double w = w1 * qw.across[j];
      const double k = 1.0 / std::sqrt(q * q + p2);
      // Counted before the test on the reflected ray, so a sample that reflects downwards adds
      // weight but no reflectance and lowers the average.
      weight_sum += w;
      const double mu = cp * k;
      // The left side is the upward component of the mirrored view ray. On a level facet mu = c
      // and k = 1, so it equals c and the sample passes for any positive view cosine.
      if (!(2.0 * mu * k - c > 0.0)) continue;
      // The table at -mu; a facet cosine lies in [-1, 1], so the
      // position (1 - mu) * 100 lies in [0, 200].
      double t = (1.0 - mu) * 100.0;
      // A mu rounded to just above 1 makes t negative, which would give a negative interpolation
      // fraction.
      if (!(t > 0.0)) t = 0.0;
      int i0 = static_cast<int>(t);
      if (i0 > last) i0 = last;
      const int i1 = i0 < last ? i0 + 1 : last;
      const double f = t - i0, g = 1.0 - f;
      sum0 += w * (g * f0[i0] + f * f0[i1]);
      if (!shared) {
        sum1 += w * (g * f1[i0] + f * f1[i1]);
        sum2 += w * (g * f2[i0] + f * f2[i1]);
      }
    }
  }
  if (shared) sum1 = sum2 = sum0;
  if (!(weight_sum > 0.0)) {
    out[0] = out[1] = out[2] = 0.0;
    return 0;
  }
  out[0] = sum0 / weight_sum;
  out[1] = sum1 / weight_sum;
  out[2] = sum2 / weight_sum;
  return 1;
}

void reflectance_table_lookup(const SlopeReflectanceTable *table, double facet_cos, double view_cos,
                              double tilt2, double out[3]) {
  int v0, v1, a0, a1, c0, c1;
  double wv0, wv1, wa0, wa1, wc0, wc1;
  place_on_axis(table->axis_v, tilt2, &v0, &v1, &wv0, &wv1);
  double lo, hi;
  facet_cosine_range(view_cos, tilt2, &lo, &hi);
  // If the range has shrunk to a point, as for a level facet, its position is undefined; 0.1 is
  // the start of axis_a, so the first entry is taken.
  double u = (lo == hi) ? 0.1 : (facet_cos - lo) / (hi - lo);
  place_on_axis(table->axis_a, u, &a0, &a1, &wa0, &wa1);
  place_on_axis(table->axis_c, view_cos, &c0, &c1, &wc0, &wc1);

  // Strides of the flat array: 135 = 15 x 9 entries per facet position and 9 per tilt. The highest
  // index is 15 * 135 + 14 * 9 + 8 = 2159, the last of 2160 entries. prepare_above_water writes
  // with the same strides.
  const int ia[2] = {a0 * 135, a1 * 135};
  const int iv[2] = {v0 * 9, v1 * 9};
  const int ic[2] = {c0, c1};
  const double wa[2] = {wa0, wa1}, wv[2] = {wv0, wv1}, wc[2] = {wc0, wc1};
  for (int ch = 0; ch < 3; ++ch) {
    const double *t = table->reflectance[ch];
    double sum = 0.0;
    for (int a = 0; a < 2; ++a)
      for (int v = 0; v < 2; ++v)
        for (int c = 0; c < 2; ++c) sum += wa[a] * wv[v] * wc[c] * t[ia[a] + iv[v] + ic[c]];
    out[ch] = sum;
  }
}

const float *normal_cdf_table() {
  struct Table {
    float values[801];
    Table() {
      for (int k = 0; k <= 800; ++k) {
        // Entry 400 stands for x = 0 and holds 0.5. The erfc form keeps its precision in the lower
        // tail, where 1 + erf would cancel almost completely.
        double x = (k - 400) / 100.0;
        values[k] = static_cast<float>(0.5 * std::erfc(-x / std::sqrt(2.0)));
      }
    }
  };
  static const Table table;
  return table.values;
}

// Interpolates linearly between columns 0.025 micrometres apart. Type 1 at 0.535 gives t = 5.4, so
// the result is 0.015 + 0.4 * (0.0105 - 0.015) = 0.0132. Wavelengths off the table take the
// nearest end, as the 0.701 of the first channel does.
double jerlov_upwelling_reflectance(int32_t type, double wavelength) {
  if (type < 1 || type > 5) return 0.0;
  const float *row = kJerlovReflectance[type - 1];
  if (wavelength < 0.4) return row[0];
  if (wavelength > 0.7) return row[12];
  double t = (wavelength - 0.4) * 40.0;
  int i = static_cast<int>(std::floor(t));
  if (i >= 12) return row[12];
  double f = t - i;
  return row[i] + f * (row[i + 1] - row[i]);
}

// Bisects to the two columns around the wavelength. For 0.473 these are 450 and 475 nm; type 1
// gives 0.019 - 0.92 * 0.001 = 0.01808 per metre, an attenuation length of about 55 m. An unknown
// type answers 0.1, or 10 m.
double jerlov_attenuation_coefficient(int32_t type, double wavelength) {
  if (type < 1 || type > 5) return 0.1;
  const float *row = kJerlovAttenuation[type - 1];
  const double x = 1000.0 * wavelength;
  if (x <= 350.0) return row[0];
  if (x >= 700.0) return row[14];
  int lo = 0, hi = 14;  // 350 + 25 lo < x < 350 + 25 hi
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (350.0 + 25.0 * mid <= x)
      lo = mid;
    else
      hi = mid;
  }
  double x0 = 350.0 + 25.0 * lo;
  return row[lo] + (x - x0) / 25.0 * (row[hi] - row[lo]);
}

void glitter_radiance(const SlopeReflectanceTable *table, double width_scale, const double n[3],
                      const double d[3], const double l[3], int32_t side, double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  // A light at or below the horizon gives no glitter, and a facet with a vertical component of 0
  // has no finite slope to work with. The outputs are already zero by then, so the early returns
  // leave a defined result.
  if (!(l[2] < 0.0) || n[2] == 0.0) return;
  const double sigma = table->sigma_glitter * width_scale;
  if (!(sigma > 0.0)) return;  // a zero slope spread reflects no glitter

  const double a_light = -l[2];
  const double h = std::sqrt(1.0 - l[2] * l[2]);
  // Unit horizontal direction towards the light. For a light straight overhead h is 0 and the
  // division is skipped; the later products with h vanish anyway.
  double ex = -l[0], ey = -l[1];
  if (h > 0.0) {
    ex /= h;
    ey /= h;
  }
  const double sx = -n[0] / n[2], sy = -n[1] / n[2];
  const double kappa = 1.0 / std::sqrt(1.0 + sx * sx + sy * sy);
  const double dz2 = 1.0 - d[2] * d[2];
  const double mh = -std::sqrt(dz2 > 0.0 ? dz2 : 0.0);
  // Minus the cosine between the view ray and the facet's upward normal, hence negative when the
  // ray meets the facet from below.
  const double c = (sx * d[0] + sy * d[1] - d[2]) * kappa;

  // Marks channels that are finished, either filled along with an earlier channel of the same
  // index or left at zero because no glitter reaches them.
  bool done[3] = {false, false, false};
  for (int ch = 0; ch < 3; ++ch) {
    if (done[ch]) continue;
    const double nc = table->refractive_index[ch];
    double e_eye, ux, uy;
    if (side != -1) {
      e_eye = -d[2];
      double len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
      if (len > 0.0) {
        ux = d[0] / len;
        uy = d[1] / len;
      } else {
        ux = 1.0;
        uy = 0.0;
      }
    } else {
      // Squared cosine of the ray's angle in the air. A negative value means total reflection,
      // where no light from above can be seen; for an index of 1.34 this happens once the size of
      // c falls below 0.666.
      const double g = 1.0 - (1.0 - c * c) * nc * nc;
      if (g < 0.0) {
        done[ch] = true;
        continue;
      }
      const double t = std::sqrt(g);
      double vx = (d[0] - c * sx) * nc - t * sx;
      double vy = (d[1] - c * sy) * nc - t * sy;
      double len = std::sqrt(vx * vx + vy * vy);
      if (len > 0.0) {
        ux = vx / len;
        uy = vy / len;
      } else {
        ux = 1.0;
        uy = 0.0;
      }
      e_eye = nc * (-d[2] - c * kappa) + t * kappa;
    }

    const double denom = e_eye + a_light;
    if (denom == 0.0) {
      done[ch] = true;
      continue;
    }
    // Splits the light's horizontal part into components along and across the view heading, the
    // frame used for the slopes that follow.
    const double su = h * (ex * ux + ey * uy);
    const double sw = h * (ey * ux - ex * uy);
    // p and q are the slopes of the facet that mirrors the light into the eye, taken from the sum
    // of the directions to both. Looking straight down at a light with h = 0.6 and a_light = 0.8
    // along the heading gives p = -0.6 / 1.8 = -0.333.
    const double p = -(mh + su) / denom;
    const double q = -sw / denom;
    const double mu = sx * ux + sy * uy;
    const double omega = ux * sy - uy * sx;
    // What the unresolved waves must add to the resolved slope to form that mirror; the
    // exponential below rates how likely it is.
    const double pr = p - mu;
    const double qr = q - omega;

    // Visibility of the facet: the resolved slope along the view, kept
    // below the grazing limit.  A vertical view ray (mh = 0) has r = 0,
    // where the slope no longer enters the visibility.
    double mu_v = mu;
    if (e_eye - mu * mh <= 0.0) {
      if (e_eye == 0.0)
        mu_v = -9.99e-10;
      else if (mh != 0.0)
        mu_v = 0.999 * e_eye / mh;
    }
    const double r = (e_eye == 0.0) ? 1e9 : -mh / e_eye;
    // Distance from the resolved slope to the slope at which a facet is seen edge-on. nu expresses
    // it in deviations: above 4 practically no facet is visible, below -4 practically all are.
    const double gv = (r == 0.0) ? 1e9 : 1.0 / r + mu_v;
    const double sr = sigma * r;
    const double nu = (sr == 0.0) ? -4.0 : -gv / sigma;
    if (nu > 4.0) {
      done[ch] = true;
      continue;
    }
    double x;
    if (nu > -4.0) {
      // Turns nu into an index of the normal table, so -1.5 gives 400 - 150 = 250, the entry for
      // -1.50.
      int k = 400 - static_cast<int>(-100.0 * nu);
      if (k < 0) k = 0;
      if (k > 800) k = 800;
      const double phi = normal_cdf_table()[k];
      // Integral of the visible area over the Gaussian slopes beyond the edge-on limit. Dividing
      // by it normalises the slope density to what the eye sees; the other two branches are the
      // same formula with the hidden part taken as zero.
      x = sigma * (sr * std::exp(-nu * nu / 2.0) + (1.0 - phi) * (1.0 + mu_v * r) * kSqrtTwoPi);
    } else if (sr == 0.0) {
      x = (1.0 + mu_v * r) * sigma * kSqrtTwoPi;
    } else {
      x = sigma * (sr * std::exp(-nu * nu / 2.0) + (1.0 + mu_v * r) * kSqrtTwoPi);
    }
    if (x == 0.0) {
      done[ch] = true;
      continue;
    }
    // Slope density along (Y) and across the view, in one exponential.
    const double two_s2 = 2.0 * sigma * sigma;
    const double y_factor = (1.0 + p * r) / x;

    // Cosine between the directions to the eye and to the light. Half that angle is the angle of
    // incidence on the mirroring facet, which the Fresnel look-up needs; xi = 0.8 gives sqrt(0.9)
    // = 0.949.
    const double xi = mh * su + e_eye * a_light;
    // cos(acos(xi) / 2) by the half-angle identity.
    const double ch_half = std::fabs(xi) < 1.0 ? std::sqrt((1.0 + xi) / 2.0) : 1.0;
    const double cb = 1.0 / std::sqrt(1.0 + p * p + q * q);
    const double cb3ch = cb * cb * cb * ch_half;
    double w = 0.0;
    if (cb3ch != 0.0) {
      // Dividing by 4 cos^3(tilt) cos(incidence) converts a density over slopes into one over
      // reflected directions.
      w = std::exp(-(pr * pr + qr * qr) / two_s2) / (sigma * kSqrtTwoPi) * y_factor / (4.0 * cb3ch);
      if (w < 0.0) w = 0.0;
    }
    // The geometry depends on the channel only through its index, so later channels with an equal
    // index reuse w and need just their own Fresnel value.
    for (int c2 = ch; c2 < 3; ++c2) {
      if (done[c2] || table->refractive_index[c2] != nc) continue;
      double f = fresnel_lookup(table, c2, -ch_half);
      // An eye below the surface sees the light that passes through, so it gets the share that is
      // not reflected.
      if (side == -1) f = 1.0 - f;
      out[c2] = f * w;
      done[c2] = true;
    }
  }
}

// A failed allocation leaves table_ null instead of throwing, and the methods that use the table
// test for that. Given null params, the table stays zeroed until set_parameters is called.
PGOceanOptics::PGOceanOptics(const OceanOpticsParams *params)
    : above_ready_(0),
      below_ready_(0),
      params_(),
      table_(new (std::nothrow) SlopeReflectanceTable()) {
  wavelength_[0] = 0.701;
  wavelength_[1] = 0.535;
  wavelength_[2] = 0.473;
  if (table_) table_->filled = 0;
  if (params) set_parameters(params);
}

PGOceanOptics::~PGOceanOptics() { delete table_; }

int32_t PGOceanOptics::set_parameters(const OceanOpticsParams *in) {
  params_.wave_scale = in->wave_scale;
  params_.wind_speed = in->wind_speed;
  params_.glassiness = in->glassiness < 0.01 ? 0.01 : in->glassiness;
  params_.water_type = in->water_type;
  // Without a table the call ends here with 0, having taken over only the four values above.
  if (!table_) return 0;

  for (int c = 0; c < 3; ++c) {
    params_.refractive_index[c] = in->refractive_index[c];
    table_->refractive_index[c] = in->refractive_index[c];
  }
  params_.glitter_width_scale = in->glitter_width_scale;
  wavelength_[0] = 0.701;
  wavelength_[1] = 0.535;
  wavelength_[2] = 0.473;

  for (int c = 0; c < 3; ++c) {
    // Types below 1 take the caller's colours and lengths. A type above 5 goes through the Jerlov
    // functions and gets their fallbacks, no upwelling and a length of 10 m.
    if (params_.water_type < 1) {
      params_.upwelling_colour[c] = in->upwelling_colour[c];
      params_.attenuation_length[c] = in->attenuation_length[c];
    } else {
      const double n = params_.refractive_index[c];
      params_.upwelling_colour[c] =
          jerlov_upwelling_reflectance(params_.water_type, wavelength_[c]) * 15.0 / (kPi10 * n * n);
      const double k = jerlov_attenuation_coefficient(params_.water_type, wavelength_[c]);
      params_.attenuation_length[c] = k <= 0.0 ? kUnbounded : 1.0 / k;
    }
  }

  // Slope budget: the total variance spread evenly in log frequency between
  // the spectral peak and the shortest wave, split at the resolved scale.
  const double variance = 0.003 + 0.00508 * params_.wind_speed;
  const double f_peak = params_.wind_speed <= 0.0
                            ? kUnbounded
                            : 6.5727 / (kTwoPi9 * params_.wind_speed * params_.wind_speed);
  const double f_split = 1.0 / (2.0 * params_.wave_scale);
  const double f_top = 1.0 / params_.glassiness;
  const double span = std::log(f_top / f_peak);
  const double vg = band_variance(variance * std::log(f_top / f_split) / span, span);
  const double vr = band_variance(variance * std::log(f_split / f_peak) / span, span);
  // The glitter band's variance covers both horizontal axes, so half of it belongs to one. The
  // resolved deviation keeps the total, because the tilt axis measures the squared slope over both
  // axes.
  table_->sigma_glitter = std::sqrt(vg / 2.0);
  table_->sigma_resolved = std::sqrt(vr);

  table_->fresnel_start = -1.0;
  table_->fresnel_step = 0.01;
  table_->fresnel_count = 201.0;
  for (int i = 0; i < SlopeReflectanceTable::FRESNEL_COUNT; ++i) {
    const double cosine = -1.0 + 0.01 * i;
    const double theta = std::fabs(std::acos(cosine));
    for (int c = 0; c < 3; ++c) {
      const double n = table_->refractive_index[c];
      // A positive cosine means the ray comes from the water, where the relative index is
      // inverted.
      table_->fresnel[c][i] = fresnel_reflectance(theta, cosine > 0.0 ? 1.0 / n : n);
    }
  }
  set_axis(&table_->axis_a, SlopeReflectanceTable::AXIS_A, 0.1, 0.995);
  // The tilt axis ends at the square of three resolved deviations; steeper facets are clamped to
  // its last value.
  set_axis(&table_->axis_v, SlopeReflectanceTable::AXIS_V, 0.0,
           9.0 * table_->sigma_resolved * table_->sigma_resolved);
  set_axis(&table_->axis_c, SlopeReflectanceTable::AXIS_C, 0.005, 0.995);
  set_axis(&table_->axis_below, 36, -0.995, -0.005);
  return 1;
}

// Evaluates 2160 entries of 2201 slope samples each, close to 4.8 million samples. Success shows
// in above_ready_ and not in the return value, which is 1 even without a table.
int32_t PGOceanOptics::prepare_above_water() {
  above_ready_ = 0;
  if (!table_) return 1;
  SlopeReflectanceTable *t = table_;
  t->filled = 0;
  double value[3];
  for (int v = 0; v < SlopeReflectanceTable::AXIS_V; ++v) {
    const double tilt2 = t->axis_v.start + v * t->axis_v.step;
    for (int c = 0; c < SlopeReflectanceTable::AXIS_C; ++c) {
      const double view_cos = t->axis_c.start + c * t->axis_c.step;
      double lo, hi;
      facet_cosine_range(view_cos, tilt2, &lo, &hi);
      for (int a = 0; a < SlopeReflectanceTable::AXIS_A; ++a) {
        const double u = t->axis_a.start + a * t->axis_a.step;
        // The return value can be ignored, because an entry for which no sample counts comes back
        // as zeros.
        slope_averaged_reflectance(t, lo + u * (hi - lo), tilt2, view_cos, value);
        const int e = a * 135 + v * 9 + c;
        for (int ch = 0; ch < 3; ++ch) t->reflectance[ch][e] = value[ch];
      }
    }
  }
  t->filled = 1;
  above_ready_ = 1;
  return 1;
}

// Only a flag changes: from below, surface_reflectance reads the Fresnel table that set_parameters
// filled, whatever the flag says.
int32_t PGOceanOptics::prepare_below_water() {
  below_ready_ = 0;
  below_ready_ = 1;
  return 1;
}

int32_t PGOceanOptics::clear_below_water() {
  below_ready_ = 0;
  return 1;
}

// The table contents stay in place; surface_reflectance merely falls back to plain Fresnel values
// until the next prepare_above_water.
int32_t PGOceanOptics::clear_above_water() {
  above_ready_ = 0;
  return 1;
}

int32_t PGOceanOptics::is_above_water_ready() { return above_ready_; }
int32_t PGOceanOptics::is_below_water_ready() { return below_ready_; }

void PGOceanOptics::reflect_direction(const double *nx, const double *ny, const double *nz,
                                      const double *dx, const double *dy, const double *dz,
                                      double *rx, double *ry, double *rz) {
  // The normal must have unit length, but its sign does not matter, as it enters each product
  // twice.
  const double nd = *nx * *dx + *ny * *dy + *nz * *dz;
  *rx = *dx - 2.0 * nd * *nx;
  *ry = *dy - 2.0 * nd * *ny;
  *rz = *dz - 2.0 * nd * *nz;
}

int32_t PGOceanOptics::refract_direction_for_channel(const double *nx, const double *ny,
                                                     const double *nz, const double *dx,
                                                     const double *dy, const double *dz,
                                                     const int32_t *channel, double *tx, double *ty,
                                                     double *tz) {
  // A channel outside 0..2 returns 0 and leaves the outputs untouched.
  if (*channel < 0 || *channel > 2) return 0;
  return refract_direction(nx, ny, nz, dx, dy, dz, &params_.refractive_index[*channel], tx, ty, tz);
}

int32_t PGOceanOptics::refract_direction(const double *nx, const double *ny, const double *nz,
                                         const double *dx, const double *dy, const double *dz,
                                         const double *index, double *tx, double *ty, double *tz) {
  const double m = *index;
  // Inputs are copied first, so the outputs may share storage with them.
  const double n[3] = {*nx, *ny, *nz};
  const double d[3] = {*dx, *dy, *dz};
  const double c = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  double t[3];
  // The side follows from the ray's own direction: moving along the upward normal means leaving
  // the water. With index 1.34 and c = 0.6, g is 1 - 1.7956 * 0.64 = -0.149, which is total
  // reflection, so the call returns 0 without writing a direction.
  if (c > 0.0) {  // water to air
    const double g = 1.0 - m * m * (1.0 - c * c);
    if (g <= 0.0) return 0;
    const double sg = std::sqrt(g);
    for (int i = 0; i < 3; ++i) t[i] = sg * n[i] + m * (d[i] - c * n[i]);
  } else {  // air to water
    const double g = 1.0 - (1.0 - c * c) / (m * m);
    if (g <= 0.0) return 0;
    const double sg = std::sqrt(g);
    for (int i = 0; i < 3; ++i) t[i] = (d[i] - c * n[i]) / m - sg * n[i];
  }
  *tx = t[0];
  *ty = t[1];
  *tz = t[2];
  return 1;
}

void PGOceanOptics::get_scatter_coefficients(double *r, double *g, double *b) {
  *r = params_.upwelling_colour[0];
  *g = params_.upwelling_colour[1];
  *b = params_.upwelling_colour[2];
}

void PGOceanOptics::get_attenuation_lengths(double *r, double *g, double *b) {
  *r = params_.attenuation_length[0];
  *g = params_.attenuation_length[1];
  *b = params_.attenuation_length[2];
}

void PGOceanOptics::surface_reflectance(const double *nx, const double *ny, const double *nz,
                                        const double *dx, const double *dy, const double *dz,
                                        const int32_t *side, double *r, double *g, double *b) {
  // Full reflection is the answer for any side other than 1 or -1, and when there is no table.
  double out[3] = {1.0, 1.0, 1.0};
  if ((*side == 1 || *side == -1) && table_) {
    const double mu = *nx * *dx + *ny * *dy + *nz * *dz;
    // A facet with no finite slope (a vertical one, nz = 0) lies outside
    // the slope-averaged table: it takes its plain Fresnel value.
    const double tilt2 = (*side == 1 && above_ready_) ? (*nx * *nx + *ny * *ny) / (*nz * *nz) : 0.0;
    if (*side == 1 && above_ready_ && std::isfinite(tilt2)) {
      // Signs are flipped because the table works with cosines of the reversed ray. A level facet
      // seen along (0.8, 0, -0.6) is looked up with facet and view cosine 0.6 and tilt 0.
      reflectance_table_lookup(table_, -mu, -*dz, tilt2, out);
    } else {
      for (int c = 0; c < 3; ++c) out[c] = fresnel_lookup(table_, c, mu);
    }
  }
  *r = out[0];
  *g = out[1];
  *b = out[2];
}

void PGOceanOptics::glitter(const double *nx, const double *ny, const double *nz, const double *dx,
                            const double *dy, const double *dz, const double *lx, const double *ly,
                            const double *lz, const int32_t *side, double *r, double *g,
                            double *b) {
  double out[3] = {0.0, 0.0, 0.0};
  if (table_) {
    const double n[3] = {*nx, *ny, *nz};
    const double d[3] = {*dx, *dy, *dz};
    const double l[3] = {*lx, *ly, *lz};
    // Needs only what set_parameters stored, so glitter works before prepare_above_water has run.
    glitter_radiance(table_, params_.glitter_width_scale, n, d, l, *side, out);
  }
  *r = out[0];
  *g = out[1];
  *b = out[2];
}

}  // namespace osmira
