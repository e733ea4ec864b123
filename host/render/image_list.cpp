/*
 * Decodes PNG files into float RGB pictures held in the current host's list, and answers queries
 * about them through a table of functions. An id is the address of a listed picture, and lookups
 * search the list for it before reading anything. Pixel queries go through sample_image. Loading
 * appends to the list without a lock while render threads sample from it, so loads belong before
 * rendering.
 */
#include "host/render/image_list.h"

#include "host/platform/png_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "host/module/standin_host.h"

// The picture is written to only after libpng has finished, so a failed read leaves the caller's
// image as it was.
bool read_png(const std::string &path, StandinImage &image, std::string &error) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> pixels;
  volatile bool ok = png && info;
  // setjmp returns 0 at first; an error inside libpng jumps back here with a non-zero value, and
  // control goes on to the cleanup shared by both outcomes. ok is volatile so that its value
  // survives the jump.
  if (ok && setjmp(png_jmpbuf(png))) {
    ok = false;
  } else if (ok) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // A bound on what a picture for the water may be.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
      ok = false;
    } else {
      // Palettes, low bit depths, 16-bit samples, alpha and grey all end as 8-bit RGB. Expansion
      // can turn a transparency chunk into alpha, which the strip then drops.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
      // Must come before png_get_rowbytes, which reports the converted row size only after this
      // update.
      png_read_update_info(png, info);
      if (png_get_rowbytes(png, info) != width * 3) {
        ok = false;
      } else {
        pixels.resize(static_cast<size_t>(width) * height * 3);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
          rows[y] = &pixels[static_cast<size_t>(y) * width * 3];
        png_read_image(png, rows.data());
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
      }
    }
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(file);
  if (!ok) {
    error = "cannot read the PNG image " + path;
    return false;
  }
  image.rgb.resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) image.rgb[i] = pixels[i] / 255.0f;
  return true;
}

void sample_image(const StandinImage &image, double x, double y, int blend, double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (image.width <= 0 || image.height <= 0 || !std::isfinite(x) || !std::isfinite(y)) return;
  auto at = [&](int px, int py, int k) {
    px = std::min(std::max(px, 0), image.width - 1);
    py = std::min(std::max(py, 0), image.height - 1);
    return image.rgb[(static_cast<size_t>(py) * image.width + px) * 3 + k];
  };
  // Bounds the position before the casts to int, which are undefined for values beyond int's
  // range. One pixel past the edge is enough, since at() gives the edge colour there.
  x = std::min(std::max(x, -1.0), double(image.width));
  y = std::min(std::max(y, -1.0), double(image.height));
  if (!blend) {
    int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    for (int k = 0; k < 3; ++k) rgb[k] = at(px, py, k);
    return;
  }
  // Pixel centres lie at half positions: x = 2.0 gives fx = 1.5, so pixels 1 and 2 weigh half
  // each, while x = 1.5 gives pixel 1 alone.
  double fx = x - 0.5, fy = y - 0.5;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  double wx = fx - x0, wy = fy - y0;
  for (int k = 0; k < 3; ++k)
    rgb[k] = (1 - wy) * ((1 - wx) * at(x0, y0, k) + wx * at(x0 + 1, y0, k)) +
             wy * ((1 - wx) * at(x0, y0 + 1, k) + wx * at(x0 + 1, y0 + 1, k));
}

namespace {

// The id is compared with the listed addresses and not dereferenced, so an unknown one gives null.
const StandinImage *image_of(HostImageID id) {
  StandinHost *host = StandinHost::current();
  if (!host || !id) return nullptr;
  for (const auto &image : host->images)
    if (reinterpret_cast<HostImageID>(image.get()) == id) return image.get();
  return nullptr;
}

HostImageID image_first() {
  StandinHost *host = StandinHost::current();
  return host && !host->images.empty() ? reinterpret_cast<HostImageID>(host->images[0].get())
                                       : nullptr;
}

// The last picture and an unknown id both give null. Testing i + 1 keeps an empty list from
// wrapping the unsigned size.
HostImageID image_next(HostImageID id) {
  StandinHost *host = StandinHost::current();
  if (!host) return nullptr;
  for (size_t i = 0; i + 1 < host->images.size(); ++i)
    if (reinterpret_cast<HostImageID>(host->images[i].get()) == id)
      return reinterpret_cast<HostImageID>(host->images[i + 1].get());
  return nullptr;
}

// A name already listed gives its existing id without reading the file again. Names are compared
// as passed, so two spellings of one path load two pictures.
HostImageID image_load(const char *filename) {
  StandinHost *host = StandinHost::current();
  if (!host || !filename || !*filename) return nullptr;
  for (const auto &image : host->images)
    if (image->file == filename) return reinterpret_cast<HostImageID>(image.get());
  std::string error;
  std::string path = find_scene_file(host->scene, filename, error);
  auto image = std::make_unique<StandinImage>();
  if (path.empty() || !read_png(path, *image, error)) {
    if (!error.empty()) host->report_error(error);
    return nullptr;
  }
  image->file = filename;
  std::string name = filename;
  size_t slash = name.find_last_of("/\\\\");
  image->name = slash == std::string::npos ? name : name.substr(slash + 1);
  // The list holds pointers, so its growth moves no picture and earlier ids still match.
  host->images.push_back(std::move(image));
  return reinterpret_cast<HostImageID>(host->images.back().get());
}

const char *image_name(HostImageID id) {
  const StandinImage *image = image_of(id);
  return image ? image->name.c_str() : nullptr;
}

const char *image_filename(HostImageID id, int) {
  const StandinImage *image = image_of(id);
  return image ? image->file.c_str() : nullptr;
}

void image_size(HostImageID id, int *width, int *height) {
  const StandinImage *image = image_of(id);
  if (width) *width = image ? image->width : 0;
  if (height) *height = image ? image->height : 0;
}

// Images are kept in colour, whatever the file held.
int image_is_color(HostImageID id) { return image_of(id) ? 1 : 0; }

// Sampling needs no preparation here.
void image_need_aa(HostImageID) {}

// The weights add up to 1, so a grey keeps its value.
double luma_of(const double rgb[3]) { return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]; }

// Rounds to the nearest step, then clamps: 0.5 gives 128, and 1.2 gives 255.
unsigned char to_byte(double value) {
  double v = std::floor(value * 255.0 + 0.5);
  return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void image_rgb(HostImageID id, int x, int y, unsigned char rgb[3]) {
  const StandinImage *image = image_of(id);
  double colour[3] = {0, 0, 0};
  if (image) sample_image(*image, x, y, 0, colour);
  for (int k = 0; k < 3; ++k) rgb[k] = to_byte(colour[k]);
}

unsigned char image_luma(HostImageID id, int x, int y) {
  const StandinImage *image = image_of(id);
  double colour[3] = {0, 0, 0};
  if (image) sample_image(*image, x, y, 0, colour);
  return to_byte(luma_of(colour));
}

// Called per sample from every rendering thread: it only reads.
void image_spot(HostImageID id, double x, double y, double, int blend, double rgb[3]) {
  const StandinImage *image = image_of(id);
  if (!image) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  sample_image(*image, x, y, blend, rgb);
}

double image_luma_spot(HostImageID id, double x, double y, double size, int blend) {
  double rgb[3];
  image_spot(id, x, y, size, blend, rgb);
  return luma_of(rgb);
}

// The stand-in keeps every image it loaded for the host's life, so that
// ids handed out stay valid: letting go is a no-op.
void image_clear(HostImageID) {}

// Filled by position, so the order must follow the fields of HostImageList.
const HostImageList kImageList = {image_first,    image_next,     image_load,      image_name,
                                  image_filename, image_is_color, image_need_aa,   image_size,
                                  image_luma,     image_rgb,      image_luma_spot, image_spot,
                                  image_clear};

}  // namespace

const HostImageList *standin_image_list() { return &kImageList; }
