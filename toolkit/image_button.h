// A bevelled button that shows a small image for its state.
#pragma once

#include "toolkit/arrow_images.h"
#include "toolkit/label_button.h"

class ImageButton : public LabelButton {
 public:
  explicit ImageButton(Control *parent = nullptr);

  void paint() override;
  void set_images(const ImageRecord *off, const ImageRecord *on, const ImageRecord *disabled_off,
                  const ImageRecord *disabled_on);

  int32_t image_align_x = ALIGN_LEFT;  // 0: 2 from the left, 1: centred, 2: 1 from the right
  int32_t image_align_y = ALIGN_LEFT;

 protected:
  const ImageRecord *off_ = nullptr;
  const ImageRecord *on_ = nullptr;
  const ImageRecord *disabled_off_ = nullptr;
  const ImageRecord *disabled_on_ = nullptr;
};

// The arrow of a spinner field: reports presses, repeat ticks, drags and
// arrow keys as EV_ARROW_DRAG {dx, dy} sent at once to its listener.
class ArrowDragButton : public ImageButton {
 public:
  explicit ArrowDragButton(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;
  void press(const Point &p) override;
  void track(const Point &p) override;

  // 0: up and down, 1: left and right, 2: four-way.
  void set_kind(int32_t kind);
  int32_t kind() const { return kind_; }

 private:
  void send_delta(int32_t dx, int32_t dy);

  uint8_t pixels_[10 * 10 * 4] = {};
  ImageRecord image_;
  Point last_{0, 0};
  int32_t kind_ = 2;
};

// Reports the pointer's movement while held as EV_DRAG_DELTA (a = the
// button, b = {dx, dy}) sent at once to its parent.
class DragButton : public ImageButton {
 public:
  explicit DragButton(Control *parent = nullptr);
  void press(const Point &p) override;
  void track(const Point &p) override;

 private:
  Point last_{0, 0};
};
