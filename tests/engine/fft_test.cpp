/*
 * Checks the engine's single-precision Fourier transforms against a slow DFT worked out here in
 * double precision. Random input goes through naive_dft, while half_spectrum and mirror convert
 * between a full spectrum and the nx/2 + 1 columns per row that the real forms store, and
 * rel_error measures the gap to the engine's result. The later tests cover refusals, half spectra
 * without conjugate symmetry, and bit equality between kernel copies. That last test switches
 * kernels through free functions and has to switch each one back, since the choice outlives a
 * single call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "engine/fourier_transform.h"
#include "engine/random_generator.h"

using cd = std::complex<double>;

namespace {

// Separable naive DFT in double precision over [ny][nx] complex values
// (first dimension fastest), exp(sign 2 pi i j k / n) per dimension.
std::vector<cd> naive_dft(const std::vector<cd> &in, const std::vector<int> &dims, int sign) {
  std::vector<cd> a = in;
  // inner is the stride between neighbours along the current dimension, the product of the sizes
  // already done. For {6, 10, 4} it takes the values 1, 6 and 60 while outer takes 40, 4 and 1.
  size_t inner = 1, total = a.size();
  for (int n : dims) {
    std::vector<cd> w(n);
    for (int k = 0; k < n; ++k) w[k] = std::polar(1.0, sign * 2.0 * M_PI * k / n);
    size_t outer = total / (inner * n);
    std::vector<cd> line(n);
    for (size_t o = 0; o < outer; ++o)
      for (size_t c = 0; c < inner; ++c) {
        cd *base = a.data() + o * n * inner + c;
        for (int k = 0; k < n; ++k) {
          cd s = 0;
          // The root of unity has period n, so j k is reduced modulo n and a table of n entries is
          // enough; the product is formed in size_t before the reduction.
          for (int j = 0; j < n; ++j) s += base[j * inner] * w[(size_t(j) * k) % n];
          line[k] = s;
        }
        // Each output needs the whole input line, so results wait in `line` and go back only when
        // all n are done.
        for (int k = 0; k < n; ++k) base[k * inner] = line[k];
      }
    inner *= n;
  }
  return a;
}

// Maps a uniform u to 2u - 1, so 0.25 becomes -0.5, which gives values of both signs. Callers pass
// a fixed seed so that a failure can be repeated.
std::vector<double> random_values(size_t count, int seed) {
  osmira::RandomGenerator g;
  g.seed(seed);
  std::vector<double> v(count);
  for (double &x : v) x = g.uniform() * 2.0 - 1.0;
  return v;
}

// Root of the summed squared error over the summed squared reference: got {3, 4.5} against ref {3,
// 4} gives 0.5 / 5 = 0.1. The loop runs over ref, so got may be longer, as it is when a buffer has
// spare floats at its end, but not shorter. An all-zero ref would divide by zero.
double rel_error(const std::vector<float> &got, const std::vector<double> &ref) {
  double e = 0, n = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    e += (got[i] - ref[i]) * (got[i] - ref[i]);
    n += ref[i] * ref[i];
  }
  return std::sqrt(e / n);
}

// Half spectrum (nx/2 + 1 per row) of real data, in double.
std::vector<cd> half_spectrum(const std::vector<double> &real, const std::vector<int> &dims,
                              int sign) {
  std::vector<cd> full(real.begin(), real.end());
  full = naive_dft(full, dims, sign);
  const int nx = dims[0];
  const size_t rows = real.size() / nx;
  // Only the first dimension is halved. For real input the dropped columns are conjugates of kept
  // ones; with nx = 8, columns 0 to 4 stay and 5 to 7 go.
  std::vector<cd> half(rows * (nx / 2 + 1));
  for (size_t r = 0; r < rows; ++r)
    for (int k = 0; k <= nx / 2; ++k) half[r * (nx / 2 + 1) + k] = full[r * nx + k];
  return half;
}

// Full spectrum from a half spectrum by the conjugate mirror.
std::vector<cd> mirror(const std::vector<cd> &half, const std::vector<int> &dims) {
  const int nx = dims[0], h = nx / 2 + 1;
  size_t rows = half.size() / h;
  std::vector<cd> full(rows * nx);
  for (size_t r = 0; r < rows; ++r) {
    // index of the row with every other dimension negated
    size_t rest = r, neg = 0, mul = 1;
    // Takes the row number apart into its indices, negates each modulo its size and puts them
    // together again. For {6, 10, 4}, row 13 is (3, 1), its negative is (7, 3), and neg becomes 7
    // + 3 * 10 = 37. The outer modulo keeps index 0 at 0.
    for (size_t d = 1; d < dims.size(); ++d) {
      size_t n = dims[d], j = rest % n;
      rest /= n;
      neg += ((n - j) % n) * mul;
      mul *= n;
    }
    // Columns below h are copied as they are, including kx = 0 and kx = nx/2, even if they are not
    // symmetric themselves. With nx = 8, column 5 is the conjugate of column 3 in the negated row.
    for (int k = 0; k < nx; ++k)
      full[r * nx + k] = k < h ? half[r * h + k] : std::conj(half[neg * h + (nx - k)]);
  }
  return full;
}

struct Shape {
  std::vector<int> dims;
};

// Each first size is even, as the real forms need. The shapes mix powers of two with the factors 3
// (12, 6, 1536) and 5 (10), and the last has three dimensions.
const Shape kShapes[] = {{{8, 4}}, {{12, 6}}, {{128, 128}}, {{1536, 16}}, {{6, 10, 4}}};

size_t product(const std::vector<int> &d) {
  size_t p = 1;
  for (int n : d) p *= n;
  return p;
}

}  // namespace

TEST(FourierTransform, ComplexFormMatchesNaiveDft) {
  // Scratch for odd factors, twice as many floats as the factor limit of 100 passed with it.
  float work[200];
  for (const Shape &s : kShapes) {
    for (int sign : {-1, 1}) {
      size_t n = product(s.dims);
      std::vector<double> v = random_values(2 * n, 11);
      std::vector<cd> in(n);
      std::vector<float> data(2 * n);
      for (size_t i = 0; i < n; ++i) {
        // Both sides start from the value rounded to float, so the error measured is the
        // transform's own and not that of rounding the input.
        in[i] = cd(float(v[2 * i]), float(v[2 * i + 1]));
        data[2 * i] = float(v[2 * i]);
        data[2 * i + 1] = float(v[2 * i + 1]);
      }
      std::vector<cd> out = naive_dft(in, s.dims, sign);
      std::vector<double> ref(2 * n);
      for (size_t i = 0; i < n; ++i) {
        ref[2 * i] = out[i].real();
        ref[2 * i + 1] = out[i].imag();
      }
      ASSERT_EQ(osmira::fourier_transform(data.data(), s.dims.data(), int(s.dims.size()), sign, 1,
                                          work, 100),
                1);
      // The naive sum has no scale factor, so this also pins the engine's form 1 as unscaled for
      // both signs.
      EXPECT_LT(rel_error(data, ref), 1e-5) << s.dims[0] << "x" << s.dims[1] << " sign " << sign;
    }
  }
}

TEST(FourierTransform, RealFormsMatchNaiveDft) {
  float work[200];
  for (const Shape &s : kShapes) {
    const int nx = s.dims[0];
    const size_t n = product(s.dims), rows = n / nx, h = nx / 2 + 1;
    for (int sign : {-1, 1}) {
      std::vector<double> real = random_values(n, 5);
      // Rounded to float first, so that the reference sees exactly what the engine gets.
      for (double &x : real) x = float(x);
      // form 0: real to half spectrum
      std::vector<float> data((nx + 2) * rows, 0.0f);
      // The real rows lie end to end, nx floats apart, while the result takes nx + 2 floats a row;
      // the room for growth is at the end of the array. For 8 x 4 that is 32 floats in a buffer of
      // 40.
      for (size_t i = 0; i < n; ++i) data[i] = float(real[i]);
      std::vector<cd> half = half_spectrum(real, s.dims, sign);
      std::vector<double> ref(2 * half.size());
      for (size_t i = 0; i < half.size(); ++i) {
        ref[2 * i] = half[i].real();
        ref[2 * i + 1] = half[i].imag();
      }
      ASSERT_EQ(osmira::fourier_transform(data.data(), s.dims.data(), int(s.dims.size()), sign, 0,
                                          work, 100),
                1);
      EXPECT_LT(rel_error(data, ref), 1e-5) << "form 0 " << nx << " sign " << sign;

      // form -1: a half spectrum (of real data, so conjugate-consistent) back
      std::vector<float> packed(2 * half.size());
      std::vector<cd> halff(half.size());
      for (size_t i = 0; i < half.size(); ++i) {
        packed[2 * i] = float(half[i].real());
        packed[2 * i + 1] = float(half[i].imag());
        // The reference inverse starts from the rounded spectrum that the engine receives, not
        // from the double one.
        halff[i] = cd(packed[2 * i], packed[2 * i + 1]);
      }
      std::vector<cd> back = naive_dft(mirror(halff, s.dims), s.dims, sign);
      std::vector<double> ref_real(n);
      // The output is again n real values end to end, so the spare floats after them in `packed`
      // are not compared.
      for (size_t i = 0; i < n; ++i) ref_real[i] = back[i].real();
      ASSERT_EQ(osmira::fourier_transform(packed.data(), s.dims.data(), int(s.dims.size()), sign,
                                          -1, work, 100),
                1);
      EXPECT_LT(rel_error(packed, ref_real), 1e-5) << "form -1 " << nx << " sign " << sign;
      (void)h;
    }
  }
}

TEST(FourierTransform, FftReal2dMatchesNaiveAndRoundTrips) {
  for (const Shape &s : kShapes) {
    if (s.dims.size() != 2) continue;
    const int nx = s.dims[0], ny = s.dims[1];
    const size_t n = size_t(nx) * ny;
    std::vector<double> real = random_values(n, 3);
    for (double &x : real) x = float(x);
    // One float of offset exercises arrays that are not SIMD-aligned.
    for (int offset : {0, 1}) {
      std::vector<float> store((nx + 2) * ny + offset, 0.0f);
      float *data = store.data() + offset;
      for (size_t i = 0; i < n; ++i) data[i] = float(real[i]);
      ASSERT_EQ(osmira::fft_real_2d(data, nx, ny, 1), 1);
      // Direction 1 of fft_real_2d corresponds to the exponent sign -1 here.
      std::vector<cd> half = half_spectrum(real, s.dims, -1);
      std::vector<double> ref(2 * half.size());
      for (size_t i = 0; i < half.size(); ++i) {
        ref[2 * i] = half[i].real();
        ref[2 * i + 1] = half[i].imag();
      }
      std::vector<float> got(data, data + ref.size());
      EXPECT_LT(rel_error(got, ref), 1e-5) << nx << "x" << ny << " forward";

      ASSERT_EQ(osmira::fft_real_2d(data, nx, ny, -1), 1);
      std::vector<double> scaled(n);
      // Neither direction scales, so a forward and an inverse transform multiply the input by nx *
      // ny, which is 32 for the 8 x 4 shape.
      for (size_t i = 0; i < n; ++i) scaled[i] = real[i] * double(n);
      std::vector<float> back(data, data + n);
      EXPECT_LT(rel_error(back, scaled), 1e-5) << nx << "x" << ny << " round trip";
    }
  }
}

TEST(FourierTransform, RefusesOddRealLengthsAndLargeOddFactors) {
  float work[200];
  // Odd nx: nothing changes, in either direction and either entry point.
  {
    // Sized for nx + 2 = 9 floats in each of 4 rows, and filled with distinct values so that a
    // partial write would show in the comparison.
    std::vector<float> data(9 * 4, 0.0f);
    for (size_t i = 0; i < data.size(); ++i) data[i] = float(i) * 0.25f;
    std::vector<float> before = data;
    EXPECT_EQ(osmira::fft_real_2d(data.data(), 7, 4, 1), 0);
    EXPECT_EQ(osmira::fft_real_2d(data.data(), 7, 4, -1), 0);
    const int dims[2] = {7, 4};
    EXPECT_EQ(osmira::fourier_transform(data.data(), dims, 2, -1, 0, work, 100), 0);
    EXPECT_EQ(data, before);
  }
  // A first size with the odd factor 101: refused before any dimension.
  {
    const int nx = 202, ny = 4;
    std::vector<float> data((nx + 2) * ny);
    for (size_t i = 0; i < data.size(); ++i) data[i] = float(i % 13);
    std::vector<float> before = data;
    EXPECT_EQ(osmira::fft_real_2d(data.data(), nx, ny, 1), 0);
    EXPECT_EQ(data, before);
  }
  // A second size with the factor 101: the rows are transformed, then the
  // transform stops.
  {
    const int nx = 8, ny = 101;
    std::vector<double> real = random_values(nx * ny, 9);
    std::vector<float> data((nx + 2) * ny, 0.0f);
    for (size_t i = 0; i < real.size(); ++i) data[i] = float(real[i]);
    // A return of 0 does not always mean untouched data: here the rows have already been replaced
    // by their spectra when the second dimension is refused.
    EXPECT_EQ(osmira::fft_real_2d(data.data(), nx, ny, 1), 0);
    std::vector<double> ref;
    for (int r = 0; r < ny; ++r) {
      // The reference is a one-dimensional transform of each row alone, nothing along y, which is
      // the state in which the transform stops.
      std::vector<double> row(real.begin() + r * nx, real.begin() + (r + 1) * nx);
      for (double &x : row) x = float(x);
      std::vector<cd> h = half_spectrum(row, {nx}, -1);
      for (const cd &c : h) {
        ref.push_back(c.real());
        ref.push_back(c.imag());
      }
    }
    EXPECT_LT(rel_error(data, ref), 1e-5);
  }
  // A factor within the limit but no work array; a factor above a smaller limit.
  {
    std::vector<float> data(2 * 12, 1.0f);
    std::vector<float> before = data;
    const int dims[1] = {12};
    // 12 contains the factor 3, which needs the work array, and 3 also exceeds the limit of 2 in
    // the next call. Both are refused before the data change.
    EXPECT_EQ(osmira::fourier_transform(data.data(), dims, 1, 1, 1, nullptr, 100), 0);
    EXPECT_EQ(osmira::fourier_transform(data.data(), dims, 1, 1, 1, work, 2), 0);
    EXPECT_EQ(data, before);
    const int pow2[1] = {16};
    std::vector<float> d16(32, 1.0f);
    // A power of two has no odd factor, so a null work array and a limit of 0 are accepted.
    EXPECT_EQ(osmira::fourier_transform(d16.data(), pow2, 1, 1, 1, nullptr, 0), 1);
    // All 16 inputs are 1 + i, so the zero-frequency term has the real part 16.
    EXPECT_FLOAT_EQ(d16[0], 16.0f);
  }
}

// A half spectrum whose kx = 0 and kx = nx/2 columns are not
// conjugate-symmetric (random values everywhere): the inverse is the real
// part of the full complex inverse, which is what its symmetric part gives,
// on whichever backend fft_real_2d runs.
TEST(FourierTransform, InverseOfAnAsymmetricHalfSpectrumIsTheRealPartOfTheFullInverse) {
  float work[200];
  for (const Shape &s : kShapes) {
    const int nx = s.dims[0];
    const size_t n = product(s.dims), h = nx / 2 + 1, rows = n / nx;
    std::vector<double> v = random_values(2 * h * rows, 17);
    std::vector<float> packed(v.size());
    std::vector<cd> half(h * rows);
    for (size_t i = 0; i < half.size(); ++i) {
      packed[2 * i] = float(v[2 * i]);
      packed[2 * i + 1] = float(v[2 * i + 1]);
      half[i] = cd(packed[2 * i], packed[2 * i + 1]);
    }
    // mirror fills in only the columns above nx/2, so the asymmetry of the two edge columns
    // survives and the full inverse has an imaginary part, which the reference drops.
    std::vector<cd> back = naive_dft(mirror(half, s.dims), s.dims, 1);
    std::vector<double> ref(n);
    for (size_t i = 0; i < n; ++i) ref[i] = back[i].real();

    std::vector<float> own = packed;
    ASSERT_EQ(
        osmira::fourier_transform(own.data(), s.dims.data(), int(s.dims.size()), 1, -1, work, 100),
        1);
    EXPECT_LT(rel_error(own, ref), 1e-5) << nx << " own transform";
    // fft_real_2d takes two sizes only, so the three-dimensional shape stops after the general
    // transform.
    if (s.dims.size() != 2) continue;

    std::vector<float> asymmetric = packed;
    ASSERT_EQ(osmira::fft_real_2d(asymmetric.data(), nx, s.dims[1], -1), 1);
    EXPECT_LT(rel_error(asymmetric, ref), 1e-5) << nx << " fft_real_2d";
    // The symmetric part alone gives the same bytes.
    std::vector<float> symmetric = packed;
    const int ny = s.dims[1];
    for (int ky = 0; ky < ny; ++ky) {
      // The row paired with ky under negation: with ny = 4, rows 1 and 3 are partners while 0 and
      // 2 are their own.
      const int my = (ny - ky) % ny;
      // Only kx = 0 and kx = nx/2 mirror onto themselves; the columns between have their partners
      // among those not stored, so they have no asymmetry to remove.
      for (size_t kx : {size_t(0), h - 1}) {
        const cd a = half[size_t(ky) * h + kx], b = half[size_t(my) * h + kx];
        // Half the sum of the value and its partner's conjugate. For a = 0.5 + 0.25i and b = 0.25
        // - 0.5i this gives 0.375 + 0.375i, and the partner row gets the conjugate. Reading from
        // `half`, which is not modified, keeps the result independent of row order.
        const float re = 0.5f * (float(a.real()) + float(b.real()));
        // A row that is its own partner must be real, so its imaginary part is set to exactly
        // zero.
        const float im = ky == my ? 0.0f : 0.5f * (float(a.imag()) - float(b.imag()));
        symmetric[2 * (size_t(ky) * h + kx)] = re;
        symmetric[2 * (size_t(ky) * h + kx) + 1] = im;
      }
    }
    ASSERT_EQ(osmira::fft_real_2d(symmetric.data(), nx, ny, -1), 1);
    // Only the first n floats are results; the rest of the buffer is spare room.
    EXPECT_TRUE(std::equal(symmetric.begin(), symmetric.begin() + n, asymmetric.begin()))
        << nx << "x" << ny;
  }
}

// The plain kernels are the ones a processor without SSE2 runs; on x86-64
// every scalar operation rounds to single precision like a vector lane, so
// the copies (plain, four lanes, and eight where the processor has AVX)
// must agree bit for bit.  Shapes reach each radix (4, 2, 3, odd), two
// radix-4 passes run as one, batches that are not a multiple of the lanes,
// columns transformed in place (first pass of radix 4, last of 4, 3 or 2)
// and more than two dimensions.
TEST(FourierTransform, EveryKernelCopyGivesTheSameBits) {
  if (!osmira::fft_vector_kernels_in_use()) GTEST_SKIP() << "no vector kernels on this processor";
  struct Case {
    std::vector<int> dims;
    int form, sign;
  };
  const Case cases[] = {{{8, 4}, 1, -1},     {{12, 6}, 1, 1},     {{20, 7}, 1, -1},
                        {{6, 5, 3}, 1, 1},   {{16, 64}, 1, 1},    {{10, 8}, 1, -1},
                        {{128, 128}, 0, -1}, {{128, 128}, -1, 1}, {{1536, 16}, 0, -1},
                        {{1536, 16}, -1, 1}, {{30, 7}, 0, -1},    {{30, 7}, -1, 1},
                        {{6, 10, 4}, 0, -1}, {{6, 10, 4}, -1, 1}, {{48, 96}, 0, -1},
                        {{48, 96}, -1, 1},   {{64, 12}, 1, 1},    {{256, 20}, -1, 1}};
  float work[200];
  for (const Case &c : cases) {
    const size_t n = product(c.dims);
    // The complex form holds two floats per value. The real forms need nx + 2 floats a row, so
    // {30, 7} takes 7 * 32 = 224.
    const size_t floats = c.form == 1 ? 2 * n : n / c.dims[0] * (c.dims[0] + 2);
    std::vector<double> v = random_values(floats, 23);
    std::vector<float> vector_result(v.begin(), v.end()), plain_result = vector_result;
    // All three runs start from copies of the same input, since each transform overwrites its
    // array.
    std::vector<float> four_lane_result = vector_result;
    const int ndim = int(c.dims.size());
    ASSERT_EQ(osmira::fourier_transform(vector_result.data(), c.dims.data(), ndim, c.sign, c.form,
                                        work, 100),
              1);
    osmira::fft_use_four_lane_kernels(true);
    EXPECT_EQ(osmira::fft_kernel_lanes(), 4);
    const int four = osmira::fourier_transform(four_lane_result.data(), c.dims.data(), ndim, c.sign,
                                               c.form, work, 100);
    // The switch goes back before the result is asserted, because a failing ASSERT leaves the test
    // at once and later transforms would keep the four-lane kernels. The plain switch below
    // follows the same order.
    osmira::fft_use_four_lane_kernels(false);
    ASSERT_EQ(four, 1);
    osmira::fft_use_plain_kernels(true);
    EXPECT_FALSE(osmira::fft_vector_kernels_in_use());
    const int plain = osmira::fourier_transform(plain_result.data(), c.dims.data(), ndim, c.sign,
                                                c.form, work, 100);
    osmira::fft_use_plain_kernels(false);
    ASSERT_EQ(plain, 1);
    // Compares bytes instead of values, so 0 and -0 count as different.
    const auto same_bits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(
        std::equal(vector_result.begin(), vector_result.end(), plain_result.begin(), same_bits))
        << c.dims[0] << "x" << c.dims[1] << " form " << c.form;
    EXPECT_TRUE(
        std::equal(vector_result.begin(), vector_result.end(), four_lane_result.begin(), same_bits))
        << c.dims[0] << "x" << c.dims[1] << " form " << c.form << " (four lanes)";
  }
  // Confirms that the switches have been undone for whatever runs next in this process.
  EXPECT_TRUE(osmira::fft_vector_kernels_in_use());
}
