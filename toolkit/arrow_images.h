// The toolkit's small arrow pictures: 8 x 8 black triangles, 4 bytes a
// pixel (alpha, red, green, blue; alpha 0 is transparent).
#pragma once

#include <cstdint>

// An image of width x height pixels of 4 bytes (alpha, red, green, blue).
struct ImageRecord {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t *pixels = nullptr;
};

enum ArrowDirection { ARROW_UP, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT };

// The 8 x 8 arrow: the up arrow has 2, 4, 6 and 8 centred pixels in its
// rows 2 to 5, the down arrow 8, 6, 4 and 2; left and right are the same
// turned on their side.
const ImageRecord &arrow_image(ArrowDirection direction);
