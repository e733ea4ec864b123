// Truncated and corrupted object files: every one is refused with a
// reason, or read, and never crashes, hangs or allocates without bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/lwob.h"
#include "host_test_support.h"

namespace {

const std::string kExamples = OSMIRA_EXAMPLES_DIR;

std::vector<unsigned char> bytes_of(const std::string &text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<unsigned char> read_bytes(const std::string &path) { return bytes_of(read_file(path)); }

void put_be32(std::vector<unsigned char> &bytes, size_t at, uint32_t value) {
  if (bytes.size() < 4 || at > bytes.size() - 4) return;
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

TEST(BadObject, EveryPrefixOfTheExampleObjectsIsRefused) {
  for (const char *name : {"buoy.lwo", "ocean_grid.lwo"}) {
    std::vector<unsigned char> whole = read_bytes(kExamples + "/objects/" + name);
    ASSERT_GT(whole.size(), 100u);
    ObjectMesh mesh;
    std::string error;
    ASSERT_TRUE(parse_lwob(whole, mesh, error)) << name << ": " << error;
    // Every length near the start, near the end and around each chunk
    // header, and a stride through the rest.
    std::vector<size_t> lengths;
    for (size_t n = 0; n < whole.size(); ++n)
      if (n < 64 || whole.size() - n < 16 || n % 65521 == 0) lengths.push_back(n);
    for (size_t at = 12; at + 8 <= whole.size();) {
      for (size_t n = at > 16 ? at - 16 : 0; n < at + 24 && n < whole.size(); ++n)
        lengths.push_back(n);
      uint32_t size = (uint32_t(whole[at + 4]) << 24) | (uint32_t(whole[at + 5]) << 16) |
                      (uint32_t(whole[at + 6]) << 8) | whole[at + 7];
      at += 8 + size + (size & 1);
    }
    for (size_t n : lengths) {
      std::vector<unsigned char> prefix(whole.begin(), whole.begin() + static_cast<long>(n));
      EXPECT_FALSE(parse_lwob(prefix, mesh, error)) << name << " cut at " << n;
      EXPECT_FALSE(error.empty());
      // The same cut with the form's size mended to the bytes that are
      // left: the chunks themselves must be checked.
      if (n >= 12) {
        put_be32(prefix, 4, static_cast<uint32_t>(n - 8));
        if (!parse_lwob(prefix, mesh, error)) {
          EXPECT_FALSE(error.empty());
        }
      }
    }
  }
}

// A file of one PNTS chunk of the given points and one POLS chunk of the
// given 16-bit words.
std::vector<unsigned char> object_file(int points, const std::vector<uint16_t> &pols) {
  std::vector<unsigned char> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'L', 'W', 'O', 'B'};
  out.insert(out.end(), {'P', 'N', 'T', 'S', 0, 0, 0, 0});
  put_be32(out, out.size() - 4, static_cast<uint32_t>(12 * points));
  out.resize(out.size() + 12 * static_cast<size_t>(points), 0);
  out.insert(out.end(), {'P', 'O', 'L', 'S', 0, 0, 0, 0});
  put_be32(out, out.size() - 4, static_cast<uint32_t>(2 * pols.size()));
  for (uint16_t word : pols) out.insert(out.end(), {uint8_t(word >> 8), uint8_t(word & 0xFF)});
  put_be32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

TEST(BadObject, CorruptObjectsAreRefusedWithAReason) {
  std::vector<unsigned char> buoy = read_bytes(kExamples + "/objects/buoy.lwo");
  auto with32 = [&](size_t at, uint32_t value) {
    std::vector<unsigned char> copy = buoy;
    put_be32(copy, at, value);
    return copy;
  };
  const size_t pnts_size = 16, pols_size = 12 + 8 + 96 + 8 + 8 + 4;
  ASSERT_EQ(std::string(buoy.begin() + pols_size - 4, buoy.begin() + pols_size), "POLS");
  const struct {
    const char *what;
    std::vector<unsigned char> bytes;
    const char *reason;
  } cases[] = {
      {"form size huge", with32(4, 0xFFFFFFF0u), "truncated"},
      {"form size negative", with32(4, 0x80000000u), "truncated"},
      {"points size huge", with32(pnts_size, 0xFFFFFFF0u), "runs past"},
      {"points size negative", with32(pnts_size, 0x80000000u), "runs past"},
      {"points past the end", with32(pnts_size, static_cast<uint32_t>(buoy.size())), "runs past"},
      {"polygons size huge", with32(pols_size, 0xFFFFFFFFu), "runs past"},
      {"polygons size past the end", with32(pols_size, 0x4Cu), "runs past"},
      {"point count absurd", object_file(3, {0xFFFF, 0, 1, 2, 1}), "malformed POLS"},
      {"point index beyond the points", object_file(3, {3, 0, 1, 3, 1}), "out of range"},
      {"polygons before points", object_file(0, {3, 0, 1, 2, 1}), "out of range"},
      {"detail count absurd", object_file(3, {3, 0, 1, 2, 0xFFFF, 0x7FFF, 3, 0, 1, 2, 1}),
       "malformed POLS"},
      {"detail count cut off", object_file(3, {3, 0, 1, 2, 0xFFFF}), "malformed POLS"},
      {"detail polygon cut off", object_file(3, {3, 0, 1, 2, 0xFFFF, 1, 3, 0, 1}),
       "malformed POLS"},
      {"polygon cut off", object_file(3, {3, 0, 1, 2}), "malformed POLS"},
      {"odd word left over",
       [] {
         std::vector<unsigned char> b = object_file(3, {3, 0, 1, 2, 1, 0});
         b[b.size() - 12 - 1] = 11;  // the POLS size, made odd
         return b;
       }(),
       "malformed POLS"},
  };
  for (const auto &c : cases) {
    ObjectMesh mesh;
    std::string error;
    EXPECT_FALSE(parse_lwob(c.bytes, mesh, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(Lwob, PolygonsAreReadInTheObjectLayout) {
  ObjectMesh mesh;
  std::string error;
  // A point count uses all 16 bits: a polygon of 1100 points.
  std::vector<uint16_t> words = {1100};
  for (int k = 0; k < 1100; ++k) words.push_back(static_cast<uint16_t>(k));
  words.push_back(1);
  ASSERT_TRUE(parse_lwob(object_file(1100, words), mesh, error)) << error;
  ASSERT_EQ(mesh.polygons.size(), 1u);
  EXPECT_EQ(mesh.polygons[0].size(), 1100u);
  EXPECT_EQ(mesh.polygons[0][1099], 1099);

  // A negative surface announces detail polygons, which are skipped; the
  // point indices are unsigned, so the whole 16-bit range is reachable.
  ASSERT_TRUE(parse_lwob(
      object_file(3, {3, 0, 1, 2, 0xFFFF, 2, 3, 2, 1, 0, 1, 2, 0, 1, 1, 4, 0, 1, 2, 0, 2}), mesh,
      error))
      << error;
  EXPECT_EQ(mesh.polygons, (std::vector<std::vector<int>>{{0, 1, 2}, {0, 1, 2, 0}}));
  std::vector<uint16_t> far_words = {3, 0xFFFF, 0, 1, 1};
  ASSERT_TRUE(parse_lwob(object_file(65536, far_words), mesh, error)) << error;
  EXPECT_EQ(mesh.polygons, (std::vector<std::vector<int>>{{65535, 0, 1}}));
}

}  // namespace
