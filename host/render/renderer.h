// The stand-in's renderer: a pinhole camera with the host's zoom factor,
// camera rays against the triangles of every object through one ray
// scene (host/render/ray_queries.h), a plain diffuse surface lit by the scene's
// lights, and colour and depth buffers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/render/ray_queries.h"

// Depth of a pixel whose ray meets nothing: far beyond the 1.29e12 that
// counts as sky.
const float kMissDepth = 1e30f;

struct RenderCamera {
  std::array<double, 3> position = {0, 0, 0};
  // Unit axes of the camera in world space.
  std::array<double, 3> right = {1, 0, 0}, up = {0, 1, 0}, forward = {0, 0, 1};
  // The image plane at this distance spans 2 units vertically and
  // 2 × width / height horizontally.
  double zoom = 3.2;
};

struct RenderLight {
  int type = 0;  // 0 distant, else a point source
  std::array<double, 3> position = {0, 0, 0};
  std::array<double, 3> direction = {0, -1, 0};  // where a distant light shines
  std::array<double, 3> colour = {1, 1, 1};
  double intensity = 1.0;
};

// One object's triangles in world space.
struct RenderMesh {
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> triangles;  // three point indices each
  std::array<float, 3> colour = {0.55f, 0.62f, 0.66f};
  int item = -1;  // the scene item the mesh belongs to (the renderer's caller's own)
  // The number of the object's polygon each triangle was cut from; when
  // empty, a triangle's own index counts.
  std::vector<int> triangle_polygons;
};

struct FrameBuffers {
  int width = 0, height = 0;
  std::vector<float> colour;  // red, green, blue per pixel, rows from the top
  std::vector<float> depth;   // along the camera's forward axis
  // Coverage per pixel, 0 where the camera ray met nothing and 255 on a
  // surface, until a pixel filter writes it.
  std::vector<unsigned char> alpha;

  void resize(int w, int h);
  // The colour as bytes (0 to 255, clamped), row by row.
  std::vector<unsigned char> bytes() const;
};

class SampleShader;

struct RenderSettings {
  std::array<float, 3> backdrop = {0.4f, 0.6f, 0.9f};
  std::array<float, 3> ambient = {0.1f, 0.1f, 0.1f};  // colour × intensity
  int threads = 1;
  // Samples across a pixel's edge: each pixel is the mean of aa x aa
  // samples on a regular grid.
  int antialiasing = 1;
  // Shades the hits of camera rays in place of the plain diffuse colour;
  // none shades every surface plainly. It is called from every rendering
  // thread at once.
  const SampleShader *shader = nullptr;
  // Called on the calling thread now and then with the stage ("render", or
  // the pixel filter at work), the rows it has done so far and the rows of
  // the frame (the last call of a stage has them all); none when empty.
  std::function<void(const char *stage, int rows_done, int rows)> progress;
};

// The scene as the renderer sees it: every mesh merged under one hierarchy,
// with smooth point normals per mesh.
class RenderScene {
 public:
  void build(const std::vector<RenderMesh> &meshes);
  // The nearest hit of a ray; false when it meets nothing.
  bool trace(const float origin[3], const float direction[3], BvhHit &hit) const {
    return rays_.intersect(origin, direction, 1e-4f, 1e30f, hit);
  }
  // The interpolated unit normal, the triangle's own unit normal and the
  // colour at a hit.
  void surface_at(const BvhHit &hit, float normal[3], float face[3], float colour[3]) const;

  // The same with the ray starting beyond t_min (further rays off a
  // surface).
  bool trace(const float origin[3], const float direction[3], float t_min, BvhHit &hit) const {
    return rays_.intersect(origin, direction, t_min, 1e30f, hit);
  }
  // The mesh (index into those given to build) of a hit, and its item.
  uint32_t mesh_of(const BvhHit &hit) const { return triangle_mesh_[hit.triangle]; }
  int item_of_mesh(uint32_t mesh) const { return mesh_items_[mesh]; }
  // The polygon of its object that a hit met.
  int polygon_of(const BvhHit &hit) const { return triangle_polygon_[hit.triangle]; }

  size_t triangle_count() const { return rays_.triangle_count(); }
  // Which ray queries answer its rays.
  RayQueries queries() const { return rays_.queries(); }

 private:
  RayScene rays_;
  std::vector<std::array<float, 3>> points_;
  std::vector<std::array<float, 3>> normals_;
  std::vector<uint32_t> triangles_;
  std::vector<uint32_t> triangle_mesh_;
  std::vector<int> triangle_polygon_;
  std::vector<std::array<float, 3>> colours_;
  std::vector<int> mesh_items_;
};

// One hit of a ray, as the renderer found it.
struct RenderHit {
  float origin[3], direction[3];  // the ray (unit direction)
  BvhHit hit;
  float point[3];
  float normal[3];  // the smooth normal, turned towards the ray's origin
  float face[3];    // the triangle's own unit normal, turned the same way
  float colour[3];  // the mesh's colour
  uint32_t mesh;
  int polygon;  // of the mesh's object
  // The pixel whose sample led to the hit (a further ray's too).
  int pixel_x = 0, pixel_y = 0;
};

// Finds the hit's point, normal and colour.
void describe_hit(const RenderScene &scene, const float origin[3], const float direction[3],
                  const BvhHit &hit, RenderHit &out);

// Plain diffuse shading of a hit: colour x (ambient + each light's cosine).
void plain_shade(const RenderHit &hit, const std::vector<RenderLight> &lights,
                 const RenderSettings &settings, float rgb[3]);

// Shades hits for the renderer (a host's surface shaders). Depth counts the
// traced rays that led to the hit (0 for a camera ray); footprint is the
// world size of one sample at the hit.
class SampleShader {
 public:
  virtual ~SampleShader() = default;
  virtual void shade(const RenderScene &scene, const RenderHit &hit, double footprint, int depth,
                     float rgb[3]) const = 0;
};

// The camera ray through the centre of pixel (x, y).
void camera_ray(const RenderCamera &camera, int width, int height, double x, double y,
                float origin[3], float direction[3]);

// Renders the whole frame into buffers (already sized).
void render_frame(const RenderScene &scene, const RenderCamera &camera,
                  const std::vector<RenderLight> &lights, const RenderSettings &settings,
                  FrameBuffers &buffers);

// Writes 8-bit RGB rows as a PNG file, through a temporary file so that
// nothing is half-written. On failure returns false with a reason.
bool write_png(const std::string &path, int width, int height,
               const std::vector<unsigned char> &rgb, std::string &error);
