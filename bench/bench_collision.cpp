// The object geometry cache's collision tree: the time and the heap peak of
// building it from an object file, on random triangles that cut through
// each other and on five overlapping spheres.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "host/scene/lwob.h"
#include "plugins/geometry/geometry_cache.h"

// Every allocation carries its size in front of it, so that the live heap
// and its peak can be followed.
namespace {
// Times building collision trees from object files and reports their node count and heap peak. The
// global new and delete are replaced by versions that keep a running total of live bytes and its
// highest value; direct malloc calls are not counted. build_tree writes a mesh to a temporary
// file, then in each iteration resets the peak, acquires the tree from geometry_cache, counts its
// nodes and releases it. The totals are atomic, so allocations from several threads can be added
// up together.
std::atomic<size_t> live_bytes(0), peak_bytes(0);
// Larger than the size_t it stores, so that the pointer handed out keeps the 16-byte alignment
// usual for malloc on 64-bit systems.
constexpr size_t kHeader = 16;

void *counted_alloc(size_t size) {
  void *block = std::malloc(size + kHeader);
  if (!block) return nullptr;
  *static_cast<size_t *>(block) = size;
  const size_t now = live_bytes += size;
  size_t peak = peak_bytes.load();
  // Raises the peak without a lock. A failed exchange reloads peak, so the loop tries again, or
  // ends once another thread has stored a value at least as high.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char *>(block) + kHeader;
}

void counted_free(void *p) {
  // Deleting null is allowed, and stepping back from null to a header would not be.
  if (!p) return;
  void *block = static_cast<char *>(p) - kHeader;
  live_bytes -= *static_cast<size_t *>(block);
  std::free(block);
}
}  // namespace

// The replaced forms of new and delete must stay together: a block from here starts 16 bytes
// before its pointer, so passing that pointer straight to free would be invalid.
void *operator new(size_t size) {
  void *p = counted_alloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return counted_alloc(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return counted_alloc(size); }
void operator delete(void *p) noexcept { counted_free(p); }
void operator delete[](void *p) noexcept { counted_free(p); }
void operator delete(void *p, size_t) noexcept { counted_free(p); }
void operator delete[](void *p, size_t) noexcept { counted_free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { counted_free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { counted_free(p); }

namespace {

ObjectMesh random_triangles(int count) {
  // The fixed seed gives the same triangles on each run, so timings can be compared. The braces
  // below also fix the order in which the three coordinates are drawn.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  ObjectMesh mesh;
  for (int t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) mesh.points.push_back({unit(random), unit(random), unit(random)});
    // Triangles share no points: triangle 2 uses points 6, 7 and 8.
    const int base = 3 * t;
    mesh.polygons.push_back({base, base + 1, base + 2});
  }
  return mesh;
}

// Five spheres of 40 x 36 quads each, their centres 0.6 radii apart on a
// line, so that each cuts through its neighbours.
ObjectMesh overlapping_spheres() {
  const int around = 40, down = 36;
  const double pi = 3.14159265358979323846;
  ObjectMesh mesh;
  // Each sphere has 37 rows of 40 points and 36 * 40 = 1,440 quads, so the mesh has 7,200. The end
  // rows shrink to the poles, where the quads are in effect triangles.
  for (int s = 0; s < 5; ++s) {
    const int base = static_cast<int>(mesh.points.size());
    for (int j = 0; j <= down; ++j) {
      const double v = pi * j / down;
      for (int i = 0; i < around; ++i) {
        const double u = 2.0 * pi * i / around;
        mesh.points.push_back({static_cast<float>(0.6 * s + std::sin(v) * std::cos(u)),
                               static_cast<float>(std::cos(v)),
                               static_cast<float>(std::sin(v) * std::sin(u))});
      }
    }
    for (int j = 0; j < down; ++j)
      for (int i = 0; i < around; ++i) {
        // The remainder joins the last column to the first: for i = 39, b is column 0 of the same
        // row. Adding around moves one row on.
        const int a = base + j * around + i, b = base + j * around + (i + 1) % around;
        mesh.polygons.push_back({a, b, b + around, a + around});
      }
  }
  return mesh;
}

// Walks with its own stack instead of recursion, so a deep, lopsided tree cannot exhaust the call
// stack. A null root gives 0.
int count_nodes(const CollisionBspNode *root) {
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

void build_tree(benchmark::State &state, const ObjectMesh &mesh, const char *tag) {
  const std::string file = "/tmp/bench_collision_" + std::to_string(getpid()) + "_" + tag + ".lwo";
  {
    const std::vector<unsigned char> bytes = make_lwob(mesh);
    std::FILE *f = std::fopen(file.c_str(), "wb");
    if (!f) {
      state.SkipWithError("cannot write the object file");
      return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  int nodes = 0;
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = live_bytes.load();
    // Starting the peak at the current live total makes the later difference the extra heap of
    // this iteration alone: 10 MB live before and a peak of 34 MB give 24 MB.
    peak_bytes = before;
    CollisionStructure *tree = geometry_cache.acquire_collision_structure(file.c_str());
    if (!tree) {
      state.SkipWithError("no collision structure");
      break;
    }
    nodes = count_nodes(tree->root);
    // The release and the node count fall within the timed part along with the acquire.
    geometry_cache.release_collision_structure(tree);
    peak = peak_bytes.load() - before;
  }
  std::remove(file.c_str());
  state.counters["polygons"] = static_cast<double>(mesh.polygons.size());
  state.counters["nodes"] = nodes;
  state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void BM_RandomTriangles(benchmark::State &state) {
  build_tree(state, random_triangles(static_cast<int>(state.range(0))), "random");
}
BENCHMARK(BM_RandomTriangles)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

void BM_OverlappingSpheres(benchmark::State &state) {
  build_tree(state, overlapping_spheres(), "spheres");
}
BENCHMARK(BM_OverlappingSpheres)->Unit(benchmark::kMillisecond);

}  // namespace
