/*
 * Shows a column of items, follows the pointer or the keys with a highlighted row, and tells its
 * listener what was chosen and that it closed. Being shown resets the scroll position and
 * selection, then fits the rectangle to the items. The layout step turns first_shown_ into the
 * arrow flags and the row area that painting, hit testing and scrolling share, so it must run
 * again whenever first_shown_ or the size changes. Closing only hides the control; unlinking it is
 * left to the listener.
 */
#include "toolkit/popup_list.h"

#include "toolkit/arrow_images.h"
#include "toolkit/menu_item.h"

namespace {

MenuItem *item_at(NamedItemList *items, int32_t i) {
  return items ? static_cast<MenuItem *>(items->at(i)) : nullptr;
}

}  // namespace

PopupList::PopupList(Control *parent) : Control(parent) { hidden_ = 1; }

int32_t PopupList::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  const Point *p = reinterpret_cast<const Point *>(b);
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_HIDDEN_CHANGED:
      if (a == 0) shown();
      return 1;
    case EV_RESIZED:
      resized();
      return 1;
    case EV_PRESS_A:
    case EV_PRESS_AB:
      press(*p);
      return 1;
    case EV_MOUSE_MOVE:
      track(*p);
      return 1;
    case EV_RELEASE_A:
    case EV_RELEASE_AB:
      choose(*p);
      return 1;
    case EV_FOCUS_LOST:
      focus_lost();
      return 1;
    default:
      return 0;
  }
}

void PopupList::shown() {
  first_shown_ = 0;
  selected_ = -1;
  // Forgets earlier visits of the pointer, so the release of the click that opened the list does
  // not close it in choose.
  was_inside_ = 0;
  if (auto_size_flag) auto_size();
  layout();
}

void PopupList::auto_size() {
  text_height_ = text_height();
  int32_t widest = 0;
  for (int32_t i = 0; i < item_count(); ++i) {
    MenuItem *item = item_at(items, i);
    int32_t w = text_width(item->name.text());
    if (item->icon) w += item->icon->width + 5;
    if (w > widest) widest = w;
  }
  Rect r = rect_;
  r.right = (widest + 10 > minimum_width ? widest + 10 : minimum_width) + r.left - 1;
  int32_t rows = item_count();
  if (row_limit > 0 && row_limit < rows) rows = row_limit;
  if (rows > 0) r.bottom = rows * text_height_ + r.top + 3;
  if (Control *p = parent()) {
    const int32_t pw = p->rect().width(), ph = p->rect().height();
    // Shifts the list left by the overhang and so keeps its width: in a parent 200 wide, 150 to
    // 229 becomes 120 to 199. If that takes left below 0, the clamp further down narrows the list
    // instead.
    if (r.right > pw - 1) {
      const int32_t excess = r.right - (pw - 1);
      r.left -= excess;
      r.right = pw - 1;
    }
    if (r.bottom > ph - 1) {
      const int32_t excess = r.bottom - (ph - 1);
      r.top -= excess;
      r.bottom = ph - 1;
    }
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
  }
  set_rect(r);
}

void PopupList::resized() {
  text_height_ = text_height();
  visible_rows_ = text_height_ > 0 ? (rect_.height() - 4) / text_height_ : 0;
  layout();
}

// Each arrow takes one row from the list. With 10 visible rows, 15 items and first_shown_ 3, the
// up arrow leaves 9 rows; 12 items remain, so the down arrow is needed too and 8 rows are left.
// The up arrow must be settled first because the test for the down arrow counts the row it took.
void PopupList::layout() {
  if (text_height() > 0) text_height_ = text_height();
  const int32_t w = rect_.width(), h = rect_.height(), th = text_height_;
  list_rect_ = Rect(2, 2, w - 3, h - 3);
  int32_t available = visible_rows_;
  up_shown_ = first_shown_ > 0;
  if (up_shown_) {
    up_rect_ = Rect(2, 2, w - 3, 2 + th - 1);
    list_rect_.top += th;
    --available;
  }
  down_shown_ = item_count() - first_shown_ > available;
  if (down_shown_) {
    down_rect_ = Rect(2, list_rect_.bottom - th + 1, w - 3, list_rect_.bottom);
    list_rect_.bottom -= th;
  }
}

int32_t PopupList::rows_in_list() const {
  return text_height_ > 0 ? list_rect_.height() / text_height_ : 0;
}

void PopupList::paint() {
  const int32_t w = rect_.width(), th = text_height_;
  draw_border(Rect(0, 0, w - 1, rect_.height() - 1), 0);
  const int32_t ax = (w - 8) / 2;
  if (up_shown_) draw_image(Rect(ax, 2, ax + 7, 9), arrow_image(ARROW_UP).pixels, 4);
  if (down_shown_) {
    const int32_t y = rect_.height() - 3 - 7;
    draw_image(Rect(ax, y, ax + 7, y + 7), arrow_image(ARROW_DOWN).pixels, 4);
  }
  set_clip_rect(list_rect_);
  for (int32_t i = first_shown_; i < item_count(); ++i) {
    const int32_t y = list_rect_.top + (i - first_shown_) * th;
    if (y + th - 1 > list_rect_.bottom) break;
    MenuItem *item = item_at(items, i);
    if (i == selected_)
      draw_rgb_box(Rect(list_rect_.left, y, list_rect_.right, y + th - 1), selection_colour);
    int32_t x = list_rect_.left + 3;
    if (item->icon) {
      draw_rgb_image(item->icon->pixels.data(), item->icon->width, item->icon->height, x, y);
      x += item->icon->width + 4;
    }
    draw_text(x, y, i == selected_ ? PAL_LABEL_FILL : PAL_TEXT, item->name.text());
  }
  reset_clip_rect();
}

// Gives -1 for the borders, the arrow rows and the space below the last item. With the row area
// starting at 12, rows of 10 and first_shown_ 3, y = 35 gives 23 / 10 + 3 = item 5.
int32_t PopupList::row_at(const Point &p) const {
  if (item_count() == 0 || p.y < list_rect_.top || p.y > list_rect_.bottom || text_height_ <= 0)
    return -1;
  const int32_t i = (p.y - list_rect_.top) / text_height_ + first_shown_;
  return i < item_count() ? i : -1;
}

void PopupList::press(const Point &p) {
  if (contains_point(p))
    track(p);
  else
    close();
}

void PopupList::track(const Point &p) {
  if (contains_point(p)) was_inside_ = 1;
  if (up_shown_ && p.y <= up_rect_.bottom) {
    scroll(-1);
  } else if (down_shown_ && p.y >= down_rect_.top) {
    scroll(1);
  } else {
    const int32_t row = row_at(p);
    if (row != selected_) select(row);
  }
}

void PopupList::scroll(int32_t d) {
  const int32_t old = first_shown_;
  int32_t first = first_shown_ + d;
  if (d > 0) {
    // Leaving the top brings up the arrow, which covers one row. Going from 0 to 1 would therefore
    // leave the other items where they were, so the first step goes to 2. The way back skips 1 for
    // the same reason.
    if (!up_shown_ && first > 0) ++first;
    if (first > item_count()) first = item_count();
  } else if (d < 0) {
    if (up_shown_ && first == 1) first = 0;
    if (first < 0) first = 0;
  }
  first_shown_ = first;
  if (first_shown_ == old) return;
  selected_ = -1;
  layout();
  mark_for_redraw();
  invalidate();
}

void PopupList::choose(const Point &p) {
  const int32_t row = row_at(p);
  if (row >= 0) {
    selected_ = row;
    if (listener_)
      listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_POPUP_CHOSEN);
    close();
    return;
  }
  if (was_inside_) close();
}

int32_t PopupList::on_key(int32_t key) {
  switch (key) {
    case KEY_ENTER:
      if (listener_)
        listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_POPUP_CHOSEN);
      close();
      return 1;
    case KEY_ESCAPE:
      close();
      return 1;
    case KEY_UP:
      if (selected_ > 0) select(selected_ - 1);
      return 1;
    case KEY_DOWN:
      if (selected_ + 1 < item_count()) select(selected_ + 1);
      return 1;
    default:
      return Control::on_key(key);
  }
}

void PopupList::focus_lost() { close(); }

int32_t PopupList::select(int32_t index) {
  if (index < 0) {
    selected_ = -1;
  } else if (index < item_count()) {
    selected_ = index;
    if (index < first_shown_) {
      first_shown_ = index;
      layout();
    }
    // Advances one row at a time because the arrows that appear or vanish change rows_in_list.
    // With 10 visible rows and 15 items, selecting 12 from the top stops at first_shown_ 5, where
    // 8 rows show items 5 to 12. The guard ends the loop when the area is too low to hold a row.
    for (int32_t guard = item_count(); guard > 0 && index > first_shown_ + rows_in_list() - 1;
         --guard) {
      ++first_shown_;
      layout();
    }
  } else {
    return selected_;
  }
  if (is_shown()) {
    mark_for_redraw();
    invalidate();
  }
  return selected_;
}

void PopupList::close() {
  // Lets a repeated call, such as one from a focus loss after closing, pass without a second
  // closed notice.
  if (hidden_) return;
  set_hidden(1);
  if (Control *p = parent()) {
    p->mark_for_redraw();
    p->invalidate();
  }
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_POPUP_CLOSED);
}
