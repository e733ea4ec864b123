// Objects, files and a pixel access for the tests of the clouds and the
// geometry cache.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/scene/lwob.h"

// A folder of its own under the system's temporary folder, removed with
// everything in it.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/halcyra-clouds-XXXXXX";
    const char *made = mkdtemp(pattern);
    path = made ? made : "/tmp";
  }
  ~TempFolder() {
    const std::string command = "rm -rf '" + path + "'";
    if (path.rfind("/tmp/halcyra-clouds-", 0) == 0 && std::system(command.c_str())) {
    }
  }
  std::string file(const std::string &name) const { return path + "/" + name; }
  std::string path;
};

inline void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::vector<unsigned char> read_all(const std::string &path) {
  std::vector<unsigned char> out;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return out;
}

// Closed solids with their polygons wound counter-clockwise seen from
// outside (right-hand normals point out).
inline ObjectMesh box_mesh(float x0, float y0, float z0, float x1, float y1, float z1) {
  ObjectMesh m;
  m.points = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
              {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  m.polygons = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  return m;
}

inline ObjectMesh tetrahedron_mesh() {
  ObjectMesh m;
  m.points = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  m.polygons = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return m;
}

// An L-shaped prism: the L (0..2 x 0..2 without 1..2 x 1..2) in x and y,
// extruded from z = 0 to z = 1.
inline ObjectMesh l_prism_mesh() {
  ObjectMesh m;
  const float outline[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (int z = 0; z < 2; ++z)
    for (const auto &p : outline) m.points.push_back({p[0], p[1], float(z)});
  m.polygons.push_back({5, 4, 3, 2, 1, 0});    // bottom, facing -z
  m.polygons.push_back({6, 7, 8, 9, 10, 11});  // top, facing +z
  for (int i = 0; i < 6; ++i) {
    const int j = (i + 1) % 6;
    m.polygons.push_back({i, j, j + 6, i + 6});
  }
  return m;
}

inline bool inside_box(const std::array<double, 3> &p, double margin) {
  for (double v : p)
    if (!(v > margin && v < 2.0 - margin)) return false;
  return true;
}

// Exact tests with a margin: 1 inside by more than it, 0 outside by more
// than it, -1 within it of the surface.
inline int tetrahedron_side(const std::array<double, 3> &p, double margin) {
  const double d[4] = {p[0], p[1], p[2], (2.0 - p[0] - p[1] - p[2]) / std::sqrt(3.0)};
  double least = d[0];
  for (double v : d) least = std::min(least, v);
  return least > margin ? 1 : (least < -margin ? 0 : -1);
}

inline int l_prism_side(const std::array<double, 3> &p, double margin) {
  auto box_side = [&](double x0, double y0, double x1, double y1) {
    const double d = std::min({p[0] - x0, x1 - p[0], p[1] - y0, y1 - p[1], p[2], 1.0 - p[2]});
    return d;
  };
  const double d = std::max(box_side(0, 0, 2, 1), box_side(0, 0, 1, 2));
  return d > margin ? 1 : (d < -margin ? 0 : -1);
}
