/*
 * Exercises a 3D grid of cloud density values: its file format, point access, mask, random
 * turbulence and shaping. Most tests allocate the array, fill it with a known field, apply one
 * operation and compare single nodes with values worked out by hand. Two ways of reading a file
 * are kept apart: loading creates the array and takes the counts from the file, while reading
 * fills an array that must already exist and centres a smaller file in it. Tests that use files
 * work on names unique to the process and remove them at the end.
 */
#include "engine/cloud_density.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "diagnostic_capture.h"
#include "engine/byte_order.h"
#include "engine/random_generator.h"

using namespace osmira;

namespace {

CloudGridDims dims(int32_t nx, int32_t ny, int32_t nz, double l = 1.0) {
  CloudGridDims d{nx, ny, nz, l, l, l};
  return d;
}

// Names of this process alone, so that test runs side by side never share a file.
std::string temp_path(const std::string &name) {
  return testing::TempDir() + "lwc_" + std::to_string(::getpid()) + "_" + name;
}

float value_at(PGCloudDensityModel &m, int i, int j, int k) {
  int32_t a = i, b = j, c = k;
  return m.get_lwc_value_at_point(&a, &b, &c);
}

// ASSERT_EQ in a helper leaves only the helper: the failure is recorded, but the calling test runs
// on.
void set_value(PGCloudDensityModel &m, int i, int j, int k, float v) {
  int32_t a = i, b = j, c = k;
  ASSERT_EQ(m.set_lwc_value_at_point(&a, &b, &c, &v), 1);
}

std::vector<unsigned char> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

void fill_constant(PGCloudDensityModel &m, int nx, int ny, int nz, float v) {
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) set_value(m, i, j, k, v);
}

// A model of the given size whose values follow a smooth pattern with
// negative and positive values.
void fill_pattern(PGCloudDensityModel &m, int nx, int ny, int nz) {
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k)
        set_value(m, i, j, k, float(std::sin(0.7 * i + 1.3 * j) * 3.0 + 0.25 * k - 1.0));
}

// A patterned model of the given size, written to `path`.
std::unique_ptr<PGCloudDensityModel> write_pattern(const CloudGridDims &d,
                                                   const std::string &path) {
  std::unique_ptr<PGCloudDensityModel> m(new PGCloudDensityModel(&d));
  // EXPECT_EQ rather than ASSERT_EQ, because the fatal form needs a function that returns void.
  EXPECT_EQ(m->allocate_lwc(), 1);
  fill_pattern(*m, d.nx, d.ny, d.nz);
  m->set_lwc_file_name(path.c_str());
  EXPECT_EQ(m->write_lwc_file(), 1);
  return m;
}

}  // namespace

TEST(CloudDensity, FileRoundTripWithinQuantisation) {
  CloudGridDims d = dims(6, 5, 4);
  const std::string path = temp_path("roundtrip.lwc");
  std::unique_ptr<PGCloudDensityModel> written = write_pattern(d, path);
  PGCloudDensityModel &a = *written;

  std::vector<unsigned char> bytes = read_bytes(path);
  // The bytes are decoded here without the model's reader, so a matching change in writer and
  // reader cannot go unnoticed. The header is three big-endian counts and the low and high bounds,
  // 20 bytes, followed by one 16-bit sample per node: 20 + 2 x 120 = 260.
  ASSERT_EQ(bytes.size(), 20u + 2u * 6 * 5 * 4);
  EXPECT_EQ(load_be_int32(&bytes[0]), 6);
  EXPECT_EQ(load_be_int32(&bytes[8]), 4);
  const float lo = load_be_float(&bytes[12]), hi = load_be_float(&bytes[16]);
  int smallest = 99999, largest = -99999;
  for (size_t e = 20; e < bytes.size(); e += 2) {
    smallest = std::min(smallest, int(load_be_int16(&bytes[e])));
    largest = std::max(largest, int(load_be_int16(&bytes[e])));
  }
  // The field's lowest value has to map to -32768 and its highest to 32767, so the full 16-bit
  // range is used.
  EXPECT_EQ(smallest, -32768);
  EXPECT_EQ(largest, 32767);

  PGCloudDensityModel b(&d);
  b.set_lwc_file_name(path.c_str());
  ASSERT_EQ(b.load_lwc_file(), 1);
  // 65536 levels leave 65535 steps between the bounds. One whole step of error is allowed, with a
  // little slack for float rounding.
  const double quantum = (double(hi) - lo) / 65535.0;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(value_at(b, i, j, k), value_at(a, i, j, k), quantum * 1.0001);

  // A field of one value has equal bounds: it comes back exactly.
  PGCloudDensityModel flat(&d);
  ASSERT_EQ(flat.allocate_lwc(), 1);
  fill_constant(flat, 6, 5, 4, 2.5f);
  flat.set_lwc_file_name(path.c_str());
  ASSERT_EQ(flat.write_lwc_file(), 1);
  PGCloudDensityModel back(&d);
  back.set_lwc_file_name(path.c_str());
  ASSERT_EQ(back.load_lwc_file(), 1);
  EXPECT_EQ(value_at(back, 3, 2, 1), 2.5f);
  std::remove(path.c_str());
}

TEST(CloudDensity, SmallerFileIsCentredAndLargerRefused) {
  const std::string path = temp_path("small.lwc");
  std::unique_ptr<PGCloudDensityModel> written = write_pattern(dims(4, 4, 2), path);
  PGCloudDensityModel &s = *written;

  CloudGridDims big = dims(8, 9, 6);
  PGCloudDensityModel m(&big);
  ASSERT_EQ(m.allocate_lwc(), 1);
  fill_constant(m, 8, 9, 6, 7.0f);
  m.set_lwc_file_name(path.c_str());
  {
    osmira_test::DiagnosticCapture capture;
    ASSERT_EQ(m.read_lwc_file(), 1);
    EXPECT_FALSE(capture.texts().empty());  // "smaller than array", centring
  }
  // Offsets (2, 2, 2): file node (a, b, c) lands at (a + 2, b + 2, c + 2).
  EXPECT_NEAR(value_at(m, 2, 2, 2), value_at(s, 0, 0, 0), 1e-3);
  // The offset is half the difference in counts, rounded down: (8 - 4) / 2, (9 - 4) / 2 and (6 -
  // 2) / 2 are all 2. The file thus covers x and y 2 to 5 and z 2 to 3, and nodes just outside
  // keep their 7.
  EXPECT_NEAR(value_at(m, 5, 5, 3), value_at(s, 3, 3, 1), 1e-3);
  EXPECT_EQ(value_at(m, 1, 2, 2), 7.0f);
  EXPECT_EQ(value_at(m, 6, 6, 4), 7.0f);

  // The small model cannot take the big file: refused, array untouched.
  const std::string big_path = temp_path("big.lwc");
  m.set_lwc_file_name(big_path.c_str());
  ASSERT_EQ(m.write_lwc_file(), 1);
  const float before = value_at(s, 1, 1, 1);
  s.set_lwc_file_name(big_path.c_str());
  EXPECT_EQ(s.read_lwc_file(), 0);
  EXPECT_EQ(value_at(s, 1, 1, 1), before);
  std::remove(path.c_str());
  std::remove(big_path.c_str());
}

TEST(CloudDensity, SingleNodeAxisHasNoExtent) {
  // A grid of one node along an axis spans nothing there; a density file
  // loaded into it takes the file's counts at that spacing, so the box it
  // reports stays finite (flat) instead of infinite or undefined.
  const std::string path = temp_path("slab.lwc");
  write_pattern(dims(4, 4, 4), path);
  CloudGridDims d = dims(1, 5, 5, 2.0);
  PGCloudDensityModel m(&d);
  CloudGridDims out;
  m.get_dimensions(&out);
  EXPECT_EQ(out.lx, 0.0);
  EXPECT_EQ(out.ly, 2.0);
  m.set_lwc_file_name(path.c_str());
  ASSERT_EQ(m.load_lwc_file(), 1);
  m.get_dimensions(&out);
  EXPECT_EQ(out.nx, 4);
  EXPECT_EQ(out.lx, 0.0);
  // Five nodes over 2.0 give a spacing of 0.5, and the file's four nodes span 3 x 0.5 = 1.5. Along
  // x the single node gave no spacing, so four nodes there still span 0.
  EXPECT_DOUBLE_EQ(out.ly, 1.5);
  std::remove(path.c_str());
}

TEST(CloudDensity, DamagedFilesAreRefusedBeforeAllocation) {
  CloudGridDims d = dims(4, 4, 4);
  const std::string good = temp_path("good.lwc");
  write_pattern(d, good);
  const std::vector<unsigned char> bytes = read_bytes(good);

  // Changes only the counts in a good header; the 128 bytes of samples for 4 x 4 x 4 nodes stay,
  // so the counts no longer fit the data.
  auto with_counts = [&](int32_t a, int32_t b, int32_t c) {
    std::vector<unsigned char> out = bytes;
    store_be_int32(&out[0], a);
    store_be_int32(&out[4], b);
    store_be_int32(&out[8], c);
    return out;
  };
  // The counts must be checked in wide arithmetic and against the file's real size: 65536 cubed is
  // 2^48, which wraps to 0 in 32 bits, and 4 x 4 x 5 nodes need 160 bytes where 128 are present.
  // The short header ends inside the second count.
  struct Case {
    const char *what;
    std::vector<unsigned char> data;
  } cases[] = {
      {"truncated samples", std::vector<unsigned char>(bytes.begin(), bytes.end() - 3)},
      {"header only", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20)},
      {"short header", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 7)},
      {"empty", {}},
      {"absurd sizes", with_counts(1 << 20, 1 << 20, 1 << 20)},
      {"overflowing product", with_counts(65536, 65536, 65536)},
      {"negative size", with_counts(4, -4, 4)},
      {"zero size", with_counts(4, 0, 4)},
      {"sizes larger than the data", with_counts(4, 4, 5)},
  };
  const std::string path = temp_path("damaged.lwc");
  for (const Case &k : cases) {
    write_bytes(path, k.data);
    PGCloudDensityModel load(&d);
    load.set_lwc_file_name(path.c_str());
    EXPECT_EQ(load.load_lwc_file(), 0) << k.what;
    EXPECT_EQ(load.get_lwc_array(), nullptr) << k.what;

    // Reading into an existing array must also fail before it stores anything, which the 5 at the
    // first node would reveal.
    PGCloudDensityModel into(&d);
    ASSERT_EQ(into.allocate_lwc(), 1);
    set_value(into, 0, 0, 0, 5.0f);
    into.set_lwc_file_name(path.c_str());
    EXPECT_EQ(into.read_lwc_file(), 0) << k.what;
    EXPECT_EQ(value_at(into, 0, 0, 0), 5.0f) << k.what;
  }
  PGCloudDensityModel none(&d);
  none.set_lwc_file_name(temp_path("missing/none.lwc").c_str());
  EXPECT_EQ(none.load_lwc_file(), 0);
  EXPECT_EQ(none.read_lwc_file(), 0);  // no array either
  std::remove(path.c_str());
  std::remove(good.c_str());
}

TEST(CloudDensity, FailedWritesAreFailures) {
  CloudGridDims d = dims(4, 4, 4);
  PGCloudDensityModel m(&d);
  EXPECT_EQ(m.write_lwc_file(), 0);  // nothing to write
  ASSERT_EQ(m.allocate_lwc(), 1);
  m.set_lwc_file_name(temp_path("no/such/dir.lwc").c_str());
  EXPECT_EQ(m.write_lwc_file(), 0);
  // The probe skips this check where the device is absent. A 4 x 4 x 4 file is only 148 bytes and
  // can sit in a stream buffer, so the error may not show until the flush or close, whose result
  // therefore counts too.
  std::FILE *full = std::fopen("/dev/full", "wb");
  if (full) {
    std::fclose(full);
    m.set_lwc_file_name("/dev/full");  // opens, but every write fails
    EXPECT_EQ(m.write_lwc_file(), 0);
  }
}

TEST(CloudDensity, PointAccessAndMask) {
  CloudGridDims d = dims(4, 3, 2);
  PGCloudDensityModel m(&d);
  int32_t i = 1, j = 1, k = 1, bad = 2;
  float v = 3.0f;
  {
    osmira_test::DiagnosticCapture capture;
    EXPECT_EQ(m.set_lwc_value_at_point(&i, &j, &k, &v), 0);
    EXPECT_EQ(m.set_mask_value_at_point(&i, &j, &k, &v), 0);
    EXPECT_EQ(capture.texts().size(), 4u);
  }
  EXPECT_EQ(m.apply_mask(), 0);
  ASSERT_EQ(m.allocate_lwc(), 1);
  EXPECT_EQ(m.set_lwc_value_at_point(&i, &j, &bad, &v), 0);  // k = nz
  // Layout: z fastest, then y, then x.
  ASSERT_EQ(m.set_lwc_value_at_point(&i, &j, &k, &v), 1);
  // The index is k + nz (j + ny i), here 1 + 2 x (1 + 3 x 1) = 9.
  EXPECT_EQ(m.get_lwc_array()[1 + 2 * (1 + 3 * 1)], 3.0f);

  fill_constant(m, 4, 3, 2, 2.0f);
  // The loop below sets the mask only for x of 2 and 3. That the other nodes keep their 2 shows
  // that a new mask lets values through until it is told otherwise.
  ASSERT_EQ(m.allocate_mask(), 1);
  float zero = 0.0f;
  for (int32_t a = 2; a < 4; ++a)
    for (int32_t b = 0; b < 3; ++b)
      for (int32_t c = 0; c < 2; ++c) ASSERT_EQ(m.set_mask_value_at_point(&a, &b, &c, &zero), 1);
  ASSERT_EQ(m.apply_mask(), 1);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 2; ++c) EXPECT_EQ(value_at(m, a, b, c), a < 2 ? 2.0f : 0.0f);
}

TEST(CloudDensity, TurbulenceIsLogNormalAndReproducible) {
  CloudGridDims d = dims(16, 16, 16, 100.0);
  PGCloudDensityModel a(&d), b(&d);
  ASSERT_EQ(a.allocate_lwc(), 1);
  ASSERT_EQ(b.allocate_lwc(), 1);
  const double mean = 7.0, fluct = 0.5;
  ASSERT_EQ(a.generate_turbulence(1290, mean, fluct, 40.0, 11.0 / 6.0), 1);
  ASSERT_EQ(b.generate_turbulence(1290, mean, fluct, 40.0, 11.0 / 6.0), 1);
  const size_t n = a.node_count();
  double sum = 0, sum_log = 0, sum_log2 = 0;
  for (size_t e = 0; e < n; ++e) {
    const float v = a.get_lwc_array()[e];
    ASSERT_GT(v, 0.0f);
    ASSERT_EQ(v, b.get_lwc_array()[e]);
    sum += v;
    sum_log += std::log(v / mean);
    sum_log2 += std::log(v / mean) * std::log(v / mean);
  }
  // Each value is mean x exp(fluct g - fluct^2 / 2), with g scaled to zero mean and unit rms over
  // the grid. The logarithm therefore has mean -0.125 and deviation 0.5 almost exactly, while the
  // plain mean equals 7 only in expectation and gets a looser bound.
  EXPECT_NEAR(sum / n, mean, 0.05 * mean);
  const double m_log = sum_log / n;
  EXPECT_NEAR(m_log, -fluct * fluct / 2, 1e-4);                       // unit rms before
  EXPECT_NEAR(std::sqrt(sum_log2 / n - m_log * m_log), fluct, 1e-4);  // the exponential
  // Neighbouring nodes are correlated: the spectrum has shaped the noise.
  double corr = 0;
  // The logarithms are not centred, so uncorrelated noise would already give about 0.125^2 =
  // 0.016. The bound is 0.0625, and full correlation would give about 0.27. Most pairs are
  // neighbours in z, the fastest index.
  for (size_t e = 0; e + 1 < n; ++e)
    corr += std::log(a.get_lwc_array()[e] / mean) * std::log(a.get_lwc_array()[e + 1] / mean);
  EXPECT_GT(corr / n, 0.5 * fluct * fluct * 0.5);

  CloudGridDims odd = dims(16, 15, 16);
  PGCloudDensityModel o(&odd);
  ASSERT_EQ(o.allocate_lwc(), 1);
  EXPECT_EQ(o.generate_turbulence(1, 1.0, 0.5, 0.3, 2.0), 0);
  EXPECT_EQ(o.get_lwc_array()[5], 0.0f);  // left alone, not white noise
  PGCloudDensityModel unallocated(&d);
  EXPECT_EQ(unallocated.generate_turbulence(1, 1.0, 0.5, 0.3, 2.0), 0);
}

TEST(CloudDensity, TurbulenceSpectrumIsHermitianInItsRealPlanes) {
  const int nx = 8, ny = 6, nz = 4, hz = nz / 2 + 1;
  // Each row holds nz / 2 + 1 = 3 complex coefficients, hence nz + 2 floats. The noise has no
  // symmetry of its own, so any found later was imposed by the shaping.
  std::vector<float> data(size_t(nz + 2) * nx * ny);
  RandomGenerator random;
  random.seed(77);
  for (float &v : data) v = float(random.gaussian());
  shape_turbulence_spectrum(data.data(), nx, ny, nz, 0.5, 0.7, 0.9, 2.0, 1.5);
  auto coef = [&](int i, int j, int k) {
    const float *p = &data[2 * ((size_t(i) * ny + j) * hz + k)];
    return std::complex<float>(p[0], p[1]);
  };
  int nonzero = 0;
  // Only these two planes hold both members of a conjugate pair; the partner of k = 1 is k = 3,
  // which is not stored. A real field needs the pairs to agree, for example (1, 2) with (7, 4),
  // and points that are their own partner, such as (4, 3), to be real.
  for (int k : {0, nz / 2}) {
    for (int i = 0; i < nx; ++i) {
      for (int j = 0; j < ny; ++j) {
        const std::complex<float> c = coef(i, j, k);
        const std::complex<float> m = coef((nx - i) % nx, (ny - j) % ny, k);
        EXPECT_EQ(c, std::conj(m)) << i << " " << j << " " << k;
        nonzero += std::abs(c) > 0;
      }
    }
  }
  EXPECT_GT(nonzero, nx * ny);  // the planes are shaped, not cleared
  // The zero-frequency term is the field's average, so clearing it gives the noise a mean of 0.
  EXPECT_EQ(coef(0, 0, 0), std::complex<float>(0, 0));
}

TEST(CloudDensity, ShapeAndTaper) {
  CloudGridDims d = dims(11, 11, 11, 10.0);  // spacing 1
  PGCloudDensityModel m(&d);
  ASSERT_EQ(m.allocate_lwc(), 1);
  fill_constant(m, 11, 11, 11, 1.0f);
  // With a width of 3 the factor rises linearly from 0 at either x face to 1 three units in, so
  // node 1 gets 1/3. A width of 0 leaves that axis alone.
  m.taper_edges(3.0, 0.0, 0.0, 1.0);
  EXPECT_EQ(value_at(m, 0, 5, 5), 0.0f);
  EXPECT_NEAR(value_at(m, 1, 5, 5), 1.0f / 3, 1e-6);
  EXPECT_EQ(value_at(m, 3, 5, 5), 1.0f);
  EXPECT_EQ(value_at(m, 10, 5, 5), 0.0f);
  EXPECT_EQ(value_at(m, 5, 0, 0), 1.0f);  // y and z untouched

  fill_constant(m, 11, 11, 11, 1.0f);
  m.shape_cloud(0.0, 0.0, 0.0, 4.0, 4.0);  // centred, 4 deep, radius 2
  EXPECT_EQ(value_at(m, 5, 5, 2), 0.0f);   // 3 below the centre: outside the depth
  // The edge is soft: the factor is 0.5 on the radius, where the exponent is 0, and only about
  // 0.53 at the centre. The depth cut is hard, by contrast, and zeroes nodes more than 2 from the
  // centre in z.
  EXPECT_NEAR(value_at(m, 5, 5, 5), 1.0 / (1.0 + std::exp(-4.0 / 36.0)), 1e-6);
  EXPECT_NEAR(value_at(m, 7, 5, 5), 0.5, 1e-6);  // on the radius
  EXPECT_GT(value_at(m, 5, 5, 5), value_at(m, 8, 5, 5));
}
