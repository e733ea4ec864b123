/*
 * Turns LWOB and LWO2 object files into an ObjectMesh and builds a small LWOB file from one. The
 * file readers load all the bytes and pass them to a parser, which has walk_form check the
 * container and hand over its chunks one by one. Chunks are taken in file order and lean on
 * earlier ones: polygons are checked against the points already read, and LWO2 surface tags
 * against the names and polygons already read. Failures return false with a reason, and the mesh
 * may then be partly filled.
 */
#include "host/scene/lwob.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Builds the value from single bytes, highest first, so the result does not depend on the
// machine's byte order or on alignment. The caller must have checked that four bytes are there.
uint32_t be32(const unsigned char *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const unsigned char *p) { return uint16_t((p[0] << 8) | p[1]); }

// Appends the highest byte first: 0x00000102 goes out as 0, 0, 1, 2.
void put32(std::vector<unsigned char> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xFF);
}
void put16(std::vector<unsigned char> &out, uint16_t v) {
  out.push_back(v >> 8);
  out.push_back(v & 0xFF);
}

// Copying the bytes reinterprets the bits without breaking the aliasing rules, which a pointer
// cast would do.
float bits_to_float(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
uint32_t float_to_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Reads one polygon at p: a point count, that many point indices and a
// surface number, all 16-bit (the indices unsigned, the surface signed).
// The indices go to polygon unless it is null.
bool read_polygon(const unsigned char *body, uint64_t size, uint64_t &p, size_t points,
                  std::vector<int> *polygon, int16_t &surface, std::string &error) {
  // Returning without touching error leaves the caller's message about a malformed chunk in place;
  // only the range failure below sets its own.
  if (p + 2 > size) return false;
  uint64_t count = be16(body + p);
  p += 2;
  // One check covers all the indices and the surface number, so the loop reads without further
  // tests. A triangle needs 2 * 3 + 2 = 8 more bytes after its count.
  if (p + 2 * count + 2 > size) return false;
  for (uint64_t k = 0; k < count; ++k, p += 2) {
    int index = be16(body + p);
    if (static_cast<size_t>(index) >= points) {
      error = "object file has a polygon with a point out of range";
      return false;
    }
    // Skipped polygons pass null here, but their indices have been range-checked all the same.
    if (polygon) polygon->push_back(index);
  }
  surface = static_cast<int16_t>(be16(body + p));
  p += 2;
  return true;
}

bool read_polygons(const unsigned char *body, uint64_t size, ObjectMesh &mesh, std::string &error) {
  // The general message is set in advance for the plain false returns below and cleared once the
  // whole chunk has been read.
  error = "object file has a malformed POLS chunk";
  // The chunk consists of 16-bit values only, so an odd size cannot be right.
  if (size % 2 != 0) return false;
  for (uint64_t p = 0; p < size;) {
    std::vector<int> polygon;
    int16_t surface = 0;
    if (!read_polygon(body, size, p, mesh.points.size(), &polygon, surface, error)) return false;
    // A negative surface number announces detail polygons: a count, then
    // the polygons, which are skipped.
    if (surface < 0) {
      if (p + 2 > size) return false;
      int16_t details = static_cast<int16_t>(be16(body + p));
      p += 2;
      if (details < 0) return false;
      for (int d = 0; d < details; ++d)
        if (!read_polygon(body, size, p, mesh.points.size(), nullptr, surface, error)) return false;
    }
    mesh.polygons.push_back(std::move(polygon));
    // Surface numbers in the file count from 1 and those in the mesh from 0: 2 becomes 1, and 0
    // becomes -1 for no surface. Widening to int first lets std::abs take -32768 without overflow.
    mesh.polygon_surfaces.push_back(surface == 0 ? -1 : std::abs(int(surface)) - 1);
  }
  error.clear();
  return true;
}

// The names of a "SRFS" or "TAGS" chunk: zero-ended texts, each padded to
// an even length.
void read_names(const unsigned char *body, uint64_t size, std::vector<std::string> &names) {
  for (uint64_t p = 0; p < size;) {
    uint64_t end = p;
    while (end < size && body[end]) ++end;
    // An empty text is stored too, because surfaces are referred to by their position in this
    // list. A text without a closing zero ends with the chunk.
    names.emplace_back(reinterpret_cast<const char *>(body + p), size_t(end - p));
    p = end + 1;
    // "Red" and its zero fill 4 bytes, so the next name starts at 4; "Blue" ends at 5 and its pad
    // byte moves the next one to 6.
    if (p & 1) ++p;
  }
}

// An LWO2 point index ("VX"): two bytes, or four when the first is 0xFF.
bool read_vx(const unsigned char *body, uint64_t size, uint64_t &p, uint32_t &index) {
  if (p + 2 > size) return false;
  // A first byte of 0xFF is only a marker, and the other three bytes hold the index: FF 01 00 00
  // is 65536. The short form therefore reaches up to 0xFEFF.
  if (body[p] == 0xFF) {
    if (p + 4 > size) return false;
    index = be32(body + p) & 0x00FFFFFFu;
    p += 4;
  } else {
    index = be16(body + p);
    p += 2;
  }
  return true;
}

// Walks the chunks of a FORM of the given type, handing each to chunk(id,
// body, size); false with a reason when the file is not one or is cut.
template <class Chunk>
bool walk_form(const std::vector<unsigned char> &bytes, const char *type, std::string &error,
               Chunk chunk) {
  // The 12 bytes are "FORM", a 32-bit size and the form type. Testing the length first keeps both
  // comparisons within the data.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "FORM", 4) != 0 ||
      std::memcmp(bytes.data() + 8, type, 4) != 0) {
    error = std::string("not a ") + type + " object file";
    return false;
  }
  // The stored size counts from byte 8 onwards, so 8 is added to get an offset in the file. In 64
  // bits even the largest size cannot wrap. Bytes after the form's end are ignored.
  uint64_t form_end = 8 + uint64_t(be32(bytes.data() + 4));
  if (form_end > bytes.size()) {
    error = "object file is truncated";
    return false;
  }
  size_t at = 12;
  // Fewer than 8 bytes left cannot hold a chunk header and are passed over without an error.
  while (at + 8 <= form_end) {
    const unsigned char *header = bytes.data() + at;
    uint64_t size = be32(header + 4);
    if (at + 8 + size > form_end) {
      error = "object file has a chunk that runs past its end";
      return false;
    }
    // A callback that returns false ends the walk, and it must have set error itself.
    if (!chunk(header, header + 8, size)) return false;
    // Chunks start at even offsets and the pad byte is not part of the size: a body of 5 bytes
    // moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return true;
}

}  // namespace

// Points have to come before the polygons that use them, as indices are checked against the points
// read so far. Chunks with other ids are skipped.
bool parse_lwob(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error) {
  mesh = ObjectMesh();
  return walk_form(
      bytes, "LWOB", error,
      [&](const unsigned char *chunk, const unsigned char *body, uint64_t size) {
        if (std::memcmp(chunk, "PNTS", 4) == 0) {
          // A point is three 32-bit floats, 12 bytes in all.
          if (size % 12 != 0) {
            error = "object file has a malformed PNTS chunk";
            return false;
          }
          for (uint64_t i = 0; i < size; i += 12)
            mesh.points.push_back({bits_to_float(be32(body + i)), bits_to_float(be32(body + i + 4)),
                                   bits_to_float(be32(body + i + 8))});
        } else if (std::memcmp(chunk, "POLS", 4) == 0) {
          return read_polygons(body, size, mesh, error);
        } else if (std::memcmp(chunk, "SRFS", 4) == 0) {
          read_names(body, size, mesh.surfaces);
        }
        return true;
      });
}

bool parse_lwo2(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error) {
  mesh = ObjectMesh();
  // Each layer's point indices count from its own first point; a "PTAG"
  // chunk numbers the polygons of the "POLS" chunk before it.
  size_t layer_points = 0, pols_first = 0, pols_count = 0;
  // Starts false, so a "PTAG" chunk that comes before any "POLS" is ignored.
  bool pols_kept = false;
  // Sets the message and returns false, so that callers can return its result directly.
  auto bad = [&error](const char *chunk) {
    error = std::string("object file has a malformed ") + chunk + " chunk";
    return false;
  };
  return walk_form(
      bytes, "LWO2", error,
      [&](const unsigned char *chunk, const unsigned char *body, uint64_t size) {
        if (std::memcmp(chunk, "LAYR", 4) == 0) {
          // Points read from here on belong to the new layer, so the present total is the offset
          // for its indices.
          layer_points = mesh.points.size();
        } else if (std::memcmp(chunk, "TAGS", 4) == 0) {
          read_names(body, size, mesh.surfaces);
        } else if (std::memcmp(chunk, "PNTS", 4) == 0) {
          if (size % 12 != 0) return bad("PNTS");
          for (uint64_t i = 0; i < size; i += 12)
            mesh.points.push_back({bits_to_float(be32(body + i)), bits_to_float(be32(body + i + 4)),
                                   bits_to_float(be32(body + i + 8))});
        } else if (std::memcmp(chunk, "POLS", 4) == 0) {
          if (size < 4) return bad("POLS");
          // Faces and the cages of subdivision patches are polygons;
          // curves, bones and metaballs are not rendered.
          pols_kept = std::memcmp(body, "FACE", 4) == 0 || std::memcmp(body, "PTCH", 4) == 0 ||
                      std::memcmp(body, "SUBD", 4) == 0;
          // Remembers where this chunk's polygons begin in the mesh, since the following "PTAG"
          // numbers them from 0.
          pols_first = mesh.polygons.size();
          pols_count = 0;
          size_t points = mesh.points.size() - layer_points;
          // Polygons of kinds that are not kept are still read and checked, though not stored.
          for (uint64_t p = 4; p < size; ++pols_count) {
            if (p + 2 > size) return bad("POLS");
            // The low 10 bits are the point count and the upper 6 are flags, which are dropped:
            // 0x0403 means 3 points.
            uint32_t count = be16(body + p) & 0x03FFu;
            p += 2;
            std::vector<int> polygon;
            for (uint32_t k = 0; k < count; ++k) {
              uint32_t index = 0;
              if (!read_vx(body, size, p, index)) return bad("POLS");
              if (index >= points) {
                error = "object file has a polygon with a point out of range";
                return false;
              }
              // Turns the layer's index into one for the whole mesh: index 2 in a layer that
              // starts at point 100 becomes 102.
              polygon.push_back(static_cast<int>(layer_points + index));
            }
            if (pols_kept) {
              mesh.polygons.push_back(std::move(polygon));
              // Holds the place with no surface until a "PTAG" chunk names one, which keeps both
              // lists the same length.
              mesh.polygon_surfaces.push_back(-1);
            }
          }
        } else if (std::memcmp(chunk, "PTAG", 4) == 0) {
          if (size < 4) return bad("PTAG");
          // Tags of other kinds are skipped, as are those for polygons that were not stored, whose
          // numbers would otherwise land on the wrong entries or past the end.
          if (!pols_kept || std::memcmp(body, "SURF", 4) != 0) return true;
          for (uint64_t p = 4; p < size;) {
            uint32_t polygon = 0;
            if (!read_vx(body, size, p, polygon) || p + 2 > size) return bad("PTAG");
            uint32_t tag = be16(body + p);
            p += 2;
            // Since this point is reached only for kept polygons, pols_count equals the number
            // stored and the check keeps the write below in bounds. The names must have been read
            // by now for a tag to pass.
            if (polygon >= pols_count || tag >= mesh.surfaces.size()) return bad("PTAG");
            mesh.polygon_surfaces[pols_first + polygon] = static_cast<int>(tag);
          }
        }
        return true;
      });
}

// Chooses the parser by the form type at byte 8 alone; the "FORM" mark itself is checked later by
// walk_form. Shorter or other data leaves an empty mesh and the general message.
bool parse_object(const std::vector<unsigned char> &bytes, ObjectMesh &mesh, std::string &error) {
  if (bytes.size() >= 12 && std::memcmp(bytes.data() + 8, "LWO2", 4) == 0)
    return parse_lwo2(bytes, mesh, error);
  if (bytes.size() >= 12 && std::memcmp(bytes.data() + 8, "LWOB", 4) == 0)
    return parse_lwob(bytes, mesh, error);
  mesh = ObjectMesh();
  error = "not a LightWave object file (FORM LWOB or LWO2)";
  return false;
}

// Follows symbolic links, and is false for a directory or a path that cannot be examined.
bool is_regular_file(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

bool read_object_with(bool (*parse)(const std::vector<unsigned char> &, ObjectMesh &,
                                    std::string &),
                      const std::string &path, ObjectMesh &mesh, std::string &error) {
  std::ifstream file;
  // The file is opened only if it is a regular one, since some platforms let a stream open a
  // directory. Either failure gives the same message below.
  if (is_regular_file(path)) file.open(path, std::ios::binary);
  if (!file.is_open()) {
    error = "cannot open object file " + path;
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  if (!parse(bytes, mesh, error)) {
    // Puts the path in front of the parser's reason, which does not know the file's name.
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

bool read_lwob_file(const std::string &path, ObjectMesh &mesh, std::string &error) {
  return read_object_with(parse_lwob, path, mesh, error);
}

bool read_object_file(const std::string &path, ObjectMesh &mesh, std::string &error) {
  return read_object_with(parse_object, path, mesh, error);
}

// Writes the points and polygons under a single surface; the mesh's own surface names and numbers
// are not carried over.
std::vector<unsigned char> make_lwob(const ObjectMesh &mesh) {
  std::vector<unsigned char> pnts, pols, srfs, surf;
  for (const auto &p : mesh.points)
    for (float v : p) put32(pnts, float_to_bits(v));
  for (const auto &polygon : mesh.polygons) {
    // Counts and point indices have to be below 65536, because the cast keeps only the low 16
    // bits.
    put16(pols, static_cast<uint16_t>(polygon.size()));
    for (int index : polygon) put16(pols, static_cast<uint16_t>(index));
    // Surface number 1 is the first and only name in the "SRFS" chunk.
    put16(pols, 1);
  }
  const char name[] = "Default";  // 7 characters + zero = even
  srfs.insert(srfs.end(), name, name + sizeof name);
  std::vector<unsigned char> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'L', 'W', 'O', 'B'};
  auto chunk = [&out](const char *id, const std::vector<unsigned char> &body) {
    out.insert(out.end(), id, id + 4);
    // The size is written without the pad byte, as walk_form expects.
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
  };
  // The points go before the polygons because parse_lwob checks indices as it meets them.
  chunk("PNTS", pnts);
  chunk("SRFS", srfs);
  chunk("POLS", pols);
  // The form's size is known only now and replaces the four zeros at bytes 4 to 7. It leaves out
  // the first 8 bytes: an empty mesh makes 12 + 8 + 16 + 8 = 44 bytes and a size of 36.
  uint32_t form = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = (form >> (24 - 8 * i)) & 0xFF;
  return out;
}
