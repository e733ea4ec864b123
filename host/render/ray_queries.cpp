/*
 * Answers nearest-hit ray queries with one of two triangle structures, chosen when a scene is
 * built. RayScene::build tries Embree if asked for and otherwise fills the own hierarchy;
 * intersect uses Embree whenever embree_ is set. The default choice is a process-wide atomic, read
 * when build is called without a kind, so changing it leaves built scenes alone.
 */
#include "host/render/ray_queries.h"

#include <atomic>
#include <cmath>

#include "host/render/embree_triangles.h"

namespace {

std::atomic<int> chosen_queries(static_cast<int>(RayQueries::embree));

}  // namespace

bool embree_available() { return EmbreeTriangles::available(); }

RayQueries default_ray_queries() {
  return embree_available() ? static_cast<RayQueries>(chosen_queries.load()) : RayQueries::own;
}

void set_default_ray_queries(RayQueries queries) { chosen_queries = static_cast<int>(queries); }

// Defined here, where EmbreeTriangles is a complete type, because unique_ptr needs that to delete
// it.
RayScene::RayScene() = default;
RayScene::~RayScene() = default;
RayScene::RayScene(RayScene &&) noexcept = default;
RayScene &RayScene::operator=(RayScene &&) noexcept = default;

void RayScene::build(const std::vector<std::array<float, 3>> &points,
                     const std::vector<uint32_t> &triangles, RayQueries queries) {
  embree_.reset();
  own_ = TriangleBvh();
  // The triangles both kinds keep: in range and finite.
  std::vector<uint32_t> kept;
  size_t count = triangles.size() / 3;
  kept.reserve(count);
  for (size_t i = 0; i < count && kept.size() < TriangleBvh::kMaxTriangles; ++i) {
    bool ok = true;
    for (int c = 0; c < 3 && ok; ++c) {
      uint32_t p = triangles[3 * i + c];
      // The range test comes first, so a bad index never reaches points.
      ok = p < points.size() && std::isfinite(points[p][0]) && std::isfinite(points[p][1]) &&
           std::isfinite(points[p][2]);
    }
    // Keeps the triangle's original number, so leaving one out does not renumber the rest.
    if (ok) kept.push_back(static_cast<uint32_t>(i));
  }
  triangles_ = kept.size();
  if (queries == RayQueries::embree && embree_available()) {
    std::unique_ptr<EmbreeTriangles> embree(new EmbreeTriangles);
    // A failed Embree build falls through to the own hierarchy.
    if (embree->build(points, triangles, kept)) {
      embree_ = std::move(embree);
      return;
    }
  }
  own_.build(points, triangles);
}

bool RayScene::intersect(const float origin[3], const float direction[3], float t_min, float t_max,
                         BvhHit &hit) const {
  if (embree_) return embree_->intersect(origin, direction, t_min, t_max, hit);
  return own_.intersect(origin, direction, t_min, t_max, hit);
}
