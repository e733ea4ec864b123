// One cloud as a three-dimensional box of liquid water content (lwc) with an
// optional mask of the same shape: log-normal turbulence synthesis, shaping
// into a round body, edge taper, masking, and the big-endian density file.
//
// Arrays hold (nz + 2) nx ny floats; node (i, j, k) is element
// k + nz (j + ny i) (z fastest), and the two extra z planes give the in-place
// real transform its room.  Node (i, j, k) sits at (i dx, j dy, k dz) from the
// box corner, with spacing = size / (n - 1) (0 along an axis of one node).
//
// Density file (big-endian): nx, ny, nz (int32), min, max (float32), then
// nx ny nz int16 samples, z fastest; sample s stands for
// min + (s + 32768) (max - min) / 65535.
#pragma once

#include <cstddef>
#include <cstdint>

namespace osmira {

struct CloudGridDims {
  int32_t nx, ny, nz;
  double lx, ly, lz;  // box sizes, metres
};

// Largest node count a density file or array may have, and the largest count
// along one axis.
const uint64_t kMaxCloudNodes = uint64_t(1) << 26;
const int32_t kMaxCloudAxisCount = 65536;

// Shapes Gaussian noise, read as the half spectrum of a real transform with z
// as the halved dimension, into the turbulence spectrum, and makes its
// k = 0 and k = nz/2 planes Hermitian.  Counts must be even.
void shape_turbulence_spectrum(float *data, int32_t nx, int32_t ny, int32_t nz, double dx,
                               double dy, double dz, double length_scale, double power_law);

class PGCloudDensityModel {
 public:
  explicit PGCloudDensityModel(const CloudGridDims *dims);
  virtual ~PGCloudDensityModel();

  PGCloudDensityModel(const PGCloudDensityModel &) = delete;
  PGCloudDensityModel &operator=(const PGCloudDensityModel &) = delete;

  virtual void get_dimensions(CloudGridDims *dims);
  virtual void set_dimensions(const CloudGridDims *dims);
  virtual int32_t allocate_lwc();
  virtual void free_lwc();
  virtual int32_t allocate_mask();
  virtual void free_mask();
  virtual float get_lwc_value_at_point(const int32_t *i, const int32_t *j, const int32_t *k);
  virtual int32_t set_lwc_value_at_point(const int32_t *i, const int32_t *j, const int32_t *k,
                                         const float *value);
  virtual float get_mask_value_at_point(const int32_t *i, const int32_t *j, const int32_t *k);
  virtual int32_t set_mask_value_at_point(const int32_t *i, const int32_t *j, const int32_t *k,
                                          const float *value);
  virtual float *get_lwc_array();
  virtual void set_lwc_array(float *array);
  virtual float *get_mask_array();
  virtual void set_mask_array(float *array);
  // 1 when the whole file was written, else 0.
  virtual int32_t write_lwc_file();
  virtual int32_t read_lwc_file();
  virtual int32_t load_lwc_file();
  virtual void set_lwc_file_name(const char *name);
  // 1 when the field was made; 0 without an array, for an odd count or when
  // the transform cannot be done (the array is then zeroed).
  virtual int32_t generate_turbulence(int32_t seed, double mean, double fluctuation,
                                      double length_scale, double power_law);
  virtual void shape_cloud(double cx, double cy, double cz, double depth, double radius2);
  virtual void taper_edges(double ex, double ey, double ez, double exponent);
  virtual int32_t apply_mask();

  const char *lwc_file_name() const { return file_name_; }
  size_t node_count() const;

 private:
  float *allocate_array() const;
  bool in_grid(int32_t i, int32_t j, int32_t k) const;
  size_t element(int32_t i, int32_t j, int32_t k) const;
  int32_t set_value(float *array, const char *operation, const char *missing, const int32_t *i,
                    const int32_t *j, const int32_t *k, const float *value);
  int32_t read_header(void *file, int32_t counts[3]) const;

  int32_t nx_, ny_, nz_;
  double dx_, dy_, dz_;
  float *lwc_;
  char file_name_[256];
  float *mask_;
};

}  // namespace osmira
