// A small writer of LightWave LWO2 objects for the tests, from the file
// format: "TAGS" (the surface names), then per layer "LAYR", "PNTS",
// "POLS" of type "FACE" and "PTAG" of type "SURF", then one "SURF" chunk
// per name.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Lwo2Layer {
  std::vector<std::array<float, 3>> points;
  std::vector<std::vector<int>> polygons;  // indices into the layer's points
  std::vector<int> surfaces;               // each polygon's tag
};

namespace lwo2_detail {

inline void put32(std::vector<unsigned char> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xFF);
}
inline void put16(std::vector<unsigned char> &out, uint32_t v) {
  out.push_back((v >> 8) & 0xFF);
  out.push_back(v & 0xFF);
}
// A point or polygon index: two bytes below 0xFF00, else (or when asked)
// four with 0xFF first.
inline void put_vx(std::vector<unsigned char> &out, uint32_t v, bool long_form) {
  if (long_form || v >= 0xFF00) {
    put32(out, 0xFF000000u | v);
  } else {
    put16(out, v);
  }
}
// A zero-ended name padded to an even length.
inline void put_name(std::vector<unsigned char> &out, const std::string &name) {
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  if ((name.size() + 1) & 1) out.push_back(0);
}
inline void put_float(std::vector<unsigned char> &out, float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f, "32-bit floats");
  std::memcpy(&bits, &f, sizeof bits);
  put32(out, bits);
}

}  // namespace lwo2_detail

// long_indices writes every index in the four-byte form.
inline std::vector<unsigned char> make_lwo2(const std::vector<std::string> &tags,
                                            const std::vector<Lwo2Layer> &layers,
                                            bool long_indices = false) {
  using namespace lwo2_detail;
  std::vector<unsigned char> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'L', 'W', 'O', '2'};
  auto chunk = [&out](const char *id, const std::vector<unsigned char> &body) {
    out.insert(out.end(), id, id + 4);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
  };
  std::vector<unsigned char> names;
  for (const std::string &tag : tags) put_name(names, tag);
  chunk("TAGS", names);
  for (size_t l = 0; l < layers.size(); ++l) {
    const Lwo2Layer &layer = layers[l];
    std::vector<unsigned char> layr, pnts, pols = {'F', 'A', 'C', 'E'}, ptag = {'S', 'U', 'R', 'F'};
    put16(layr, static_cast<uint32_t>(l));
    put16(layr, 0);
    for (int k = 0; k < 3; ++k) put_float(layr, 0);
    put_name(layr, "layer " + std::to_string(l + 1));
    for (const auto &p : layer.points)
      for (float v : p) put_float(pnts, v);
    for (size_t p = 0; p < layer.polygons.size(); ++p) {
      put16(pols, static_cast<uint32_t>(layer.polygons[p].size()));
      for (int index : layer.polygons[p]) put_vx(pols, static_cast<uint32_t>(index), long_indices);
      put_vx(ptag, static_cast<uint32_t>(p), long_indices);
      put16(ptag, static_cast<uint32_t>(layer.surfaces[p]));
    }
    chunk("LAYR", layr);
    chunk("PNTS", pnts);
    chunk("POLS", pols);
    chunk("PTAG", ptag);
  }
  for (const std::string &tag : tags) {
    std::vector<unsigned char> surf;
    put_name(surf, tag);
    put_name(surf, "");
    chunk("SURF", surf);
  }
  uint32_t form = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = (form >> (24 - 8 * i)) & 0xFF;
  return out;
}
