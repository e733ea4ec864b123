/*
 * Edits one colour held twice, as whole-number hue, lightness and saturation and as red, green and
 * blue. Whichever part the user changes, a typed number, the square or the bar, the other form is
 * derived from it, the parts are brought into step and the listener is told. The mode decides
 * which three numbers the fields show and which form a typed number belongs to. Setting a colour
 * or switching mode refreshes the parts without telling the listener. The square and the bar can
 * repaint just their markers, governed by a flag that each paint clears.
 */
#include "toolkit/colour_picker.h"

#include "toolkit/packed_colour.h"

#include <algorithm>

namespace {

// A rectangle given as its x range, then its y range.
Rect span(int32_t x0, int32_t x1, int32_t y0, int32_t y1) { return Rect(x0, y0, x1, y1); }

double limit01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

uint32_t hls_rgb_colour(double h, double l, double s) {
  double r, g, b;
  hls_to_rgb(h, l, s, &r, &g, &b);
  return rgb_colour(int(r * 255.0), int(g * 255.0), int(b * 255.0));
}

void show_number(SpinnerField *f, double v) {
  UnitNumberField *n = f->number_field();
  n->set_value(v);
  // A field being edited takes the shown value as its new starting text,
  // so that losing the focus does not report it as the user's edit.
  if (n->has_focus()) n->focus_gained();
  n->mark_for_redraw();
  n->invalidate();
}

}  // namespace

// m2 is the largest channel and m1 the smallest; t counts sixths of the hue circle, and in each
// sixth one channel slides between the two. For h 30, l 0.5, s 1: m2 is 1, m1 is 0 and t is 0.5,
// giving red 0.5, green 0, blue 1. Hue 360 gives the same blue as hue 0.
void hls_to_rgb(double h, double l, double s, double *r, double *g, double *b) {
  const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double m1 = 2.0 * l - m2;
  const double t = h / 60.0;
  const double d = m2 - m1;
  if (h < 60.0)
    *r = m1 + d * t;
  else if (h < 180.0)
    *r = m2;
  else if (h < 240.0)
    *r = m1 + d * (4.0 - t);
  else
    *r = m1;
  if (h < 120.0)
    *g = m1;
  else if (h < 180.0)
    *g = m1 + d * (t - 2.0);
  else if (h < 300.0)
    *g = m2;
  else
    *g = m1 + d * (6.0 - t);
  if (h < 60.0)
    *b = m2;
  else if (h < 120.0)
    *b = m1 + d * (2.0 - t);
  else if (h < 240.0)
    *b = m1;
  else if (h < 300.0)
    *b = m1 + d * (t - 4.0);
  else
    *b = m2;
}

void rgb_to_hls(double r, double g, double b, double *h, double *l, double *s) {
  // White would make the divisor 2 - mx - mn zero, so it is answered here, with saturation 0.
  if (r == 1.0 && g == 1.0 && b == 1.0) {
    *h = 0.0;
    *l = 1.0;
    *s = 0.0;
    return;
  }
  const double mx = std::max(r, std::max(g, b));
  const double mn = std::min(r, std::min(g, b));
  *l = (mx + mn) / 2.0;
  const double d = mx - mn;
  if (*l > 0.0 && *l <= 0.5)
    *s = d / (mx + mn);
  else if (mx + mn != 2.0)
    *s = d / (2.0 - mx - mn);
  else
    *s = 1.0;
  double rc = mx - r, gc = mx - g, bc = mx - b;
  // After this each of the three is the channel's distance below the largest, as a share of the
  // spread. A grey has no spread: all three stay 0 and the first hue branch below gives it hue 120
  // with saturation 0.
  if (d != 0.0) {
    rc /= d;
    gc /= d;
    bc /= d;
  }
  double hue = 0.0;
  // The branch is picked by the largest channel, and its whole number is that channel's place on
  // the circle in sixths: red 2, green 4, blue 6. Pure blue therefore comes out as 360, not 0,
  // while a blue with half red gives 390 and wraps to 30.
  if (rc == 0.0)
    hue = (bc + 2.0 - gc) * 60.0;
  else if (gc == 0.0)
    hue = (rc + 4.0 - bc) * 60.0;
  else if (bc == 0.0)
    hue = (gc + 6.0 - rc) * 60.0;
  while (hue < 0.0) hue += 360.0;
  while (hue > 360.0) hue -= 360.0;
  *h = hue;
}

// ---- the square field ----

HueSaturationArea::HueSaturationArea(Control *parent, const Size &size) : Control(parent) {
  opaque_ = 1;
  set_rect(Rect(0, 0, size.width - 1, size.height - 1));
}

int32_t HueSaturationArea::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (type == EV_PAINT) {
    paint();
    ++result;
  }
  return result;
}

void HueSaturationArea::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  // A square of side 2 or less has no inside to colour (and its hue and
  // saturation steps would divide by zero).
  const bool inside = w > 2 && h > 2;
  // A full paint lays down the border and the colours; a marker-only paint skips both and relies
  // on the pixels already there.
  if (!marker_only_) {
    draw_border(Rect(0, 0, w - 1, h - 1), 1);
    if (inside)
      for (int32_t i = 1; i <= h - 2; ++i)
        for (int32_t j = 1; j <= w - 2; ++j)
          draw_rgb_pixel(Point{j, i}, hls_rgb_colour((j - 1) * 359.0 / (w - 2), 0.5,
                                                     1.0 - double(i - 1) / (h - 2)));
  }
  // The cross leaves its middle open, so the colour at the chosen point stays visible.
  const Point arms[8] = {{0, -3}, {0, -2}, {0, 2}, {0, 3}, {-3, 0}, {-2, 0}, {2, 0}, {3, 0}};
  auto in_field = [&](int32_t x, int32_t y) { return x >= 0 && x < w && y >= 0 && y < h; };
  if (previous_.x >= 0 && inside) {
    bool on_border = false;
    for (const Point &d : arms) {
      const int32_t x = previous_.x + d.x, y = previous_.y + d.y;
      // The colour the full paint gives this pixel, so that no trace of
      // the old marker is left.
      if (x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2)
        draw_rgb_pixel(Point{x, y}, hls_rgb_colour((x - 1) * 359.0 / (w - 2), 0.5,
                                                   1.0 - double(y - 1) / (h - 2)));
      else if (in_field(x, y))
        on_border = true;
    }
    // Arms of a marker on the field's edge lay on the border: it is drawn
    // again, before the new marker.
    if (on_border && marker_only_) draw_border(Rect(0, 0, w - 1, h - 1), 1);
  }
  // The old marker is now erased; forgetting it stops a later paint from erasing the same place
  // again.
  previous_ = Point{-1, -1};
  if (marker_.x >= 0)
    for (const Point &d : arms) {
      const int32_t x = marker_.x + d.x, y = marker_.y + d.y;
      if (in_field(x, y)) draw_rgb_pixel(Point{x, y}, 0);
    }
  marker_only_ = false;
}

// Just one earlier position is remembered, so the area is drawn at once: a second move before the
// paint would leave the first cross behind.
void HueSaturationArea::set_marker(int32_t x, int32_t y) {
  previous_ = marker_;
  marker_ = Point{x, y};
  marker_only_ = true;
  mark_for_redraw();
  draw_now();
}

// ---- the lightness bar ----

LightnessBar::LightnessBar(Control *parent, const Size &size, int32_t hue, int32_t saturation,
                           int32_t lightness)
    : Control(parent), hue_(hue), saturation_(saturation), lightness_(lightness) {
  opaque_ = 1;
  set_rect(Rect(0, 0, size.width - 1, size.height - 1));
}

int32_t LightnessBar::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (type == EV_PAINT) {
    paint();
    ++result;
  }
  return result;
}

// Lightness comes before saturation here, but the constructor takes saturation first. All are
// plain integers, so a swapped pair compiles unnoticed.
void LightnessBar::set_hls(int32_t hue, int32_t lightness, int32_t saturation) {
  hue_ = hue;
  lightness_ = lightness;
  saturation_ = saturation;
}

void LightnessBar::paint() {
  const int32_t w = rect_.width(), h = rect_.height();
  if (!marker_only_) {
    draw_border(Rect(0, 0, w - 1, h - 1), 1);
    if (h > 2)
      for (int32_t i = 1; i <= h - 2; ++i)
        draw_rgb_line(7, i, w - 8, i,
                      hls_rgb_colour(hue_, 1.0 - double(i - 1) / (h - 2), saturation_ / 100.0));
  }
  // Lightness 100 lands on row 1 and lightness 0 on row h - 2, the first and last rows inside the
  // border. With h 100, lightness 50 gives int(48.5) + 1 = 49.
  const int32_t y = int32_t((1.0 - lightness_ / 100.0) * (h - 3)) + 1;
  // The marker is two short white lines in the strips beside the gradient. Clearing both strips on
  // every paint removes the old marker without touching the gradient.
  draw_box(span(1, 6, 1, h - 2), PAL_BACKGROUND);
  draw_box(span(w - 7, w - 2, 1, h - 2), PAL_BACKGROUND);
  draw_rgb_line(1, y, 6, y, rgb_colour(255, 255, 255));
  draw_rgb_line(w - 7, y, w - 2, y, rgb_colour(255, 255, 255));
  marker_only_ = false;
}

// ---- the picker ----

ColourPicker::ColourPicker(Control *parent, bool with_alpha) : Control(parent) {
  opaque_ = 1;
  static const char *const kLabels[3] = {"H", "L", "S"};
  static const double kMaxima[3] = {360.0, 100.0, 100.0};
  auto make_field = [this](double maximum) {
    SpinnerField *f = new SpinnerField(this, "");
    UnitNumberField *n = f->number_field();
    n->set_number_flags(NUMBER_INTEGER | NUMBER_NO_NEGATIVE | NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX);
    n->set_range(0.0, maximum);
    n->set_value(0.0);
    f->vertical_step = 1.0;
    f->arrow_button()->set_kind(0);
    return f;
  };
  for (int i = 0; i < 3; ++i) {
    labels_[i] = new TextLabel(this, kLabels[i], PAL_TEXT);
    fields_[i] = make_field(kMaxima[i]);
  }
  if (with_alpha) {
    alpha_label_ = new TextLabel(this, "A", PAL_TEXT);
    alpha_field_ = make_field(255.0);
  }
  area_ = new HueSaturationArea(this, Size{100, 100});
  bar_ = new LightnessBar(this, Size{25, 100}, 0, 0, 0);
  auto make_button = [this](const char *text, bool on) {
    LabelButton *b = new LabelButton(this);
    b->label1.assign(text);
    b->style = 1;
    // These are toggles that flip themselves when clicked; show_hls() and show_rgb() then set
    // both, so that they act as a pair with one on.
    b->set_push_mode(false);
    b->set_on(on);
    return b;
  };
  hls_button_ = make_button("HLS", true);
  rgb_button_ = make_button("RGB", false);
}

// The parts are child controls: each drops its own queued events as the
// control base deletes it.
ColourPicker::~ColourPicker() = default;

// Either the spinner or the number field inside it counts as the sender. The result is 0 to 2 for
// the main fields, 3 for alpha and -1 for a stranger.
int ColourPicker::which_field(EventArg sender) const {
  for (int i = 0; i < 3; ++i)
    if (sender == reinterpret_cast<EventArg>(fields_[i]) ||
        sender == reinterpret_cast<EventArg>(fields_[i]->number_field()))
      return i;
  if (alpha_field_ && (sender == reinterpret_cast<EventArg>(alpha_field_) ||
                       sender == reinterpret_cast<EventArg>(alpha_field_->number_field())))
    return 3;
  return -1;
}

int32_t ColourPicker::on_event(uint32_t type, EventArg a, EventArg b) {
  // The base class's result is kept and raised by one for an event handled here. For a
  // notification, a is the sender's address and b the code; mouse events carry a point in b, a
  // resize its size in a.
  int32_t result = Control::on_event(type, a, b);
  switch (type) {
    case EV_PRESS_A:
      press(*reinterpret_cast<const Point *>(b));
      return result + 1;
    case EV_RELEASE_A:
      release();
      return result + 1;
    case EV_MOUSE_MOVE:
      drag(*reinterpret_cast<const Point *>(b));
      return result + 1;
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return result + 1;
    case EV_NOTIFY:
      if (b == NOTIFY_NUMBER_CHANGED) {
        switch (which_field(a)) {
          case 0:
            first_changed();
            return result + 1;
          case 1:
            second_changed();
            return result + 1;
          case 2:
            third_changed();
            return result + 1;
          case 3:
            alpha_changed();
            return result + 1;
          default:
            break;
        }
      } else if (b == NOTIFY_CLICKED) {
        if (a == reinterpret_cast<EventArg>(hls_button_)) {
          show_hls();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(rgb_button_)) {
          show_rgb();
          return result + 1;
        }
      }
      return result;
    default:
      return result;
  }
}

void ColourPicker::notify() {
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_COLOUR_CHANGED);
}

void ColourPicker::show_values() {
  if (mode_ == MODE_HLS) {
    show_number(fields_[0], hue);
    show_number(fields_[1], lightness);
    show_number(fields_[2], saturation);
  } else {
    show_number(fields_[0], red);
    show_number(fields_[1], green);
    show_number(fields_[2], blue);
  }
}

// Scaling by w - 1 and h - 1 keeps the extremes inside the square: at 100 x 100, hue 360 goes to
// column 99 and saturation 0 to row 99. Hue 120 with saturation 100 goes to column 33, row 0.
void ColourPicker::place_marker_for_colour() {
  const int32_t w = area_->rect().width(), h = area_->rect().height();
  area_->set_marker(int32_t((w - 1) * double(hue) / 360.0),
                    int32_t((h - 1) * (100.0 - double(saturation)) / 100.0));
}

// Red, green and blue keep the exact bytes given; hue, lightness and saturation are cut to whole
// numbers. Grey 128 gets lightness 50, which would convert back to 127, so the bytes are not
// rebuilt from them.
void ColourPicker::set_colour(uint32_t packed) {
  red = uint32_t(colour_channel(packed, 0));
  green = uint32_t(colour_channel(packed, 1));
  blue = uint32_t(colour_channel(packed, 2));
  double h, l, s;
  rgb_to_hls(red / 255.0, green / 255.0, blue / 255.0, &h, &l, &s);
  hue = uint32_t(h);
  lightness = uint32_t(l * 100.0);
  saturation = uint32_t(s * 100.0);
  show_values();
  bar_->set_hls(int32_t(hue), int32_t(lightness), int32_t(saturation));
  bar_->mark_for_redraw();
  bar_->invalidate();
  place_marker_for_colour();
  // set_marker() asked for a marker-only paint; this makes the next one a full paint.
  area_->set_marker_only(false);
  area_->mark_for_redraw();
  area_->invalidate();
}

void ColourPicker::set_alpha(uint32_t value) {
  alpha = value;
  if (alpha_field_) show_number(alpha_field_, alpha);
}

// The form being edited is the source and the other is overwritten. The fields need no refresh:
// the edited one already shows its number, and the other two belong to the same form and have not
// changed.
void ColourPicker::recompute() {
  if (mode_ == MODE_RGB) {
    double h, l, s;
    rgb_to_hls(red / 255.0, green / 255.0, blue / 255.0, &h, &l, &s);
    hue = uint32_t(h);
    lightness = uint32_t(l * 100.0);
    saturation = uint32_t(s * 100.0);
  } else {
    double r, g, b;
    hls_to_rgb(hue, lightness / 100.0, saturation / 100.0, &r, &g, &b);
    red = uint32_t(r * 255.0);
    green = uint32_t(g * 255.0);
    blue = uint32_t(b * 255.0);
  }
  bar_->set_hls(int32_t(hue), int32_t(lightness), int32_t(saturation));
  bar_->mark_for_redraw();
  bar_->invalidate();
  place_marker_for_colour();
  notify();
}

void ColourPicker::first_changed() {
  const uint32_t v = uint32_t(fields_[0]->number_field()->value());
  (mode_ == MODE_HLS ? hue : red) = v;
  recompute();
}

void ColourPicker::second_changed() {
  const uint32_t v = uint32_t(fields_[1]->number_field()->value());
  (mode_ == MODE_HLS ? lightness : green) = v;
  recompute();
}

void ColourPicker::third_changed() {
  const uint32_t v = uint32_t(fields_[2]->number_field()->value());
  (mode_ == MODE_HLS ? saturation : blue) = v;
  recompute();
}

void ColourPicker::alpha_changed() {
  if (!alpha_field_) return;
  alpha = uint32_t(alpha_field_->number_field()->value());
  notify();
}

void ColourPicker::show_hls() {
  mode_ = MODE_HLS;
  // Both buttons are set outright because a click on the one already on has just toggled it off.
  hls_button_->set_on(true);
  rgb_button_->set_on(false);
  static const char *const kLabels[3] = {"H", "L", "S"};
  static const double kMaxima[3] = {360.0, 100.0, 100.0};
  // The ranges change before the values are shown, so that a number is not put into a field still
  // limited to the other mode's maximum.
  for (int i = 0; i < 3; ++i) {
    fields_[i]->number_field()->set_range(0.0, kMaxima[i]);
    labels_[i]->set_text(kLabels[i]);
  }
  show_values();
}

void ColourPicker::show_rgb() {
  mode_ = MODE_RGB;
  hls_button_->set_on(false);
  rgb_button_->set_on(true);
  static const char *const kLabels[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    fields_[i]->number_field()->set_range(0.0, 255.0);
    labels_[i]->set_text(kLabels[i]);
  }
  show_values();
}

// Hue and saturation are left as they are and not worked out again from the new colour, so
// dragging to white or black and back recovers the colour. On a bar 100 high, a point 25 rows down
// gives lightness 75.
void ColourPicker::set_from_bar(const Point &p) {
  const Rect &r = bar_->rect();
  const double l = limit01(1.0 - double(p.y - r.top) / double(r.bottom - r.top + 1));
  double rr, gg, bb;
  hls_to_rgb(hue, l, saturation / 100.0, &rr, &gg, &bb);
  red = uint32_t(rr * 255.0);
  green = uint32_t(gg * 255.0);
  blue = uint32_t(bb * 255.0);
  lightness = uint32_t(l * 100.0);
  // Only lightness changed among the HLS numbers, but red, green and blue may all have moved.
  if (mode_ == MODE_HLS)
    show_number(fields_[1], lightness);
  else
    show_values();
  bar_->set_hls(int32_t(hue), int32_t(lightness), int32_t(saturation));
  bar_->mark_for_redraw();
  bar_->invalidate();
  notify();
}

void ColourPicker::set_from_field(const Point &p) {
  const Rect &r = area_->rect();
  const int32_t x = p.x - r.left, y = p.y - r.top;
  // The marker goes exactly where the pointer is; working it out from the whole-number hue and
  // saturation could shift it.
  area_->set_marker(x, y);
  // In a 100 x 100 square, column 50 and row 25 give hue 180 and saturation 0.75. The colour is
  // computed from these unrounded values, and the members keep the whole-number part.
  const double h = 360.0 * limit01(double(x) / r.width());
  const double s = limit01(1.0 - double(y) / r.height());
  double rr, gg, bb;
  hls_to_rgb(h, lightness / 100.0, s, &rr, &gg, &bb);
  red = uint32_t(rr * 255.0);
  green = uint32_t(gg * 255.0);
  blue = uint32_t(bb * 255.0);
  hue = uint32_t(h);
  saturation = uint32_t(s * 100.0);
  if (mode_ == MODE_HLS) {
    show_number(fields_[0], hue);
    show_number(fields_[2], saturation);
  } else {
    show_values();
  }
  bar_->set_hls(int32_t(hue), int32_t(lightness), int32_t(saturation));
  bar_->mark_for_redraw();
  bar_->invalidate();
  notify();
}

namespace {
bool rect_holds(const Rect &r, const Point &p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
}  // namespace

void ColourPicker::press(const Point &p) {
  drag_state_ = DRAG_NONE;
  // A hidden field or bar (a picker too small to show them) takes no press.
  if (!bar_->is_hidden() && rect_holds(bar_->rect(), p)) {
    // With the capture, a drag goes on when the pointer leaves the part it began in.
    set_capture(this);
    drag_state_ = DRAG_BAR;
    set_from_bar(p);
  } else if (!area_->is_hidden() && rect_holds(area_->rect(), p)) {
    set_capture(this);
    drag_state_ = DRAG_FIELD;
    set_from_field(p);
  }
}

void ColourPicker::drag(const Point &p) {
  if (drag_state_ == DRAG_BAR) {
    set_from_bar(p);
    // A drag along the bar leaves hue and saturation alone, so the gradient still holds and moving
    // the marker is enough.
    bar_->set_marker_only(true);
  } else if (drag_state_ == DRAG_FIELD) {
    const Rect &r = area_->rect();
    Point q = p;
    // The point is held inside the square so that the marker cannot leave it. The bar needs no
    // such step, as set_from_bar() limits the lightness itself.
    q.x = std::min(std::max(q.x, r.left), r.right);
    q.y = std::min(std::max(q.y, r.top), r.bottom);
    set_from_field(q);
  }
}

void ColourPicker::release() {
  release_capture(this);
  drag_state_ = DRAG_NONE;
}

void ColourPicker::layout(const Size &size) {
  const int32_t w = size.width, h = size.height;
  auto row = [&](int k, Control *label, Control *field) {
    label->set_rect(span(w - 78, w - 68, 20 * k, 20 * k + 18));
    field->set_rect(span(w - 66, w - 1, 20 * k, 20 * k + 18));
  };
  for (int k = 0; k < 3; ++k) row(k, labels_[k], fields_[k]);
  hls_button_->set_rect(span(w - 78, w - 40, 60, 78));
  rgb_button_->set_rect(span(w - 39, w - 1, 60, 78));
  if (alpha_field_) row(4, alpha_label_, alpha_field_);
  // The width limit leaves room for the bar, a quarter as wide as the square, and the 78-pixel
  // column of fields. At 250 x 200 the side is min(200, 128) = 128: the square spans 0 to 127, the
  // bar 132 to 163, and the labels start at 172.
  const int32_t s = std::min(h, (4 * w - 360) / 5);
  // A square of side 2 or less shows nothing: the field and the bar are
  // hidden rather than painted or pressed with empty sizes.
  const bool room = s > 2;
  area_->set_hidden(room ? 0 : 1);
  bar_->set_hidden(room ? 0 : 1);
  // The square and the bar keep their old rectangles while hidden, so a hit test has to check the
  // hidden flag as well.
  if (!room) return;
  area_->set_rect(span(0, s - 1, 0, s - 1));
  bar_->set_rect(span(s + 4, s + 3 + s / 4, 0, s - 1));
}
