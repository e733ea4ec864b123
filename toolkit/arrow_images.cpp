/*
 * Four triangle pictures are built together on the first request and kept, so the references
 * handed out stay usable afterwards.
 */
#include "toolkit/arrow_images.h"

namespace {

struct ArrowSet {
  uint8_t pixels[4][8 * 8 * 4] = {};
  ImageRecord records[4];

  ArrowSet() {
    // Row r (2 to 5) of the up arrow holds 2 * (r - 1) centred pixels.
    for (int r = 2; r <= 5; ++r) {
      const int n = 2 * (r - 1), from = (8 - n) / 2;
      for (int c = from; c < from + n; ++c) {
        set(ARROW_UP, c, r);
        set(ARROW_DOWN, c, 7 - r);
        set(ARROW_LEFT, r, c);
        set(ARROW_RIGHT, 7 - r, c);
      }
    }
    // The records point into this object's own pixels, so a copied set would still refer to the
    // original.
    for (int i = 0; i < 4; ++i) records[i] = ImageRecord{8, 8, pixels[i]};
  }
  void set(int which, int x, int y) { pixels[which][(y * 8 + x) * 4] = 255; }
};

}  // namespace

const ImageRecord &arrow_image(ArrowDirection direction) {
  static const ArrowSet set;
  return set.records[direction];
}
