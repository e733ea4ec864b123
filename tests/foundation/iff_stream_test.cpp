/*
 * Builds small IFF files as byte strings, writes them to temporary files and reads them back
 * through IffStream, then checks two path helpers. A reader attaches the file, opens the outer
 * form, and then opens, reads and closes each child until open_chunk reports the end of the
 * container, which also closes that form. The remaining stream tests give wrong sizes, cut data
 * and reads past a chunk, and expect a result code for each.
 */
#include "foundation/iff_stream.h"
#include "foundation/file_paths.h"

#include "tests/foundation/temp_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Most significant byte first: the shifts are 24, 16, 8 and 0, so 0x12345678 becomes 12 34 56 78.
std::string be32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
  return s;
}

// The size field counts the body without its pad byte. "abcde" stores size 5 but takes 4 + 4 + 5 +
// 1 = 14 bytes. The id must have at least four characters.
std::string chunk(const char *id, const std::string &body) {
  std::string s = std::string(id, 4) + be32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() & 1) s += '\0';
  return s;
}

// The type is part of the body, so a form without children has size 4, not 0.
std::string form(const char *type, const std::string &body) {
  return chunk("FORM", std::string(type, 4) + body);
}

// A small object file: FORM LWOB with an odd-sized chunk, one point and one
// polygon.
std::string object_file() {
  std::string pnts = be32(0x3F800000) + be32(0x40000000) + be32(0xC0400000);  // 1, 2, -3
  // The explicit length keeps the zero bytes, which would otherwise end the string. As 16-bit
  // values these are 1, 0 and -2.
  std::string pols = std::string("\x00\x01\x00\x00\xff\xfe", 6);
  return form("LWOB", chunk("ODD ", "abcde") + chunk("PNTS", pnts) + chunk("POLS", pols));
}

}  // namespace

TEST(IffStream, EmptyChunkInForm) {
  TempFile f(form("LWOB", chunk("PNTS", "")));
  IffStream iff;
  iff.attach(f.get(), 0);
  ASSERT_EQ(iff.open_chunk(), IFF_OK);
  IffChunk *formc = iff.current_chunk();
  EXPECT_TRUE(formc->is("FORM"));
  EXPECT_TRUE(formc->type_is("LWOB"));
  // Four bytes of type plus the eight-byte header of the empty child. Opening the form has already
  // consumed the type, hence 4 used.
  EXPECT_EQ(formc->size, 12);
  EXPECT_EQ(formc->used, 4);
  ASSERT_EQ(iff.open_chunk(), IFF_OK);
  EXPECT_TRUE(iff.current_chunk()->is("PNTS"));
  EXPECT_TRUE(iff.current_chunk()->type_is("LWOB"));
  // Opening the child charges its header to the form, 4 + 8 = 12, so the form is full before the
  // child is closed.
  EXPECT_EQ(formc->used, 12);
  iff.close_chunk();
  EXPECT_EQ(iff.current_chunk(), formc);
  EXPECT_EQ(iff.open_chunk(), IFF_END_OF_CONTAINER);
  EXPECT_EQ(iff.current_chunk(), nullptr);
}

TEST(IffStream, WalksSkipsOddChunksAndReadsBigEndian) {
  TempFile f(object_file());
  IffStream iff;
  iff.attach(f.get(), 0);
  ASSERT_EQ(iff.open_chunk(), IFF_OK);
  std::vector<std::string> seen;
  // The floats are read as 32-bit integers so that their bytes are put in order first; the bits
  // are reinterpreted below.
  std::int32_t pts[3] = {0};
  std::int16_t pols[3] = {0};
  int r;
  while ((r = iff.open_chunk()) == IFF_OK) {
    IffChunk *c = iff.current_chunk();
    seen.emplace_back(c->id, 4);
    if (c->is("PNTS")) {
      EXPECT_EQ(iff.read_int32s(pts, 3), 3);
    } else if (c->is("POLS")) {
      EXPECT_EQ(iff.read_int16s(pols, 3), 3);
    }
    iff.close_chunk();  // the odd chunk is skipped with its pad byte
  }
  EXPECT_EQ(r, IFF_END_OF_CONTAINER);
  EXPECT_EQ(seen, (std::vector<std::string>{"ODD ", "PNTS", "POLS"}));
  float x;
  // memcpy turns the bits 0x3F800000 into 1.0f without breaking the aliasing rules a pointer cast
  // would.
  std::memcpy(&x, &pts[0], 4);
  EXPECT_EQ(x, 1.0f);
  std::memcpy(&x, &pts[2], 4);
  EXPECT_EQ(x, -3.0f);
  EXPECT_EQ(pols[0], 1);
  EXPECT_EQ(pols[2], -2);
  // Ending exactly at the file's end shows that the skipped bodies and the pad byte were all
  // passed over.
  EXPECT_EQ(std::ftell(f.get()), static_cast<long>(object_file().size()));

  EXPECT_EQ(iff_swap16(0x1234), 0x3412);
  EXPECT_EQ(iff_swap32(0x12345678u), 0x78563412u);
}

TEST(IffStream, StructureErrors) {
  // Nothing is closed between the calls, so each one looks inside the chunk opened before it. In
  // the larger child case the form's 16 bytes hold 4 of type and 8 of header, leaving 4 for a
  // child that claims 40: an overrun, although the file does contain the 40 bytes.
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<int> results;  // of successive open_chunk calls
  } cases[] = {
      {"plain chunk at the top", chunk("PNTS", "abcd"), {IFF_NOT_IN_CONTAINER}},
      {"empty file", "", {IFF_SHORT_READ}},
      {"short header", std::string("FORM\x00\x00", 6), {IFF_SHORT_READ}},
      {"form size beyond the file", "FORM" + be32(1000) + "LWOB", {IFF_SHORT_READ}},
      {"child larger than its parent",
       "FORM" + be32(16) + "LWOB" + "PNTS" + be32(40) + std::string(40, 'x'),
       {IFF_OK, IFF_OVERRUN}},
      {"child size beyond the file",
       "FORM" + be32(12) + "LWOB" + "PNTS" + be32(0x7FFFFFF0),
       {IFF_OK, IFF_OVERRUN}},
      {"container too small for its type", "FORM" + be32(2) + "LW", {IFF_OVERRUN}},
      {"nested inside a plain chunk",
       form("LWOB", chunk("PNTS", chunk("POLS", ""))),
       {IFF_OK, IFF_OK, IFF_OVERRUN}},
      {"header cut inside the form", "FORM" + be32(8) + "LWOB" + "PNTS", {IFF_OK, IFF_SHORT_READ}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempFile f(c.bytes);
    IffStream iff;
    iff.attach(f.get(), 0);
    for (int expect : c.results) EXPECT_EQ(iff.open_chunk(), expect);
  }
}

TEST(IffStream, OverreadInsideAChunkIsReported) {
  TempFile f(form("LWOB", chunk("PNTS", "abcd") + chunk("POLS", "ab")));
  IffStream iff;
  iff.attach(f.get(), 0);
  ASSERT_EQ(iff.open_chunk(), IFF_OK);
  ASSERT_EQ(iff.open_chunk(), IFF_OK);
  char buf[8];
  // read does not stop at the chunk's four bytes and returns the full count; the mistake surfaces
  // at the next open_chunk.
  EXPECT_EQ(iff.read(buf, 6), 6);  // reads two bytes of the next chunk
  EXPECT_EQ(iff.open_chunk(), IFF_OVERRUN);
}

// Every prefix of a valid file: a reader loop of open/read/close ends with an
// error or end result, never loops or reads past the data.
TEST(IffStream, EveryTruncationEnds) {
  // The inner form and the odd chunk put cuts inside a nested level and around a pad byte too.
  const std::string file =
      form("LWOB",
           chunk("ODD ", "abcde") + form("SUBF", chunk("PNTS", "12345678")) + chunk("POLS", "ab"));
  for (size_t len = 0; len <= file.size(); ++len) {
    TempFile f(file.substr(0, len));
    IffStream iff;
    iff.attach(f.get(), 0);
    int steps = 0, r = 0;
    // The cap turns an endless loop into a failed check.
    while (steps < 100) {
      r = iff.open_chunk();
      ++steps;
      if (r == IFF_END_OF_CONTAINER) {
        // The end of the inner form leaves the outer one current, and its remaining children are
        // still to be read. No current chunk means the outermost form has ended.
        if (!iff.current_chunk()) break;
        continue;
      }
      if (r != IFF_OK) break;
      IffChunk *c = iff.current_chunk();
      // A form is left open so that the next open_chunk enters it; closing it here would skip its
      // children.
      if (!c->is("FORM")) {
        char buf[16];
        const int n = static_cast<int>(c->size < 16 ? c->size : 16);
        iff.read(buf, n);
        iff.close_chunk();
      }
    }
    EXPECT_LT(steps, 100) << len;
    if (len == file.size()) {
      EXPECT_EQ(r, IFF_END_OF_CONTAINER);
    } else {
      EXPECT_NE(r, IFF_OK) << len;
    }
  }
}

TEST(FilePaths, FilePart) {
  EXPECT_STREQ(file_part("C:\\objects\\sea\\grid.lwo"), "grid.lwo");
  EXPECT_STREQ(file_part("grid.lwo"), "grid.lwo");
  EXPECT_STREQ(file_part("C:grid.lwo"), "grid.lwo");
  EXPECT_STREQ(file_part("/srv/objects/grid.lwo"), "grid.lwo");
  EXPECT_STREQ(file_part(""), "");
}

TEST(FilePaths, FullPathInDirectoryJoinsWithoutChangingDirectory) {
  // None of these directories exist: the path is formed by joining alone.
  struct Case {
    const char *name;
    const char *directory;
    const char *expect;
  } cases[] = {
      {"sky.png", "/content/images", "/content/images/sky.png"},
      {"sky.png", "/content/images/", "/content/images/sky.png"},
      {"../maps/./sky.png", "/content/images", "/content/maps/sky.png"},
      {"/abs/sky.png", "/content", "/abs/sky.png"},
      {"sky.png", nullptr, "sky.png"},
  };
  for (const Case &c : cases) {
    // The path is rewritten in place and the same pointer is returned, so the name needs a
    // writable buffer of full size.
    char name[kMaxPathBytes];
    std::strcpy(name, c.name);
    EXPECT_EQ(full_path_in_directory(name, c.directory), name);
    EXPECT_STREQ(name, c.expect) << c.name;
  }

  // A result that does not fit leaves the name as it was.
  std::string long_dir = "/" + std::string(300, 'd');
  char name[kMaxPathBytes] = "sky.png";
  full_path_in_directory(name, long_dir.c_str());
  EXPECT_STREQ(name, "sky.png");
}
