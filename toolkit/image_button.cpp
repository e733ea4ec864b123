/*
 * Draws a button with a picture chosen by its state and builds two buttons on it that report
 * pointer movement. ArrowDragButton renders its own arrows in set_kind() and sends steps to its
 * listener, while DragButton sends them to its parent. In both, press() stores the pointer
 * position in last_ and track() moves it on, so an event carries the movement since the previous
 * one and not since the press.
 */
#include "toolkit/image_button.h"

#include <cstring>

ImageButton::ImageButton(Control *parent) : LabelButton(parent) {}

void ImageButton::set_images(const ImageRecord *off, const ImageRecord *on,
                             const ImageRecord *disabled_off, const ImageRecord *disabled_on) {
  off_ = off;
  on_ = on;
  disabled_off_ = disabled_off;
  disabled_on_ = disabled_on;
}

void ImageButton::paint() {
  LabelButton::paint();
  const ImageRecord *image =
      is_enabled() ? (is_on() ? on_ : off_) : (is_on() ? disabled_on_ : disabled_off_);
  // Noted before the fallback to off_, since a disabled button without a picture of its own is
  // dimmed with dots below.
  const bool has_disabled_image = image != nullptr;
  if (!image) image = off_;
  const int32_t w = rect_.width(), h = rect_.height();
  if (image && image->pixels) {
    auto place = [](int32_t align, int32_t size, int32_t image_size) {
      if (align == ALIGN_LEFT) return int32_t(2);
      // A 7 pixel image centred in 20 pixels starts at (20 - 1 - 7 - 3) / 2 + 2 = 6.
      if (align == ALIGN_CENTRE) return (size - 1 - image_size - 3) / 2 + 2;
      return size - 1 - image_size - 1;
    };
    const int32_t x = place(image_align_x, w, image->width);
    const int32_t y = place(image_align_y, h, image->height);
    draw_image(Rect(x, y, x + image->width - 1, y + image->height - 1), image->pixels, 4);
  }
  if (!is_enabled() && !has_disabled_image) {
    // Starting at y & 1 shifts the odd rows by one pixel, which makes a checkerboard.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = y & 1; x < w; x += 2) draw_rgb_pixel(Point{x, y}, 0);
  }
}

// ---- arrow ----

ArrowDragButton::ArrowDragButton(Control *parent) : ImageButton(parent) {
  style = 4;
  image_align_x = ALIGN_CENTRE;
  image_align_y = ALIGN_CENTRE;
  repeat_delay = 400;
  repeat_interval = 50;
  set_kind(2);
}

void ArrowDragButton::set_kind(int32_t kind) {
  kind_ = kind;
  // The buffer serves all shapes, so the previous arrow must be wiped first.
  std::memset(pixels_, 0, sizeof pixels_);
  int32_t w, h;
  // Reads w by reference, so w must be set before the first call. With w = 7, pixel (3, 1) is byte
  // 40.
  auto set = [&](int32_t x, int32_t y) { pixels_[(y * w + x) * 4] = 255; };
  if (kind == 0 || kind == 1) {
    w = kind == 0 ? 7 : 10;
    h = kind == 0 ? 10 : 7;
    // Four rows (columns) of 1, 3, 5, 7 pixels, two empty, then 7, 5, 3, 1.
    for (int32_t i = 0; i < 4; ++i) {
      for (int32_t j = 3 - i; j <= 3 + i; ++j) {
        if (kind == 0) {
          set(j, i);
          set(j, 9 - i);
        } else {
          set(i, j);
          set(9 - i, j);
        }
      }
    }
  } else {
    w = h = 7;
    // Outlines a diamond with its corners at (3, 0), (0, 3), (6, 3) and (3, 6).
    for (int32_t i = 0; i <= 3; ++i) {
      set(3 - i, i);
      set(3 + i, i);
      set(3 - i, 6 - i);
      set(3 + i, 6 - i);
    }
  }
  image_ = ImageRecord{w, h, pixels_};
  set_images(&image_, &image_, nullptr, nullptr);
  redraw();
}

void ArrowDragButton::send_delta(int32_t dx, int32_t dy) {
  // Lives only during the call, so the listener must copy what it wants to keep.
  Point d{dx, dy};
  if (listener_) listener_->send_event(EV_ARROW_DRAG, reinterpret_cast<EventArg>(&d), 0);
}

int32_t ArrowDragButton::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_REPEAT_TICK) {
    send_delta(0, 0);
    return 1;
  }
  return ImageButton::on_event(type, a, b);
}

void ArrowDragButton::press(const Point &p) {
  Button::press(p);
  last_ = p;
  // A zero delta stands for a press or a repeat tick rather than a movement.
  send_delta(0, 0);
}

void ArrowDragButton::track(const Point &p) {
  Button::track(p);
  if (!is_held() || (p.x == last_.x && p.y == last_.y)) return;
  // A drag ends the auto-repeat.
  stop_repeat();
  send_delta(p.x - last_.x, p.y - last_.y);
  last_ = p;
}

int32_t ArrowDragButton::on_key(int32_t key) {
  switch (key) {
    case KEY_LEFT:
      send_delta(-1, 0);
      return 1;
    case KEY_RIGHT:
      send_delta(1, 0);
      return 1;
    case KEY_UP:
      send_delta(0, -1);
      return 1;
    case KEY_DOWN:
      send_delta(0, 1);
      return 1;
    default:
      return Button::on_key(key);
  }
}

// ---- drag ----

DragButton::DragButton(Control *parent) : ImageButton(parent) {}

void DragButton::press(const Point &p) {
  Button::press(p);
  last_ = p;
}

void DragButton::track(const Point &p) {
  if (!is_held() || !push_mode()) return;
  // The parent's handler may switch the button during the call; the state from before shows
  // whether a redraw is due.
  const uint32_t before = state;
  Point d{p.x - last_.x, p.y - last_.y};
  if (Control *target = parent())
    target->send_event(EV_DRAG_DELTA, reinterpret_cast<EventArg>(this),
                       reinterpret_cast<EventArg>(&d));
  last_ = p;
  if ((state ^ before) & BUTTON_ON) redraw();
}
