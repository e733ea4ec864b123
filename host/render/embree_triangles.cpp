/*
 * Finds the nearest hit of a ray on a triangle set through Embree, when compiled with
 * OSMIRA_WITH_EMBREE; otherwise stubs report it unavailable. One device, made on first use, serves
 * every scene. build() fills a scene and keeps matching triangles and caller indices in the same
 * order, so intersect() can turn Embree's primitive number into the caller's index and recompute
 * the hit with TriangleBvh's own arithmetic. build() has to succeed before intersect() is called.
 */
#include "host/render/embree_triangles.h"

#if defined(OSMIRA_WITH_EMBREE)

#include <embree3/rtcore.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

void report_error(void *, RTCError code, const char *message) {
  std::fprintf(stderr, "osmira-host: Embree error %d: %s\n", static_cast<int>(code),
               message ? message : "");
}

// The process's one device. Embree builds each scene on its own worker
// threads (all cores); the rays are traced on the renderer's threads.
RTCDevice device() {
  // The static initialiser runs once, even with several threads calling, so a failure is
  // remembered as null and not retried.
  static RTCDevice made = [] {
    RTCDevice d = rtcNewDevice("verbose=0");
    if (!d) return d;
    rtcSetDeviceErrorFunction(d, report_error, nullptr);
    // hit_triangle takes hits from either side, so a device that culls back faces would lose some
    // of them.
    if (rtcGetDeviceProperty(d, RTC_DEVICE_PROPERTY_BACKFACE_CULLING_ENABLED) != 0 ||
        rtcGetDeviceProperty(d, RTC_DEVICE_PROPERTY_TRIANGLE_GEOMETRY_SUPPORTED) == 0) {
      rtcReleaseDevice(d);
      return RTCDevice(nullptr);
    }
    return d;
  }();
  return made;
}

}  // namespace

bool EmbreeTriangles::available() { return device() != nullptr; }

EmbreeTriangles::~EmbreeTriangles() {
  if (scene_) rtcReleaseScene(static_cast<RTCScene>(scene_));
}

// Each entry of kept must name a triangle whose corners all lie within points, as they are indexed
// here unchecked.
bool EmbreeTriangles::build(const std::vector<std::array<float, 3>> &points,
                            const std::vector<uint32_t> &triangles,
                            const std::vector<uint32_t> &kept) {
  RTCDevice d = device();
  if (!d) return false;
  RTCScene scene = rtcNewScene(d);
  if (!scene) return false;
  scene_ = scene;
  rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
  rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);
  ids_ = kept;
  if (!kept.empty()) {
    RTCGeometry geometry = rtcNewGeometry(d, RTC_GEOMETRY_TYPE_TRIANGLE);
    if (!geometry) return false;
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_MEDIUM);
    // Embree's own copies, padded as it reads them.
    float *vertices = static_cast<float *>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), points.size()));
    uint32_t *indices = static_cast<uint32_t *>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), kept.size()));
    if (!vertices || !indices) {
      rtcReleaseGeometry(geometry);
      return false;
    }
    // An array of three floats is 12 bytes, the stride given to the vertex buffer, so one copy
    // serves.
    if (!points.empty()) std::memcpy(vertices, points.data(), points.size() * 3 * sizeof(float));
    tris_.resize(kept.size());
    // Primitive i is triangle kept[i]: with kept = {0, 2, 5}, primitive 1 takes its corners from
    // triangles[6] to triangles[8].
    for (size_t i = 0; i < kept.size(); ++i) {
      const uint32_t *corner = &triangles[3 * kept[i]];
      for (int c = 0; c < 3; ++c) indices[3 * i + c] = corner[c];
      tris_[i] =
          TriangleBvh::make_triangle(points[corner[0]], points[corner[1]], points[corner[2]]);
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference once attached, so this drops only the local one.
    rtcReleaseGeometry(geometry);
  }
  rtcCommitScene(scene);
  // Catches errors raised by the calls above that return nothing.
  return rtcGetDeviceError(d) == RTC_ERROR_NONE;
}

bool EmbreeTriangles::intersect(const float origin[3], const float direction[3], float t_min,
                                float t_max, BvhHit &hit) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit query;
  query.ray.org_x = origin[0];
  query.ray.org_y = origin[1];
  query.ray.org_z = origin[2];
  query.ray.tnear = t_min;
  query.ray.dir_x = direction[0];
  query.ray.dir_y = direction[1];
  query.ray.dir_z = direction[2];
  query.ray.time = 0;
  // On a hit Embree overwrites tfar with the hit distance, which the fallback below reads.
  query.ray.tfar = t_max;
  query.ray.mask = std::numeric_limits<unsigned>::max();
  query.ray.id = 0;
  query.ray.flags = 0;
  query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(static_cast<RTCScene>(scene_), &context, &query);
  if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  hit.triangle = ids_[query.hit.primID];
  float t, u, v;
  // Embree's edge test can round differently from hit_triangle; when that rejects the hit,
  // Embree's own values stand.
  if (TriangleBvh::hit_triangle(tris_[query.hit.primID], origin, direction, t, u, v)) {
    hit.t = t;
    hit.u = u;
    hit.v = v;
  } else {
    hit.t = query.ray.tfar;
    hit.u = query.hit.u;
    hit.v = query.hit.v;
  }
  return true;
}

#else

bool EmbreeTriangles::available() { return false; }
EmbreeTriangles::~EmbreeTriangles() = default;
bool EmbreeTriangles::build(const std::vector<std::array<float, 3>> &,
                            const std::vector<uint32_t> &, const std::vector<uint32_t> &) {
  return false;
}
bool EmbreeTriangles::intersect(const float *, const float *, float, float, BvhHit &) const {
  return false;
}

#endif
