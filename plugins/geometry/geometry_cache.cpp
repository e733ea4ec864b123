#include "plugins/geometry/geometry_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/iff_stream.h"

const double kCollisionBaseTolerance = 1e-10;
const double kCollisionVertexTolerance = 1000.0 * kCollisionBaseTolerance;
const double kCollisionPointTolerance = 0.001 * kCollisionBaseTolerance;
const double kCollisionInsertionWork = 16.0;
const double kCollisionSplitBudget = 2.0;
const int kCollisionMaxDepth = 64;

GeometryCache geometry_cache;

bool same_file_name(const char *a, const char *b) {
  if (!a || !b) return false;
#ifdef _WIN32
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
#else
  return std::strcmp(a, b) == 0;
#endif
}

namespace {

// Opens the object file and its "FORM" "LWOB", then the chunks of the form
// in turn until one with the id; the stream is then inside it and its size
// is returned, else -1.
struct ObjectFileReader {
  std::FILE *file = nullptr;
  IffStream iff;

  ~ObjectFileReader() {
    iff.close();
    if (file) std::fclose(file);
  }

  std::int64_t find(const char *file_name, const char *id) {
    if (!file_name) return -1;
    file = std::fopen(file_name, "rb");
    if (!file) return -1;
    iff.attach(file, 0);
    if (iff.open_chunk() != IFF_OK) return -1;
    IffChunk *form = iff.current_chunk();
    if (!form->is("FORM") || !form->type_is("LWOB")) return -1;
    for (;;) {
      const int result = iff.open_chunk();
      if (result != IFF_OK) return -1;  // the form ended, or a chunk error
      IffChunk *chunk = iff.current_chunk();
      if (chunk->is(id)) return chunk->size;
      iff.close_chunk();
    }
  }
};

}  // namespace

void point_set_bounds(ObjectPoints *entry) {
  if (entry->points.empty()) {
    entry->centre = entry->half_extent = GeomVector();
    return;
  }
  GeomVector lo = entry->points[0], hi = entry->points[0];
  for (const GeomVector &p : entry->points) {
    lo = GeomVector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = GeomVector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  entry->centre = lo.plus(hi).scaled(0.5);
  entry->half_extent = hi.minus(entry->centre);
}

int read_object_points(const char *file_name, ObjectPoints *entry) {
  int ok = 0;
  {
    ObjectFileReader reader;
    const std::int64_t size = reader.find(file_name, "PNTS");
    if (size >= 0) {
      // The chunk fits in the file (the stream checks), so this is bounded.
      const std::int64_t count = size / 12;
      std::vector<std::int32_t> raw(static_cast<size_t>(count * 3));
      if (count == 0 || reader.iff.read_int32s(raw.data(), static_cast<int>(count * 3)) ==
                            static_cast<int>(count * 3)) {
        entry->points.resize(static_cast<size_t>(count));
        ok = 1;
        for (std::int64_t i = 0; i < count && ok; ++i) {
          float xyz[3];
          std::memcpy(xyz, &raw[static_cast<size_t>(i * 3)], sizeof xyz);
          // A coordinate that is no number, or infinite, is a corrupt file:
          // it would make the bounds, the planes and every test against
          // them meaningless.
          for (float v : xyz)
            if (!std::isfinite(v)) ok = 0;
          entry->points[static_cast<size_t>(i)] = GeomVector(xyz[0], xyz[1], xyz[2]);
        }
        entry->count = static_cast<uint32_t>(count);
      }
    }
  }
  if (!ok) {
    entry->points.clear();
    entry->count = 0;
  }
  point_set_bounds(entry);
  return ok;
}

ObjectPolygons::~ObjectPolygons() {
  if (points) geometry_cache.release_points(points);
}

int read_object_polygons(const char *file_name, ObjectPolygons *entry) {
  ObjectPoints *points = geometry_cache.acquire_points(file_name);
  if (!points) return 0;
  std::vector<std::int16_t> raw;
  bool ok = false;
  {
    ObjectFileReader reader;
    const std::int64_t size = reader.find(file_name, "POLS");
    if (size >= 0) {
      raw.resize(static_cast<size_t>(size / 2));
      ok = raw.empty() || reader.iff.read_int16s(raw.data(), static_cast<int>(raw.size())) ==
                              static_cast<int>(raw.size());
    }
  }
  std::vector<ObjectPolygon> polygons;
  const size_t total = raw.size();
  const uint32_t point_count = points->count;
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<std::uint16_t>(raw[at])); };
  size_t at = 0;
  // Reads one polygon at `at` (count, indices, surface): false when it runs
  // past the data or names a point the object does not have.
  auto take = [&](ObjectPolygon *into, std::int16_t *surface) {
    if (at >= total) return false;
    const uint32_t n = u16(at++);
    if (n == 0 || n > total - at || total - at - n < 1) return false;
    if (into) into->indices.reserve(n > 2 ? n + 1 : n);
    for (uint32_t v = 0; v < n; ++v) {
      const uint32_t index = u16(at++);
      if (index >= point_count) return false;
      if (into) into->indices.push_back(static_cast<int32_t>(index));
    }
    if (into && n > 2) into->indices.push_back(into->indices[0]);
    *surface = raw[at++];
    return true;
  };
  while (ok && at < total) {
    ObjectPolygon polygon;
    std::int16_t surface = 0;
    if (!take(&polygon, &surface)) {
      ok = false;
      break;
    }
    polygons.push_back(std::move(polygon));
    if (surface < 0) {
      if (at >= total) {
        ok = false;
        break;
      }
      const uint32_t details = u16(at++);
      for (uint32_t d = 0; ok && d < details; ++d) {
        std::int16_t detail_surface = 0;
        ok = take(nullptr, &detail_surface);
      }
    }
  }
  if (!ok) {
    geometry_cache.release_points(points);
    return 0;
  }
  entry->polygons = std::move(polygons);
  entry->count = static_cast<uint32_t>(entry->polygons.size());
  entry->points = points;
  return 1;
}

int compute_polygon_normals(const char *file_name, PolygonNormals *entry) {
  ObjectPolygons *polygons = geometry_cache.acquire_polygons(file_name);
  if (!polygons) return 0;
  const std::vector<GeomVector> &p = polygons->points->points;
  entry->normals.assign(polygons->polygons.size(), GeomVector());
  for (size_t i = 0; i < polygons->polygons.size(); ++i) {
    const std::vector<int32_t> &idx = polygons->polygons[i].indices;
    if (idx.size() <= 2) continue;
    const GeomVector &p0 = p[static_cast<size_t>(idx[0])];
    GeomVector sum;
    for (size_t j = 2; j + 1 < idx.size(); ++j) {
      const GeomVector a = p[static_cast<size_t>(idx[j - 1])].minus(p0);
      const GeomVector b = p[static_cast<size_t>(idx[j])].minus(p0);
      sum = sum.plus(a.cross(b).scaled(0.5));
    }
    sum.normalize();
    entry->normals[i] = sum;
  }
  entry->count = static_cast<uint32_t>(entry->normals.size());
  geometry_cache.release_polygons(polygons);
  return 1;
}

void CollisionPolygon::remove_degenerate_vertices() {
  const size_t n = ring.size();
  if (n == 0) return;
  std::vector<size_t> prev(n), next(n);
  std::vector<char> alive(n, 1);
  for (size_t i = 0; i < n; ++i) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }
  size_t left = n;
  for (size_t i = 0; i < n && left > 0; ++i) {
    if (!alive[i]) continue;
    const GeomVector &p = ring[i].point;
    GeomVector a = p.minus(ring[prev[i]].point), b = ring[next[i]].point.minus(p);
    const double la = a.length(), lb = b.length();
    bool drop = la < kCollisionBaseTolerance || lb < kCollisionBaseTolerance;
    if (!drop) {
      const double d = a.divided(la).dot(b.divided(lb));
      drop = d > 1.0 - kCollisionBaseTolerance || d < kCollisionBaseTolerance - 1.0;
    }
    if (!drop) continue;
    alive[i] = 0;
    --left;
    next[prev[i]] = next[i];
    prev[next[i]] = prev[i];
  }
  std::vector<Vertex> kept;
  kept.reserve(left);
  for (size_t i = 0; i < n; ++i)
    if (alive[i]) kept.push_back(ring[i]);
  ring = std::move(kept);
}

namespace {

// The distances of a polygon's vertices from a plane and their sides, kept
// from polygon to polygon so that placing one allocates nothing for them.
struct SplitScratch {
  std::vector<double> d;
  std::vector<int> side;
};

// Places the polygon against the node's plane: whole into back or front
// when it lies on one side (or, coplanar, facing the other way: front;
// facing the same way: nowhere), else split into a back part and a front
// part; a part with fewer than three vertices after cleaning is dropped.
void place_polygon(const CollisionBspNode &node, std::unique_ptr<CollisionPolygon> polygon,
                   SplitScratch &scratch, std::unique_ptr<CollisionPolygon> *back,
                   std::unique_ptr<CollisionPolygon> *front) {
  const size_t n = polygon->ring.size();
  std::vector<double> &d = scratch.d;
  std::vector<int> &side = scratch.side;
  d.resize(n);
  side.resize(n);
  bool any_front = false, any_back = false;
  for (size_t i = 0; i < n; ++i) {
    d[i] = polygon->ring[i].point.minus(node.point).dot(node.normal);
    side[i] = d[i] > kCollisionVertexTolerance ? 1 : (d[i] < -kCollisionVertexTolerance ? 0 : 2);
    any_front = any_front || side[i] == 1;
    any_back = any_back || side[i] == 0;
  }
  if (!any_front && !any_back) {
    if (polygon->normal.dot(node.normal) < -kCollisionBaseTolerance) *front = std::move(polygon);
    return;
  }
  if (!any_back) {
    *front = std::move(polygon);
    return;
  }
  if (!any_front) {
    *back = std::move(polygon);
    return;
  }
  std::unique_ptr<CollisionPolygon> b(new CollisionPolygon), f(new CollisionPolygon);
  b->normal = f->normal = polygon->normal;
  for (size_t i = 0; i < n; ++i) {
    const size_t p = (i + n - 1) % n;
    const GeomVector &c = polygon->ring[i].point;
    if (side[i] == 2) {
      b->ring.push_back({c, 2});
      f->ring.push_back({c, 2});
      continue;
    }
    if ((side[i] == 1 && side[p] == 0) || (side[i] == 0 && side[p] == 1)) {
      const GeomVector cross = c.plus(polygon->ring[p].point.minus(c).scaled(d[i] / (d[i] - d[p])));
      b->ring.push_back({cross, 2});
      f->ring.push_back({cross, 2});
    }
    (side[i] == 1 ? f : b)->ring.push_back({c, side[i]});
  }
  b->remove_degenerate_vertices();
  f->remove_degenerate_vertices();
  if (b->ring.size() >= 3) *back = std::move(b);
  if (f->ring.size() >= 3) *front = std::move(f);
}

}  // namespace

CollisionBspNode::~CollisionBspNode() {
  // Iteratively, so that a deep tree does not run the stack out.
  std::vector<CollisionBspNode *> pending;
  if (back) pending.push_back(back);
  if (front) pending.push_back(front);
  back = front = nullptr;
  while (!pending.empty()) {
    CollisionBspNode *node = pending.back();
    pending.pop_back();
    if (node->back) pending.push_back(node->back);
    if (node->front) pending.push_back(node->front);
    node->back = node->front = nullptr;
    delete node;
  }
}

namespace {

// Places the polygon's parts below the node, one split a step. Each split
// costs one unit of *work; when the work runs out the placing stops
// (the tree is then unfinished) and the result is false.
bool insert_counted(CollisionBspNode *root, const CollisionPolygon &polygon, int64_t *work) {
  // Work list in place of recursion: the tree may be as deep as the object
  // has polygons.
  std::vector<std::pair<CollisionBspNode *, std::unique_ptr<CollisionPolygon>>> pending;
  pending.emplace_back(root, std::unique_ptr<CollisionPolygon>(new CollisionPolygon(polygon)));
  SplitScratch scratch;
  while (!pending.empty()) {
    if (--*work < 0) return false;
    CollisionBspNode *node = pending.back().first;
    std::unique_ptr<CollisionPolygon> part = std::move(pending.back().second);
    pending.pop_back();
    std::unique_ptr<CollisionPolygon> parts[2];  // back, front
    place_polygon(*node, std::move(part), scratch, &parts[0], &parts[1]);
    CollisionBspNode **child[2] = {&node->back, &node->front};
    for (int s = 0; s < 2; ++s) {
      if (!parts[s]) continue;
      if (*child[s])
        pending.emplace_back(*child[s], std::move(parts[s]));
      else
        *child[s] = new CollisionBspNode(parts[s]->ring[0].point, parts[s]->normal);
    }
  }
  return true;
}

// Where a polygon lies against a plane, as the split judges its vertices.
enum class PlaneSide { Back, Front, Both, Coplanar, CoplanarOpposite };

PlaneSide side_of_plane(const GeomVector &point, const GeomVector &normal,
                        const CollisionPolygon &polygon, double *sum) {
  bool any_front = false, any_back = false;
  double total = 0.0;
  for (const CollisionPolygon::Vertex &v : polygon.ring) {
    const double d = v.point.minus(point).dot(normal);
    total += d;
    any_front = any_front || d > kCollisionVertexTolerance;
    any_back = any_back || d < -kCollisionVertexTolerance;
  }
  if (sum) *sum = total;
  if (any_front && any_back) return PlaneSide::Both;
  if (any_front) return PlaneSide::Front;
  if (any_back) return PlaneSide::Back;
  return polygon.normal.dot(normal) < -kCollisionBaseTolerance ? PlaneSide::CoplanarOpposite
                                                               : PlaneSide::Coplanar;
}

// Picks the polygon whose plane splits the fewest of the others and
// divides them most evenly, judged on a few candidates against a sample of
// the list (evenly spaced, so that the choice is the same on every run).
size_t choose_splitter(const std::vector<CollisionPolygon> &list) {
  const size_t m = list.size();
  const size_t candidates = std::min<size_t>(m, 3), samples = std::min<size_t>(m, 32);
  size_t best = 0;
  int64_t best_score = -1;
  for (size_t c = 0; c < candidates; ++c) {
    const size_t at = c * m / candidates;
    const CollisionPolygon &splitter = list[at];
    int64_t front = 0, back = 0, split = 0;
    for (size_t k = 0; k < samples; ++k) {
      const size_t other = k * m / samples;
      if (other == at) continue;
      switch (side_of_plane(splitter.ring[0].point, splitter.normal, list[other], nullptr)) {
        case PlaneSide::Both:
          ++split;
          break;
        case PlaneSide::Front:
        case PlaneSide::CoplanarOpposite:
          ++front;
          break;
        case PlaneSide::Back:
          ++back;
          break;
        case PlaneSide::Coplanar:
          break;
      }
    }
    const int64_t score = 4 * split + (front > back ? front - back : back - front);
    if (best_score < 0 || score < best_score) {
      best_score = score;
      best = at;
    }
  }
  return best;
}

}  // namespace

void CollisionBspNode::insert(const CollisionPolygon &polygon) {
  int64_t unlimited = INT64_MAX;
  insert_counted(this, polygon, &unlimited);
}

CollisionBspNode *build_collision_tree_top_down(std::vector<CollisionPolygon> polygons,
                                                size_t split_budget, int max_depth) {
  struct Task {
    CollisionBspNode **slot;
    std::vector<CollisionPolygon> list;
    int depth;
  };
  CollisionBspNode *root = nullptr;
  std::vector<Task> pending;
  pending.push_back({&root, std::move(polygons), 0});
  SplitScratch scratch;
  while (!pending.empty()) {
    Task task = std::move(pending.back());
    pending.pop_back();
    std::vector<CollisionPolygon> &list = task.list;
    if (list.empty()) continue;
    if (task.depth >= max_depth) {
      // Deep enough: the rest go in as a chain of back children, so that a
      // point here is inside when it is behind all of their planes.
      CollisionBspNode **slot = task.slot;
      for (const CollisionPolygon &polygon : list) {
        *slot = new CollisionBspNode(polygon.ring[0].point, polygon.normal);
        slot = &(*slot)->back;
      }
      continue;
    }
    const size_t s = choose_splitter(list);
    CollisionBspNode *node = new CollisionBspNode(list[s].ring[0].point, list[s].normal);
    *task.slot = node;
    Task back{&node->back, {}, task.depth + 1}, front{&node->front, {}, task.depth + 1};
    for (size_t i = 0; i < list.size(); ++i) {
      if (i == s) continue;
      double sum = 0.0;
      const PlaneSide side = side_of_plane(node->point, node->normal, list[i], &sum);
      if (side == PlaneSide::Both && split_budget > 0) {
        --split_budget;
        std::unique_ptr<CollisionPolygon> parts[2];
        place_polygon(*node,
                      std::unique_ptr<CollisionPolygon>(new CollisionPolygon(std::move(list[i]))),
                      scratch, &parts[0], &parts[1]);
        if (parts[0]) back.list.push_back(std::move(*parts[0]));
        if (parts[1]) front.list.push_back(std::move(*parts[1]));
        continue;
      }
      // Without splits left, a polygon across the plane goes whole to the
      // side where most of it lies.
      if (side == PlaneSide::Back || (side == PlaneSide::Both && sum <= 0.0))
        back.list.push_back(std::move(list[i]));
      else if (side != PlaneSide::Coplanar)
        front.list.push_back(std::move(list[i]));
    }
    list.clear();
    list.shrink_to_fit();
    pending.push_back(std::move(back));
    pending.push_back(std::move(front));
  }
  return root;
}

namespace {

// Branches into both children only for a point on a plane; the depth of such
// branching is bounded, deeper counts as on the surface.
const int kMaxOnPlaneDepth = 256;

int classify_in(const CollisionBspNode *node, const GeomVector &q, GeomVector *normal, int depth) {
  for (;;) {
    const double d = q.minus(node->point).dot(node->normal);
    if (d > kCollisionPointTolerance) {
      if (!node->front) {
        *normal = node->normal;
        return 1;
      }
      node = node->front;
      continue;
    }
    if (d < -kCollisionPointTolerance) {
      if (!node->back) {
        *normal = node->normal;
        return 0;
      }
      node = node->back;
      continue;
    }
    if (depth >= kMaxOnPlaneDepth) {
      *normal = node->normal;
      return 2;
    }
    GeomVector nl = node->normal, nr = node->normal;
    const int l = node->back ? classify_in(node->back, q, &nl, depth + 1) : 0;
    const int r = node->front ? classify_in(node->front, q, &nr, depth + 1) : 1;
    if (l == 0 && r == 0) {
      *normal = nl;
      return 0;
    }
    if (l == 1 && r == 1) {
      *normal = nr;
      return 1;
    }
    *normal = node->normal;
    return 2;
  }
}

}  // namespace

int CollisionBspNode::classify(const GeomVector &q, GeomVector *normal) const {
  GeomVector ignored;
  return classify_in(this, q, normal ? normal : &ignored, 0);
}

void CollisionBspNode::classify_row(const GeomVector *points, int count, int *out) const {
  // Far enough from a plane that every point between two such points is on
  // the same side too, whatever the rounding of their distances.
  const double margin = 1e-9;
  struct Piece {
    const CollisionBspNode *node;
    int lo, hi;
  };
  std::vector<Piece> pending;
  pending.reserve(64);
  auto side_of = [](double d) {
    return d > kCollisionPointTolerance ? 1 : (d < -kCollisionPointTolerance ? 0 : 2);
  };
  // Sends a run of points on one side of the node on: to that child, or to
  // the answer when there is none.
  auto send = [&](const CollisionBspNode *node, int side, int lo, int hi) {
    if (lo >= hi) return;
    if (side == 2) {
      GeomVector ignored;
      for (int e = lo; e < hi; ++e) out[e] = classify_in(node, points[e], &ignored, 0);
      return;
    }
    const CollisionBspNode *child = side == 1 ? node->front : node->back;
    if (child)
      pending.push_back({child, lo, hi});
    else
      for (int e = lo; e < hi; ++e) out[e] = side;
  };
  if (count > 0) pending.push_back({this, 0, count});
  while (!pending.empty()) {
    const Piece piece = pending.back();
    pending.pop_back();
    const CollisionBspNode *node = piece.node;
    const int lo = piece.lo, hi = piece.hi;
    const double d_lo = points[lo].minus(node->point).dot(node->normal);
    const double d_hi = points[hi - 1].minus(node->point).dot(node->normal);
    if (std::min(d_lo, d_hi) > margin) {
      send(node, 1, lo, hi);
      continue;
    }
    if (std::max(d_lo, d_hi) < -margin) {
      send(node, 0, lo, hi);
      continue;
    }
    // The plane crosses the row: the points near the crossing are judged one
    // by one, those clear of it by the line's straightness, and the runs of
    // one side go on together.
    int a = lo, b = hi;
    if (hi - lo > 2) {
      const double slope = (d_hi - d_lo) / (hi - 1 - lo);
      if (slope != 0.0) {
        const double e0 = lo + (-margin - d_lo) / slope, e1 = lo + (margin - d_lo) / slope;
        // A distance that is no number (a point that is none, or infinite)
        // leaves the whole row to be judged point by point.
        if (std::isfinite(e0) && std::isfinite(e1)) {
          const double first = std::floor(std::min(e0, e1)) - 1.0;
          const double last = std::ceil(std::max(e0, e1)) + 2.0;
          a = first <= lo ? lo : (first >= hi ? hi : static_cast<int>(first));
          b = last >= hi ? hi : (last <= a ? a : static_cast<int>(last));
        }
      }
    }
    int run_side = -1, run_start = lo;
    auto add = [&](int e, int side) {
      if (side != run_side) {
        send(node, run_side, run_start, e);
        run_side = side;
        run_start = e;
      }
    };
    if (a > lo) add(lo, side_of(d_lo));
    for (int e = a; e < b; ++e) add(e, side_of(points[e].minus(node->point).dot(node->normal)));
    if (b < hi) add(b, side_of(d_hi));
    send(node, run_side, run_start, hi);
  }
}

CollisionBspNode *build_collision_tree(std::vector<CollisionPolygon> polygons) {
  if (polygons.empty()) return nullptr;
  // In file order first, the first polygon the root and each later one
  // inserted into it. On a mesh whose planes cut through many of its other
  // polygons (one that crosses itself) that tree grows faster than the
  // square of the polygon count; past a work limit of n^1.5 splits it is
  // given up and the tree is built top-down, with a bounded number of
  // splits and a bounded depth.
  const double n = static_cast<double>(polygons.size());
  int64_t work =
      static_cast<int64_t>(std::min(kCollisionInsertionWork * n * std::sqrt(n) + 65536.0, 4.0e18));
  CollisionBspNode *root = new CollisionBspNode(polygons[0].ring[0].point, polygons[0].normal);
  bool finished = true;
  for (size_t i = 1; i < polygons.size() && finished; ++i)
    finished = insert_counted(root, polygons[i], &work);
  if (finished) return root;
  delete root;
  const size_t splits =
      static_cast<size_t>(std::min(kCollisionSplitBudget * n * std::sqrt(n) + 1024.0, 1.0e12));
  return build_collision_tree_top_down(std::move(polygons), splits, kCollisionMaxDepth);
}

int build_collision_structure(const char *file_name, CollisionStructure *entry) {
  ObjectPolygons *polygons = geometry_cache.acquire_polygons(file_name);
  PolygonNormals *normals = polygons ? geometry_cache.acquire_polygon_normals(file_name) : nullptr;
  if (!polygons || !normals) {
    if (polygons) geometry_cache.release_polygons(polygons);
    return 0;
  }
  const std::vector<GeomVector> &p = polygons->points->points;
  std::vector<CollisionPolygon> kept;
  for (size_t i = 0; i < polygons->polygons.size() && i < normals->normals.size(); ++i) {
    const std::vector<int32_t> &idx = polygons->polygons[i].indices;
    if (idx.size() < 4 || !(normals->normals[i].length() > kCollisionBaseTolerance)) continue;
    CollisionPolygon polygon;
    polygon.normal = normals->normals[i];
    for (size_t j = 0; j + 1 < idx.size(); ++j)
      polygon.ring.push_back({p[static_cast<size_t>(idx[j])], 2});
    polygon.remove_degenerate_vertices();
    if (polygon.ring.size() < 3) continue;
    kept.push_back(std::move(polygon));
  }
  geometry_cache.release_polygon_normals(normals);
  geometry_cache.release_polygons(polygons);
  entry->root = build_collision_tree(std::move(kept));
  return 1;
}

GeometryCache::~GeometryCache() {
  // Collision structures and normals first: polygons hold points.
  for (RefCountedList *list : {&collision_, &normals_, &polygons_, &points_}) {
    while (CacheEntry *entry = static_cast<CacheEntry *>(list->next(1))) {
      list->remove_current();
      if (list == &polygons_) {
        // Its points reference goes with it; the points list may still hold
        // the entry, so release through the cache as usual.
      }
      delete entry;
    }
  }
}

template <class Entry, class Builder>
Entry *GeometryCache::acquire(RefCountedList &list, const char *file_name, Builder build) {
  if (!file_name) return nullptr;
  Entry *found = nullptr;
  for (void *item = list.next(1); item; item = list.next(0)) {
    CacheEntry *entry = static_cast<CacheEntry *>(item);
    if (same_file_name(entry->file_name.c_str(), file_name)) {
      found = static_cast<Entry *>(entry);
      break;
    }
  }
  if (!found) {
    std::unique_ptr<Entry> made(new Entry(file_name));
    if (!build(file_name, made.get())) return nullptr;
    found = made.release();
  }
  list.add_ref(found);
  return found;
}

void GeometryCache::release(RefCountedList &list, CacheEntry *entry) {
  if (!entry || list.index_of(entry) < 0) return;
  list.release_current();
  if (entry->ref_count < 1) delete entry;
}

ObjectPoints *GeometryCache::acquire_points(const char *name) {
  return acquire<ObjectPoints>(points_, name, read_object_points);
}
void GeometryCache::release_points(ObjectPoints *entry) { release(points_, entry); }
ObjectPolygons *GeometryCache::acquire_polygons(const char *name) {
  return acquire<ObjectPolygons>(polygons_, name, read_object_polygons);
}
void GeometryCache::release_polygons(ObjectPolygons *entry) { release(polygons_, entry); }
PolygonNormals *GeometryCache::acquire_polygon_normals(const char *name) {
  return acquire<PolygonNormals>(normals_, name, compute_polygon_normals);
}
void GeometryCache::release_polygon_normals(PolygonNormals *entry) { release(normals_, entry); }
CollisionStructure *GeometryCache::acquire_collision_structure(const char *name) {
  return acquire<CollisionStructure>(collision_, name, build_collision_structure);
}
void GeometryCache::release_collision_structure(CollisionStructure *entry) {
  release(collision_, entry);
}

int GeometryCache::entry_count() const {
  return points_.count() + polygons_.count() + normals_.count() + collision_.count();
}
