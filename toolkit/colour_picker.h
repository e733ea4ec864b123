// The colour picker: three number fields that edit hue, lightness and
// saturation or red, green and blue, an optional alpha field, a square
// hue-by-saturation field with a crosshair marker and a lightness bar for
// the current hue and saturation.  Every change by the user is posted to
// the listener as NOTIFY_COLOUR_CHANGED.
//
// The hue scale here is shifted by 120 degrees from the common one: hue 0
// (and 360) is blue, 120 red, 240 green.
#pragma once

#include <cstdint>

#include "toolkit/control.h"
#include "toolkit/label_button.h"
#include "toolkit/spinner_field.h"
#include "toolkit/text_label.h"

// Hue in degrees, lightness and saturation 0-1 -> red, green, blue 0-1.
void hls_to_rgb(double h, double l, double s, double *r, double *g, double *b);
// Red, green, blue 0-1 -> hue in degrees (0-360), lightness and saturation 0-1.
void rgb_to_hls(double r, double g, double b, double *h, double *l, double *s);

// The square field: hue across, saturation up, at lightness 0.5.
class HueSaturationArea : public Control {
 public:
  HueSaturationArea(Control *parent, const Size &size);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void paint();

  // Moves the marker and repaints only what the move changes, at once.
  void set_marker(int32_t x, int32_t y);
  const Point &marker() const { return marker_; }
  void set_marker_only(bool on) { marker_only_ = on; }

 private:
  Point marker_{-1, -1};
  Point previous_{-1, -1};
  bool marker_only_ = false;
};

// The bar of every lightness of one hue and saturation, with a marker at
// the current lightness.
class LightnessBar : public Control {
 public:
  LightnessBar(Control *parent, const Size &size, int32_t hue, int32_t saturation,
               int32_t lightness);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void paint();

  void set_hls(int32_t hue, int32_t lightness, int32_t saturation);
  void set_marker_only(bool on) { marker_only_ = on; }
  int32_t hue() const { return hue_; }
  int32_t saturation() const { return saturation_; }
  int32_t lightness() const { return lightness_; }

 private:
  int32_t hue_;
  int32_t saturation_;
  int32_t lightness_;
  bool marker_only_ = false;
};

class ColourPicker : public Control {
 public:
  enum Mode : int32_t { MODE_HLS = 1, MODE_RGB = 2 };
  enum DragState : int32_t { DRAG_NONE = 0, DRAG_FIELD = 2, DRAG_BAR = 3 };

  ColourPicker(Control *parent, bool with_alpha);
  ~ColourPicker() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void press(const Point &p);
  virtual void release();
  virtual void drag(const Point &p);
  virtual void layout(const Size &size);

  // Packed colour: byte 0 red, byte 1 green, byte 2 blue (byte 3 ignored).
  // Notifies nothing.
  void set_colour(uint32_t packed);
  void set_alpha(uint32_t alpha);

  void first_changed();
  void second_changed();
  void third_changed();
  void alpha_changed();
  void show_hls();
  void show_rgb();

  uint32_t hue = 0, saturation = 0, lightness = 0;
  uint32_t red = 0, green = 0, blue = 0;
  uint32_t alpha = 0;

  int32_t mode() const { return mode_; }
  int32_t drag_state() const { return drag_state_; }
  SpinnerField *field(int i) const { return fields_[i]; }
  SpinnerField *alpha_field() const { return alpha_field_; }
  TextLabel *label(int i) const { return labels_[i]; }
  LabelButton *hls_button() const { return hls_button_; }
  LabelButton *rgb_button() const { return rgb_button_; }
  HueSaturationArea *area() const { return area_; }
  LightnessBar *bar() const { return bar_; }

 private:
  void recompute();
  void notify();
  void show_values();
  void place_marker_for_colour();
  void set_from_bar(const Point &p);
  void set_from_field(const Point &p);
  int which_field(EventArg sender) const;

  SpinnerField *fields_[3] = {};
  TextLabel *labels_[3] = {};
  SpinnerField *alpha_field_ = nullptr;
  TextLabel *alpha_label_ = nullptr;
  HueSaturationArea *area_ = nullptr;
  LightnessBar *bar_ = nullptr;
  LabelButton *hls_button_ = nullptr;
  LabelButton *rgb_button_ = nullptr;
  int32_t mode_ = MODE_HLS;
  int32_t drag_state_ = DRAG_NONE;
};
