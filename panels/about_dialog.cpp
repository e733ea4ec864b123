/*
 * Builds and runs the About box from pictures computed pixel by pixel and fixed lines of text. The
 * constructor makes the title, paints a sea and a cloud picture into byte buffers, hands those to
 * two image views and fills a text area below them. Positions follow from the picture size and a
 * few fixed margins. show_about_dialog keeps the box on the stack, so building, running and
 * destroying it happen within one call.
 */
#include "panels/about_dialog.h"

#include <cmath>
#include <vector>

#include "foundation/module_entry.h"

const char *const kAboutBuildDate = "May  5 1999";

namespace {

// The painters' buffers and the image views both take their size from these two constants, so they
// must change together.
const int32_t kPictureWidth = 160;
const int32_t kPictureHeight = 83;

// Pixels of 4 bytes (alpha, red, green, blue), rows from the top.
void put(std::vector<uint8_t> *px, int32_t x, int32_t y, int r, int g, int b) {
  // x and y must lie inside the picture, as the painters' loops ensure. Pixel (2, 1) starts at
  // byte (160 + 2) * 4 = 648.
  uint8_t *p = px->data() + (size_t(y) * kPictureWidth + size_t(x)) * 4;
  p[0] = 255;
  // Limited before the cast, since a uint8_t wraps: 256 would be stored as 0.
  p[1] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
  p[2] = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
  p[3] = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
}

// A low sun over a rolling sea under a fading sky.
std::vector<uint8_t> sea_picture() {
  std::vector<uint8_t> px(size_t(kPictureWidth) * kPictureHeight * 4);
  const int32_t horizon = 46;
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      // The sun's centre is 8 rows above the horizon and its radius is 9. It is drawn in the sky
      // branch alone, so the horizon cuts off its lowest row.
      const double dx = x - 112.0, dy = y - 38.0;
      const double sun = std::sqrt(dx * dx + dy * dy);
      if (y < horizon) {
        const double t = double(y) / horizon;
        int r = int(40 + 180 * t), g = int(70 + 110 * t), b = int(150 + 60 * t);
        if (sun < 9.0) r = 255, g = 236, b = 170;
        put(&px, x, y, r, g, b);
      } else {
        // Runs from 0 at the horizon to 36/37 in the last row, which darkens the water towards the
        // viewer.
        const double t = double(y - horizon) / (kPictureHeight - horizon);
        // The product of two sines stays within -1 to 1, so red falls no lower than 20 - 18 = 2.
        const double wave = std::sin(x * 0.21 + y * 0.9) * std::sin(x * 0.05 - y * 0.4);
        int r = int(20 + 30 * (1 - t) + 18 * wave), g = int(70 + 40 * (1 - t) + 22 * wave);
        int b = int(110 + 30 * (1 - t) + 26 * wave);
        // The sun's glitter path.
        if (std::fabs(x - 112.0) < 4.0 + 10.0 * t && wave > 0.3) r = 250, g = 226, b = 160;
        put(&px, x, y, r, g, b);
      }
    }
  }
  return px;
}

// A cloud over the sea in a clearer sky.
std::vector<uint8_t> cloud_picture() {
  std::vector<uint8_t> px(size_t(kPictureWidth) * kPictureHeight * 4);
  const int32_t horizon = 60;
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      if (y < horizon) {
        const double t = double(y) / horizon;
        int r = int(60 + 120 * t), g = int(110 + 100 * t), b = int(200 + 50 * t);
        double d = 0.0;
        // Each puff is a centre x, a centre y and a radius.
        const double centres[4][3] = {{60, 30, 16}, {82, 24, 20}, {104, 32, 15}, {78, 38, 18}};
        for (const auto &c : centres) {
          // Stretching dy flattens the puffs: a radius of 16 reaches 16 pixels sideways but only
          // 10 up or down.
          const double dx = x - c[0], dy = (y - c[1]) * 1.6;
          // 1 at the centre, 0 at the rim and negative outside. Keeping the largest value, from 0
          // up, merges the four puffs into one shape.
          const double f = 1.0 - std::sqrt(dx * dx + dy * dy) / c[2];
          if (f > d) d = f;
        }
        if (d > 0.0) {
          const double shade = 200 + 55 * (1.0 - double(y) / 50.0);
          // Fades the rim into the sky: a depth of 0.1 gives 40 percent cloud, and from 0.25
          // inwards it is all cloud.
          const double k = d > 0.25 ? 1.0 : d / 0.25;
          r = int(r + (shade - r) * k);
          g = int(g + (shade - g) * k);
          b = int(b + (shade + 5 - b) * k);
        }
        put(&px, x, y, r, g, b);
      } else {
        const double wave = std::sin(x * 0.3 + y * 1.3);
        put(&px, x, y, int(30 + 15 * wave), int(90 + 20 * wave), int(130 + 25 * wave));
      }
    }
  }
  return px;
}

const char *const kCredits[] = {
    "Copyright (c) Kelvasto. All rights reserved.\n",
    "Simulation engine: the Kelvasto ocean and sky engine team.\n",
    "Host version: the Kelvasto plug-in team.\n",
    "Published by Kelvasto.\n",
    "Programming: the Kelvasto developers.\n",
    "Project management: the Kelvasto production office.\n",
};

const char *const kContact[] = {
    "Kelvasto, 1 Harbour Row, Port Lewin\n",
    "Telephone: +1 555 0100\n",
    "Fax: +1 555 0101\n",
    "Web: www.kelvasto.example\n",
    "E-mail: support@kelvasto.example\n",
    ("Unauthorized reproduction, modification or distribution of this product is "
     "prohibited.\n"),
};

}  // namespace

TextString about_title() {
  TextString title;
  title.format("%s v%s (build %s)", product_name ? product_name : "",
               product_version ? product_version : "", kAboutBuildDate);
  return title;
}

AboutDialog::AboutDialog() : Panel(nullptr) {
  // Opened without the styled flags.
  style_bits_ &= ~uint32_t(1);
  const TextString title = about_title();
  set_title(title.text());

  const std::vector<uint8_t> sea = sea_picture(), cloud = cloud_picture();
  pictures_[0] = new GLImageView(this, kPictureWidth, kPictureHeight, sea.data());
  pictures_[1] = new GLImageView(this, kPictureWidth, kPictureHeight, cloud.data());
  const int32_t x0 = 15, y0 = 5;
  for (int i = 0; i < 2; ++i) {
    pictures_[i]->set_focusable(0);
    // The pictures cover columns 15 to 174 and 190 to 349.
    const int32_t x = x0 + 175 * i;
    pictures_[i]->set_rect(Rect(x, y0, x + kPictureWidth - 1, y0 + kPictureHeight - 1));
  }
  set_rect(Rect(0, 0, 349, kPictureHeight + 200 - 1));

  text_ = new TextArea(this);
  text_->set_focusable(1);
  const int32_t top = y0 + kPictureHeight + 4, bottom = kPictureHeight + 200 - 16;
  text_->set_rect(Rect(20, top, 349, bottom));
  text_->append_text(title.text());
  text_->append_text("\n");
  for (const char *line : kCredits) text_->append_text(line);
  text_->append_text("\n");
  for (const char *line : kContact) text_->append_text(line);
  // Replaces the provisional size set above, now that the text's bottom edge is known: 267 + 40 -
  // 1 = 306.
  set_rect(Rect(0, 0, 349, bottom + 40 - 1));
}

// Each pointer is cleared before its delete, so picture() and text() give null, not a
// half-destroyed control, to a caller during the teardown.
AboutDialog::~AboutDialog() {
  for (GLImageView *&p : pictures_) {
    GLImageView *doomed = p;
    p = nullptr;
    delete doomed;
  }
  TextArea *t = text_;
  text_ = nullptr;
  delete t;
}

void show_about_dialog() {
  AboutDialog about;
  about.run();
}
