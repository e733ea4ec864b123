/*
 * Checks the save and load primitives for settings against three kinds of host state: bytes in
 * memory, a log of single writes, and a temporary file. Values carry no tag in the data, so
 * load_block has to read them in the very order in which save_block wrote them. The first tests
 * pin down exact output; the later ones go from saving to loading and back, then feed in cut or
 * overlong data. A MemoryState only saves here or is built from finished bytes to load, while the
 * file tests share one position between writing and reading.
 */
#include "foundation/settings_io.h"

#include "host/scene/file_states.h"
#include "tests/foundation/memory_state.h"
#include "tests/foundation/temp_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes ints so that values such as 0xFF mix freely with characters. Appending one at a time keeps
// zero bytes, at which a C string would end.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Records every write the primitives hand to the host.
struct WriteLog {
  std::vector<std::string> writes;
  // Each call becomes one entry, so a test can count calls as well as compare bytes. The given
  // length decides what is kept, so a terminating zero shows up in the entry when it was part of
  // the write.
  static void write(void *data, const char *b, int length) {
    static_cast<WriteLog *>(data)->writes.emplace_back(b, static_cast<size_t>(length));
  }
  // The state points back at this log, which must therefore stay alive and in place while the
  // state is used.
  SaveState state(int mode) { return SaveState{mode, this, &WriteLog::write}; }
};

// One block of every primitive, written and then read back in order.
void save_block(const SaveState *s) {
  save_int(s, -1);
  save_int(s, INT_MIN);
  // The fractions here, 1.5 and 0.125, fit in the six decimals of the text form, so even that form
  // gives them back exactly.
  save_float(s, 1.5f);
  // As text this is a minus sign, 309 digits and a fraction, the longest number the block can
  // produce.
  save_double(s, -DBL_MAX);
  save_double(s, 0.125);
  // One string of even and one of odd length, because the binary form pads only one of them.
  save_string(s, "ab");
  save_string(s, "abc");
  save_string(s, "");
  save_string(s, "ocean surface 1");
  save_fixed_line(s, "gammavalue %f ;", 2.2);
  // Comes last as a check on position: if an earlier load took too many or too few bytes, 42 is
  // not what is read back.
  save_int(s, 42);
}

struct Block {
  int i1, i2, last;
  float f;
  double d1, d2;
  char s1[16], s2[16], s3[16], s4[32], line[kFixedLineBytes];
};

Block load_block(const LoadState *s) {
  Block b;
  // The fill holds no zero byte, so an empty string found later must have been put there by the
  // load.
  std::memset(&b, 0x55, sizeof b);  // old text in every buffer
  b.i1 = load_int(s);
  b.i2 = load_int(s);
  b.f = load_float(s);
  b.d1 = load_double(s);
  b.d2 = load_double(s);
  load_string(s, b.s1, sizeof b.s1);
  load_string(s, b.s2, sizeof b.s2);
  load_string(s, b.s3, sizeof b.s3);
  load_string(s, b.s4, sizeof b.s4);
  load_fixed_line(s, b.line);
  b.last = load_int(s);
  return b;
}

}  // namespace

// A round trip can't notice the same mistake made in both directions, so the stored form is fixed
// here. Numbers have their high byte first. A string starts with a 16-bit length that counts its
// zero, and is padded to an even size: "ab" gives length 3, two characters, the zero and one pad
// byte. An empty string and a null one both store just a zero length.
TEST(SettingsIo, BinaryGoldenBytes) {
  struct Case {
    const char *name;
    void (*save)(const SaveState *);
    std::string expect;
  } cases[] = {
      {"int -1", [](const SaveState *s) { save_int(s, -1); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"int 0x01020304", [](const SaveState *s) { save_int(s, 0x01020304); }, bytes({1, 2, 3, 4})},
      {"float 1.5", [](const SaveState *s) { save_float(s, 1.5f); }, bytes({0x3F, 0xC0, 0, 0})},
      {"double 1.0", [](const SaveState *s) { save_double(s, 1.0); },
       bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0})},
      {"odd length string", [](const SaveState *s) { save_string(s, "abc"); },
       bytes({0, 4, 'a', 'b', 'c', 0})},
      {"even length string", [](const SaveState *s) { save_string(s, "ab"); },
       bytes({0, 3, 'a', 'b', 0, 0})},
      {"empty string", [](const SaveState *s) { save_string(s, ""); }, bytes({0, 0})},
      {"no string", [](const SaveState *s) { save_string(s, nullptr); }, bytes({0, 0})},
  };
  for (const Case &c : cases) {
    MemoryState out(HOST_STATE_BINARY);
    SaveState s = out.save_state();
    c.save(&s);
    EXPECT_EQ(out.data(), c.expect) << c.name;
  }
}

TEST(SettingsIo, TextWritesAreOneTerminatedItemEach) {
  WriteLog log;
  SaveState s = log.state(HOST_STATE_TEXT);
  save_int(&s, 5);
  save_float(&s, 0.5f);
  save_double(&s, -2.0);
  // The percent sign would be lost or misread if the text were used as a format.
  save_string(&s, "wind 50%");
  ASSERT_EQ(log.writes.size(), 4u);
  // The explicit length keeps the terminator in the expected value: space, digit and zero make 3.
  EXPECT_EQ(log.writes[0], std::string(" 5\0", 3));
  EXPECT_EQ(log.writes[1], std::string(" 0.500000\0", 10));
  EXPECT_EQ(log.writes[2], std::string(" -2.000000\0", 11));
  EXPECT_EQ(log.writes[3], std::string("wind 50%\0", 9));

  // The fixed line is always 80 bytes, zero-filled, and its text is cut to
  // fit with its zero.
  WriteLog fixed;
  SaveState fs = fixed.state(HOST_STATE_BINARY);
  // "name " and 200 letters make 205 characters, of which 79 remain in front of the zero.
  save_fixed_line(&fs, "name %s", std::string(200, 'n').c_str());
  save_fixed_line(&fs, "short");
  ASSERT_EQ(fixed.writes.size(), 2u);
  EXPECT_EQ(fixed.writes[0].size(), 80u);
  EXPECT_EQ(fixed.writes[0].substr(0, 5), "name ");
  EXPECT_EQ(fixed.writes[0][79], '\0');
  EXPECT_EQ(fixed.writes[1], std::string("short") + std::string(75, '\0'));
}

// Every encoding over memory and over files: save, load into fresh values,
// save again, and the bytes are identical.
TEST(SettingsIo, BlocksRoundTripByteIdentically) {
  for (int mode : {HOST_STATE_BINARY, HOST_STATE_TEXT}) {
    for (bool over_file : {false, true}) {
      SCOPED_TRACE(std::string(mode ? "text" : "binary") + (over_file ? " file" : " memory"));
      TempFile f1, f2;
      MemoryState m1(mode), m2(mode);
      // Both pairs of stores exist in each pass, but only the pair chosen by over_file is used.
      FileStateStream file1(mode, f1.get()), file2(mode, f2.get());
      SaveState s1 = over_file ? file1.save_state() : m1.save_state();
      save_block(&s1);

      const std::string written = over_file ? f1.contents() : m1.data();
      // Saving and contents() leave the position at the end, and file1 loads through the same
      // FILE, so without this the load would find no data.
      if (over_file) f1.rewind();
      MemoryState min(mode, written);
      LoadState l = over_file ? file1.load_state() : min.load_state();
      Block b = load_block(&l);
      EXPECT_EQ(b.i1, -1);
      EXPECT_EQ(b.i2, INT_MIN);
      EXPECT_EQ(b.f, 1.5f);
      EXPECT_EQ(b.d1, -DBL_MAX);  // not cut by a short number buffer
      EXPECT_EQ(b.d2, 0.125);
      EXPECT_STREQ(b.s1, "ab");
      EXPECT_STREQ(b.s2, "abc");
      EXPECT_STREQ(b.s3, "");  // not the buffer's old text
      EXPECT_STREQ(b.s4, "ocean surface 1");
      EXPECT_STREQ(b.line, "gammavalue 2.200000 ;");
      EXPECT_EQ(b.last, 42);
      EXPECT_LT(load_int(&l), 1);  // end of data
      char rest[8] = "old";
      EXPECT_EQ(load_string(&l, rest, sizeof rest), -1);
      EXPECT_STREQ(rest, "");

      SaveState s2 = over_file ? file2.save_state() : m2.save_state();
      // Saves what was loaded, not the constants again, so any value changed on the way alters the
      // bytes.
      save_int(&s2, b.i1);
      save_int(&s2, b.i2);
      save_float(&s2, b.f);
      save_double(&s2, b.d1);
      save_double(&s2, b.d2);
      save_string(&s2, b.s1);
      save_string(&s2, b.s2);
      save_string(&s2, b.s3);
      save_string(&s2, b.s4);
      // The loaded line is already formatted, so it goes in as an argument and not as a format.
      save_fixed_line(&s2, "%s", b.line);
      save_int(&s2, b.last);
      EXPECT_EQ(over_file ? f2.contents() : m2.data(), written);
    }
  }
}

TEST(SettingsIo, LongStoredTextsAreCutAndTerminated) {
  MemoryState out(HOST_STATE_BINARY);
  SaveState s = out.save_state();
  save_string(&s, "sixchr");  // L = 7: 00 07, six characters, zero, pad
  save_int(&s, 77);
  save_string(&s, "abc");  // exactly fills a 4-byte buffer
  save_int(&s, 78);
  EXPECT_EQ(out.data().substr(0, 10), bytes({0, 7, 's', 'i', 'x', 'c', 'h', 'r', 0, 0}));

  MemoryState in(HOST_STATE_BINARY, out.data());
  LoadState l = in.load_state();
  char buf[5] = {'x', 'x', 'x', 'x', 'G'};  // 'G' guards the byte past the buffer
  // A limit of 4 leaves room for three characters and the zero. The remaining characters, the
  // stored zero and the pad byte must still be consumed, or the next int would not be 77.
  load_string(&l, buf, 4);
  EXPECT_STREQ(buf, "six");
  EXPECT_EQ(buf[4], 'G');
  EXPECT_EQ(load_int(&l), 77);
  load_string(&l, buf, 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(load_int(&l), 78);

  // No buffer: nothing is read.
  MemoryState again(HOST_STATE_BINARY, out.data());
  LoadState l2 = again.load_state();
  // Neither refused call may move the position, which is why the third load still gets the first
  // string.
  EXPECT_EQ(load_string(&l2, nullptr, 10), 0);
  EXPECT_EQ(load_string(&l2, buf, 0), 0);
  char big[16];
  load_string(&l2, big, sizeof big);
  EXPECT_STREQ(big, "sixchr");

  // A text line longer than the buffer is cut and terminated as well.
  MemoryState text(HOST_STATE_TEXT, std::string(300, 'q') + "\nnext\n");
  LoadState lt = text.load_state();
  // The other 297 characters are dropped with their newline, so the next load starts at "next".
  load_string(&lt, buf, 4);
  EXPECT_STREQ(buf, "qqq");
  load_string(&lt, big, sizeof big);
  EXPECT_STREQ(big, "next");
}

// A reader that loops until its end marker stops at the end of the data.
TEST(SettingsIo, LoopsUntilEndMarkerStopAtEndOfData) {
  MemoryState text(HOST_STATE_TEXT, "windspeed 2.0\ngammavalue 1.0\n");  // no ';' line
  LoadState lt = text.load_state();
  char line[256];
  int lines = 0;
  // The third load returns a negative number and ends the loop after two counted lines. The limit
  // of 100 turns an endless loop into a failed check.
  while (load_string(&lt, line, sizeof line) >= 0 && !std::strchr(line, ';') && lines < 100)
    ++lines;
  EXPECT_EQ(lines, 2);

  // After the tag only two bytes are left, too few for an int; the load gives 0, which the loop
  // takes as its end marker.
  MemoryState bin(HOST_STATE_BINARY, bytes({0, 0, 0, 7, 0, 0}));  // tag 7, then a cut tag
  LoadState lb = bin.load_state();
  int tags = 0;
  while (load_int(&lb) != 0 && tags < 100) ++tags;
  EXPECT_EQ(tags, 1);
}

TEST(SettingsIo, EveryTruncationOfABlockLoadsSafely) {
  for (int mode : {HOST_STATE_BINARY, HOST_STATE_TEXT}) {
    MemoryState out(mode);
    SaveState s = out.save_state();
    save_block(&s);
    const std::string full = out.data();
    // Runs up to and including the full length, the one case where the last value is known.
    for (size_t len = 0; len <= full.size(); ++len) {
      MemoryState in(mode, full.substr(0, len));
      LoadState l = in.load_state();
      Block b = load_block(&l);
      EXPECT_LT(std::strlen(b.s1), sizeof b.s1);
      EXPECT_LT(std::strlen(b.s2), sizeof b.s2);
      EXPECT_LT(std::strlen(b.s3), sizeof b.s3);
      EXPECT_LT(std::strlen(b.s4), sizeof b.s4);
      EXPECT_LT(std::strlen(b.line), static_cast<size_t>(kFixedLineBytes));
      if (len == full.size()) {
        EXPECT_EQ(b.last, 42);
      }
    }
  }
}

TEST(SettingsIo, FileBackedState) {
  TempFile f;
  SaveState s = file_save_state(f.get());
  save_int(&s, 5);
  save_string(&s, "100% %s %n");  // stored literally, never a format
  save_double(&s, 0.25);
  // In a file each item ends with a newline, where the write log showed a zero.
  EXPECT_EQ(f.contents(), " 5\n100% %s %n\n 0.250000\n");

  TempFile g(" 5\r\n" + std::string(100, 'z') + "\nafter\n");
  LoadState l = file_load_state(g.get());
  EXPECT_EQ(load_int(&l), 5);
  char buf[10];
  // Nine characters fit beside the zero; the other 91 are skipped, so the next read returns
  // "after".
  EXPECT_EQ(file_state_read(g.get(), buf, sizeof buf), 9);  // long line: the rest is dropped
  EXPECT_STREQ(buf, "zzzzzzzzz");
  EXPECT_EQ(file_state_read(g.get(), buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "after");
  EXPECT_EQ(file_state_read(g.get(), buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}
