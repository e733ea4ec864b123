/*
 * Draws a row of tabs with slanted right edges and keeps one of them selected. A press is turned
 * into an index by tab_at and a cursor key into a neighbouring or end index; both go to select,
 * which checks the range, tells the listener and asks for a redraw. paint and tab_at each walk the
 * tabs from the left and add up the same advance (text width, half the bar's height and 6), so a
 * change to one needs the same change in the other. The bar owns its Tab records, which the list
 * holds as untyped pointers.
 */
#include "toolkit/tab_bar.h"

TabBar::TabBar(Control *parent, int32_t width, int32_t height) : Control(parent) {
  set_rect(Rect(0, 0, width - 1, height - 1));
}

TabBar::~TabBar() {
  while (void *item = tabs_.next(1)) {
    tabs_.remove_current();
    delete static_cast<Tab *>(item);
  }
}

int32_t TabBar::add_tab(const char *text) {
  Tab *t = new Tab;
  t->text.assign(text ? text : "");
  tabs_.append(t);
  mark_for_redraw();
  invalidate();
  return tabs_.count();
}

void TabBar::set_tab_enabled(int32_t index, bool enabled) {
  if (Tab *t = index >= 0 ? tab(index) : nullptr) {
    t->disabled = enabled ? 0 : 1;
    mark_for_redraw();
    invalidate();
  }
}

int32_t TabBar::select(int32_t index) {
  if (index < 0 || index >= tabs_.count()) return 0;
  // Choosing the selected tab again succeeds without a notification. Tab 0 counts as selected from
  // the start, so select(0) on a new bar posts nothing.
  if (index == selected_) return 1;
  selected_ = index;
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_TAB_SELECTED);
  mark_for_redraw();
  invalidate();
  return 1;
}

int32_t TabBar::tab_at(int32_t x) {
  const int32_t b = rect_.height() / 2;
  int32_t from = 0;
  for (int32_t i = 0; i < tabs_.count(); ++i) {
    // With a bar 20 high and a text 30 wide the advance is 30 + 10 + 6 = 46: the first tab takes x
    // 0 to 45 and the next begins at 46. The slanted edge ends at 48, so neighbours overlap
    // slightly at the bottom.
    const int32_t advance = text_width(tab(i)->text.text()) + b + 6;
    if (x >= from && x < from + advance) return i;
    from += advance;
  }
  return -1;
}

void TabBar::press(const Point &p) {
  const int32_t i = tab_at(p.x);
  if (i >= 0 && !tab(i)->disabled && is_enabled()) select(i);
  // The capture is taken even when the press selects nothing; EV_RELEASE_A gives it back.
  set_capture(this);
}

int32_t TabBar::on_key(int32_t key) {
  int32_t q = 0;
  if (key == KEY_LEFT || key == KEY_RIGHT) qualifiers(&q);
  if (key == KEY_LEFT) {
    // A step before the first tab or past the last is refused by select, so the selection stops at
    // the ends, yet the key counts as handled.
    select((q & QUALIFIER_2) ? 0 : selected_ - 1);
    return 1;
  }
  if (key == KEY_RIGHT) {
    select((q & QUALIFIER_2) ? tabs_.count() - 1 : selected_ + 1);
    return 1;
  }
  return Control::on_key(key);
}

void TabBar::paint() {
  const int32_t w = rect_.width(), h = rect_.height(), b = h / 2, th = text_height();
  draw_box(Rect(0, 0, w - 1, h - 1), background_colour);
  draw_line(0, h - 1, w - 1, h - 1, line_colour);
  // Row h lies just below the bar's own last row, hence the unclipped call.
  draw_line_unclipped(0, h, w - 1, h, PAL_CELL_HIGHLIGHT);
  int32_t x = 0;
  for (int32_t i = 0; i < tabs_.count(); ++i) {
    Tab *t = tab(i);
    const int32_t tw = text_width(t->text.text());
    const int32_t top_right = x + tw + 8, bottom_right = top_right + b;
    const bool selected = i == selected_;
    // Wipes the base line under the selected tab, so that the tab opens into the page below.
    if (selected) draw_box(Rect(x + 1, h - 1, bottom_right - 1, h - 1), background_colour);
    draw_line(x, h - 1, x, 0, PAL_TEXT);
    draw_line(x, 0, top_right, 0, PAL_TEXT);
    draw_line(top_right, 0, bottom_right, h - 1, PAL_TEXT);
    if (selected) {
      draw_line(x + 1, h - 1, x + 1, 1, PAL_CELL_HIGHLIGHT);
      draw_line(x + 1, 1, top_right - 1, 1, PAL_CELL_HIGHLIGHT);
      if (background_colour != PAL_BACKGROUND)
        draw_line(top_right - 1, 1, bottom_right - 1, h - 1, PAL_CELL_HIGHLIGHT);
    }
    const int32_t tx = x + 8, ty = h - 1 - th;
    if (t->disabled || !is_enabled()) {
      draw_text(tx + 1, ty + 1, PAL_SHADOW, t->text.text());
      draw_text(tx, ty, selected ? text_colour : PAL_FIELD_FILL, t->text.text());
    } else {
      draw_text(tx, ty, selected ? selected_text_colour : text_colour, t->text.text());
    }
    if (selected && has_focus()) {
      for (int32_t fx = tx - 2; fx <= tx + tw + 1; fx += 2) {
        draw_rgb_pixel(Point{fx, ty - 1}, 4107);
        draw_rgb_pixel(Point{fx, h - 2}, 4107);
      }
    }
    x += tw + b + 6;
  }
}

int32_t TabBar::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_PRESS_A:
      press(*reinterpret_cast<const Point *>(b));
      return 1;
    case EV_RELEASE_A:
      release_capture(this);
      return 1;
    default:
      return 0;
  }
}
