#include "host/render/bvh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "host/platform/win32/thread_shim.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const int kBins = 16;
// A range this small is built by one thread as a whole.
const uint32_t kTaskSize = 4096;
// Beyond this depth ranges are halved at the median, which bounds the
// tree's depth whatever the triangles.
const int kSahDepth = 48;
const float kInf = std::numeric_limits<float>::infinity();

struct Box {
  // The fourth lane is unused (and kept finite).
  float lo[4] = {kInf, kInf, kInf, 0};
  float hi[4] = {-kInf, -kInf, -kInf, 0};
  // Grows the box over the corners l and h (four floats each).
  void grow(const float l[4], const float h[4]) {
#if defined(__SSE2__)
    _mm_storeu_ps(lo, _mm_min_ps(_mm_loadu_ps(lo), _mm_loadu_ps(l)));
    _mm_storeu_ps(hi, _mm_max_ps(_mm_loadu_ps(hi), _mm_loadu_ps(h)));
#else
    for (int k = 0; k < 4; ++k) {
      lo[k] = l[k] < lo[k] ? l[k] : lo[k];
      hi[k] = h[k] > hi[k] ? h[k] : hi[k];
    }
#endif
  }
  void grow(const Box &b) { grow(b.lo, b.hi); }
  float area() const {
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = std::max(hi[k] - lo[k], 0.0f);
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
  }
};

struct Prim {
  Box box;
  float centre[4];
  uint32_t id;  // the triangle's place among those kept
};

// A node of the binary tree the four-wide one is made from. Its children
// are given as (tree, node) pairs: the top of the tree and each range built
// on its own are separate trees.
struct BinNode {
  Box box, centres;
  uint32_t first = 0, count = 0;  // a leaf's triangles (count > 0)
  int32_t child_tree[2] = {-1, -1};
  int32_t child[2] = {-1, -1};
  bool leaf() const { return child[0] < 0; }
};

struct Ref {
  int32_t tree, node;
};

// The build's threads, started once: run() hands out the indices of a job
// one by one from a shared counter to them and to the calling thread, and
// returns when every index is done.
class Workers {
 public:
  explicit Workers(int threads) {
    for (int t = 1; t < threads; ++t) pool_.emplace_back([this] { serve(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : pool_) thread.join();
  }
  Workers(const Workers &) = delete;
  Workers &operator=(const Workers &) = delete;

  int threads() const { return static_cast<int>(pool_.size()) + 1; }

  template <class Work>
  void run(size_t count, const Work &work) {
    if (pool_.empty() || count <= 1) {
      for (size_t i = 0; i < count; ++i) work(i);
      return;
    }
    const std::function<void(size_t)> job = work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      count_ = count;
      next_ = 0;
      busy_ = static_cast<int>(pool_.size());
      ++generation_;
    }
    wake_.notify_all();
    take(job, count);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
  }

 private:
  void take(const std::function<void(size_t)> &job, size_t count) {
    for (size_t i; (i = next_++) < count;) job(i);
  }
  void serve() {
    unsigned seen = 0;
    for (;;) {
      const std::function<void(size_t)> *job;
      size_t count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        job = job_;
        count = count_;
      }
      take(*job, count);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> pool_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)> *job_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  int busy_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
};

class Builder {
 public:
  // The ranges are ranges of `prims`, which the splits reorder.
  Builder(std::vector<Prim> &prims, Workers &workers) : prims_(prims), workers_(workers) {}

  // The box and the centroids' box of a range, on up to `threads` threads
  // (chunks of a fixed size, so the same whatever the count).
  void bounds(uint32_t first, uint32_t count, Box &box, Box &centres, int threads) const {
    size_t chunks = (count + kChunk - 1) / kChunk;
    std::vector<Box> boxes(2 * chunks);
    for_each(threads, chunks, [&](size_t c) {
      uint32_t begin = first + static_cast<uint32_t>(c * kChunk);
      uint32_t end = std::min(first + count, begin + kChunk);
      for (uint32_t i = begin; i < end; ++i) {
        const Prim &p = prims_[i];
        boxes[2 * c].grow(p.box);
        boxes[2 * c + 1].grow(p.centre, p.centre);
      }
    });
    box = centres = Box();
    for (size_t c = 0; c < chunks; ++c) {
      box.grow(boxes[2 * c]);
      centres.grow(boxes[2 * c + 1]);
    }
  }

  // Splits the range of node `index` of `tree` (its first, count, box and
  // centroids' box set), making it a leaf or giving it two children at the
  // ends of `tree`; returns false for a leaf. The triangles are binned on
  // up to `threads` threads.
  bool split(std::vector<BinNode> &tree, int32_t index, int depth, int threads) {
    const BinNode node = tree[index];
    uint32_t first = node.first, count = node.count;
    if (count <= 1) return false;
    const Box &centres = node.centres;
    float scale[3];
    bool any = false;
    // Binned along the centroids' widest axis only.
    int widest = 0;
    for (int k = 1; k < 3; ++k)
      if (centres.hi[k] - centres.lo[k] > centres.hi[widest] - centres.lo[widest]) widest = k;
    for (int k = 0; k < 3; ++k) {
      float extent = centres.hi[k] - centres.lo[k];
      scale[k] = k == widest && extent > 0 ? kBins / extent : 0;
      any = any || scale[k] > 0;
    }
    int axis = -1;
    uint32_t split_bin = 0;
    float best = kInf;
    Bins bins;
    if (any) {
      // Every axis binned in one pass, chunk by chunk; the chunks' bins are
      // merged by bounds and counts, which any order gives alike.
      size_t chunks = (count + kChunk - 1) / kChunk;
      if (chunks == 1 || threads <= 1) {
        bin(first, count, centres, scale, bins);
      } else {
        std::vector<Bins> parts(chunks);
        for_each(threads, chunks, [&](size_t c) {
          uint32_t begin = first + static_cast<uint32_t>(c * kChunk);
          bin(begin, std::min(first + count - begin, kChunk), centres, scale, parts[c]);
        });
        for (const Bins &part : parts)
          for (int k = 0; k < 3; ++k)
            for (int b = 0; b < kBins; ++b) {
              bins.box[k][b].grow(part.box[k][b]);
              bins.count[k][b] += part.count[k][b];
            }
      }
      for (int k = 0; k < 3; ++k) {
        if (!(scale[k] > 0)) continue;
        // The cost of each split from the right, then from the left.
        float right_cost[kBins];
        Box right;
        uint32_t right_count = 0;
        for (int b = kBins - 1; b > 0; --b) {
          right.grow(bins.box[k][b]);
          right_count += bins.count[k][b];
          right_cost[b] = right.area() * right_count;
        }
        Box left;
        uint32_t left_count = 0;
        for (int b = 0; b + 1 < kBins; ++b) {
          left.grow(bins.box[k][b]);
          left_count += bins.count[k][b];
          if (left_count == 0 || left_count == count) continue;
          float cost = left.area() * left_count + right_cost[b + 1];
          if (cost < best) {
            best = cost;
            axis = k;
            split_bin = static_cast<uint32_t>(b + 1);
          }
        }
      }
    }
    float area = node.box.area();
    bool median = depth >= kSahDepth || axis < 0;
    if (!median && count <= TriangleBvh::kMaxLeaf && area * count <= area + best) return false;
    if (median && count <= TriangleBvh::kMaxLeaf) return false;
    uint32_t half;
    BinNode children[2];
    if (median) {
      // Halves at the median centroid of the widest axis (or as they lie
      // when the centroids coincide).
      half = count / 2;
      int widest = 0;
      for (int k = 1; k < 3; ++k)
        if (centres.hi[k] - centres.lo[k] > centres.hi[widest] - centres.lo[widest]) widest = k;
      if (centres.hi[widest] > centres.lo[widest])
        std::nth_element(prims_.begin() + first, prims_.begin() + first + half,
                         prims_.begin() + first + count, [&](const Prim &a, const Prim &b) {
                           float ca = a.centre[widest], cb = b.centre[widest];
                           return ca < cb || (ca == cb && a.id < b.id);
                         });
      bounds(first, half, children[0].box, children[0].centres, threads);
      bounds(first + half, count - half, children[1].box, children[1].centres, threads);
    } else {
      float lo = centres.lo[axis], at = scale[axis];
      auto middle = std::partition(
          prims_.begin() + first, prims_.begin() + first + count, [&](const Prim &p) {
            return static_cast<uint32_t>(bin_of(p.centre[axis], lo, at)) < split_bin;
          });
      half = static_cast<uint32_t>(middle - (prims_.begin() + first));
      for (uint32_t b = 0; b < static_cast<uint32_t>(kBins); ++b)
        children[b < split_bin ? 0 : 1].box.grow(bins.box[axis][b]);
      for (int c = 0; c < 2; ++c) {
        uint32_t begin = c == 0 ? first : first + half, end = c == 0 ? first + half : first + count;
        for (uint32_t i = begin; i < end; ++i)
          children[c].centres.grow(prims_[i].centre, prims_[i].centre);
      }
    }
    children[0].first = first;
    children[0].count = half;
    children[1].first = first + half;
    children[1].count = count - half;
    int32_t left = static_cast<int32_t>(tree.size());
    tree.push_back(children[0]);
    tree.push_back(children[1]);
    tree[index].child[0] = left;
    tree[index].child[1] = left + 1;
    return true;
  }

  // Builds the whole range of node 0 of `tree` on this thread.
  void build_all(std::vector<BinNode> &tree, int32_t self, int depth_offset) {
    struct Pending {
      int32_t node;
      int depth;
    };
    std::vector<Pending> stack = {{0, depth_offset}};
    while (!stack.empty()) {
      Pending p = stack.back();
      stack.pop_back();
      if (!split(tree, p.node, p.depth, 1)) continue;
      BinNode &n = tree[p.node];
      n.child_tree[0] = n.child_tree[1] = self;
      stack.push_back({n.child[1], p.depth + 1});
      stack.push_back({n.child[0], p.depth + 1});
    }
  }

 private:
  static constexpr uint32_t kChunk = 16384;

  // Work on the build's threads, or on this one alone.
  template <class Work>
  void for_each(int threads, size_t count, const Work &work) const {
    if (threads > 1) {
      workers_.run(count, work);
    } else {
      for (size_t i = 0; i < count; ++i) work(i);
    }
  }
  struct Bins {
    Box box[3][kBins];
    uint32_t count[3][kBins] = {};
  };

  static int bin_of(float c, float lo, float scale) {
    int b = static_cast<int>((c - lo) * scale);
    return b < 0 ? 0 : (b >= kBins ? kBins - 1 : b);
  }

  void bin(uint32_t first, uint32_t count, const Box &centres, const float scale[3],
           Bins &out) const {
    for (uint32_t i = first; i < first + count; ++i) {
      const Prim &p = prims_[i];
      for (int k = 0; k < 3; ++k) {
        if (!(scale[k] > 0)) continue;
        int b = bin_of(p.centre[k], centres.lo[k], scale[k]);
        out.box[k][b].grow(p.box);
        ++out.count[k][b];
      }
    }
  }

  std::vector<Prim> &prims_;
  Workers &workers_;
};

// Turns the binary tree into four-wide nodes: each node takes its two
// children, and opens the inner child of the largest surface area until it
// has four.
class Collapser {
 public:
  Collapser(const std::vector<std::vector<BinNode>> &trees, std::vector<TriangleBvh::Node> &out)
      : trees_(trees), out_(out) {}

  const BinNode &at(Ref r) const { return trees_[r.tree][r.node]; }

  uint32_t reference(Ref r) {
    const BinNode &n = at(r);
    if (n.leaf()) return TriangleBvh::kLeaf | (n.first << TriangleBvh::kCountBits) | (n.count - 1);
    return emit(r);
  }

 private:
  uint32_t emit(Ref r) {
    uint32_t index = static_cast<uint32_t>(out_.size());
    out_.emplace_back();
    Ref children[4];
    int count = 0;
    const BinNode &n = at(r);
    for (int c = 0; c < 2; ++c) children[count++] = {n.child_tree[c], n.child[c]};
    while (count < 4) {
      int open = -1;
      float largest = -1;
      for (int c = 0; c < count; ++c) {
        const BinNode &child = at(children[c]);
        if (!child.leaf() && child.box.area() > largest) {
          largest = child.box.area();
          open = c;
        }
      }
      if (open < 0) break;
      const BinNode &opened = at(children[open]);
      Ref a = {opened.child_tree[0], opened.child[0]}, b = {opened.child_tree[1], opened.child[1]};
      for (int c = count; c > open + 1; --c) children[c] = children[c - 1];
      children[open] = a;
      children[open + 1] = b;
      ++count;
    }
    uint32_t refs[4];
    for (int c = 0; c < count; ++c) refs[c] = reference(children[c]);
    TriangleBvh::Node &node = out_[index];
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 3; ++k) {
        node.lo[k][c] = c < count ? at(children[c]).box.lo[k] : kInf;
        node.hi[k][c] = c < count ? at(children[c]).box.hi[k] : -kInf;
      }
      node.child[c] = c < count ? refs[c] : 0;
    }
    node.count = static_cast<uint32_t>(count);
    return index;
  }

  const std::vector<std::vector<BinNode>> &trees_;
  std::vector<TriangleBvh::Node> &out_;
};

}  // namespace

void TriangleBvh::build(const std::vector<std::array<float, 3>> &points,
                        const std::vector<uint32_t> &triangles, int threads) {
  nodes_.clear();
  tris_.clear();
  ids_.clear();
  root_ = 0;
  size_t count = triangles.size() / 3;
  std::vector<Prim> prims;
  std::vector<uint32_t> kept;
  prims.reserve(count);
  kept.reserve(count);
  for (size_t i = 0; i < count && kept.size() < kMaxTriangles; ++i) {
    uint32_t a = triangles[3 * i], b = triangles[3 * i + 1], c = triangles[3 * i + 2];
    if (a >= points.size() || b >= points.size() || c >= points.size()) continue;
    Prim p;
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      float x = points[a][k], y = points[b][k], z = points[c][k];
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) finite = false;
      p.box.lo[k] = std::min(x, std::min(y, z));
      p.box.hi[k] = std::max(x, std::max(y, z));
      p.centre[k] = 0.5f * (p.box.lo[k] + p.box.hi[k]);
    }
    p.box.lo[3] = p.box.hi[3] = p.centre[3] = 0;
    if (!finite) continue;
    p.id = static_cast<uint32_t>(prims.size());
    prims.push_back(p);
    kept.push_back(static_cast<uint32_t>(i));
  }
  if (kept.empty()) return;
  // A thread for every 8192 triangles at most: a small scene is not worth
  // more (nor asking for the core count).
  size_t most = 1 + prims.size() / 8192;
  if (threads <= 0 && most > 1) {
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<int>(cores);
  }
  threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), most));
  Workers workers(threads);
  Builder builder(prims, workers);

  // The top of the tree, level by level, each level's ranges side by side,
  // down to ranges of at most kTaskSize triangles; those are built as
  // whole trees of their own, side by side. Which ranges are split where
  // depends only on the triangles, so the tree is the same on any number
  // of threads.
  std::vector<std::vector<BinNode>> trees(1);
  std::vector<BinNode> &top = trees[0];
  top.emplace_back();
  top[0].first = 0;
  top[0].count = static_cast<uint32_t>(prims.size());
  builder.bounds(0, top[0].count, top[0].box, top[0].centres, threads);
  std::vector<int32_t> level = {0}, tasks;
  for (int depth = 0; !level.empty(); ++depth) {
    std::vector<int32_t> large;
    for (int32_t node : level) (top[node].count > kTaskSize ? large : tasks).push_back(node);
    // Each range splits into children of its own, which are then added
    // one pair after another in level order. Few ranges are split one
    // after another, each binned on every thread; many side by side.
    std::vector<std::vector<BinNode>> parts(large.size());
    std::vector<char> split(large.size(), 0);
    auto split_one = [&](size_t i, int binning) {
      parts[i] = {top[large[i]]};
      split[i] = builder.split(parts[i], 0, depth, binning);
    };
    if (large.size() * 2 < static_cast<size_t>(threads)) {
      for (size_t i = 0; i < large.size(); ++i) split_one(i, threads);
    } else {
      workers.run(large.size(), [&](size_t i) { split_one(i, 1); });
    }
    std::vector<int32_t> next;
    for (size_t i = 0; i < large.size(); ++i) {
      BinNode &node = top[large[i]];
      node = parts[i][0];
      if (!split[i]) continue;
      for (int c = 0; c < 2; ++c) {
        int32_t child = static_cast<int32_t>(top.size());
        top.push_back(parts[i][1 + c]);
        top[large[i]].child[c] = child;
        top[large[i]].child_tree[c] = 0;
        next.push_back(child);
      }
    }
    level.swap(next);
  }
  // The ranges built whole: each node of the top that is still to be
  // built becomes the root of a tree of its own.
  std::vector<int> depths(tasks.size(), 0);
  {
    std::vector<int> node_depth(top.size(), 0);
    for (size_t i = 0; i < top.size(); ++i)
      if (!top[i].leaf())
        for (int c = 0; c < 2; ++c) node_depth[top[i].child[c]] = node_depth[i] + 1;
    for (size_t i = 0; i < tasks.size(); ++i) depths[i] = node_depth[tasks[i]];
  }
  trees.resize(1 + tasks.size());
  for (size_t i = 0; i < tasks.size(); ++i) trees[1 + i] = {trees[0][tasks[i]]};
  workers.run(tasks.size(), [&](size_t i) {
    builder.build_all(trees[1 + i], static_cast<int32_t>(1 + i), depths[i]);
  });
  // The top's node of each such range hands on to its tree's root.
  for (size_t i = 0; i < tasks.size(); ++i) {
    BinNode &at_top = trees[0][tasks[i]];
    const BinNode &root = trees[1 + i][0];
    if (root.leaf()) continue;
    for (int c = 0; c < 2; ++c) {
      at_top.child_tree[c] = static_cast<int32_t>(1 + i);
      at_top.child[c] = root.child[c];
    }
  }

  const BinNode &root = trees[0][0];
  for (int k = 0; k < 3; ++k) {
    lo_[k] = root.box.lo[k];
    hi_[k] = root.box.hi[k];
  }
  nodes_.reserve(prims.size() / 2 + 1);
  Collapser collapse(trees, nodes_);
  root_ = collapse.reference({0, 0});

  tris_.resize(prims.size());
  ids_.resize(prims.size());
  workers.run((prims.size() + 65535) / 65536, [&](size_t chunk) {
    size_t end = std::min(prims.size(), (chunk + 1) * 65536);
    for (size_t i = chunk * 65536; i < end; ++i) {
      uint32_t source = kept[prims[i].id];
      const std::array<float, 3> &a = points[triangles[3 * source]];
      const std::array<float, 3> &b = points[triangles[3 * source + 1]];
      const std::array<float, 3> &c = points[triangles[3 * source + 2]];
      tris_[i] = make_triangle(a, b, c);
      ids_[i] = source;
    }
  });
}

bool TriangleBvh::hit_triangle(const Tri &t, const float origin[3], const float direction[3],
                               float &distance, float &u, float &v) {
  // How far outside its edges (in its barycentric coordinates) a triangle
  // still takes a hit: a little more than the rounding of the coordinates,
  // so that a ray along an edge the triangles share meets one of them and
  // is not lost between the two.
  const float edge = 1e-5f;
  float p[3] = {direction[1] * t.e2[2] - direction[2] * t.e2[1],
                direction[2] * t.e2[0] - direction[0] * t.e2[2],
                direction[0] * t.e2[1] - direction[1] * t.e2[0]};
  float det = t.e1[0] * p[0] + t.e1[1] * p[1] + t.e1[2] * p[2];
  if (std::fabs(det) < 1e-20f) return false;
  float inv_det = 1.0f / det;
  float s[3] = {origin[0] - t.p0[0], origin[1] - t.p0[1], origin[2] - t.p0[2]};
  u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv_det;
  if (u < -edge || u > 1 + edge) return false;
  float q[3] = {s[1] * t.e1[2] - s[2] * t.e1[1], s[2] * t.e1[0] - s[0] * t.e1[2],
                s[0] * t.e1[1] - s[1] * t.e1[0]};
  v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * inv_det;
  if (v < -edge || u + v > 1 + edge) return false;
  distance = (t.e2[0] * q[0] + t.e2[1] * q[1] + t.e2[2] * q[2]) * inv_det;
  return true;
}

TriangleBvh::Tri TriangleBvh::make_triangle(const std::array<float, 3> &a,
                                            const std::array<float, 3> &b,
                                            const std::array<float, 3> &c) {
  Tri t;
  for (int k = 0; k < 3; ++k) {
    t.p0[k] = a[k];
    t.e1[k] = b[k] - a[k];
    t.e2[k] = c[k] - a[k];
  }
  return t;
}

bool TriangleBvh::intersect(const float origin[3], const float direction[3], float t_min,
                            float t_max, BvhHit &hit) const {
  if (tris_.empty()) return false;
  float inverse[3];
  for (int k = 0; k < 3; ++k)
    inverse[k] = direction[k] != 0 ? 1.0f / direction[k] : std::copysign(kInf, direction[k]);
  // The slab test: the entry distance into a box, or infinity for a miss.
  // A NaN (zero direction on a face) keeps the interval as it is.
  {
    float t0 = t_min, t1 = t_max;
    for (int k = 0; k < 3; ++k) {
      float a = (lo_[k] - origin[k]) * inverse[k];
      float b = (hi_[k] - origin[k]) * inverse[k];
      if (a > b) std::swap(a, b);
      t0 = a > t0 ? a : t0;
      t1 = b < t1 ? b : t1;
    }
    if (!(t0 <= t1)) return false;
  }
  bool found = false;
  float best = t_max;
  struct Entry {
    uint32_t ref;
    float t;
  };
  Entry stack[kStackSize];
  int top = 0;
  // The entry at hand; the nearest child hit goes on without a push.
  Entry e = {root_, t_min};
#if defined(__SSE2__)
  const __m128 o[3] = {_mm_set1_ps(origin[0]), _mm_set1_ps(origin[1]), _mm_set1_ps(origin[2])};
  const __m128 inv[3] = {_mm_set1_ps(inverse[0]), _mm_set1_ps(inverse[1]), _mm_set1_ps(inverse[2])};
  const __m128 near = _mm_set1_ps(t_min);
#endif
  for (;;) {
    if (e.t > best) {
      if (top == 0) break;
      e = stack[--top];
      continue;
    }
    if (e.ref & kLeaf) {
      uint32_t first = (e.ref & ~kLeaf) >> kCountBits, n = (e.ref & (kMaxLeaf - 1)) + 1;
      for (uint32_t i = first; i < first + n; ++i) {
        float d, u, v;
        if (!hit_triangle(tris_[i], origin, direction, d, u, v)) continue;
        if (d > t_min && d < best) {
          best = d;
          hit.t = d;
          hit.u = u;
          hit.v = v;
          hit.triangle = ids_[i];
          found = true;
        }
      }
      if (top == 0) break;
      e = stack[--top];
      continue;
    }
    const Node &node = nodes_[e.ref];
    // Each child's box is tested once, here; what is pushed carries its
    // entry distance.
    float entry[4];
    int mask;
#if defined(__SSE2__)
    {
      __m128 t0 = near, t1 = _mm_set1_ps(best);
      for (int k = 0; k < 3; ++k) {
        __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(node.lo[k]), o[k]), inv[k]);
        __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(node.hi[k]), o[k]), inv[k]);
        __m128 lo = _mm_min_ps(b, a), hi = _mm_max_ps(a, b);
        t0 = _mm_max_ps(lo, t0);
        t1 = _mm_min_ps(hi, t1);
      }
      _mm_storeu_ps(entry, t0);
      mask = _mm_movemask_ps(_mm_cmple_ps(t0, t1));
    }
#else
    mask = 0;
    for (int c = 0; c < 4; ++c) {
      float t0 = t_min, t1 = best;
      for (int k = 0; k < 3; ++k) {
        float a = (node.lo[k][c] - origin[k]) * inverse[k];
        float b = (node.hi[k][c] - origin[k]) * inverse[k];
        if (a > b) std::swap(a, b);
        t0 = a > t0 ? a : t0;
        t1 = b < t1 ? b : t1;
      }
      entry[c] = t0;
      if (t0 <= t1) mask |= 1 << c;
    }
#endif
    mask &= (1 << node.count) - 1;
    // The nearest child is pushed last, to be taken first.
    Entry hits[4];
    int n = 0;
    for (int c = 0; c < 4; ++c) {
      if (!(mask & (1 << c))) continue;
      Entry h = {node.child[c], entry[c]};
      int j = n++;
      while (j > 0 && hits[j - 1].t < h.t) {
        hits[j] = hits[j - 1];
        --j;
      }
      hits[j] = h;
    }
    if (n == 0 || top + n > kStackSize) {  // (deeper than any tree this builder makes)
      if (top == 0) break;
      e = stack[--top];
      continue;
    }
    for (int j = 0; j + 1 < n; ++j) stack[top++] = hits[j];
    e = hits[n - 1];
  }
  return found;
}
