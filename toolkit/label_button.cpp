/*
 * Draws a button's bevel and up to two labels inside a text rectangle that is laid out again at
 * each EV_RESIZED. Style 0 leaves the bevel to Button::paint() and uses fixed palette colours for
 * the labels; other styles take their shades from bevel_shade(). Both labels share one height and
 * are clipped to the rectangle.
 */
#include "toolkit/label_button.h"

#include "toolkit/label_box.h"

LabelButton::LabelButton(Control *parent) : Button(parent) {}

int32_t LabelButton::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_RESIZED) {
    Control::on_event(type, a, b);
    layout_text(*reinterpret_cast<const Size *>(a));
    return 1;
  }
  return Button::on_event(type, a, b);
}

void LabelButton::layout_text(const Size &size) {
  // Leaves 6 pixels free at either side: a width of 100 gives columns 6 to 93.
  text_rect_ = Rect(6, 0, size.width - 7, size.height - 1);
}

void LabelButton::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  if (style == 0) {
    Button::paint();
  } else {
    const int32_t base = bevel_shade(style, 0);
    const int32_t edge = has_focus() ? PAL_FOCUS_EDGE : PAL_TEXT;
    draw_line(0, 0, w - 1, 0, edge);
    draw_line(0, h - 1, w - 1, h - 1, edge);
    draw_line(0, 0, 0, h - 1, edge);
    draw_line(w - 1, 0, w - 1, h - 1, edge);
    draw_box(Rect(1, 1, w - 2, h - 2), base + BEVEL_FACE);
    if (is_on()) {
      draw_box(Rect(2, 2, w - 3, h - 3), base + BEVEL_PRESSED);
    } else {
      draw_line(1, h - 3, 1, 1, base + BEVEL_LIGHT);
      draw_line(1, 1, w - 3, 1, base + BEVEL_LIGHT);
      draw_line(2, h - 2, w - 2, h - 2, base + BEVEL_DARK);
      draw_line(w - 2, h - 2, w - 2, 2, base + BEVEL_DARK);
    }
  }
  const Rect &tr = text_rect_;
  set_clip_rect(tr);
  const int32_t y = tr.top + (tr.bottom - tr.top + 1 - text_height()) / 2;
  auto place = [&](const TextString &t, int32_t align) {
    const int32_t tw = text_width(t.text());
    if (align == ALIGN_LEFT) return tr.left;
    if (align == ALIGN_CENTRE) return tr.left + (tr.width() - tw) / 2;
    // The last pixel falls on the right edge: text 30 wide with right = 93 starts at 64.
    return tr.right - tw + 1;
  };
  if (label1.length() > 0) {
    // A label wider than the text rect ends in "..." rather than being cut
    // through a letter at the clip.
    const TextString shown = fit_text_with_ellipsis(this, label1.text(), 0, tr.width());
    const int32_t x = place(shown, align1);
    if (is_enabled()) {
      draw_text(x, y, PAL_TEXT, shown.text());
    } else {
      // The shadow goes first, one pixel down and right, so that the text drawn next lies over it.
      draw_text(x + 1, y + 1,
                style == 0 ? PAL_LABEL_FILL : bevel_shade(style, BEVEL_DISABLED_SHADOW),
                shown.text());
      draw_text(x, y, style == 0 ? PAL_TITLE_FILL : bevel_shade(style, BEVEL_DISABLED_TEXT),
                shown.text());
    }
  }
  // Unlike label1 this one is not shortened, so the clip cuts it when it is too wide.
  if (label2.length() > 0)
    draw_text(place(label2, align2), y,
              style == 0 ? PAL_CELL_HIGHLIGHT : bevel_shade(style, BEVEL_LIGHT), label2.text());
  reset_clip_rect();
}
