// The "pgg" grid file: a big-endian snapshot of a whole PGGridMulti
// (primary grid, reflecting lines, aux grids).  Integers are int32, reals
// float32 (the grid's doubles narrowed on writing, widened on reading).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/diagnostics.h"
#include "engine/pg_grid_multi.h"

namespace osmira {

namespace {

// read_pgg_file refuses a file that does not begin with this integer, before it looks at any size.
constexpr int32_t kPggMagic = 4599;

// Gathers big-endian values in a fixed buffer and hands them to fwrite in blocks. Nothing is
// flushed on destruction, so finish() must be the last call; its result covers the earlier blocks
// too. Closing the FILE stays with the caller.
class Writer {
 public:
  explicit Writer(std::FILE *f) : f_(f) {}
  void i32(int32_t v) {
    reserve(4);
    store_be_int32(buf_ + used_, v);
    used_ += 4;
  }
  void f32(double v) {
    reserve(4);
    store_be_float(buf_ + used_, static_cast<float>(v));
    used_ += 4;
  }
  void floats(const float *v, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      reserve(4);
      store_be_float(buf_ + used_, v[k]);
      used_ += 4;
    }
  }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  // n must not exceed the buffer, which is why floats() reserves four bytes at a time instead of
  // the whole array.
  void reserve(size_t n) {
    if (used_ + n > sizeof buf_) flush();
  }
  void flush() {
    // One short write clears ok_ for good: later blocks are dropped rather than written after a
    // gap.
    if (used_ && ok_) ok_ = std::fwrite(buf_, 1, used_, f_) == used_;
    used_ = 0;
  }
  std::FILE *f_;
  bool ok_ = true;
  size_t used_ = 0;
  unsigned char buf_[16384];
};

// Reads with a count of the bytes left in the file, so that no size taken
// from the file can ask for more than the file holds.
class Reader {
 public:
  Reader(std::FILE *f, uint64_t length) : f_(f), left_(length) {}
  bool i32(int32_t *v) {
    unsigned char b[4];
    if (!bytes(b, 4)) return false;
    *v = load_be_int32(b);
    return true;
  }
  bool f32(double *v) {
    unsigned char b[4];
    if (!bytes(b, 4)) return false;
    *v = load_be_float(b);
    return true;
  }
  // True when n floats remain in the file.
  bool holds_floats(uint64_t n) const { return n <= left_ / 4; }
  // Decodes through a 4096-byte buffer, 1024 floats at a time: 2500 floats are taken as 1024, 1024
  // and 452. On failure the chunks already decoded stay in v.
  bool floats(float *v, size_t n) {
    unsigned char b[4096];
    while (n > 0) {
      size_t chunk = n < sizeof b / 4 ? n : sizeof b / 4;
      if (!bytes(b, chunk * 4)) return false;
      for (size_t k = 0; k < chunk; ++k) v[k] = load_be_float(b + 4 * k);
      v += chunk;
      n -= chunk;
    }
    return true;
  }

 private:
  bool bytes(unsigned char *b, size_t n) {
    if (n > left_) return false;
    if (std::fread(b, 1, n, f_) != n) return false;
    left_ -= n;
    return true;
  }
  std::FILE *f_;
  uint64_t left_;
};

// One aux grid between reading and commit. Its array belongs to read_pgg_file until the pointer is
// moved into aux_data.
struct AuxRecord {
  int32_t nx, ny, wrap, type, rotate;
  double dx, dy, inv[2], cosine, sine, offset[2];
  float *data;
};

const char kCorrupt[] = "PGGridMulti::read_pgg_file sizes or counts do not fit the file ";

}  // namespace

// No field carries a tag, so the order written here is the format: a change needs the same change
// in read_pgg_file. Returns 1 on success, otherwise 0.
int32_t PGGridMulti::write_pgg_file(const char *file_name) const {
  // All arrays are checked before the file is opened, because opening with "wb" already empties an
  // existing file.
  if (!data) {
    no_op("PGGridMulti::write_pgg_file grid has no node array ", 0, 0);
    return 0;
  }
  for (int b = 0; b < aux_count; ++b) {
    if (!aux_data[b]) {
      no_op("PGGridMulti::write_pgg_file aux grid has no node array ", b, 0);
      return 0;
    }
  }
  std::FILE *f = file_name ? std::fopen(file_name, "wb") : nullptr;
  if (!f) {
    std::printf("unable to open file %s\n", file_name ? file_name : "");
    return 0;
  }
  Writer w(f);
  w.i32(kPggMagic);
  w.i32(nx);
  w.i32(ny);
  w.f32(dx);
  w.f32(dy);
  w.f32(inv_spacing[0]);
  w.f32(inv_spacing[1]);
  w.f32(half_extent[0]);
  w.f32(half_extent[1]);
  w.i32(wrap_x);
  w.i32(wrap_y);
  w.i32(curvature_on);
  w.f32(surface_radius);
  w.floats(data, size_t(nx) * size_t(ny));
  w.i32(line_count);
  for (int l = 0; l < line_count; ++l) {
    w.f32(line_x[l]);
    w.f32(line_y[l]);
    w.f32(line_cos[l]);
    w.f32(line_sin[l]);
  }
  w.i32(aux_count);
  for (int b = 0; b < aux_count; ++b) {
    w.i32(aux_nx[b]);
    w.i32(aux_ny[b]);
    w.f32(aux_dx[b]);
    w.f32(aux_dy[b]);
    w.f32(aux_inv_spacing[b][0]);
    w.f32(aux_inv_spacing[b][1]);
    w.i32(aux_wrap[b]);
    w.i32(aux_type[b]);
    w.i32(aux_rotate[b]);
    w.f32(aux_cos[b]);
    w.f32(aux_sin[b]);
    w.f32(aux_offset[b][0]);
    w.f32(aux_offset[b][1]);
    w.floats(aux_data[b], size_t(aux_nx[b]) * size_t(aux_ny[b]));
  }
  bool ok = w.finish();
  // fclose stands on the left so that it runs even after a failed write. Its own result counts
  // because it flushes what stdio still holds.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    no_op("PGGridMulti::write_pgg_file unable to write file ", 0, 0);
    return 0;
  }
  return 1;
}

// Replaces the whole grid, or returns 0 and leaves it as it was. After a success, pointers to the
// old node arrays are no longer valid.
int32_t PGGridMulti::read_pgg_file(const char *file_name) {
  std::FILE *f = file_name ? std::fopen(file_name, "rb") : nullptr;
  if (!f) {
    std::printf("unable to open file %s\n", file_name ? file_name : "");
    return 0;
  }
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    no_op("PGGridMulti::read_pgg_file unable to read file ", 0, 0);
    return 0;
  }
  Reader in(f, uint64_t(length));

  int32_t magic = 0;
  if (!in.i32(&magic) || magic != kPggMagic) {
    std::fclose(f);
    std::printf("file %s not of pgg format \n", file_name);
    return 0;
  }

  // Everything is read into local storage first; the grid changes only when
  // the whole file has been read.
  int32_t n_x = 0, n_y = 0, w_x = 0, w_y = 0, curv = 0, lines = 0, auxes = 0;
  double d_x = 0, d_y = 0, inv_x = 0, inv_y = 0, half_x = 0, half_y = 0, radius = 0;
  double lx[kMaxReflectingLines], ly[kMaxReflectingLines];
  double lc[kMaxReflectingLines], ls[kMaxReflectingLines];
  AuxRecord aux[kMaxAuxGrids];
  // Number of records whose array has been allocated; the failure path frees exactly these.
  int aux_read = 0;
  float *primary = nullptr;
  bool ok = in.i32(&n_x) && in.i32(&n_y) && in.f32(&d_x) && in.f32(&d_y) && in.f32(&inv_x) &&
            in.f32(&inv_y) && in.f32(&half_x) && in.f32(&half_y) && in.i32(&w_x) && in.i32(&w_y) &&
            in.i32(&curv) && in.f32(&radius);
  // Message for the failure path; null means the cause has already been printed.
  const char *failure = kCorrupt;
  // The sign tests come first because a negative count cast to uint64_t would become huge. The
  // product of two positive int32 values fits in 64 bits, and holds_floats divides the bytes left
  // instead of multiplying: with 100 bytes left, 5 x 5 nodes pass and 2 x 13 do not.
  if (ok) ok = n_x >= 1 && n_y >= 1 && in.holds_floats(uint64_t(n_x) * uint64_t(n_y));
  if (ok) {
    primary = allocate_grid_array(n_x, n_y);
    if (!primary) {
      std::printf("PGGridMulti: unable to allocate primary array \n");
      failure = nullptr;
      ok = false;
    }
  }
  if (ok) ok = in.floats(primary, size_t(n_x) * size_t(n_y));
  if (ok) ok = in.i32(&lines) && lines >= 0 && lines <= kMaxReflectingLines;
  for (int l = 0; ok && l < lines; ++l)
    ok = in.f32(&lx[l]) && in.f32(&ly[l]) && in.f32(&lc[l]) && in.f32(&ls[l]);
  if (ok) ok = in.i32(&auxes) && auxes >= 0 && auxes <= kMaxAuxGrids;
  for (int b = 0; ok && b < auxes; ++b) {
    AuxRecord &a = aux[b];
    a.data = nullptr;
    ok = in.i32(&a.nx) && in.i32(&a.ny) && in.f32(&a.dx) && in.f32(&a.dy) && in.f32(&a.inv[0]) &&
         in.f32(&a.inv[1]) && in.i32(&a.wrap) && in.i32(&a.type) && in.i32(&a.rotate) &&
         in.f32(&a.cosine) && in.f32(&a.sine) && in.f32(&a.offset[0]) && in.f32(&a.offset[1]);
    if (ok) ok = a.nx >= 1 && a.ny >= 1 && in.holds_floats(uint64_t(a.nx) * uint64_t(a.ny));
    if (ok) {
      a.data = allocate_grid_array(a.nx, a.ny);
      if (!a.data) {
        failure = "PGGridMulti::read_pgg_file unable to allocate aux grid ";
        ok = false;
      } else {
        // Counted before the nodes are read, so that a read cut short still gets this array freed.
        aux_read = b + 1;
        ok = in.floats(a.data, size_t(a.nx) * size_t(a.ny));
      }
    }
  }
  std::fclose(f);
  if (!ok) {
    free_grid_array(primary);
    for (int b = 0; b < aux_read; ++b) free_grid_array(aux[b].data);
    if (failure) no_op(failure, 0, 0);
    return 0;
  }

  // No step below can return early, so the grid is never left half replaced. Ownership of the
  // arrays passes from the locals to the grid.
  free_grid_array(data);
  data = primary;
  nx = n_x;
  ny = n_y;
  dx = d_x;
  dy = d_y;
  inv_spacing[0] = inv_x;
  inv_spacing[1] = inv_y;
  half_extent[0] = half_x;
  half_extent[1] = half_y;
  wrap_x = w_x;
  wrap_y = w_y;
  curvature_on = curv;
  surface_radius = radius;
  line_count = lines;
  // atan2 returns an angle from -pi to pi, so a line written at 270 degrees comes back as -90
  // degrees, which is the same direction.
  for (int l = 0; l < lines; ++l) {
    line_x[l] = lx[l];
    line_y[l] = ly[l];
    line_cos[l] = lc[l];
    line_sin[l] = ls[l];
    // The file keeps only the cosine and sine of a line's angle.
    line_angle[l] = std::atan2(ls[l], lc[l]);
  }
  // This must run while aux_count is still the old count. The next loop clears every slot, so that
  // entries past the new count keep no freed pointer.
  for (int b = 0; b < aux_count; ++b) free_grid_array(aux_data[b]);
  for (int b = 0; b < kMaxAuxGrids; ++b) aux_data[b] = nullptr;
  aux_count = auxes;
  for (int b = 0; b < auxes; ++b) {
    const AuxRecord &a = aux[b];
    aux_nx[b] = a.nx;
    aux_ny[b] = a.ny;
    aux_dx[b] = a.dx;
    aux_dy[b] = a.dy;
    aux_inv_spacing[b][0] = a.inv[0];
    aux_inv_spacing[b][1] = a.inv[1];
    aux_wrap[b] = a.wrap;
    aux_type[b] = a.type;
    aux_rotate[b] = a.rotate;
    aux_cos[b] = a.cosine;
    aux_sin[b] = a.sine;
    aux_offset[b][0] = a.offset[0];
    aux_offset[b][1] = a.offset[1];
    aux_data[b] = a.data;
  }
  return 1;
}

}  // namespace osmira
