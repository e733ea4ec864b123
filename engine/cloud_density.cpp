/*
 * Holds a cloud as a 3-D grid of floats, filled from a file of 16-bit samples or with random
 * turbulence shaped in wavenumber space. Dimensions come first, then allocate_lwc, then a fill;
 * shape_cloud, taper_edges and apply_mask multiply the values in place, so each repeat acts again.
 * Indexing follows the current counts while an array keeps the length it was allocated with, so
 * new counts call for a new array. load_lwc_file does this itself for the density array.
 */
#include "engine/cloud_density.h"

#include "engine/numeric_constants.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/byte_order.h"
#include "engine/diagnostics.h"
#include "engine/fourier_transform.h"
#include "engine/random_generator.h"

namespace osmira {

namespace {

const char kDefaultFileName[] = "lwc_default.dat";
// Three 32-bit counts, then the lowest and the highest value as floats.
const int kHeaderBytes = 20;
// One over 65535, the number of steps between the lowest and the highest sample.
const double kSampleScale = 1.5259021896696422e-05;

// Counts that fit the engine's arrays: positive, bounded per axis and in all.
bool counts_are_sane(const int32_t c[3]) {
  for (int a = 0; a < 3; ++a)
    if (c[a] <= 0 || c[a] > kMaxCloudAxisCount) return false;
  // The two extra nodes along z match the padding in allocate_array, so the bound holds for the
  // allocated size.
  const uint64_t nodes = uint64_t(c[0]) * uint64_t(c[1]) * uint64_t(c[2] + 2);
  return nodes <= kMaxCloudNodes;
}

// Length of an open file, or -1.
long file_length(std::FILE *f) {
  // read_lwc_file reads on from the current position after the header check, so the position has
  // to be put back.
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0) return -1;
  return length;
}

void report_sizes(const int32_t file[3], int32_t nx, int32_t ny, int32_t nz) {
  char line[128];
  std::snprintf(line, sizeof line, "file size %d x %d x %d", int(file[0]), int(file[1]),
                int(file[2]));
  no_op(line, 0, 0);
  std::snprintf(line, sizeof line, "cloud size %d x %d x %d", int(nx), int(ny), int(nz));
  no_op(line, 0, 0);
}

// One 16-bit sample of a value between min and max.
int16_t quantise(double v, double min, double scale) {
  // Maps min to -32768 and the maximum to 32767, rounding down. Truncation would round a negative
  // r up, hence the subtracted 1; the added 0.001 keeps whole numbers in place, so -5 becomes -4
  // and then -5. For the range 0 to 1, the value 0.25 gives r = -16384.25 and is stored as -16385.
  const double r = (v - min) * scale - 32768.0;
  if (!(r > -32768.0)) return -32768;  // also a value that is not a number
  if (r >= 32767.0) return 32767;
  if (r >= 0.0) return static_cast<int16_t>(static_cast<int32_t>(r));
  const int32_t t = static_cast<int32_t>(r + 0.001);
  return static_cast<int16_t>(t == -32768 ? t : t - 1);
}

// Makes one z plane of a half spectrum Hermitian in (x, y): every
// coefficient (i, j) becomes the conjugate of (-i, -j), so that the real
// inverse transform gives the same field whichever of the pair it reads.
void make_plane_hermitian(float *data, int32_t nx, int32_t ny, int32_t hz, int32_t k) {
  auto at = [&](int32_t i, int32_t j) { return data + 2 * ((size_t(i) * ny + j) * hz + k); };
  auto mirror = [&](int32_t i, int32_t j, int32_t si, int32_t sj) {
    float *dst = at(i, j);
    const float *src = at(si, sj);
    dst[0] = src[0];
    dst[1] = -src[1];
  };
  // Sources have j above ny / 2 and targets below, so no source has been overwritten. In an 8 by 8
  // plane, (1, 2) takes the conjugate of (7, 6).
  for (int32_t i = 1; i < nx; ++i)
    for (int32_t j = 1; j < ny / 2; ++j) mirror(i, j, nx - i, ny - j);
  for (int32_t i = 1; i < nx / 2; ++i) {
    mirror(i, 0, nx - i, 0);
    mirror(i, ny / 2, nx - i, ny / 2);  // the y Nyquist row pairs with itself
  }
  // The points (0, 0), (nx / 2, 0), (0, ny / 2) and (nx / 2, ny / 2) are their own partners and
  // must already be real on entry.
  for (int32_t j = 1; j < ny / 2; ++j) mirror(0, j, 0, ny - j);
}

// Spacing of n nodes over a size.  A single node spans nothing: its spacing
// is 0 rather than size / 0, so that sizes derived from it stay finite.
double node_spacing(double size, int32_t n) { return n > 1 ? size / (n - 1) : 0.0; }

}  // namespace

// Scales the random coefficients in place by an amplitude that grows like k for waves much longer
// than length_scale and falls like k^-power_law for much shorter ones. data is the half spectrum
// of a real field: nz / 2 + 1 complex values, or nz + 2 floats, for each (i, j).
void shape_turbulence_spectrum(float *data, int32_t nx, int32_t ny, int32_t nz, double dx,
                               double dy, double dz, double length_scale, double power_law) {
  const double two_pi = kTwoPi9;
  const int32_t hz = nz / 2 + 1;
  const double ell = length_scale * kOneOverTwoPi7;
  const double ell2 = ell * ell;
  // generate_turbulence later divides by the rms, so this common factor drops out there.
  const double norm = 1.0 / std::sqrt(double(nx) * ny * nz * dx * dy * dz);
  const double exponent = (power_law + 1.0) / 2.0;

  std::vector<double> kx2(nx), ky2(ny), kz2(hz);
  for (int32_t i = 0; i < nx; ++i) {
    // Indices above nx / 2 stand for negative frequencies: with nx = 8, i = 5 means -3.
    const double k = (i <= nx / 2 ? i : i - nx) * two_pi / (nx * dx);
    kx2[i] = k * k;
  }
  for (int32_t j = 0; j < ny; ++j) {
    const double k = (j <= ny / 2 ? j : j - ny) * two_pi / (ny * dy);
    ky2[j] = k * k;
  }
  for (int32_t k = 0; k < hz; ++k) {
    const double w = k * two_pi / (nz * dz);
    kz2[k] = w * w;
  }
  for (int32_t i = 0; i < nx; ++i) {
    for (int32_t j = 0; j < ny; ++j) {
      float *row = data + 2 * (size_t(i) * ny + j) * hz;
      const bool nyquist_xy = (i == nx / 2) || (j == ny / 2);
      for (int32_t k = 0; k < hz; ++k) {
        double a = 0.0;
        if (i != 0 || j != 0 || k != 0) {
          // With power_law 1 the exponent is 1, so x = 1 gives half of norm.
          const double x = (kx2[i] + ky2[j] + kz2[k]) * ell2;
          a = std::sqrt(x) / std::pow(1.0 + x, exponent) * norm;
        }
        row[2 * k] = static_cast<float>(row[2 * k] * a);
        row[2 * k + 1] = static_cast<float>(row[2 * k + 1] * a);
        // Coefficients that are their own mirror image must be real. Clearing the whole Nyquist
        // planes covers all of them but the first, which is zeroed below.
        if (nyquist_xy || k == nz / 2) row[2 * k + 1] = 0.0f;
      }
    }
  }
  data[0] = data[1] = 0.0f;
  // Only these two z planes mirror onto themselves; the partners of the planes between lie at
  // negative k, which is not stored.
  make_plane_hermitian(data, nx, ny, hz, 0);
  make_plane_hermitian(data, nx, ny, hz, nz / 2);
}

PGCloudDensityModel::PGCloudDensityModel(const CloudGridDims *dims)
    : nx_(0), ny_(0), nz_(0), dx_(0), dy_(0), dz_(0), lwc_(nullptr), mask_(nullptr) {
  std::strcpy(file_name_, kDefaultFileName);
  if (dims) set_dimensions(dims);
}

PGCloudDensityModel::~PGCloudDensityModel() {
  delete[] lwc_;
  delete[] mask_;
}

void PGCloudDensityModel::get_dimensions(CloudGridDims *dims) {
  dims->nx = nx_;
  dims->ny = ny_;
  dims->nz = nz_;
  dims->lx = (nx_ - 1) * dx_;
  dims->ly = (ny_ - 1) * dy_;
  dims->lz = (nz_ - 1) * dz_;
}

void PGCloudDensityModel::set_dimensions(const CloudGridDims *dims) {
  nx_ = dims->nx;
  ny_ = dims->ny;
  nz_ = dims->nz;
  dx_ = node_spacing(dims->lx, nx_);
  dy_ = node_spacing(dims->ly, ny_);
  dz_ = node_spacing(dims->lz, nz_);
}

size_t PGCloudDensityModel::node_count() const {
  if (nx_ <= 0 || ny_ <= 0 || nz_ <= 0) return 0;
  return size_t(nx_) * size_t(ny_) * size_t(nz_);
}

float *PGCloudDensityModel::allocate_array() const {
  const int32_t counts[3] = {nx_, ny_, nz_};
  if (!counts_are_sane(counts)) return nullptr;
  // Two more floats per (x, y) row make room for the half spectrum of the in-place transform. The
  // trailing () sets every element to zero.
  return new (std::nothrow) float[(size_t(nz_) + 2) * size_t(nx_) * size_t(ny_)]();
}

int32_t PGCloudDensityModel::allocate_lwc() {
  lwc_ = allocate_array();
  return lwc_ ? 1 : 0;
}

void PGCloudDensityModel::free_lwc() {
  delete[] lwc_;
  lwc_ = nullptr;
}

int32_t PGCloudDensityModel::allocate_mask() {
  mask_ = allocate_array();
  if (!mask_) return 0;
  const size_t n = (size_t(nz_) + 2) * size_t(nx_) * size_t(ny_);
  // With ones everywhere, apply_mask changes nothing until mask values are set.
  for (size_t e = 0; e < n; ++e) mask_[e] = 1.0f;
  return 1;
}

void PGCloudDensityModel::free_mask() {
  delete[] mask_;
  mask_ = nullptr;
}

bool PGCloudDensityModel::in_grid(int32_t i, int32_t j, int32_t k) const {
  return i >= 0 && i < nx_ && j >= 0 && j < ny_ && k >= 0 && k < nz_;
}

size_t PGCloudDensityModel::element(int32_t i, int32_t j, int32_t k) const {
  // z runs fastest and rows lie nz_ apart, which leaves the padding at the end of the array. With
  // ny_ = 3 and nz_ = 4, node (1, 2, 3) is element 3 + 4 * (2 + 3) = 23.
  return size_t(k) + size_t(nz_) * (size_t(j) + size_t(ny_) * size_t(i));
}

int32_t PGCloudDensityModel::set_value(float *array, const char *operation, const char *missing,
                                       const int32_t *i, const int32_t *j, const int32_t *k,
                                       const float *value) {
  if (!array) {
    no_op(operation, 0, 0);
    no_op(missing, 0, 0);
    return 0;
  }
  if (!in_grid(*i, *j, *k)) return 0;
  array[element(*i, *j, *k)] = *value;
  return 1;
}

float PGCloudDensityModel::get_lwc_value_at_point(const int32_t *i, const int32_t *j,
                                                  const int32_t *k) {
  // The array must exist and the indices must lie inside the grid; only the setters test this.
  return lwc_[element(*i, *j, *k)];
}

int32_t PGCloudDensityModel::set_lwc_value_at_point(const int32_t *i, const int32_t *j,
                                                    const int32_t *k, const float *value) {
  return set_value(lwc_, "PGCloudDensityModel::set_lwc_value_at_point ", "lwc array not allocated ",
                   i, j, k, value);
}

float PGCloudDensityModel::get_mask_value_at_point(const int32_t *i, const int32_t *j,
                                                   const int32_t *k) {
  return mask_[element(*i, *j, *k)];
}

int32_t PGCloudDensityModel::set_mask_value_at_point(const int32_t *i, const int32_t *j,
                                                     const int32_t *k, const float *value) {
  return set_value(mask_, "PGCloudDensityModel::set_mask_value_at_point ",
                   "mask array not allocated ", i, j, k, value);
}

float *PGCloudDensityModel::get_lwc_array() { return lwc_; }
// Stores the pointer without a copy. The destructor frees it with delete[], so it must come from
// new[], with the padded length if generate_turbulence is to use it.
void PGCloudDensityModel::set_lwc_array(float *array) { lwc_ = array; }
float *PGCloudDensityModel::get_mask_array() { return mask_; }
void PGCloudDensityModel::set_mask_array(float *array) { mask_ = array; }

void PGCloudDensityModel::set_lwc_file_name(const char *name) {
  if (!name) return;
  std::strncpy(file_name_, name, 255);
  // strncpy adds no terminator to a name of 255 or more characters.
  file_name_[255] = '\0';
}

int32_t PGCloudDensityModel::write_lwc_file() {
  const size_t n = node_count();
  if (!lwc_ || n == 0) {
    no_op("PGCloudDensityModel::write_lwc_file lwc array not allocated ", 0, 0);
    return 0;
  }
  float lo = lwc_[0], hi = lwc_[0];
  for (size_t e = 1; e < n; ++e) {
    if (lwc_[e] < lo) lo = lwc_[e];
    if (lwc_[e] > hi) hi = lwc_[e];
  }
  std::FILE *f = std::fopen(file_name_, "wb");
  if (!f) {
    no_op(" can not be opened ", 0, 0);
    no_op("File Error", 0, 0);
    return 0;
  }
  unsigned char header[kHeaderBytes];
  store_be_int32(header, nx_);
  store_be_int32(header + 4, ny_);
  store_be_int32(header + 8, nz_);
  store_be_float(header + 12, lo);
  store_be_float(header + 16, hi);
  bool ok = std::fwrite(header, 1, kHeaderBytes, f) == size_t(kHeaderBytes);

  // Equal bounds: every value is the minimum, sample -32768.
  const double scale = hi > lo ? 65535.0 / (double(hi) - double(lo)) : 0.0;
  unsigned char buffer[8192];
  size_t fill = 0;
  for (size_t e = 0; e < n && ok; ++e) {
    store_be_int16(buffer + fill, quantise(lwc_[e], lo, scale));
    fill += 2;
    if (fill == sizeof buffer) {
      ok = std::fwrite(buffer, 1, fill, f) == fill;
      fill = 0;
    }
  }
  if (ok && fill) ok = std::fwrite(buffer, 1, fill, f) == fill;
  // Buffered bytes may reach the file only on closing, so a failing fclose counts as a failed
  // write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    no_op("PGCloudDensityModel::write_lwc_file unable to write ", 0, 0);
    no_op("File Error", 0, 0);
    return 0;
  }
  return 1;
}

// Reads and checks the three counts of an open density file: positive, within
// the engine's bounds, and with the file long enough to hold every sample.
int32_t PGCloudDensityModel::read_header(void *handle, int32_t counts[3]) const {
  std::FILE *f = static_cast<std::FILE *>(handle);
  unsigned char bytes[12];
  if (std::fread(bytes, 1, 12, f) != 12) {
    no_op("binary input file ", 0, 0);
    no_op(" too short for its header", 0, 0);
    return 0;
  }
  for (int a = 0; a < 3; ++a) counts[a] = load_be_int32(bytes + 4 * a);
  if (!counts_are_sane(counts)) {
    no_op("binary input file ", 0, 0);
    no_op(" sizes out of range", 0, 0);
    report_sizes(counts, nx_, ny_, nz_);
    return 0;
  }
  // A 64 x 64 x 32 file needs 20 + 2 * 131072 = 262164 bytes; a longer file passes.
  const uint64_t need =
      kHeaderBytes + 2 * uint64_t(counts[0]) * uint64_t(counts[1]) * uint64_t(counts[2]);
  const long length = file_length(f);
  if (length < 0 || uint64_t(length) < need) {
    no_op("binary input file ", 0, 0);
    no_op(" shorter than its sizes", 0, 0);
    report_sizes(counts, nx_, ny_, nz_);
    return 0;
  }
  return 1;
}

int32_t PGCloudDensityModel::read_lwc_file() {
  if (!lwc_) {
    no_op("attempt to read to unallocated lwc array ", 0, 0);
    return 0;
  }
  std::FILE *f = std::fopen(file_name_, "rb");
  if (!f) {
    no_op("  can't be read ", 0, 0);
    return 0;
  }
  int32_t fc[3];
  if (!read_header(f, fc)) {
    std::fclose(f);
    return 0;
  }
  if (fc[0] > nx_ || fc[1] > ny_ || fc[2] > nz_) {
    no_op("binary input file ", 0, 0);
    no_op(" not of correct size", 0, 0);
    report_sizes(fc, nx_, ny_, nz_);
    std::fclose(f);
    return 0;
  }
  // Centres the file's block, with an odd spare node going to the far side: 7 nodes in 10 start at
  // index 1. Nodes around the block keep their former values. The size check above keeps the
  // offsets from going negative.
  const int32_t ox = (nx_ - fc[0]) / 2, oy = (ny_ - fc[1]) / 2, oz = (nz_ - fc[2]) / 2;
  if (ox > 0 || oy > 0 || oz > 0) {
    no_op("binary input file ", 0, 0);
    no_op(" smaller than array", 0, 0);
    report_sizes(fc, nx_, ny_, nz_);
    no_op("     centering density file in array ", 0, 0);
  }
  unsigned char bounds[8];
  bool ok = std::fread(bounds, 1, 8, f) == 8;
  const double lo = load_be_float(bounds), hi = load_be_float(bounds + 4);
  const double step = (hi - lo) * kSampleScale;
  std::vector<unsigned char> row(2 * size_t(fc[2]));
  for (int32_t a = 0; a < fc[0] && ok; ++a) {
    for (int32_t b = 0; b < fc[1] && ok; ++b) {
      if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
        ok = false;
        break;
      }
      // Decoding reverses quantise: sample -32768 gives lo and 32767 gives hi. Because quantise
      // rounds down, values between may come back up to about one step low.
      float *dst = lwc_ + size_t(nz_) * ((b + oy) + size_t(ny_) * (a + ox)) + oz;
      for (int32_t c = 0; c < fc[2]; ++c)
        dst[c] = static_cast<float>(lo + (load_be_int16(&row[2 * c]) + 32768.0) * step);
    }
  }
  std::fclose(f);
  if (!ok) {
    no_op("binary input file ", 0, 0);
    no_op(" ended early", 0, 0);
    return 0;
  }
  return 1;
}

int32_t PGCloudDensityModel::load_lwc_file() {
  free_lwc();
  std::FILE *f = std::fopen(file_name_, "rb");
  if (!f) {
    no_op("  can't be read ", 0, 0);
    return 0;
  }
  int32_t fc[3];
  const int32_t ok = read_header(f, fc);
  std::fclose(f);
  if (!ok) return 0;
  // The spacings stay, so the cloud's extent changes with the counts. mask_ is not resized;
  // allocate it again before apply_mask if the counts differ.
  nx_ = fc[0];
  ny_ = fc[1];
  nz_ = fc[2];
  if (!allocate_lwc()) {
    no_op("PGCloudDensityModel::load_lwc_file unable to allocate lwc array ", 0, 0);
    return 0;
  }
  return read_lwc_file();
}

// Fills the array with a log-normal field: Gaussian noise is taken as a half spectrum, shaped,
// transformed to real space and passed through exp.
int32_t PGCloudDensityModel::generate_turbulence(int32_t seed, double mean, double fluctuation,
                                                 double length_scale, double power_law) {
  if (!lwc_) {
    no_op("PGCloudDensityModel::generate_turbulence lwc array not allocated ", 0, 0);
    return 0;
  }
  // The Nyquist index n / 2 and the layout of nz + 2 floats per row rely on even counts.
  if (nx_ % 2 || ny_ % 2 || nz_ % 2) {
    no_op("PGCloudDensityModel::generate_turbulence grid sizes must be even ", 0, 0);
    return 0;
  }
  // Includes the padding, since the half spectrum fills it.
  const size_t total = (size_t(nz_) + 2) * size_t(nx_) * size_t(ny_);
  RandomGenerator random;
  random.set_type(902);
  random.seed(seed);
  for (size_t e = 0; e < total; ++e) lwc_[e] = static_cast<float>(random.gaussian());

  shape_turbulence_spectrum(lwc_, nx_, ny_, nz_, dx_, dy_, dz_, length_scale, power_law);

  const int dims[3] = {nz_, ny_, nx_};
  float work[200];
  if (!fourier_transform(lwc_, dims, 3, 1, -1, work, 100)) {
    no_op("PGCloudDensityModel::generate_turbulence grid sizes cannot be transformed ", 0, 0);
    for (size_t e = 0; e < total; ++e) lwc_[e] = 0.0f;
    return 0;
  }

  const size_t n = node_count();
  double sum2 = 0.0;
  for (size_t e = 0; e < n; ++e) sum2 += double(lwc_[e]) * lwc_[e];
  const double rms = std::sqrt(sum2 / n);
  // Brings the field to unit rms. A field of zeros gets 0 here instead of a division by zero and
  // ends up uniform.
  const double inv = rms > 0.0 ? 1.0 / rms : 0.0;
  // For a unit Gaussian g the mean of exp(f g) is exp(f^2 / 2), so taking off this bias keeps the
  // average near mean. With fluctuation 1, g = 0 gives about 0.61 mean and g = 1 about 1.65 mean.
  const double bias = fluctuation * fluctuation / 2.0;
  for (size_t e = 0; e < n; ++e)
    lwc_[e] = static_cast<float>(mean * std::exp(fluctuation * lwc_[e] * inv - bias));
  return 1;
}

// Cuts an upright cylinder out of the field, soft at the sides and sharp at top and bottom. cx, cy
// and cz are offsets from the grid's centre, and r2 is the squared radius.
void PGCloudDensityModel::shape_cloud(double cx, double cy, double cz, double depth, double r2) {
  if (!lwc_) return;
  const double ox = cx + (nx_ - 1) * dx_ / 2.0;
  const double oy = cy + (ny_ - 1) * dy_ / 2.0;
  const double oz = cz + (nz_ - 1) * dz_ / 2.0;
  // From cut outward a column is zeroed without the exponential. With dx_ = dy_ = 1 and r2 = 100,
  // soft is 36 and cut is 640, where f would be 1 / (1 + e^15), about 3e-7.
  const double cut = r2 + 27.0 * std::sqrt(r2) * (dx_ + dy_);
  const double soft = 9.0 * (dx_ + dy_) * (dx_ + dy_);
  std::vector<char> inside(nz_);
  for (int32_t k = 0; k < nz_; ++k) inside[k] = std::fabs(k * dz_ - oz) <= depth / 2.0;
  for (int32_t i = 0; i < nx_; ++i) {
    const double t = i * dx_ - ox;
    for (int32_t j = 0; j < ny_; ++j) {
      const double u = j * dy_ - oy;
      const double v = t * t + u * u;
      float *col = lwc_ + size_t(nz_) * (j + size_t(ny_) * i);
      if (v >= cut) {
        for (int32_t k = 0; k < nz_; ++k) col[k] = 0.0f;
        continue;
      }
      // One half at v = r2, the nominal edge, and rising toward the axis.
      const double f = 1.0 / (1.0 + std::exp((v - r2) / soft));
      for (int32_t k = 0; k < nz_; ++k) col[k] = inside[k] ? static_cast<float>(col[k] * f) : 0.0f;
    }
  }
}

namespace {

// Taper factors along one axis of n nodes at spacing h with edge width e.
std::vector<double> taper_factors(int32_t n, double h, double e, double power) {
  std::vector<double> f(n > 0 ? n : 0, 1.0);
  if (e <= 0.0) return f;
  const double far = (n - 1) * h;
  for (int32_t i = 0; i < n; ++i) {
    const double x = i * h;
    // The factor climbs from 0 at an end node to 1 at distance e. With h = 1, e = 4 and power 2, a
    // long axis starts with 0, 0.4375, 0.75, 0.9375 and 1, and its far end mirrors this.
    double v = 1.0;
    if (x < e)
      v = 1.0 - std::pow((e - x) / e, power);
    else if (x > far - e)
      v = 1.0 - std::pow((e - (far - x)) / e, power);
    f[i] = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
  }
  return f;
}

}  // namespace

void PGCloudDensityModel::taper_edges(double ex, double ey, double ez, double exponent) {
  if (!lwc_) return;
  const std::vector<double> fx = taper_factors(nx_, dx_, ex, exponent);
  const std::vector<double> fy = taper_factors(ny_, dy_, ey, exponent);
  const std::vector<double> fz = taper_factors(nz_, dz_, ez, exponent);
  for (int32_t i = 0; i < nx_; ++i) {
    for (int32_t j = 0; j < ny_; ++j) {
      // The three axis factors multiply, so corners fade more than faces. An axis with an edge
      // width of 0 or less contributes 1.
      const double fxy = fx[i] * fy[j];
      float *col = lwc_ + size_t(nz_) * (j + size_t(ny_) * i);
      for (int32_t k = 0; k < nz_; ++k) col[k] = static_cast<float>(col[k] * fxy * fz[k]);
    }
  }
}

int32_t PGCloudDensityModel::apply_mask() {
  // Both arrays must have been allocated for the current counts, as the loop runs over
  // node_count() elements of each.
  if (!mask_ || !lwc_) return 0;
  const size_t n = node_count();
  for (size_t e = 0; e < n; ++e) lwc_[e] *= mask_[e];
  return 1;
}

}  // namespace osmira
