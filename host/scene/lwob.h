// LightWave object files: the points, polygons and surface names the
// stand-in host needs, from "FORM" "LWOB" files and from the "FORM" "LWO2"
// files the host writes since its 6.0 release.
#pragma once

#include <array>
#include <string>
#include <vector>

struct ObjectMesh {
  std::vector<std::array<float, 3>> points;
  // Each polygon as its point indices.
  std::vector<std::vector<int>> polygons;
  // The surface names, and each polygon's surface as an index into them
  // (-1 for none).
  std::vector<std::string> surfaces;
  std::vector<int> polygon_surfaces;
};

// Whether path names a regular file: folders, devices and pipes are never
// read as scenes or objects (reading them fails or never ends).
bool is_regular_file(const std::string &path);

// Reads an object file, LWOB or LWO2. On failure returns false with a
// one-line reason.
bool read_object_file(const std::string &path, ObjectMesh &mesh, std::string &error);
bool parse_object(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error);
// The same for LWOB files only, and for LWO2 files only.
bool read_lwob_file(const std::string &path, ObjectMesh &mesh, std::string &error);
bool parse_lwob(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error);
bool parse_lwo2(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error);

// Writes an object of the given points and polygons.
std::vector<unsigned char> make_lwob(const ObjectMesh &mesh);
