/*
 * Turns meshes into a ray-traced picture and writes it as a PNG. RenderScene::build joins the
 * meshes into shared lists of points, triangles and smooth normals. render_frame then hands bands
 * of rows to shade_rows, which makes rays with camera_ray, completes hits with describe_hit and
 * colours them with the settings' shader or plain_shade. The scene is only read while rendering,
 * and pixels are written by their own index, so separate bands need no lock. FrameBuffers::resize
 * must have sized the buffers beforehand.
 */
#include "host/render/renderer.h"

#include "host/platform/png_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "host/platform/win32/thread_shim.h"

#include "host/platform/output_file.h"
#include "host/render/row_bands.h"
#include "host/render/vector3.h"

namespace {

void normalise(float v[3]) { vec3_normalise(v); }

// A pixel's colour is the mean of its aa * aa samples, its depth comes from one sample, and its
// alpha is set if any sample hit something.
void shade_rows(const RenderScene &scene, const RenderCamera &camera,
                const std::vector<RenderLight> &lights, const RenderSettings &settings,
                FrameBuffers &buffers, int row_begin, int row_end) {
  float forward[3] = {float(camera.forward[0]), float(camera.forward[1]), float(camera.forward[2])};
  const int aa = std::max(1, std::min(settings.antialiasing, 16));
  // With 4 samples a side this is 1, and with 1 it is 0. An even count has no exact middle, so the
  // one before it is taken.
  const int centre = (aa - 1) / 2;  // the sample whose depth the pixel keeps
  // The world size of one sample at unit distance.
  const double sample_angle = 2.0 / (buffers.height * std::max(camera.zoom, 1e-6) * aa);
  for (int y = row_begin; y < row_end; ++y) {
    for (int x = 0; x < buffers.width; ++x) {
      size_t pixel = static_cast<size_t>(y) * buffers.width + x;
      float sum[3] = {0, 0, 0};
      float depth = kMissDepth;
      bool covered = false;
      for (int sy = 0; sy < aa; ++sy)
        for (int sx = 0; sx < aa; ++sx) {
          float origin[3], direction[3], rgb[3];
          // Samples sit in the middle of equal cells: with aa = 2 they fall at 0.25 and 0.75 of
          // the pixel.
          camera_ray(camera, buffers.width, buffers.height, x + (sx + 0.5) / aa,
                     y + (sy + 0.5) / aa, origin, direction);
          BvhHit hit;
          float sample_depth = kMissDepth;
          if (!scene.trace(origin, direction, hit)) {
            for (int k = 0; k < 3; ++k) rgb[k] = settings.backdrop[k];
          } else {
            // Projects the ray's length onto the camera's forward axis, so a flat wall facing the
            // camera has one depth across the picture. With t = 10 and a dot product of 0.8 the
            // depth is 8.
            sample_depth = hit.t * (direction[0] * forward[0] + direction[1] * forward[1] +
                                    direction[2] * forward[2]);
            RenderHit h;
            describe_hit(scene, origin, direction, hit, h);
            h.pixel_x = x, h.pixel_y = y;
            // The third argument is a sample's width at the hit. With height 500, zoom 2 and aa 2,
            // sample_angle is 2 / (500 * 2 * 2) = 0.001, so a hit at t = 50 gets 0.05.
            if (settings.shader)
              settings.shader->shade(scene, h, hit.t * sample_angle, 0, rgb);
            else
              plain_shade(h, lights, settings, rgb);
          }
          if (sample_depth != kMissDepth) covered = true;
          // Depth is not averaged, since a mean across an edge would lie on neither surface. A
          // pixel can therefore be covered and still keep kMissDepth.
          if (sx == centre && sy == centre) depth = sample_depth;
          for (int k = 0; k < 3; ++k) sum[k] += rgb[k];
        }
      float *out = &buffers.colour[3 * pixel];
      for (int k = 0; k < 3; ++k) out[k] = sum[k] / float(aa * aa);
      buffers.depth[pixel] = depth;
      // Written only for covered pixels; the others keep the 0 that resize put there.
      if (covered) buffers.alpha[pixel] = 255;
    }
  }
}

}  // namespace

void describe_hit(const RenderScene &scene, const float origin[3], const float direction[3],
                  const BvhHit &hit, RenderHit &out) {
  for (int k = 0; k < 3; ++k) {
    out.origin[k] = origin[k];
    out.direction[k] = direction[k];
    out.point[k] = origin[k] + hit.t * direction[k];
  }
  out.hit = hit;
  out.mesh = scene.mesh_of(hit);
  out.polygon = scene.polygon_of(hit);
  float *face = out.face;
  scene.surface_at(hit, out.normal, face, out.colour);
  // Both faces are lit: the face turns towards the viewer, and the smooth
  // normal to the face's side.
  if (face[0] * direction[0] + face[1] * direction[1] + face[2] * direction[2] > 0)
    for (int k = 0; k < 3; ++k) face[k] = -face[k];
  // Must follow the turning of the face, since the smooth normal is compared with the side the
  // viewer sees.
  if (out.normal[0] * face[0] + out.normal[1] * face[1] + out.normal[2] * face[2] < 0)
    for (float &n : out.normal) n = -n;
}

// Adds each light by the cosine at the smooth normal, with no shadow rays and no falloff with
// distance. The sum may exceed 1; FrameBuffers::bytes clamps it later.
void plain_shade(const RenderHit &hit, const std::vector<RenderLight> &lights,
                 const RenderSettings &settings, float rgb[3]) {
  float light[3] = {settings.ambient[0], settings.ambient[1], settings.ambient[2]};
  for (const RenderLight &l : lights) {
    float to[3];
    // Type 0 shines along one direction, reversed here to point at the light. Every other type is
    // treated as a point at its position.
    if (l.type == 0) {
      for (int k = 0; k < 3; ++k) to[k] = float(-l.direction[k]);
    } else {
      for (int k = 0; k < 3; ++k) to[k] = float(l.position[k]) - hit.point[k];
    }
    normalise(to);
    float cosine = hit.normal[0] * to[0] + hit.normal[1] * to[1] + hit.normal[2] * to[2];
    if (cosine <= 0) continue;
    // Intensity 2, colour 0.5 and cosine 0.6 add 2 * 0.5 * 0.6 = 0.6.
    for (int k = 0; k < 3; ++k) light[k] += float(l.intensity * l.colour[k]) * cosine;
  }
  for (int k = 0; k < 3; ++k) rgb[k] = hit.colour[k] * light[k];
}

// assign overwrites every element even when the size is unchanged, so nothing of the previous
// frame remains.
void FrameBuffers::resize(int w, int h) {
  width = w;
  height = h;
  colour.assign(static_cast<size_t>(w) * h * 3, 0.0f);
  depth.assign(static_cast<size_t>(w) * h, kMissDepth);
  alpha.assign(static_cast<size_t>(w) * h, 0);
}

std::vector<unsigned char> FrameBuffers::bytes() const {
  std::vector<unsigned char> out(colour.size());
  for (size_t i = 0; i < colour.size(); ++i) {
    float c = colour[i];
    c = c > 1 ? 1 : (c > 0 ? c : 0);  // a NaN becomes 0
    // Rounds to nearest, so 0.5 becomes 127.5 and then 128.
    out[i] = static_cast<unsigned char>(std::lround(c * 255.0f));
  }
  return out;
}

void RenderScene::build(const std::vector<RenderMesh> &meshes) {
  points_.clear();
  normals_.clear();
  triangles_.clear();
  triangle_mesh_.clear();
  triangle_polygon_.clear();
  colours_.clear();
  mesh_items_.clear();
  for (size_t m = 0; m < meshes.size(); ++m) {
    const RenderMesh &mesh = meshes[m];
    // Mesh indices are shifted by the points already stored: after a mesh of 100 points, the next
    // one's index 5 becomes 105.
    uint32_t base = static_cast<uint32_t>(points_.size());
    points_.insert(points_.end(), mesh.points.begin(), mesh.points.end());
    normals_.resize(points_.size(), {0, 0, 0});
    colours_.push_back(mesh.colour);
    mesh_items_.push_back(mesh.item);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
      uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
      // Checked against the mesh's own points before the shift; afterwards a bad index could land
      // in another mesh.
      if (a >= mesh.points.size() || b >= mesh.points.size() || c >= mesh.points.size()) continue;
      a += base, b += base, c += base;
      triangles_.insert(triangles_.end(), {a, b, c});
      triangle_mesh_.push_back(static_cast<uint32_t>(m));
      // Counts the skipped triangles too, so it stays in step with the mesh's polygon table.
      // Without an entry there, the triangle's own number serves as its polygon.
      size_t index = t / 3;
      triangle_polygon_.push_back(index < mesh.triangle_polygons.size()
                                      ? mesh.triangle_polygons[index]
                                      : static_cast<int>(index));
      // Area-weighted face normal added to each corner.
      const auto &p = points_[a], &q = points_[b], &r = points_[c];
      float e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
      float e2[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
      float n[3];
      vec3_cross(e1, e2, n);
      // The triangle is already listed, which keeps the per-triangle lists in step. Only its share
      // of the normals is dropped, as a NaN would spread to every triangle using the same corners.
      if (!std::isfinite(n[0] + n[1] + n[2])) continue;
      for (uint32_t corner : {a, b, c})
        for (int k = 0; k < 3; ++k) normals_[corner][k] += n[k];
    }
  }
  for (auto &n : normals_) normalise(n.data());
  // Comes after the lists are complete, because surface_at uses a hit's triangle number as an
  // index into triangles_.
  rays_.build(points_, triangles_);
}

void RenderScene::surface_at(const BvhHit &hit, float normal[3], float face[3],
                             float colour[3]) const {
  const uint32_t *corner = &triangles_[3 * hit.triangle];
  const auto &p = points_[corner[0]], &q = points_[corner[1]], &r = points_[corner[2]];
  float e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  float e2[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  vec3_cross(e1, e2, face);
  normalise(face);
  // The weight of the first corner: u = 0.2 and v = 0.3 leave 0.5, so the three weights add up to
  // 1.
  float w0 = 1 - hit.u - hit.v;
  for (int k = 0; k < 3; ++k)
    normal[k] = w0 * normals_[corner[0]][k] + hit.u * normals_[corner[1]][k] +
                hit.v * normals_[corner[2]][k];
  float length2 = vec3_dot(normal, normal);
  // Opposed face normals can cancel at a corner. Written as a negated test so that a NaN length
  // takes this branch too.
  if (!(length2 > 1e-12f))
    for (int k = 0; k < 3; ++k) normal[k] = face[k];  // degenerate: the face's own
  normalise(normal);
  const std::array<float, 3> &c = colours_[triangle_mesh_[hit.triangle]];
  for (int k = 0; k < 3; ++k) colour[k] = c[k];
}

void camera_ray(const RenderCamera &camera, int width, int height, double x, double y,
                float origin[3], float direction[3]) {
  double aspect = static_cast<double>(width) / height;
  // At 200 by 100 the aspect is 2, so x runs from -2 at the left edge through 0 at x = 100 to 2 at
  // the right. y runs from 1 at the top to -1, because rows count downwards.
  double sx = (2.0 * x / width - 1.0) * aspect;
  double sy = 1.0 - 2.0 * y / height;
  double d[3];
  for (int k = 0; k < 3; ++k)
    d[k] = sx * camera.right[k] + sy * camera.up[k] + camera.zoom * camera.forward[k];
  // The direction is scaled to unit length, so a hit's t is a distance in world units. A larger
  // zoom lengthens the forward part and so narrows the view.
  double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) {
    origin[k] = static_cast<float>(camera.position[k]);
    direction[k] = static_cast<float>(d[k] / length);
  }
}

void render_frame(const RenderScene &scene, const RenderCamera &camera,
                  const std::vector<RenderLight> &lights, const RenderSettings &settings,
                  FrameBuffers &buffers) {
  // Left empty when the settings have no callback.
  std::function<void(int, int)> progress;
  if (settings.progress)
    progress = [&settings](int done, int rows) { settings.progress("render", done, rows); };
  run_row_bands(
      buffers.height, settings.threads, 2,
      [&](int begin, int end) { shade_rows(scene, camera, lights, settings, buffers, begin, end); },
      progress);
}

// Encodes the picture into the stream; false when libpng gave up (a write
// that failed, say).
static bool encode_png(std::FILE *file, int width, int height,
                       const std::vector<unsigned char> &rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, standin_png_error,
                                            standin_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = png && info;
  // A libpng error jumps back here with a non-zero value, so the write structures are still freed
  // below.
  if (ok && setjmp(png_jmpbuf(png)))
    ok = false;
  else if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The fastest deflate level: the file is a little larger, the pixels
    // the same, and writing no longer holds up the frame.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok;
}

bool write_png(const std::string &path, int width, int height,
               const std::vector<unsigned char> &rgb, std::string &error) {
  // encode_png takes row addresses from width and height alone, so the size must match exactly:
  // 640 by 480 needs 921600 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
    error = "no image to write to " + path;
    return false;
  }
  // Written beside and put in place once whole; the output's destructor
  // drops what a failed write left.
  OutputFile output(path);
  if (!output.open(error)) return false;
  if (!encode_png(output.stream(), width, height, rgb)) {
    error = png_failure(path, output.stream());
    return false;
  }
  return output.commit(error);
}
