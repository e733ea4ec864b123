// LightWave object files ("FORM" "LWOB"): the points and polygons the
// stand-in host needs.
#pragma once

#include <array>
#include <string>
#include <vector>

struct ObjectMesh {
  std::vector<std::array<float, 3>> points;
  // Each polygon as its point indices.
  std::vector<std::vector<int>> polygons;
};

// Whether path names a regular file: folders, devices and pipes are never
// read as scenes or objects (reading them fails or never ends).
bool is_regular_file(const std::string &path);

// Reads an object file. On failure returns false with a one-line reason.
bool read_lwob_file(const std::string &path, ObjectMesh &mesh, std::string &error);
bool parse_lwob(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error);

// Writes an object of the given points and polygons.
std::vector<unsigned char> make_lwob(const ObjectMesh &mesh);
