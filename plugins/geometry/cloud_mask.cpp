// The cloud of a layer with a parent object takes the object's shape: the
// box is fitted to the object's bounds, and every cell outside the object
// gets no density, with a soft ramp just inside its surface. The mask is
// kept in a file beside the object file for the next render.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "plugins/cloud/cloud_layer.h"
#include "plugins/geometry/geometry_cache.h"

namespace {

void show_error(const char *text, const char *second) {
  if (host_messages && host_messages->error) host_messages->error(text, second);
}

// Reads a mask of exactly `count` little-endian floats; a file of any other
// length is not this grid's mask.
bool read_mask_file(const std::string &name, float *mask, size_t count) {
  std::FILE *file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && static_cast<uint64_t>(length) == uint64_t(count) * 4u &&
       std::fseek(file, 0, SEEK_SET) == 0;
  std::vector<unsigned char> bytes;
  if (ok) {
    bytes.resize(count * 4);
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  if (!ok) return false;
  for (size_t e = 0; e < count; ++e) {
    const unsigned char *b = &bytes[e * 4];
    const uint32_t v =
        uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    std::memcpy(&mask[e], &v, 4);
  }
  return true;
}

// Writes the mask; a file that could not be written whole is removed, so
// that no partial mask is taken up later.
bool write_mask_file(const std::string &name, const float *mask, size_t count) {
  std::FILE *file = std::fopen(name.c_str(), "wb");
  if (!file) return false;
  std::vector<unsigned char> bytes(count * 4);
  for (size_t e = 0; e < count; ++e) {
    uint32_t v;
    std::memcpy(&v, &mask[e], 4);
    unsigned char *b = &bytes[e * 4];
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(name.c_str());
  return ok;
}

}  // namespace

int CloudLayer::build_object_mask() {
  if (!ready || !density_model || !density_model->allocate_mask()) return 0;
  float *mask = density_model->get_mask_array();
  const int32_t nx = density_dims.nx, ny = density_dims.ny, nz = density_dims.nz;
  const size_t count = size_t(nx) * size_t(ny) * size_t(nz);
  int result = 1;

  const bool usable_parent = parent != HOST_ITEM_NONE && host_object_info &&
                             host_object_info->num_points(parent) > 0 &&
                             host_object_info->num_polygons(parent) > 0;
  const char *object_file = usable_parent ? host_object_info->filename(parent) : nullptr;
  if (usable_parent && object_file) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%dx%dx%d.msk", nx, ny, nz);
    const std::string mask_name = std::string(object_file) + suffix;

    // The box follows the object's bounds; an axis along which the object is
    // flat keeps the layer's size, so that the box never collapses.
    auto fit_box = [&](bool tell) {
      ObjectPoints *points = geometry_cache.acquire_points(object_file);
      if (!points) {
        if (tell) show_error("Error opening", object_file);
        return;
      }
      centre_offset[0] = points->centre.x;
      centre_offset[1] = points->centre.y;
      centre_offset[2] = points->centre.z;
      const double sizes[3] = {2 * points->half_extent.z, 2 * points->half_extent.x,
                               2 * points->half_extent.y};
      double *dims[3] = {&density_dims.lx, &density_dims.ly, &density_dims.lz};
      double *grid[3] = {&optics_params.lx, &optics_params.ly, &optics_params.lz};
      for (int a = 0; a < 3; ++a) {
        if (!(sizes[a] > 0.0) || !std::isfinite(sizes[a])) continue;
        *dims[a] = *grid[a] = sizes[a];
      }
      density_model->set_dimensions(&density_dims);
      geometry_cache.release_points(points);
    };

    if (read_mask_file(mask_name, mask, count)) {
      fit_box(false);
    } else {
      fit_box(true);
      std::vector<unsigned char> inside(count, 0);
      CollisionStructure *collision = geometry_cache.acquire_collision_structure(object_file);
      if (!collision) {
        show_error("Error opening", object_file);
      } else {
        const double lx = density_dims.lx, ly = density_dims.ly, lz = density_dims.lz;
        std::vector<GeomVector> row(static_cast<size_t>(nz));
        std::vector<int> sides(static_cast<size_t>(nz), 1);
        for (int32_t i = 0; i < nx; ++i)
          for (int32_t j = 0; j < ny; ++j) {
            // One row of cells along k, classified together.
            for (int32_t k = 0; k < nz; ++k) {
              const double ex = lx * i / nx - lx / 2, ey = ly * j / ny - ly / 2,
                           ez = lz * k / nz - lz / 2;
              row[size_t(k)] =
                  GeomVector(centre_offset[0] - ey, centre_offset[1] + ez, centre_offset[2] + ex);
            }
            if (collision->root) collision->root->classify_row(row.data(), nz, sides.data());
            for (int32_t k = 0; k < nz; ++k) {
              const size_t e = (size_t(i) * size_t(ny) + size_t(j)) * size_t(nz) + size_t(k);
              const bool in = collision->root && sides[size_t(k)] == 0;
              inside[e] = in ? 1 : 0;
              mask[e] = in ? 1.0f : 0.0f;
            }
          }
        geometry_cache.release_collision_structure(collision);
      }
      const int32_t n[3] = {nx, ny, nz};
      int32_t w[3];
      std::vector<float> ramp[3];
      for (int a = 0; a < 3; ++a) {
        const double width = std::trunc(n[a] * taperpercent);
        w[a] = width > 0 ? (width < n[a] ? static_cast<int32_t>(width) : n[a]) : 0;
        for (int32_t m = 0; m < w[a]; ++m)
          ramp[a].push_back(static_cast<float>(double(m + 1) / double(w[a] + 1)));
      }
      auto at = [&](int32_t i, int32_t j, int32_t k) {
        return (size_t(i) * size_t(ny) + size_t(j)) * size_t(nz) + size_t(k);
      };
      for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
          for (int32_t k = 0; k < nz; ++k)
            if (i == 0 || i == nx - 1 || j == 0 || j == ny - 1 || k == 0 || k == nz - 1) {
              inside[at(i, j, k)] = 0;
              mask[at(i, j, k)] = 0.0f;
            }
      // One line of cells along an axis: ramps where the inside flag rises
      // and falls.
      auto ramp_line = [&](int a, auto index) {
        unsigned char previous = 0;
        for (int32_t m = 0; m < n[a]; ++m) {
          const unsigned char flag = inside[index(m)];
          if (flag && !previous) {
            const int32_t end = std::min(m + w[a], n[a] - 1);
            for (int32_t c = m; c < end; ++c) mask[index(c)] *= ramp[a][size_t(c - m)];
          } else if (!flag && previous) {
            const int32_t start = std::max(m - w[a], 0);
            for (int32_t c = m - 1; c >= start; --c) mask[index(c)] *= ramp[a][size_t(m - 1 - c)];
          }
          previous = flag;
        }
      };
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t k = 0; k < nz; ++k) ramp_line(0, [&](int32_t m) { return at(m, j, k); });
      for (int32_t i = 0; i < nx; ++i)
        for (int32_t k = 0; k < nz; ++k) ramp_line(1, [&](int32_t m) { return at(i, m, k); });
      for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) ramp_line(2, [&](int32_t m) { return at(i, j, m); });
      if (!write_mask_file(mask_name, mask, count)) {
        // The cloud still renders with the mask just made; only the file for
        // the next render is missing.
        if (host_messages && host_messages->warning)
          host_messages->warning("Error writing", mask_name.c_str());
        result = 0;
      }
    }
  } else {
    const bool named = (lwc_file_name && !lwc_file_name->empty()) ||
                       (particle_file_name && !particle_file_name->empty());
    if (!named)
      density_model->taper_edges(density_dims.lx * taperpercent, density_dims.ly * taperpercent,
                                 density_dims.lz * taperpercent, taperpower);
    centre_offset[0] = centre_offset[1] = centre_offset[2] = 0.0;
  }
  density_model->apply_mask();
  density_model->free_mask();
  return result;
}
