// What the clouds know of an object's shape, read from its object file
// ("FORM" "LWOB": "PNTS" and "POLS") and kept per file while referenced:
// its points with their bounds, its polygons, the polygons' normals and a
// BSP tree of the polygon planes that tells inside from outside.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geom_math.h"
#include "foundation/item_lists.h"

// Side tolerances: splitting polygons by a plane, and classifying a point.
extern const double kCollisionBaseTolerance;    // 1e-10
extern const double kCollisionVertexTolerance;  // 1e-7
extern const double kCollisionPointTolerance;   // 1e-13
// Bounds of the tree's build for n polygons: the splits of the build in
// file order (times n^1.5), the splits of the top-down build that takes
// over past them (times n^1.5), and that build's depth.
extern const double kCollisionInsertionWork;
extern const double kCollisionSplitBudget;
extern const int kCollisionMaxDepth;

// Two file names name the same file as the file system compares them: without
// regard to case on Windows, byte for byte elsewhere.
bool same_file_name(const char *a, const char *b);

struct CacheEntry : RefCountedItem {
  explicit CacheEntry(const char *file) : file_name(file ? file : "") {}
  std::string file_name;
};

struct ObjectPoints : CacheEntry {
  using CacheEntry::CacheEntry;
  uint32_t count = 0;
  std::vector<GeomVector> points;
  GeomVector centre, half_extent;
};

struct ObjectPolygon {
  std::vector<int32_t> indices;  // n + 1 with the first repeated when n > 2
  int32_t count() const { return static_cast<int32_t>(indices.size()); }
};

struct ObjectPolygons : CacheEntry {
  using CacheEntry::CacheEntry;
  ~ObjectPolygons() override;
  uint32_t count = 0;
  std::vector<ObjectPolygon> polygons;
  ObjectPoints *points = nullptr;  // one reference held
};

struct PolygonNormals : CacheEntry {
  using CacheEntry::CacheEntry;
  uint32_t count = 0;
  std::vector<GeomVector> normals;
};

// A polygon while the tree is built: a ring of vertices with their sides.
struct CollisionPolygon {
  struct Vertex {
    GeomVector point;
    int32_t side = 2;  // 0 behind, 1 in front, 2 on the plane
  };
  std::vector<Vertex> ring;  // in order; the first is the start vertex
  GeomVector normal;
  // Drops vertices where the ring doubles back or runs straight on, in one
  // pass over the vertices present at the start.
  void remove_degenerate_vertices();
};

struct CollisionBspNode {
  CollisionBspNode(const GeomVector &p, const GeomVector &n) : point(p), normal(n) {}
  ~CollisionBspNode();
  CollisionBspNode(const CollisionBspNode &) = delete;
  CollisionBspNode &operator=(const CollisionBspNode &) = delete;

  // Places the polygon's parts in the tree below this node.
  void insert(const CollisionPolygon &polygon);
  // 0 inside, 1 outside, 2 on the surface; normal gets the deciding plane's.
  int classify(const GeomVector &q, GeomVector *normal) const;
  // classify of each of count evenly spaced points on a line (a row of a
  // grid), the same results as one by one: a stretch of the row that lies
  // clearly on one side of a plane goes down the tree in one piece.
  void classify_row(const GeomVector *points, int count, int *out) const;

  GeomVector point, normal;
  CollisionBspNode *back = nullptr;
  CollisionBspNode *front = nullptr;
};

struct CollisionStructure : CacheEntry {
  using CacheEntry::CacheEntry;
  ~CollisionStructure() override { delete root; }
  CollisionBspNode *root = nullptr;
};

// Builders: fill the entry from the named object file; 0 on failure.
int read_object_points(const char *file_name, ObjectPoints *entry);
int read_object_polygons(const char *file_name, ObjectPolygons *entry);
int compute_polygon_normals(const char *file_name, PolygonNormals *entry);
int build_collision_structure(const char *file_name, CollisionStructure *entry);
void point_set_bounds(ObjectPoints *entry);

// The tree of the polygons' planes, or none without polygons: built in
// file order while that stays within its work limit, else top-down.
CollisionBspNode *build_collision_tree(std::vector<CollisionPolygon> polygons);
// The tree built top-down: at each node the plane of a polygon chosen to
// split few others and divide them evenly; once split_budget splits are
// spent a polygon across a plane goes whole to the side where most of it
// lies, and at max_depth the rest become a chain of back children.
CollisionBspNode *build_collision_tree_top_down(std::vector<CollisionPolygon> polygons,
                                                size_t split_budget, int max_depth);

class GeometryCache {
 public:
  GeometryCache() = default;
  ~GeometryCache();
  GeometryCache(const GeometryCache &) = delete;
  GeometryCache &operator=(const GeometryCache &) = delete;

  ObjectPoints *acquire_points(const char *file_name);
  void release_points(ObjectPoints *entry);
  ObjectPolygons *acquire_polygons(const char *file_name);
  void release_polygons(ObjectPolygons *entry);
  PolygonNormals *acquire_polygon_normals(const char *file_name);
  void release_polygon_normals(PolygonNormals *entry);
  CollisionStructure *acquire_collision_structure(const char *file_name);
  void release_collision_structure(CollisionStructure *entry);

  // Entries held in all lists (for tests).
  int entry_count() const;

 private:
  template <class Entry, class Builder>
  Entry *acquire(RefCountedList &list, const char *file_name, Builder build);
  void release(RefCountedList &list, CacheEntry *entry);

  RefCountedList points_, polygons_, normals_, collision_;
};

extern GeometryCache geometry_cache;
