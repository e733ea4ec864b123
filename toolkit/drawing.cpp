// Clipped drawing primitives of every control.  Coordinates are local to
// the control; the host gets panel coordinates.
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/control.h"

// Null without services or a host panel; the drawing calls then do nothing and the measuring calls
// return 0 or null.
LWPanelDrawFuncs *Control::draw_funcs() {
  if (!panel_services || !host_panel_) return nullptr;
  return panel_services->draw_funcs;
}

namespace {

// Edges are inclusive, so a box that shares just one row or column with the clip is kept. With a
// clip of 0 to 49, a box from 40 to 60 becomes 40 to 49, and one starting at 50 is refused with r
// unchanged.
bool clip_box(const Rect &clip, Rect *r) {
  if (r->left > clip.right || r->top > clip.bottom || r->right < clip.left || r->bottom < clip.top)
    return false;
  if (r->left < clip.left) r->left = clip.left;
  if (r->top < clip.top) r->top = clip.top;
  if (r->right > clip.right) r->right = clip.right;
  if (r->bottom > clip.bottom) r->bottom = clip.bottom;
  return true;
}

// The host's text calls take a plain char pointer; they only read it.
char *host_text(const char *text) { return const_cast<char *>(text); }

bool inside(const Rect &clip, int32_t x, int32_t y) {
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

}  // namespace

void Control::draw_rgb_pixel(const Point &p, uint32_t rgb) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df) return;
  if (clip_enabled_ && !inside(clip_, p.x, p.y)) return;
  Point g = p;
  to_global_point(&g);
  // Red is the lowest byte: 0x804020 gives red 0x20, green 0x40 and blue 0x80. The top byte is
  // ignored.
  df->draw_rgb_pixel(host_panel_, rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255, g.x, g.y);
}

// Cuts first and converts after, because the clip is in local coordinates. The origin is that of
// the cut box, so a box starting left of the clip is drawn from the clip's edge.
bool Control::place_box(Rect *r, Point *origin) {
  if (clip_enabled_ && !clip_box(clip_, r)) return false;
  *origin = Point{r->left, r->top};
  to_global_point(origin);
  return true;
}

void Control::draw_box(const Rect &rect, int32_t colour) {
  LWPanelDrawFuncs *df = draw_funcs();
  // place_box changes the rectangle it is given, so it works on a copy, and width and height below
  // are those of the part left over.
  Rect r = rect;
  Point g;
  if (df && place_box(&r, &g)) df->draw_box(host_panel_, colour, g.x, g.y, r.width(), r.height());
}

void Control::draw_rgb_box(const Rect &rect, uint32_t rgb) {
  LWPanelDrawFuncs *df = draw_funcs();
  Rect r = rect;
  Point g;
  if (df && place_box(&r, &g))
    df->draw_rgb_box(host_panel_, rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255, g.x, g.y,
                     r.width(), r.height());
}

// Ignores the clip even while clipping is on, so the caller must keep the box within bounds.
void Control::draw_rgb_box_unclipped(int32_t x, int32_t y, int32_t width, int32_t height, int red,
                                     int green, int blue) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df) return;
  Point g{x, y};
  to_global_point(&g);
  df->draw_rgb_box(host_panel_, red, green, blue, g.x, g.y, width, height);
}

// Not clipped either: cutting the rectangle would move the border's edges instead of hiding part
// of it.
void Control::draw_border(const Rect &r, int32_t indent) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df) return;
  Point g{r.left, r.top};
  to_global_point(&g);
  df->draw_border(host_panel_, indent, g.x, g.y, r.width(), r.height());
}

void Control::draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  // A line is not shortened: if either end lies outside the clip, nothing of it is drawn.
  if (clip_enabled_ && (!inside(clip_, x1, y1) || !inside(clip_, x2, y2))) return;
  draw_line_unclipped(x1, y1, x2, y2, colour);
}

void Control::draw_line_unclipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df) return;
  Point a{x1, y1}, b{x2, y2};
  to_global_point(&a);
  to_global_point(&b);
  df->draw_line(host_panel_, colour, a.x, a.y, b.x, b.y);
}

// Steps one pixel at a time along the longer axis. From (0,0) to (4,2) n is 4, dx 1 and dy 0.5,
// which plots (0,0), (1,0), (2,1) and (3,1). The end point is left out, so joined segments do not
// plot their shared point twice.
void Control::draw_rgb_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df) return;
  if (clip_enabled_ && (!inside(clip_, x1, y1) || !inside(clip_, x2, y2))) return;
  Point a{x1, y1}, b{x2, y2};
  to_global_point(&a);
  to_global_point(&b);
  int32_t n = std::abs(a.x - b.x) > std::abs(a.y - b.y) ? std::abs(a.x - b.x) : std::abs(a.y - b.y);
  // Both ends are the same point: nothing is drawn, and the divisions by n below are avoided.
  if (n <= 0) return;
  float dx = float(b.x - a.x) / float(n);
  float dy = float(b.y - a.y) / float(n);
  float x = float(a.x), y = float(a.y);
  for (int32_t i = 0; i < n; ++i) {
    df->draw_rgb_pixel(host_panel_, rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255, int32_t(x),
                       int32_t(y));
    x += dx;
    y += dy;
  }
}

int32_t Control::text_width(const char *text) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df || !text) return 0;
  return df->text_width(host_panel_, host_text(text));
}

const LWPanelDisplayMetrics *Control::display_metrics() {
  LWPanelDrawFuncs *df = draw_funcs();
  return df ? df->display_metrics() : nullptr;
}

int32_t Control::text_height() {
  const LWPanelDisplayMetrics *m = display_metrics();
  return m ? m->text_height : 0;
}

// With clipping off the text goes out whole. Otherwise nothing is drawn if it starts above the
// clip or the clip is lower than a text line.
void Control::draw_text(int32_t x, int32_t y, int32_t colour, const char *text) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df || !text) return;
  Point g{x, y};
  to_global_point(&g);
  if (!clip_enabled_) {
    df->draw_text(host_panel_, host_text(text), colour, g.x, g.y);
    return;
  }
  const LWPanelDisplayMetrics *m = df->display_metrics();
  const int32_t text_height = m ? m->text_height : 0;
  if (y < clip_.top || clip_.height() < text_height || !*text) return;
  if (df->text_width(host_panel_, host_text(text)) <= clip_.width()) {
    df->draw_text(host_panel_, host_text(text), colour, g.x, g.y);
    return;
  }
  std::string cut(text);
  // Drops bytes from the end until the rest fits between x and the clip's right edge: with right
  // at 99 and x at 10, that is 89 pixels. An empty string ends the loop if nothing fits.
  while (!cut.empty() && df->text_width(host_panel_, host_text(cut.c_str())) > clip_.right - x)
    cut.pop_back();
  df->draw_text(host_panel_, host_text(cut.c_str()), colour, g.x, g.y);
}

// Takes position and size from r and expects rows of exactly that width, without padding. Layout
// selects the byte order: 2 and 3 have three bytes per pixel, the others four.
void Control::draw_image(const Rect &r, const uint8_t *data, int32_t layout) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df || !data) return;
  const int32_t width = r.width(), height = r.height();
  const bool three = layout == 2 || layout == 3;
  const int32_t step = three ? 3 : 4;
  // The key counts while its top byte is nonzero. The default 0xff000000 therefore makes black
  // pixels transparent in three-byte images.
  const bool key_on = (colour_key_ >> 24) != 0;
  const int key_r = colour_key_ & 255, key_g = (colour_key_ >> 8) & 255,
            key_b = (colour_key_ >> 16) & 255;
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      // With width 10 and three bytes per pixel, row 2, column 3 starts at (2 * 10 + 3) * 3 = 69.
      const uint8_t *px = data + (size_t(row) * size_t(width) + size_t(col)) * size_t(step);
      int red, green, blue, alpha = 255;
      switch (layout) {
        case 0:
          red = px[0], green = px[1], blue = px[2], alpha = px[3];
          break;
        case 1:
          alpha = px[0], blue = px[1], green = px[2], red = px[3];
          break;
        case 2:
          red = px[0], green = px[1], blue = px[2];
          break;
        case 3:
          blue = px[0], green = px[1], red = px[2];
          break;
        case 5:
          blue = px[0], green = px[1], red = px[2], alpha = px[3];
          break;
        default:
          alpha = px[0], red = px[1], green = px[2], blue = px[3];
          break;
      }
      if (three) {
        if (key_on && red == key_r && green == key_g && blue == key_b) continue;
      } else if (alpha == 0) {
        continue;
      }
      // The pixel's place in the control, measured against the clip's size.
      const int32_t x = r.left + col, y = r.top + row;
      if (clip_enabled_ && (x > clip_.right - clip_.left || y > clip_.bottom - clip_.top)) continue;
      Point g{x, y};
      to_global_point(&g);
      df->draw_rgb_pixel(host_panel_, red, green, blue, g.x, g.y);
    }
  }
}

// Reads packed red, green, blue rows and leaves black pixels out, whatever the colour key says.
// Neither the clip nor the clip flag is consulted.
void Control::draw_rgb_image(const uint8_t *data, int32_t width, int32_t height, int32_t x,
                             int32_t y) {
  LWPanelDrawFuncs *df = draw_funcs();
  if (!df || !data) return;
  auto pixel = [&](int32_t row, int32_t col) {
    const uint8_t *px = data + (size_t(row) * size_t(width) + size_t(col)) * 3;
    if (!px[0] && !px[1] && !px[2]) return;
    Point g{x + col, y + row};
    to_global_point(&g);
    df->draw_rgb_pixel(host_panel_, px[0], px[1], px[2], g.x, g.y);
  };
  // Three passes plot each pixel once, a coarse grid first: even rows and columns, then the places
  // where row plus column is odd, then odd rows and columns. A 4 by 4 image takes 4 + 8 + 4 = 16
  // pixels.
  for (int32_t row = 0; row < height; row += 2)
    for (int32_t col = 0; col < width; col += 2) pixel(row, col);
  for (int32_t row = 0; row < height; ++row)
    for (int32_t col = (row + 1) & 1; col < width; col += 2) pixel(row, col);
  for (int32_t row = 1; row < height; row += 2)
    for (int32_t col = 1; col < width; col += 2) pixel(row, col);
}
