// The stand-in's "LW Image List": images loaded from PNG files (8-bit or
// 16-bit, grey or colour, with or without alpha; alpha is dropped), named
// relative to the scene's folder, and sampled at spots.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/host_image_list.h"

struct StandinImage {
  std::string name;  // as the host lists it: the file's base name
  std::string file;  // the file as it was asked for
  int width = 0, height = 0;
  std::vector<float> rgb;  // 0 to 1, rows from the top
};

// Reads a PNG file; false with a reason when it cannot.
bool read_png(const std::string &path, StandinImage &image, std::string &error);

// The colour at (x, y) in pixels; blend non-zero interpolates between the
// four nearest pixels, else the nearest pixel. Positions outside the image
// take its edge.
void sample_image(const StandinImage &image, double x, double y, int blend, double rgb[3]);

// The service record; it answers for the current host.
const HostImageList *standin_image_list();
