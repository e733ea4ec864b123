#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "toolkit/packed_colour.h"

namespace {

TEST(PackedColour, UnitTriplesPackTruncatedAndHeldToBytes) {
  struct Case {
    double rgb[3];
    uint32_t packed;
  } cases[] = {
      {{0.0, 0.5, 1.0}, 0x00ff7f00u},
      {{0.999, 1.0 / 255.0, 0.0039}, 0x000001feu},  // 0.0039 x 255 is just under 1
      {{-0.5, 2.0, std::nan("")}, 0x0000ff00u},
  };
  for (const Case &c : cases) EXPECT_EQ(pack_unit_colour(c.rgb), c.packed) << std::hex << c.packed;
  // Back, a changed colour reads as byte / 255 and alpha is ignored.
  double rgb[3] = {0.5, 0.5, 0.5};
  unpack_unit_colour(0x80ff7f01u, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 1 / 255.0);
  EXPECT_DOUBLE_EQ(rgb[1], 127 / 255.0);
  EXPECT_DOUBLE_EQ(rgb[2], 1.0);
}

TEST(PackedColour, AColourThatStillPacksToItsBytesKeepsItsValuesExactly) {
  // Between steps, beyond 0-1 and not a number: each packs to the bytes it
  // was shown as, and comes back as it was, alpha or not.
  const double kept[][3] = {{0.008, 0.1, 0.45}, {1.5, -0.2, std::nan("")}};
  for (const auto &stored : kept) {
    double rgb[3] = {stored[0], stored[1], stored[2]};
    unpack_unit_colour(pack_unit_colour(rgb) | 0x7f000000u, rgb);
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(std::memcmp(&rgb[c], &stored[c], sizeof(double)) == 0) << c;
  }
  // One byte changed: the whole colour is the picked bytes.
  double rgb[3] = {0.008, 0.1, 0.45};
  unpack_unit_colour(pack_unit_colour(rgb) + 1, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 3 / 255.0);
  EXPECT_DOUBLE_EQ(rgb[1], 25 / 255.0);
  EXPECT_DOUBLE_EQ(rgb[2], 114 / 255.0);
}

TEST(PackedColour, BytesAndChannelsKeepRedInTheLowByte) {
  const unsigned char bytes[3] = {0x12, 0x34, 0x56};
  EXPECT_EQ(pack_colour_bytes(bytes), 0x00563412u);
  EXPECT_EQ(rgb_colour(0x112, -1, 0x56), 0x0056ff12u);
  unsigned char back[3];
  unpack_colour_bytes(0xab563412u, back);
  EXPECT_EQ(back[0], 0x12);
  EXPECT_EQ(back[2], 0x56);
  EXPECT_EQ(colour_channel(0xab563412u, 3), 0xab);
}

}  // namespace
