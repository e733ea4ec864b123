/*
 * Samples a grid's heights or slopes on a rectangular lattice and dumps them as an SGI image. A
 * dump allocates one plane of floats, lets sample_lattice fill it, then has it scaled to bytes and
 * written at its place in the file. The header must go out before the planes: that step creates
 * the file, while the channel writer opens only one that exists. Errors are reported to no_op and
 * returned as 0, and a failed dump leaves on disk what it had already written.
 */
#include "engine/sgi_image.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/byte_order.h"
#include "engine/diagnostics.h"
#include "engine/pg_grid.h"

namespace osmira {

namespace {

// The header keeps both counts in 16-bit fields, and 32767 is the largest value that stays
// positive in a signed one.
bool valid_counts(const int32_t *counts) {
  return counts && counts[0] >= 1 && counts[0] <= 32767 && counts[1] >= 1 && counts[1] <= 32767;
}

}  // namespace

// Maps low..high linearly onto 0..255 and drops the fraction: with bounds 0 and 10, a value of 5
// gives 127.5, stored as 127. Reversed bounds invert the ramp, so low 10 and high 0 turn 2 into
// 204.
unsigned char sgi_channel_byte(float value, double low, double high) {
  if (high == low) return value > low ? 255 : 0;
  const float v = static_cast<float>((value - low) / (high - low) * 255.0);
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  return static_cast<unsigned char>(v);
}

int write_sgi_header(const char *file_name, const int32_t *counts, int32_t channels) {
  if (!file_name || !valid_counts(counts) || (channels != 1 && channels != 3)) {
    no_op("write_sgi_header invalid image size ", channels, 0);
    return 0;
  }
  unsigned char h[kSgiHeaderSize];
  std::memset(h, 0, sizeof h);
  store_be_int16(h + 0, 474);  // magic
  h[2] = 0;                    // verbatim storage
  h[3] = 1;                    // bytes per channel
  store_be_int16(h + 4, 3);    // dimension
  store_be_int16(h + 6, counts[0]);
  store_be_int16(h + 8, counts[1]);
  store_be_int16(h + 10, channels);
  store_be_int32(h + 12, 0);    // pixmin
  store_be_int32(h + 16, 255);  // pixmax
  // 84 bytes of dummy and name, the colour map 0 and 404 bytes: all zero.
  std::FILE *f = std::fopen(file_name, "wb");
  if (!f) {
    no_op("unable to open ", 0, 0);
    return 0;
  }
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  // fclose stands first in the condition so that the file is closed even after a short write; its
  // result counts because buffered bytes may fail only then.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) no_op("write_sgi_header unable to write file ", 0, 0);
  return ok ? 1 : 0;
}

int write_sgi_channel(const char *file_name, int32_t channel, const float *values,
                      const int32_t *counts, double low, double high) {
  if (!file_name || !values || !valid_counts(counts) || channel < 0) {
    no_op("write_sgi_channel invalid channel ", channel, 0);
    return 0;
  }
  // The plane's place follows from the counts passed in, not from the file, so they must equal
  // those in the header. Channel 2 of 640 x 480 pixels starts at 512 + 2 * 307200 = 614912.
  const int64_t plane = int64_t(counts[0]) * counts[1];
  const int64_t offset = kSgiHeaderSize + int64_t(channel) * plane;
  if (offset > LONG_MAX) {
    no_op("write_sgi_channel invalid channel ", channel, 0);
    return 0;
  }
  std::FILE *f = std::fopen(file_name, "r+b");
  if (!f) {
    no_op("unable to open ", 0, 0);
    return 0;
  }
  bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
  unsigned char *line = new (std::nothrow) unsigned char[size_t(counts[0])];
  if (!line) ok = false;
  for (int32_t r = 0; ok && r < counts[1]; ++r) {
    const float *row = values + size_t(r) * size_t(counts[0]);
    for (int32_t c = 0; c < counts[0]; ++c) line[c] = sgi_channel_byte(row[c], low, high);
    ok = std::fwrite(line, 1, size_t(counts[0]), f) == size_t(counts[0]);
  }
  delete[] line;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) no_op("write_sgi_channel unable to write file ", channel, 0);
  return ok ? 1 : 0;
}

// ---- grid dumps ------------------------------------------------------------

void PGGrid::sample_lattice(int what, float *values, double x0, double y0, int32_t C, int32_t R,
                            double sx, double sy) const {
  const int32_t zero = 0;
  for (int32_t r = 0; r < R; ++r) {
    // Index R/2 falls on y0, so an even count reaches one step further below than above: 4 rows of
    // step 1 around 0 lie at -2, -1, 0 and 1.
    const double y = y0 + sy * r - R * sy / 2.0;
    for (int32_t c = 0; c < C; ++c) {
      const double x = x0 + sx * c - C * sx / 2.0;
      double v;
      // The selector matches the channel number of the three-channel dump: 0 height, 1 slope along
      // x, 2 slope along y.
      if (what == 0) {
        v = get_height(x, y, &zero);
      } else {
        double gx, gy;
        get_gradient(x, y, &gx, &gy, &zero);
        v = what == 1 ? gx : gy;
      }
      values[size_t(c) + size_t(C) * size_t(r)] = static_cast<float>(v);
    }
  }
}

namespace {

// The size is checked before the product, since a negative count turned into size_t would ask for
// a huge block. The caller frees the array with delete[].
float *allocate_lattice(int32_t C, int32_t R) {
  if (C < 1 || R < 1 || C > 32767 || R > 32767) return nullptr;
  return new (std::nothrow) float[size_t(C) * size_t(R)];
}

}  // namespace

int PGGrid::write_height_image(const char *file_name, double low, double high, double centre_x,
                               double centre_y, int32_t x_count, int32_t y_count, double step_x,
                               double step_y) const {
  float *values = allocate_lattice(x_count, y_count);
  if (!values) {
    no_op("unable to write height array ", 0, 0);
    return 0;
  }
  sample_lattice(0, values, centre_x, centre_y, x_count, y_count, step_x, step_y);
  const int32_t counts[2] = {x_count, y_count};
  int result = 1;
  if (!write_sgi_header(file_name, counts, 1)) {
    no_op("unable to initialize SGI file ", 0, 0);
    result = 0;
  } else if (!write_sgi_channel(file_name, 0, values, counts, low, high)) {
    no_op("unable to write SGI file ", 0, 0);
    result = 0;
  }
  delete[] values;
  return result;
}

// One buffer serves the three planes in turn, so each is written before the next is sampled over
// it. Both slopes share one range.
int PGGrid::write_height_and_slope_image(const char *file_name, double height_low,
                                         double height_high, double slope_low, double slope_high,
                                         double centre_x, double centre_y, int32_t x_count,
                                         int32_t y_count, double step_x, double step_y) const {
  float *values = allocate_lattice(x_count, y_count);
  if (!values) {
    no_op("unable to write height array ", 0, 0);
    return 0;
  }
  const int32_t counts[2] = {x_count, y_count};
  int result = 1;
  if (!write_sgi_header(file_name, counts, 3)) {
    no_op("unable to initialize SGI file ", 0, 0);
    result = 0;
  }
  for (int32_t ch = 0; result && ch < 3; ++ch) {
    sample_lattice(ch, values, centre_x, centre_y, x_count, y_count, step_x, step_y);
    const double lo = ch == 0 ? height_low : slope_low;
    const double hi = ch == 0 ? height_high : slope_high;
    if (!write_sgi_channel(file_name, ch, values, counts, lo, hi)) {
      no_op("unable to write SGI file ", ch, 0);
      result = 0;
    }
  }
  delete[] values;
  return result;
}

}  // namespace osmira
