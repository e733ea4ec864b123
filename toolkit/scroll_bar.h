// A horizontal or vertical scroll bar: two arrow buttons that step and
// auto-repeat, a track that pages, and a thumb that drags.  It posts
// NOTIFY_SCROLLED when the user moved the position.
#pragma once

#include "toolkit/image_button.h"
#include "toolkit/label_button.h"

class ScrollBar : public Control {
 public:
  explicit ScrollBar(Control *parent = nullptr);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;

  virtual void paint();
  virtual void layout(const Size &size);
  virtual void page_click(const Point &p);
  virtual void release();
  virtual void start_drag();
  virtual void drag(const Point &p);
  virtual void step_back();
  virtual void step_forward();

  void set_vertical(bool vertical);
  bool is_vertical() const { return vertical_ != 0; }
  void set_range(int32_t a, int32_t b);
  void set_page(int32_t n);
  // Clamped to [minimum, maximum - page + 1]; posts nothing.
  void set_position(int32_t p);
  int32_t position() const { return position_; }
  // Moves by d and posts NOTIFY_SCROLLED when the position changed.
  void scroll_by(int32_t d);
  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }
  int32_t page() const { return page_; }
  bool dragging() const { return dragging_ != 0; }
  LabelButton *thumb() const { return thumb_; }
  ImageButton *first_arrow() const { return first_; }
  ImageButton *second_arrow() const { return second_; }

  int16_t button_style = 2;
  int32_t step = 1;

 private:
  void place_thumb();
  int32_t along(const Point &p) const { return vertical_ ? p.y : p.x; }

  int32_t arrow_size_ = 16;
  uint8_t vertical_ = 0;
  LabelButton *thumb_;
  ImageButton *first_;
  ImageButton *second_;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  float remainder_ = 0.0f;
  int32_t page_ = 20;
  Point last_{0, 0};
  uint8_t have_last_ = 0;
  int32_t position_ = 0;
  uint8_t dragging_ = 0;
  int32_t free_ = 0;
};
