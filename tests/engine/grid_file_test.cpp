/*
 * Checks the grid's pgg files and SGI images by writing temporary files and examining their raw
 * bytes. build fills a grid with heights, aux grids and reflecting lines; the pgg tests read it
 * back, then feed cut or patched copies to a second grid that must stay as it was. The image test
 * decodes the header and the channel planes by hand. Errors are observed on two routes, captured
 * standard output and DiagnosticCapture, and which one applies depends on the kind of failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pg_grid_multi.h"
#include "engine/sgi_image.h"
#include "tests/engine/diagnostic_capture.h"

using osmira::AuxGrid;
using osmira::GridParams;
using osmira::PGGridMulti;
using osmira_test::DiagnosticCapture;

namespace {

// Names of this process alone, so that test runs side by side never share a file.
std::string temp_path(const char *name) {
  return ::testing::TempDir() + "osmira_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<unsigned char> read_file(const std::string &path) {
  std::vector<unsigned char> bytes;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as empty, so callers see it as a wrong size or content.
  if (!f) return bytes;
  unsigned char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

// A failed ASSERT in this helper ends only the helper; the calling test goes on.
void write_file(const std::string &path, const unsigned char *bytes, size_t n) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // With n = 0, opening for writing already leaves an empty file, which is the first cut length
  // tried.
  if (n) {
    ASSERT_EQ(std::fwrite(bytes, 1, n, f), n);
  }
  std::fclose(f);
}

// Most significant byte first: 00 00 11 F7 gives 4599. The casts come before the shifts so that a
// top byte of 0x80 or more does not shift into an int's sign bit.
uint32_t be32(const unsigned char *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
int be16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

// A composite with two aux grids of different rules and two lines.
void build(PGGridMulti &g) {
  for (int k = 0; k < 12 * 6; ++k) g.data[k] = std::sin(0.37f * k);
  g.wrap_y = 0;
  g.curvature_on = 1;
  g.surface_radius = 6371000.0;
  AuxGrid a{5, 3, 0.25, 0.5, 0, 2, 1, 0.6};
  // The returned pointer is where the nodes are filled in, and it also names the aux grid in
  // set_aux_grid_offset.
  float *d = g.add_aux_grid(&a);
  for (int k = 0; k < 15; ++k) d[k] = 1.0f + 0.01f * k;
  const double ox = 1.5, oy = -0.25;
  g.set_aux_grid_offset(d, &ox, &oy);
  AuxGrid r{7, 1, 0.3, 0.3, 1, 1, 0, 0.0};
  float *e = g.add_aux_grid(&r);
  for (int k = 0; k < 7; ++k) e[k] = 0.5f * k;
  const double lx = 0.5, ly = 1.0, la = 0.9, mx = -1.0, my = 0.0, ma = -2.0;
  g.add_reflecting_line(&lx, &ly, &la);
  g.add_reflecting_line(&mx, &my, &ma);
}

}  // namespace

TEST(PggFile, WrittenGridReadsBackIdentical) {
  PGGridMulti src(GridParams{12, 6, 0.5, 0.75, 1});
  build(src);
  const std::string path = temp_path("roundtrip.pgg");
  ASSERT_EQ(src.write_pgg_file(path.c_str()), 1);
  std::vector<unsigned char> bytes = read_file(path);
  // 13 header words, 72 heights, line count, 2 x 4 line words, aux count,
  // two aux records of 13 words plus their nodes.
  EXPECT_EQ(bytes.size(), 4u * (13 + 72 + 1 + 8 + 1 + 13 + 15 + 13 + 7));
  EXPECT_EQ(be32(bytes.data()), 4599u);

  PGGridMulti dst(16, 16, 1.0, 1.0, 8, 8, 2.0, 2.0);  // different shape, one aux grid
  ASSERT_EQ(dst.read_pgg_file(path.c_str()), 1);
  EXPECT_EQ(dst.nx, 12);
  EXPECT_EQ(dst.ny, 6);
  EXPECT_EQ(dst.dx, 0.5);
  EXPECT_EQ(dst.inv_spacing[1], float(1 / 0.75));
  // The two wrap flags differ, so reading them in the wrong order would show.
  EXPECT_EQ(dst.wrap_x, 1);
  EXPECT_EQ(dst.wrap_y, 0);
  EXPECT_EQ(dst.curvature_on, 1);
  EXPECT_EQ(dst.surface_radius, 6371000.0);
  EXPECT_EQ(0, std::memcmp(dst.data, src.data, sizeof(float) * 72));
  ASSERT_EQ(dst.line_count, 2);
  EXPECT_EQ(dst.line_cos[0], float(std::cos(0.9)));
  // -2 lies where both cosine and sine are negative; the cosine alone would give +2.
  EXPECT_NEAR(dst.line_angle[1], -2.0, 1e-6);  // derived from cosine and sine
  ASSERT_EQ(dst.aux_count, 2);
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(dst.aux_nx[b], src.aux_nx[b]);
    EXPECT_EQ(dst.aux_ny[b], src.aux_ny[b]);
    // The file holds floats, so the expected value is rounded too: 0.3 is not exactly
    // representable and comes back as the nearest float.
    EXPECT_EQ(dst.aux_dx[b], float(src.aux_dx[b]));
    EXPECT_EQ(dst.aux_type[b], src.aux_type[b]);
    EXPECT_EQ(dst.aux_wrap[b], src.aux_wrap[b]);
    EXPECT_EQ(dst.aux_rotate[b], src.aux_rotate[b]);
    EXPECT_EQ(dst.aux_sin[b], float(src.aux_sin[b]));
    EXPECT_EQ(dst.aux_offset[b][0], float(src.aux_offset[b][0]));
    EXPECT_EQ(0, std::memcmp(dst.aux_data[b], src.aux_data[b],
                             sizeof(float) * src.aux_nx[b] * src.aux_ny[b]));
  }
  // Heights agree only closely, since the values they are computed from were rounded to float on
  // the way through the file.
  for (double x : {-1.3, 0.2, 2.4}) {
    EXPECT_NEAR(dst.get_height(x, 0.4, nullptr), src.get_height(x, 0.4, nullptr), 1e-5);
  }
  // Writing the read grid gives the same bytes.
  const std::string again = temp_path("roundtrip2.pgg");
  // What was read is already rounded, so rounding it again changes nothing and the bytes must
  // match.
  ASSERT_EQ(dst.write_pgg_file(again.c_str()), 1);
  EXPECT_EQ(read_file(again), bytes);
  std::remove(path.c_str());
  std::remove(again.c_str());
}

TEST(PggFile, TruncatedCorruptAndAbsurdFilesAreRefused) {
  PGGridMulti src(GridParams{12, 6, 0.5, 0.75, 1});
  build(src);
  const std::string path = temp_path("source.pgg");
  ASSERT_EQ(src.write_pgg_file(path.c_str()), 1);
  const std::vector<unsigned char> bytes = read_file(path);

  PGGridMulti dst(GridParams{4, 4, 1.0, 1.0, 1});
  // A marker value that shows whether a refused read touched the heights.
  dst.data[5] = 7.0f;
  const std::string cut = temp_path("cut.pgg");
  testing::internal::CaptureStdout();
  // Tries every proper prefix of the 143-word file, lengths 0 to 571, so the cut falls within each
  // field and on each boundary.
  for (size_t n = 0; n < bytes.size(); ++n) {
    write_file(cut, bytes.data(), n);
    ASSERT_EQ(dst.read_pgg_file(cut.c_str()), 0) << "length " << n;
  }
  testing::internal::GetCapturedStdout();
  // A refused file leaves the grid as it was.
  EXPECT_EQ(dst.nx, 4);
  EXPECT_EQ(dst.data[5], 7.0f);
  EXPECT_EQ(dst.aux_count, 0);

  struct Patch {
    size_t offset;
    uint32_t value;
    const char *what;
  };
  const size_t line_count_at = 4 * (13 + 72);
  // Skips the line count and two lines of four words: 340 + 36 = 376.
  const size_t aux_count_at = line_count_at + 4 * 9;
  const Patch patches[] = {
      {4, 0x40000000u, "huge nx"},
      {4, 0xFFFFFFFFu, "negative nx"},
      {8, 0u, "zero ny"},
      {8, 0x7FFFFFFFu, "huge ny"},
      {line_count_at, 101u, "101 lines"},
      {line_count_at, 0x80000000u, "negative lines"},
      {aux_count_at, 101u, "101 aux grids"},
      {aux_count_at, 3u, "more aux grids than the file holds"},
      {aux_count_at + 4, 0x10000u, "huge aux nx"},
      {aux_count_at + 8, 0xFFFFFFF0u, "negative aux ny"},
  };
  for (const Patch &p : patches) {
    std::vector<unsigned char> bad = bytes;
    // Overwrites one word with the highest byte first, so 101 is stored as 0, 0, 0, 101.
    bad[p.offset] = p.value >> 24;
    bad[p.offset + 1] = (p.value >> 16) & 0xFF;
    bad[p.offset + 2] = (p.value >> 8) & 0xFF;
    bad[p.offset + 3] = p.value & 0xFF;
    write_file(cut, bad.data(), bad.size());
    // Made afresh for each patch; its constructor clears the texts, so the first one belongs to
    // this read.
    DiagnosticCapture capture;
    EXPECT_EQ(dst.read_pgg_file(cut.c_str()), 0) << p.what;
    ASSERT_FALSE(DiagnosticCapture::texts().empty()) << p.what;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(DiagnosticCapture::texts()[0].rfind("PGGridMulti::read_pgg_file", 0), 0u);
  }
  EXPECT_EQ(dst.nx, 4);

  // The magic in the wrong byte order; a missing file.
  std::vector<unsigned char> swapped = bytes;
  // Turns 00 00 11 F7 into F7 11 00 00.
  std::swap(swapped[0], swapped[3]);
  std::swap(swapped[1], swapped[2]);
  write_file(cut, swapped.data(), swapped.size());
  testing::internal::CaptureStdout();
  EXPECT_EQ(dst.read_pgg_file(cut.c_str()), 0);
  const std::string missing = temp_path("no/such/dir/file.pgg");
  EXPECT_EQ(dst.read_pgg_file(missing.c_str()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("not of pgg format"), std::string::npos);
  EXPECT_NE(out.find("unable to open file " + missing), std::string::npos);
  std::remove(path.c_str());
  std::remove(cut.c_str());
}

TEST(PggFile, FailedWritesAreFailures) {
  PGGridMulti g(GridParams{64, 64, 1.0, 1.0, 1});
  testing::internal::CaptureStdout();
  EXPECT_EQ(g.write_pgg_file(temp_path("no/such/dir/x.pgg").c_str()), 0);
  testing::internal::GetCapturedStdout();
  // On Linux this device opens normally but fails writes for lack of space. Where it cannot be
  // opened, this part is left out.
  std::FILE *probe = std::fopen("/dev/full", "wb");
  if (probe) {
    std::fclose(probe);
    DiagnosticCapture capture;
    EXPECT_EQ(g.write_pgg_file("/dev/full"), 0);
    // at(0) throws if nothing was reported, so a silent failure does not pass.
    EXPECT_EQ(DiagnosticCapture::texts().at(0),
              "PGGridMulti::write_pgg_file unable to write file ");
  }
}

TEST(SgiImage, HeaderPlanesAndScaling) {
  // A grid whose height is x and whose x slope is 1: a 3-channel dump of a
  // 64 x 32 lattice.
  PGGridMulti g(GridParams{128, 64, 0.25, 0.25, 1});
  // Node 64 of 128 lies at x = 0, hence the 16 taken off 64 * 0.25.
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 128; ++i) g.data[i + 128 * j] = static_cast<float>(i * 0.25 - 16.0);
  const std::string path = temp_path("dump.sgi");
  ASSERT_EQ(g.write_height_and_slope_image(path.c_str(), -4.0, 4.0, 0.0, 2.0, 0.0, 0.0, 64, 32,
                                           0.125, 0.25),
            1);
  const std::vector<unsigned char> b = read_file(path);
  // A 512-byte header, then three whole planes of 64 * 32 = 2048 bytes: height, x slope, y slope.
  ASSERT_EQ(b.size(), 512u + 3 * 2048);
  EXPECT_EQ(be16(&b[0]), 474);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(be16(&b[4]), 3);
  EXPECT_EQ(be16(&b[6]), 64);
  EXPECT_EQ(be16(&b[8]), 32);
  EXPECT_EQ(be16(&b[10]), 3);
  EXPECT_EQ(be32(&b[12]), 0u);
  EXPECT_EQ(be32(&b[16]), 255u);
  for (size_t k = 20; k < 512; ++k) ASSERT_EQ(b[k], 0) << k;
  // Column c lies at x = 0.125 c - 4: heights from -4 (byte 0) up.
  for (int r : {0, 17, 31}) {
    for (int c : {0, 1, 32, 63}) {
      const double x = 0.125 * c - 4.0;
      // Column 32 is at x = 0 and gives 127.5, which the cast cuts to 127. Odd columns fall midway
      // between nodes, where interpolating a linear height is still exact.
      const float v = static_cast<float>((x + 4.0) / 8.0 * 255.0);
      EXPECT_EQ(b[512 + c + 64 * r], static_cast<unsigned char>(v)) << c;
      EXPECT_EQ(b[512 + 2048 + c + 64 * r], 127);  // slope 1 of 0..2
      EXPECT_EQ(b[512 + 4096 + c + 64 * r], 0);    // slope 0
    }
  }
  ASSERT_EQ(g.write_height_image(path.c_str(), -4.0, 4.0, 0.0, 0.0, 64, 32, 0.125, 0.25), 1);
  // Written over the longer three-channel file, so the size also shows that the old contents are
  // gone.
  EXPECT_EQ(read_file(path).size(), 512u + 2048);

  // Channel bytes: the ends, beyond them, NaN and equal bounds.
  struct Case {
    float v;
    double lo, hi;
    int byte;
  };
  // 1 in the range -1 to 3 is 2 / 4 * 255 = 127.5, cut to 127. With equal bounds, values above
  // them give 255 and the rest 0; NaN gives 0.
  const Case cases[] = {{-1.0f, -1.0, 3.0, 0}, {3.0f, -1.0, 3.0, 255}, {9.0f, -1.0, 3.0, 255},
                        {-5.0f, -1.0, 3.0, 0}, {1.0f, -1.0, 3.0, 127}, {NAN, 0.0, 1.0, 0},
                        {2.0f, 2.0, 2.0, 0},   {2.5f, 2.0, 2.0, 255},  {1.5f, 2.0, 2.0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(osmira::sgi_channel_byte(c.v, c.lo, c.hi), c.byte) << c.v << " " << c.lo;

  // Refusals: a missing file for a channel, sizes out of the format's range.
  DiagnosticCapture capture;
  const int32_t counts[2] = {4, 4};
  const float values[16] = {};
  EXPECT_EQ(
      osmira::write_sgi_channel(temp_path("no/such/dir/a.sgi").c_str(), 0, values, counts, 0, 1),
      0);
  EXPECT_EQ(DiagnosticCapture::texts().at(0), "unable to open ");
  const int32_t wide[2] = {40000, 4};
  EXPECT_EQ(osmira::write_sgi_header(path.c_str(), wide, 1), 0);
  // A width of zero is refused as well.
  EXPECT_EQ(g.write_height_image(path.c_str(), 0, 1, 0, 0, 0, 4, 1, 1), 0);
  std::remove(path.c_str());
}
