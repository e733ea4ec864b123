// The clipped drawing primitives, checked by the stand-in's draw log: what
// reaches the host is in panel coordinates and inside the clip.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolkit/harness/panel_harness.h"

namespace {

// Paints with the given function in a control at (10, 20) of a group at
// (5, 5), so local (0, 0) is panel (15, 25); returns the calls it made.
std::vector<std::string> paint_log(const Rect &clip, const std::function<void(Probe &)> &paint,
                                   uint32_t colour_key = 0xff000000u, bool clip_on = true) {
  // The reset runs before the panel exists and again after the inner block has destroyed it, so
  // the calls of one test can't affect each other. The log is declared outside that block to
  // outlive the panel.
  reset_panel_world();
  std::vector<std::string> log;
  {
    TestPanel panel(test_global_lookup);
    panel.set_rect(Rect(0, 0, 159, 119));
    Probe *group = new Probe(&panel, Rect(5, 5, 154, 114));
    group->set_opaque(1);
    Probe *c = new Probe(group, Rect(10, 20, 59, 49));  // 50 x 30
    c->set_opaque(1);
    c->set_colour_key(colour_key);
    c->set_clip_rect(clip);
    c->set_clip_enabled(clip_on ? 1 : 0);
    panel.set_hidden(0);
    StandinPanel *host = standin_panel(panel.host_panel());
    host->open = true;  // let the drawing through without running the loop
    // Showing the panel may already have drawn something; emptying the log here leaves just the
    // calls made by the paint function.
    host->draw_log.clear();
    // The paint function is called directly, not through a paint event, so no background fill
    // comes before it in the log.
    paint(*c);
    log = host->draw_log;
  }
  reset_panel_world();
  return log;
}

using Log = std::vector<std::string>;
// The full area of the 50 x 30 control, with inclusive edges: a clip that cuts nothing inside the
// control.
const Rect kWhole(0, 0, 49, 29);

// A logged box gives colour, x, y, width and height. Box (0, 0, 9, 9) is cut to (5, 5, 9, 9), then
// moved by (15, 25), which gives 20 30 and a size of 5 x 5. A box wholly outside the clip must
// make no host call at all, not one with an empty size.
TEST(Drawing, BoxesAreCutToTheClipAndMovedToPanelCoordinates) {
  const Rect clip(5, 5, 39, 24);
  struct Case {
    const char *what;
    Rect box;
    Log expected;
  } cases[] = {
      {"inside", Rect(6, 7, 9, 8), {"box 4100 21 32 4 2"}},
      {"over the left and top edges", Rect(0, 0, 9, 9), {"box 4100 20 30 5 5"}},
      {"over every edge", Rect(-5, -5, 60, 60), {"box 4100 20 30 35 20"}},
      {"right of the clip", Rect(40, 6, 45, 9), {}},
      {"below the clip", Rect(6, 25, 9, 29), {}},
      {"left of the clip", Rect(0, 6, 4, 9), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paint_log(clip, [&](Probe &p) { p.draw_box(c.box, 4100); }), c.expected);
  }
  EXPECT_EQ(
      paint_log(clip, [](Probe &p) { p.draw_rgb_box(Rect(0, 0, 9, 9), rgb_colour(1, 2, 3)); }),
      Log({"rgbbox 1 2 3 20 30 5 5"}));
  // With the clip flag clear nothing is cut.
  EXPECT_EQ(paint_log(
                clip, [](Probe &p) { p.draw_box(Rect(40, 6, 45, 9), 4100); }, 0xff000000u, false),
            Log({"box 4100 55 31 6 4"}));
  // The clip rectangle itself never leaves the control.
  paint_log(Rect(-10, -10, 100, 100), [](Probe &p) { EXPECT_EQ(p.clip_rect(), kWhole); });
}

// A line is drawn whole or not at all, where a box would be cut. The first one runs exactly from
// corner to corner of the clip, whose edges count as inside; moving either end out by one pixel
// drops the line.
TEST(Drawing, LinesNeedBothEndsInsideTheClip) {
  const Rect clip(5, 5, 39, 24);
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_line(5, 5, 39, 24, 4101); }),
            Log({"line 4101 20 30 54 49"}));
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_line(5, 5, 40, 24, 4101); }), Log());
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_line(4, 5, 39, 24, 4101); }), Log());
  // The end (60, 2) is outside both the clip and the control, yet it is passed on, moved to (75,
  // 27).
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_line_unclipped(0, 0, 60, 2, 4101); }),
            Log({"line 4101 15 25 75 27"}));
  // The border is not cut either: it starts one pixel left of the control, at 15 - 1 = 14, and
  // keeps its full 10 x 4 size.
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_border(Rect(-1, 2, 8, 5), 1); }),
            Log({"border 1 14 27 10 4"}));
}

// The line is made of single pixels and leaves out its end, so (0, 0) to (3, 1) gives x 0, 1 and
// 2. Its y stays 0, as it would reach 1 only at the end point.
TEST(Drawing, AnRgbLineStopsBeforeItsEndPoint) {
  EXPECT_EQ(paint_log(kWhole, [](Probe &p) { p.draw_rgb_line(0, 0, 3, 1, rgb_colour(9, 8, 7)); }),
            Log({"rgbpixel 9 8 7 15 25", "rgbpixel 9 8 7 16 25", "rgbpixel 9 8 7 17 25"}));
  // Start and end are the same point, and the end is left out, so nothing remains to draw.
  EXPECT_EQ(paint_log(kWhole, [](Probe &p) { p.draw_rgb_line(4, 4, 4, 4, 0); }), Log());
  // Lines going up work the same way: y 3, 2 and 1 are drawn, 0 is not.
  EXPECT_EQ(paint_log(kWhole, [](Probe &p) { p.draw_rgb_line(0, 3, 0, 0, 0); }),
            Log({"rgbpixel 0 0 0 15 28", "rgbpixel 0 0 0 15 27", "rgbpixel 0 0 0 15 26"}));
  // The end at x 50 is one past the last column. It rejects the whole line, although that pixel
  // would not have been drawn anyway.
  EXPECT_EQ(paint_log(kWhole, [](Probe &p) { p.draw_rgb_line(0, 0, 50, 0, 0); }), Log())
      << "end outside";
  EXPECT_EQ(paint_log(kWhole, [](Probe &p) { p.draw_rgb_pixel(Point{49, 30}, 0); }), Log());
}

TEST(Drawing, TextIsCutFromItsEndOnlyWhenWiderThanTheClip) {
  // Glyph cells are 6 pixels wide and 8 high.
  const Rect clip(0, 0, 29, 29);  // 30 wide
  // Eight letters are 48 wide, more than the clip's 30, so letters are dropped from the end: five
  // would be 30, still over 27, and four are 24.
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_text(2, 3, 4104, "abcdefgh"); }),
            Log({"text 4104 17 28 \"abcd\""}))
      << "cut until the width is at most clip right - x = 27";
  // Narrower than the clip: never cut, even starting near its right edge.
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_text(20, 3, 4104, "abcd"); }),
            Log({"text 4104 35 28 \"abcd\""}));
  // Null and empty texts make no host call.
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_text(20, 3, 4104, nullptr); }), Log());
  EXPECT_EQ(paint_log(clip, [](Probe &p) { p.draw_text(0, 0, 4104, ""); }), Log());
  // Text is not cut by height: starting one row above the clip is enough to drop it, though its
  // other seven rows would fit.
  EXPECT_EQ(paint_log(Rect(0, 5, 29, 29), [](Probe &p) { p.draw_text(0, 4, 4104, "a"); }), Log())
      << "above the clip";
  // The clip has 7 rows, 0 to 6, and a text line needs 8.
  EXPECT_EQ(paint_log(Rect(0, 0, 29, 6), [](Probe &p) { p.draw_text(0, 0, 4104, "a"); }), Log())
      << "the clip is lower than a text line";
  paint_log(kWhole, [](Probe &p) {
    // Seven letters of 6 pixels each.
    EXPECT_EQ(p.text_width("Halcyra"), 42);
    EXPECT_EQ(p.display_metrics()->text_height, 8);
  });
}

TEST(Drawing, ImagesHonourAlphaTheColourKeyAndTheClip) {
  const uint8_t rgb[2 * 2 * 3] = {0, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0, 0};
  // Layout 2 reads red, green, blue, and layout 3 below reads the same bytes as blue, green, red.
  // The first and last pixels are black, which is the default colour key, so they are left out.
  EXPECT_EQ(paint_log(kWhole, [&](Probe &p) { p.draw_image(Rect(1, 1, 2, 2), rgb, 2); }),
            Log({"rgbpixel 10 20 30 17 26", "rgbpixel 40 50 60 16 27"}));
  EXPECT_EQ(paint_log(kWhole, [&](Probe &p) { p.draw_image(Rect(1, 1, 2, 2), rgb, 3); }),
            Log({"rgbpixel 30 20 10 17 26", "rgbpixel 60 50 40 16 27"}));
  EXPECT_EQ(paint_log(
                kWhole, [&](Probe &p) { p.draw_image(Rect(1, 1, 2, 2), rgb, 2); }, 0x00000000u)
                .size(),
            4u)
      << "with the key's top byte clear black pixels are drawn";
  // The key holds red in its lowest byte: 0x28, 0x32, 0x3c are 40, 50, 60. That pixel is now the
  // one left out, and the black ones are drawn.
  EXPECT_EQ(paint_log(
                kWhole, [&](Probe &p) { p.draw_image(Rect(1, 1, 2, 2), rgb, 2); }, 0xff3c3228u),
            Log({"rgbpixel 0 0 0 16 26", "rgbpixel 10 20 30 17 26", "rgbpixel 0 0 0 17 27"}));

  // Two 4-byte pixels each; the second has alpha 0 in the layouts with
  // alpha last.
  const uint8_t alpha_last[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  // The second pixel ends in 0, here a colour value. It would vanish if a layout with alpha first
  // took its alpha from the last byte.
  const uint8_t alpha_first[8] = {9, 2, 3, 4, 8, 6, 7, 0};
  struct Case {
    // Layouts 0 and 5 take the colour from the first three bytes, 5 in reverse order; 1, 4 and 9
    // take it from the last three, 1 in reverse order.
    int layout;
    const uint8_t *data;
    Log expected;
  } cases[] = {
      {0, alpha_last, {"rgbpixel 1 2 3 15 25"}},
      {1, alpha_first, {"rgbpixel 4 3 2 15 25", "rgbpixel 0 7 6 16 25"}},
      {4, alpha_first, {"rgbpixel 2 3 4 15 25", "rgbpixel 6 7 0 16 25"}},
      {9, alpha_first, {"rgbpixel 2 3 4 15 25", "rgbpixel 6 7 0 16 25"}},
      {5, alpha_last, {"rgbpixel 3 2 1 15 25"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(
        paint_log(kWhole, [&](Probe &p) { p.draw_image(Rect(0, 0, 1, 0), c.data, c.layout); }),
        c.expected);
  }
  // The clip keeps the pixels whose place in the control fits in the
  // clip's size: an image reaching past the control's right and bottom
  // edges is cut there.
  const uint8_t white[3 * 3 * 3] = {255, 255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255, 255};
  // The image covers columns 48 to 50 and rows 28 to 30, but the control ends at 49 and 29, so
  // four of the nine pixels remain.
  EXPECT_EQ(paint_log(kWhole, [&](Probe &p) { p.draw_image(Rect(48, 28, 50, 30), white, 2); }),
            Log({"rgbpixel 255 255 255 63 53", "rgbpixel 255 255 255 64 53",
                 "rgbpixel 255 255 255 63 54", "rgbpixel 255 255 255 64 54"}));
  // The clip's last column and row are both 10, so just the image's top-left pixel fits, at (10 +
  // 15, 10 + 25) = (25, 35).
  EXPECT_EQ(paint_log(Rect(0, 0, 10, 10),
                      [&](Probe &p) { p.draw_image(Rect(10, 10, 12, 12), white, 2); }),
            Log({"rgbpixel 255 255 255 25 35"}));
  EXPECT_EQ(paint_log(
                Rect(0, 0, 10, 10), [&](Probe &p) { p.draw_image(Rect(10, 10, 12, 12), white, 2); },
                0xff000000u, false)
                .size(),
            9u);
}

TEST(Drawing, AnRgbImageSkipsBlackAndDrawsInThreeSweeps) {
  uint8_t black[3 * 3 * 3] = {};
  EXPECT_EQ(paint_log(kWhole, [&](Probe &p) { p.draw_rgb_image(black, 3, 3, 0, 0); }), Log());
  uint8_t img[2 * 2 * 3];
  // Gives each pixel its own red value, 1 to 4, so that the log shows which pixel landed where and
  // none of them is black.
  for (int i = 0; i < 4; ++i) img[i * 3] = uint8_t(i + 1), img[i * 3 + 1] = img[i * 3 + 2] = 0;
  EXPECT_EQ(paint_log(kWhole, [&](Probe &p) { p.draw_rgb_image(img, 2, 2, 1, 2); }),
            Log({"rgbpixel 1 0 0 16 27", "rgbpixel 2 0 0 17 27", "rgbpixel 3 0 0 16 28",
                 "rgbpixel 4 0 0 17 28"}));
}

TEST(Drawing, PaintingFillsTheBackgroundOfNonOpaqueControlsAndClearsHiddenOnes) {
  PanelRunResult r = run_panel(
      [](TestPanel &p) {
        // Neither control is made opaque, so each has its background filled before its own
        // painting.
        Probe *group = new Probe(&p, Rect(20, 10, 99, 59));
        Probe *c = new Probe(group, Rect(5, 5, 14, 9));
        c->paint_colour = 4102;
        // The move to (50, 50) is inside the group but outside the child, so the group receives it
        // and hides the child while the panel is running.
        group->on_any = [c](Probe &, uint32_t type, EventArg, EventArg) {
          if (type == EV_MOUSE_MOVE) c->set_hidden(1);
        };
      },
      {standin_input::move(50, 50), standin_input::host_ok()});
  // Opening paints the group's background, then the child's background
  // and box; hiding the child clears its area at once.
  EXPECT_EQ(r.draw_log, Log({"box 4098 20 10 80 50", "box 4098 25 15 10 5", "box 4102 25 15 10 5",
                             "box 4098 25 15 10 5"}));
  // The hidden child's corner is (20 + 5, 10 + 5) = (25, 15); it must show the background again,
  // not the child's box colour.
  EXPECT_EQ(r.picture.pixel(25, 15), standin_palette_rgba(PAL_BACKGROUND));
}

}  // namespace
