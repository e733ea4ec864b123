/*
 * Maps a position within a range to the place of a thumb between two arrow buttons, and maps user
 * input back to positions. Arrow notices, track clicks, keys and drags all end in scroll_by, which
 * moves through set_position and notifies the listener only if the position really changed. The
 * thumb is a child button that merely reports its press; the bar then takes the mouse capture and
 * does the dragging itself.
 */
#include "toolkit/scroll_bar.h"

#include <cmath>
#include <initializer_list>

ScrollBar::ScrollBar(Control *parent) : Control(parent) {
  focusable_ = 1;
  thumb_ = new LabelButton(this);
  thumb_->set_push_mode(false);
  first_ = new ImageButton(this);
  second_ = new ImageButton(this);
  for (Button *b : {static_cast<Button *>(first_), static_cast<Button *>(second_)}) {
    b->repeat_delay = 400;
    b->repeat_interval = 50;
  }
  for (Control *c : {static_cast<Control *>(thumb_), static_cast<Control *>(first_),
                     static_cast<Control *>(second_)})
    c->set_focusable(1);
  first_->image_align_x = first_->image_align_y = ALIGN_CENTRE;
  second_->image_align_x = second_->image_align_y = ALIGN_CENTRE;
  // Comes last because it sets the arrow images and lays out all three buttons, which must exist
  // by then.
  set_vertical(false);
}

void ScrollBar::set_vertical(bool vertical) {
  vertical_ = vertical ? 1 : 0;
  const ImageRecord &a = arrow_image(vertical ? ARROW_UP : ARROW_LEFT);
  const ImageRecord &b = arrow_image(vertical ? ARROW_DOWN : ARROW_RIGHT);
  first_->set_images(&a, &a, nullptr, nullptr);
  second_->set_images(&b, &b, nullptr, nullptr);
  layout(Size{rect_.width(), rect_.height()});
}

void ScrollBar::layout(const Size &size) {
  const int32_t w = size.width, h = size.height;
  if (vertical_) {
    first_->set_rect(Rect(1, 1, w - 2, 15));
    second_->set_rect(Rect(1, h - 16, w - 2, h - 2));
  } else {
    first_->set_rect(Rect(1, 1, 15, h - 2));
    second_->set_rect(Rect(w - 16, 1, w - 2, h - 2));
  }
  place_thumb();
}

// The thumb's share of the track is the page's share of the range. For 0 to 99 with page 20 and a
// length of 232, the track is 200, the thumb 40 and free_ 160; position 40 is half of the 80
// possible steps, so the thumb starts at 16 + 80 = 96. The product is taken in 64 bits so that
// large pages do not overflow.
void ScrollBar::place_thumb() {
  const int32_t length = vertical_ ? rect_.height() : rect_.width();
  const int32_t thickness = vertical_ ? rect_.width() : rect_.height();
  // A bar shorter than its two arrows has no track at all.
  int32_t track = length - 2 * arrow_size_;
  if (track < 0) track = 0;
  const int64_t range = int64_t(maximum_) - minimum_ + 1;
  const int32_t thumb = int32_t(int64_t(page_) * track / range);
  free_ = track - thumb;
  int32_t offset = 0;
  // False when the page fills the range; the division below would then be by zero, and the thumb
  // stays at the start.
  if (minimum_ < maximum_ - page_ + 1) {
    const double f = double(position_ - minimum_) / double(maximum_ - page_ - minimum_ + 1);
    offset = int32_t(std::lround(f * free_));
  }
  const int32_t from = arrow_size_ + offset, to = arrow_size_ + offset + thumb;
  if (vertical_)
    thumb_->set_rect(Rect(1, from, thickness - 2, to));
  else
    thumb_->set_rect(Rect(from, 1, to, thickness - 2));
}

void ScrollBar::set_position(int32_t p) {
  if (p < minimum_) p = minimum_;
  // The last position is the one whose page ends at the maximum: for 0 to 99 with page 20 it is
  // 80.
  if (p > maximum_ - page_ + 1) p = maximum_ - page_ + 1;
  if (p == position_) return;
  position_ = p;
  place_thumb();
  mark_for_redraw();
  invalidate();
}

void ScrollBar::scroll_by(int32_t d) {
  const int32_t old = position_;
  set_position(position_ + d);
  if (position_ != old && listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_SCROLLED);
}

void ScrollBar::set_range(int32_t a, int32_t b) {
  minimum_ = a < b ? a : b;
  maximum_ = a < b ? b : a;
  if (position_ < minimum_) position_ = minimum_;
  if (position_ > maximum_) position_ = maximum_;
  // Refits the page to the new range and places the thumb. A page cut down here stays cut when the
  // range grows again, so set the page after the range.
  set_page(page_);
}

void ScrollBar::set_page(int32_t n) {
  const int32_t range = maximum_ - minimum_ + 1;
  page_ = n < range ? n : range;
  place_thumb();
}

void ScrollBar::page_click(const Point &p) {
  const Rect &t = thumb_->rect();
  if (along(p) < (vertical_ ? t.top : t.left))
    scroll_by(-page_);
  else
    scroll_by(page_);
}

void ScrollBar::step_back() { scroll_by(-step); }
void ScrollBar::step_forward() { scroll_by(step); }

void ScrollBar::start_drag() {
  set_capture(this);
  thumb_->state &= ~uint32_t(BUTTON_ON);
  dragging_ = 1;
  remainder_ = 0.0f;
  last_ = Point{0, 0};
  // The thumb's notice carries no pointer position, so the first move of the drag only records
  // where it starts.
  have_last_ = 0;
  set_focus();
}

void ScrollBar::drag(const Point &p) {
  if (!dragging_) return;
  if (!have_last_) {
    last_ = p;
    have_last_ = 1;
    return;
  }
  const int32_t moved = along(p) - along(last_);
  last_ = p;
  // With the thumb filling the track (or no track) there is nowhere to
  // drag to.
  if (free_ <= 0 || moved == 0) return;
  // Carries the fraction of a step over to the next move, so slow drags are not lost to rounding.
  // With 80 steps over 160 free pixels, 3 pixels give 1.5: the bar moves 1 and keeps 0.5, and one
  // more pixel completes the next step. Leftward or upward moves work alike, with a negative
  // remainder.
  const float x = float(moved) * float(maximum_ - page_ - minimum_ + 1) / float(free_) + remainder_;
  const int32_t whole = int32_t(x);
  remainder_ = x - float(whole);
  if (whole) scroll_by(whole);
}

void ScrollBar::release() {
  release_capture(this);
  dragging_ = 0;
}

int32_t ScrollBar::on_key(int32_t key) {
  if ((vertical_ && key == KEY_UP) || (!vertical_ && key == KEY_LEFT)) {
    scroll_by(-step);
    return 1;
  }
  if ((vertical_ && key == KEY_DOWN) || (!vertical_ && key == KEY_RIGHT)) {
    scroll_by(step);
    return 1;
  }
  return Control::on_key(key);
}

void ScrollBar::paint() {
  thumb_->style = first_->style = second_->style = button_style;
  draw_border(Rect(0, 0, rect_.width() - 1, rect_.height() - 1), -1);
}

int32_t ScrollBar::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  const Point *p = reinterpret_cast<const Point *>(b);
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return 1;
    case EV_PRESS_A:
      page_click(*p);
      return 1;
    case EV_MOUSE_MOVE:
      drag(*p);
      return 1;
    case EV_RELEASE_A:
      if (dragging_) release();
      return 1;
    case EV_NOTIFY: {
      Control *from = reinterpret_cast<Control *>(a);
      // An arrow steps once on the press itself and again on each repeat notice while it is held.
      const bool step_code = b == EV_PRESS_A || b == NOTIFY_REPEAT;
      if (from == first_ && step_code) {
        step_back();
        return 1;
      }
      if (from == second_ && step_code) {
        step_forward();
        return 1;
      }
      if (from == thumb_ && b == EV_PRESS_A) {
        start_drag();
        return 1;
      }
      // The buttons' other notices stay with the bar.
      return (from == first_ || from == second_ || from == thumb_) ? 1 : 0;
    }
    default:
      return 0;
  }
}
