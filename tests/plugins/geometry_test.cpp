#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plugins/cloud/cloud_layer.h"
#include "plugins/geometry/geometry_cache.h"
#include "tests/plugins/cloud_fixtures.h"
#include "tests/plugins/plugin_host.h"

namespace {

void put_be32(std::vector<unsigned char> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + size_t(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The scene object the layer's parent is, made from a mesh written to a file.
struct MaskScene {
  explicit MaskScene(const ObjectMesh &mesh, const std::string &name = "shape.lwo") {
    object_file = folder.file(name);
    write_bytes(object_file, make_lwob(mesh));
    item = scene.add(SceneItemKind::Object, "Shape");
    SceneItem &object = scene.host.scene.items[item];
    object.file = name;
    object.file_path = object_file;
    object.mesh = mesh;
  }
  // Builds the layer's density and mask on an n^3 grid.
  void build(CloudLayer &layer, int n, double taper) {
    layer.parent = scene.id(item);
    layer.density_dims.nx = layer.density_dims.ny = layer.density_dims.nz = n;
    layer.taperpercent = taper;
    ASSERT_TRUE(layer.create_density_model());
    ASSERT_TRUE(layer.fill_density());
    result = layer.build_object_mask();
  }
  std::vector<float> mask_file(int n) const {
    const std::vector<unsigned char> bytes = read_all(mask_name(n));
    std::vector<float> out(bytes.size() / 4);
    for (size_t e = 0; e < out.size(); ++e) {
      const uint32_t v = uint32_t(bytes[4 * e]) | uint32_t(bytes[4 * e + 1]) << 8 |
                         uint32_t(bytes[4 * e + 2]) << 16 | uint32_t(bytes[4 * e + 3]) << 24;
      std::memcpy(&out[e], &v, 4);
    }
    return out;
  }
  std::string mask_name(int n) const {
    return object_file + "." + std::to_string(n) + "x" + std::to_string(n) + "x" +
           std::to_string(n) + ".msk";
  }

  PluginHost scene;
  TempFolder folder;
  std::string object_file;
  size_t item = 0;
  int result = -1;
};

struct Shape {
  const char *name;
  ObjectMesh mesh;
  std::function<int(const std::array<double, 3> &, double)> side;
};

TEST(CloudMask, CellsInsideTheObjectAreOneAndCellsOutsideZero) {
  const Shape shapes[] = {
      {"cube", box_mesh(0, 0, 0, 2, 2, 2),
       [](const std::array<double, 3> &p, double m) {
         return inside_box(p, m) ? 1 : (inside_box(p, -m) ? -1 : 0);
       }},
      {"tetrahedron", tetrahedron_mesh(), tetrahedron_side},
      {"L prism", l_prism_mesh(), l_prism_side},
  };
  const int n = 20;
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.name);
    MaskScene s(shape.mesh);
    CloudLayer layer;
    s.build(layer, n, 0.0);
    EXPECT_EQ(s.result, 1);
    const std::vector<float> mask = s.mask_file(n);
    ASSERT_EQ(mask.size(), size_t(n) * n * n);
    const osmira::CloudGridDims &d = layer.density_dims;
    int inside = 0, compared = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const double ex = d.lx * i / n - d.lx / 2, ey = d.ly * j / n - d.ly / 2,
                       ez = d.lz * k / n - d.lz / 2;
          const std::array<double, 3> p = {layer.centre_offset[0] - ey, layer.centre_offset[1] + ez,
                                           layer.centre_offset[2] + ex};
          // The grid's own faces are always outside.
          const bool face = i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1;
          const int expected = face ? 0 : shape.side(p, 1e-9);
          if (expected < 0) continue;
          const float got = mask[(size_t(i) * n + size_t(j)) * n + size_t(k)];
          ASSERT_EQ(got, expected ? 1.0f : 0.0f) << i << " " << j << " " << k;
          inside += expected;
          ++compared;
        }
    EXPECT_GT(inside, 50);
    EXPECT_GT(compared - inside, 50);
  }
}

TEST(CloudMask, BoxFitsTheObjectAndTheRampSoftensTheSurface) {
  MaskScene s(box_mesh(1, 2, 3, 5, 4, 4));  // 4 x 2 x 1 around (3, 3, 3.5)
  CloudLayer layer;
  s.build(layer, 16, 0.25);
  EXPECT_DOUBLE_EQ(layer.centre_offset[0], 3.0);
  EXPECT_DOUBLE_EQ(layer.centre_offset[1], 3.0);
  EXPECT_DOUBLE_EQ(layer.centre_offset[2], 3.5);
  // Engine order: x along the host's z, y along -x, z along y.
  EXPECT_DOUBLE_EQ(layer.density_dims.lx, 1.0);
  EXPECT_DOUBLE_EQ(layer.density_dims.ly, 4.0);
  EXPECT_DOUBLE_EQ(layer.density_dims.lz, 2.0);
  EXPECT_DOUBLE_EQ(layer.optics_params.ly, 4.0);
  const std::vector<float> mask = s.mask_file(16);
  ASSERT_EQ(mask.size(), 16u * 16 * 16);
  // Along x through the middle: the face cell 0, then the ramp of width 4
  // rising by fifths, full inside, and the mirror ramp before the far face.
  auto at = [&](int i) { return mask[(size_t(i) * 16 + 8) * 16 + 8]; };
  const float z_ramp = at(8);  // the cell lies in the ramps of y and z too
  EXPECT_GT(z_ramp, 0.0f);
  EXPECT_EQ(at(0), 0.0f);
  for (int m = 0; m < 4; ++m) EXPECT_FLOAT_EQ(at(1 + m), z_ramp * float(m + 1) / 5.0f) << m;
  EXPECT_FLOAT_EQ(at(5), z_ramp);
  for (int m = 0; m < 4; ++m) EXPECT_FLOAT_EQ(at(14 - m), z_ramp * float(m + 1) / 5.0f) << m;
  EXPECT_EQ(at(15), 0.0f);
}

TEST(CloudMask, MaskFileIsReusedUntilItsGridOrLengthNoLongerFits) {
  MaskScene s(box_mesh(0, 0, 0, 2, 2, 2));
  {
    CloudLayer layer;
    s.build(layer, 8, 0.0);
  }
  ASSERT_EQ(read_all(s.mask_name(8)).size(), 8u * 8 * 8 * 4);
  // A mask file of the right length is read, not recomputed: every cell of
  // this one is 1/2.
  std::vector<unsigned char> halves;
  const float half = 0.5f;
  uint32_t bits;
  std::memcpy(&bits, &half, 4);
  for (int e = 0; e < 8 * 8 * 8; ++e)
    for (int b = 0; b < 4; ++b) halves.push_back(static_cast<unsigned char>(bits >> (8 * b)));
  write_bytes(s.mask_name(8), halves);
  {
    CloudLayer layer;
    layer.average_density = 3.0;
    layer.fluctuation = 0.0;
    s.build(layer, 8, 0.0);
    EXPECT_EQ(read_all(s.mask_name(8)), halves);
    // Corner cells are outside the box yet keep half their density.
    const int32_t zero = 0;
    EXPECT_GT(layer.density_model->get_lwc_value_at_point(&zero, &zero, &zero), 0.0f);
  }
  // A file of another length is no mask of this grid: it is recomputed.
  write_bytes(s.mask_name(8), std::vector<unsigned char>(halves.begin(), halves.end() - 4));
  {
    CloudLayer layer;
    s.build(layer, 8, 0.0);
    EXPECT_EQ(s.mask_file(8)[0], 0.0f);
    EXPECT_EQ(read_all(s.mask_name(8)).size(), 8u * 8 * 8 * 4);
  }
  // Another grid, another file.
  {
    CloudLayer layer;
    s.build(layer, 6, 0.0);
    EXPECT_EQ(read_all(s.mask_name(6)).size(), 6u * 6 * 6 * 4);
  }
}

TEST(CloudMask, UnwritableMaskIsReportedAndTheCloudStillMasked) {
  MaskScene s(box_mesh(0, 0, 0, 2, 2, 2));
  // The mask's name is taken by a folder: the file cannot be created.
  ASSERT_EQ(mkdir(s.mask_name(8).c_str(), 0700), 0);
  CloudLayer layer;
  layer.fluctuation = 0.0;
  s.build(layer, 8, 0.0);
  EXPECT_EQ(s.result, 0);
  ASSERT_FALSE(s.scene.host.messages.empty());
  EXPECT_EQ(s.scene.host.messages.back().text, "Error writing");
  const int32_t zero = 0;
  EXPECT_EQ(layer.density_model->get_lwc_value_at_point(&zero, &zero, &zero), 0.0f);
  rmdir(s.mask_name(8).c_str());
}

TEST(CloudMask, FlatParentStillGivesAUsableBox) {
  ObjectMesh plane;
  plane.points = {{-3, 0, -2}, {3, 0, -2}, {3, 0, 2}, {-3, 0, 2}};
  plane.polygons = {{0, 1, 2, 3}};
  MaskScene s(plane);
  CloudLayer layer;
  s.build(layer, 8, 0.1);
  EXPECT_DOUBLE_EQ(layer.density_dims.lx, 4.0);
  EXPECT_DOUBLE_EQ(layer.density_dims.ly, 6.0);
  EXPECT_DOUBLE_EQ(layer.density_dims.lz, 1.0);  // kept: the object has no height
  EXPECT_TRUE(layer.setup_lights());
}

// A point that is no number (or infinite) makes the object file corrupt: it
// is refused as any unreadable object is, and the cloud keeps a box and a
// mask made of numbers.
TEST(CloudMask, ObjectWithPointsThatAreNoNumbersIsRefused) {
  for (float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    ObjectMesh mesh = box_mesh(0, 0, 0, 2, 2, 2);
    mesh.points[0][0] = bad;
    MaskScene s(mesh);
    EXPECT_EQ(geometry_cache.acquire_points(s.object_file.c_str()), nullptr);
    CloudLayer layer;
    s.build(layer, 8, 0.1);
    ASSERT_FALSE(s.scene.host.messages.empty());
    EXPECT_EQ(s.scene.host.messages.back().text, "Error opening");
    for (double c : layer.centre_offset) EXPECT_EQ(c, 0.0);
    EXPECT_EQ(layer.density_dims.lx, 1.0);
    for (float v : s.mask_file(8)) ASSERT_TRUE(v == 0.0f || v == 1.0f);
  }
}

TEST(CloudMask, ObjectWithoutPolygonsIsNoParentAndWritesNoMask) {
  MaskScene s(box_mesh(0, 0, 0, 2, 2, 2));
  s.scene.host.scene.items[s.item].mesh.polygons.clear();
  CloudLayer layer;
  s.build(layer, 8, 0.1);
  EXPECT_TRUE(read_all(s.mask_name(8)).empty());
  EXPECT_EQ(layer.centre_offset[0], 0.0);
  EXPECT_EQ(layer.density_dims.lx, 1.0);
}

TEST(GeometryCache, EntriesAreSharedPerFileAndFreedWithTheLastRelease) {
  TempFolder folder;
  const std::string name = folder.file("cube.lwo");
  write_bytes(name, make_lwob(box_mesh(0, 0, 0, 2, 2, 2)));
  const int before = geometry_cache.entry_count();
  ObjectPoints *a = geometry_cache.acquire_points(name.c_str());
  ObjectPoints *b = geometry_cache.acquire_points(name.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->count, 8u);
  CollisionStructure *c = geometry_cache.acquire_collision_structure(name.c_str());
  ASSERT_NE(c, nullptr);
  // The polygons and normals were released once the tree was built.
  EXPECT_EQ(geometry_cache.entry_count(), before + 2);
  GeomVector normal;
  EXPECT_EQ(c->root->classify(GeomVector(1, 1, 1), &normal), 0);
  EXPECT_EQ(c->root->classify(GeomVector(3, 1, 1), &normal), 1);
  EXPECT_EQ(c->root->classify(GeomVector(2, 1, 1), &normal), 2);
  geometry_cache.release_collision_structure(c);
  geometry_cache.release_points(a);
  geometry_cache.release_points(b);
  EXPECT_EQ(geometry_cache.entry_count(), before);
  // Names compare as the file system does: here, letter case matters.
#ifndef _WIN32
  EXPECT_EQ(geometry_cache.acquire_points(folder.file("CUBE.lwo").c_str()), nullptr);
#endif
}

// A row goes down the tree in pieces; every point must come out as it does
// alone, on faces and edges too.
TEST(GeometryCache, RowsClassifyAsTheirPointsDo) {
  TempFolder folder;
  const std::string name = folder.file("l.lwo");
  write_bytes(name, make_lwob(l_prism_mesh()));
  CollisionStructure *c = geometry_cache.acquire_collision_structure(name.c_str());
  ASSERT_NE(c, nullptr);
  const int n = 41;  // steps of 0.0625 hit the faces exactly
  std::vector<GeomVector> row(n);
  std::vector<int> sides(n);
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k)
        row[size_t(k)] = GeomVector(-0.25 + 0.0625 * i, -0.25 + 0.0625 * j, -0.25 + 0.0625 * k);
      c->root->classify_row(row.data(), n, sides.data());
      for (int k = 0; k < n; ++k) {
        GeomVector normal;
        ASSERT_EQ(sides[size_t(k)], c->root->classify(row[size_t(k)], &normal))
            << i << " " << j << " " << k;
        ++counts[sides[size_t(k)]];
      }
    }
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);
  // Rows holding points that are no numbers or infinite (the cells of an
  // absurd box) are classified as their points are, never read past.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const GeomVector &bad :
       {GeomVector(nan, nan, nan), GeomVector(inf, 0.1, 0.1), GeomVector(0.1, -inf, 0.1)})
    for (int every : {1, 3}) {
      for (int k = 0; k < n; ++k)
        row[size_t(k)] = k % every ? GeomVector(0.1, 0.1, -0.25 + 0.0625 * k) : bad;
      c->root->classify_row(row.data(), n, sides.data());
      for (int k = 0; k < n; ++k) {
        GeomVector normal;
        ASSERT_EQ(sides[size_t(k)], c->root->classify(row[size_t(k)], &normal)) << k;
      }
    }
  geometry_cache.release_collision_structure(c);
}

TEST(GeometryCache, CoplanarPolygonsAddAPlaneOnlyWhenFacingTheOtherWay) {
  TempFolder folder;
  ObjectMesh m;
  m.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}};
  m.polygons = {{0, 1, 2, 3}, {4, 5, 6}, {4, 6, 5}};
  const std::string name = folder.file("planes.lwo");
  write_bytes(name, make_lwob(m));
  CollisionStructure *c = geometry_cache.acquire_collision_structure(name.c_str());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->root, nullptr);
  EXPECT_EQ(c->root->back, nullptr);
  ASSERT_NE(c->root->front, nullptr);  // the reversed triangle
  EXPECT_DOUBLE_EQ(c->root->front->normal.z, -1.0);
  EXPECT_EQ(c->root->front->front, nullptr);
  EXPECT_EQ(c->root->front->back, nullptr);
  geometry_cache.release_collision_structure(c);
}

// The collision polygons of a mesh, with the normals the cache gives them.
std::vector<CollisionPolygon> collision_polygons(const ObjectMesh &mesh) {
  std::vector<CollisionPolygon> out;
  for (const std::vector<int> &polygon : mesh.polygons) {
    CollisionPolygon c;
    auto at = [&](size_t i) {
      const std::array<float, 3> &p = mesh.points[size_t(polygon[i])];
      return GeomVector(p[0], p[1], p[2]);
    };
    GeomVector sum;
    for (size_t j = 2; j < polygon.size(); ++j)
      sum = sum.plus(at(j - 1).minus(at(0)).cross(at(j).minus(at(0))).scaled(0.5));
    sum.normalize();
    c.normal = sum;
    for (size_t j = 0; j < polygon.size(); ++j) c.ring.push_back({at(j), 2});
    c.remove_degenerate_vertices();
    if (c.ring.size() >= 3 && c.normal.length() > kCollisionBaseTolerance) out.push_back(c);
  }
  return out;
}

int tree_nodes(const CollisionBspNode *root) {
  int count = 0;
  std::vector<const CollisionBspNode *> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    const CollisionBspNode *node = pending.back();
    pending.pop_back();
    ++count;
    if (node->back) pending.push_back(node->back);
    if (node->front) pending.push_back(node->front);
  }
  return count;
}

// However the tree is built (in file order, top-down, or top-down cut off
// at a small depth, which is exact for a convex solid), a point clearly
// inside a closed solid classifies inside and one clearly outside does not.
TEST(GeometryCache, EveryBuildOfAClosedSolidTellsInsideFromOutside) {
  const Shape shapes[] = {
      {"cube", box_mesh(0, 0, 0, 2, 2, 2),
       [](const std::array<double, 3> &p, double m) {
         return inside_box(p, m) ? 1 : (inside_box(p, -m) ? -1 : 0);
       }},
      {"tetrahedron", tetrahedron_mesh(), tetrahedron_side},
      {"L prism", l_prism_mesh(), l_prism_side},
  };
  for (const Shape &shape : shapes) {
    const std::vector<CollisionPolygon> polygons = collision_polygons(shape.mesh);
    struct Build {
      const char *name;
      CollisionBspNode *root;
      bool convex_only;
    } builds[] = {
        {"file order", build_collision_tree(polygons), false},
        {"top-down", build_collision_tree_top_down(polygons, 1000, 64), false},
        {"depth 1", build_collision_tree_top_down(polygons, 1000, 1), true},
    };
    for (const Build &build : builds) {
      ASSERT_NE(build.root, nullptr);
      if (build.convex_only && std::string(shape.name) == "L prism") continue;
      int inside = 0;
      for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j)
          for (int k = 0; k < 25; ++k) {
            const std::array<double, 3> p = {-0.4 + 0.117 * i, -0.4 + 0.117 * j, -0.4 + 0.117 * k};
            const int expected = shape.side(p, 0.01);
            if (expected < 0) continue;
            GeomVector normal;
            const int got = build.root->classify(GeomVector(p[0], p[1], p[2]), &normal);
            ASSERT_EQ(got == 0, expected == 1)
                << shape.name << " " << build.name << " " << p[0] << " " << p[1] << " " << p[2];
            inside += got == 0;
          }
      EXPECT_GT(inside, 100) << shape.name << " " << build.name;
    }
    for (const Build &build : builds) delete build.root;
  }
}

// Triangles scattered through a box cut through each other everywhere: the
// tree stays within n^1.5 nodes (it grew past the square of the count), and
// its rows still classify as their points do.
TEST(GeometryCache, TheTreeOfATangleOfTrianglesStaysBounded) {
  ObjectMesh tangle;
  uint32_t state = 12345;
  auto unit = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24) * 2.0f - 1.0f;
  };
  const int n = 400;
  for (int t = 0; t < n; ++t) {
    for (int k = 0; k < 3; ++k) tangle.points.push_back({unit(), unit(), unit()});
    tangle.polygons.push_back({3 * t, 3 * t + 1, 3 * t + 2});
  }
  const std::vector<CollisionPolygon> polygons = collision_polygons(tangle);
  ASSERT_EQ(polygons.size(), size_t(n));
  const double bound = n + kCollisionSplitBudget * n * std::sqrt(double(n)) + 1024.0;
  std::unique_ptr<CollisionBspNode> trees[] = {
      std::unique_ptr<CollisionBspNode>(build_collision_tree(polygons)),
      // With no splits at all each polygon makes one node at most.
      std::unique_ptr<CollisionBspNode>(build_collision_tree_top_down(polygons, 0, 64))};
  EXPECT_LE(tree_nodes(trees[0].get()), bound);
  EXPECT_LE(tree_nodes(trees[1].get()), n);
  for (const auto &tree : trees) {
    ASSERT_NE(tree, nullptr);
    const int count = 64;
    std::vector<GeomVector> row(count);
    std::vector<int> sides(count);
    for (int r = 0; r < 16; ++r) {
      for (int k = 0; k < count; ++k)
        row[size_t(k)] = GeomVector(-1.0 + 0.125 * r, 0.3 - 0.05 * r, -1.0 + 2.0 * k / count);
      tree->classify_row(row.data(), count, sides.data());
      for (int k = 0; k < count; ++k) {
        GeomVector normal;
        ASSERT_EQ(sides[size_t(k)], tree->classify(row[size_t(k)], &normal)) << r << " " << k;
      }
    }
  }
}

// Every shortened object file, and a table of corrupt ones, is refused or
// read within its data: never a crash, a hang or a read past the end.
TEST(GeometryCache, TruncatedAndCorruptObjectFilesAreRefused) {
  TempFolder folder;
  const std::vector<unsigned char> whole = make_lwob(l_prism_mesh());
  const std::string name = folder.file("bad.lwo");
  const int before = geometry_cache.entry_count();
  for (size_t n = 0; n < whole.size(); ++n) {
    for (bool fix_form_size : {false, true}) {
      std::vector<unsigned char> prefix(whole.begin(), whole.begin() + long(n));
      if (fix_form_size && n >= 8) put_be32(prefix, 4, uint32_t(n - 8));
      write_bytes(name, prefix);
      CollisionStructure *c = geometry_cache.acquire_collision_structure(name.c_str());
      if (c) geometry_cache.release_collision_structure(c);
      ObjectPoints *p = geometry_cache.acquire_points(name.c_str());
      if (p) {
        EXPECT_LE(p->count * 12u, n);
        geometry_cache.release_points(p);
      }
    }
  }
  EXPECT_EQ(geometry_cache.entry_count(), before);

  // Points 0-3, then a POLS chunk of the given 16-bit values.
  auto object_with = [](const std::vector<uint16_t> &pols, uint32_t form_extra = 0) {
    ObjectMesh m = tetrahedron_mesh();
    m.polygons.clear();
    std::vector<unsigned char> bytes = make_lwob(m);
    std::vector<unsigned char> chunk = {'P', 'O', 'L', 'S', 0, 0, 0, 0};
    put_be32(chunk, 4, uint32_t(pols.size() * 2));
    for (uint16_t v : pols) {
      chunk.push_back(static_cast<unsigned char>(v >> 8));
      chunk.push_back(static_cast<unsigned char>(v));
    }
    // Replace the empty POLS at the end.
    bytes.resize(bytes.size() - 8);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    put_be32(bytes, 4, uint32_t(bytes.size() - 8 + form_extra));
    return bytes;
  };
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"a vertex count beyond the data", object_with({3, 0, 1, 2, 1, 200, 0, 1})},
      {"no surface after the indices", object_with({3, 0, 1, 2})},
      {"a vertex index beyond the points", object_with({3, 0, 1, 9, 1})},
      {"a vertex count of zero", object_with({0, 1})},
      {"detail polygons beyond the data", object_with({3, 0, 1, 2, 0xffff, 60000, 3, 0})},
      {"a form size beyond the file", object_with({3, 0, 1, 2, 1}, 1000000)},
      {"a form size of 2^32 - 1",
       [&] {
         std::vector<unsigned char> b = whole;
         put_be32(b, 4, 0xffffffffu);
         return b;
       }()},
      {"a chunk size beyond its form",
       [&] {
         std::vector<unsigned char> b = whole;
         put_be32(b, 16, 0x7ffffff0u);
         return b;
       }()},
      {"another form type",
       [&] {
         std::vector<unsigned char> b = whole;
         b[11] = 'X';
         return b;
       }()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(name, c.bytes);
    EXPECT_EQ(geometry_cache.acquire_polygons(name.c_str()), nullptr);
    EXPECT_EQ(geometry_cache.acquire_collision_structure(name.c_str()), nullptr);
  }
  EXPECT_EQ(geometry_cache.entry_count(), before);
}

}  // namespace
