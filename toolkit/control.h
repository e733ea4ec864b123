// The base of every toolkit control and of the panel: a rectangle relative
// to the parent, a clip rectangle, hidden, enabled and focusable states, a
// listener for notifications, the host panel and its drawing area, and the
// dispatcher that routes events through the tree.
#pragma once

#include <cstdint>

#include "sdk/lwpanel.h"
#include "toolkit/event_node.h"
#include "toolkit/packed_colour.h"

struct Point {
  int32_t x;
  int32_t y;
};

struct Size {
  int32_t width;
  int32_t height;
};

// Integer rectangle with inclusive edges.
struct Rect {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;

  Rect() = default;
  Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), right(r), top(t), bottom(b) {}
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
  void offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  bool operator==(const Rect &o) const {
    return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
  }
};

// Palette indices the toolkit draws with (their meaning is the host's).
enum PaletteColour : int32_t {
  PAL_TEXT_SELECTION = 29,
  PAL_BACKGROUND = 4098,
  PAL_TEXT = 4099,         // label and button text, outlines
  PAL_FOCUS_EDGE = 4100,   // a focused button's edge, title text
  PAL_FIELD_FILL = 4103,   // text field face, a disabled tab's text
  PAL_SHADOW = 4104,       // a disabled tab's shadow
  PAL_HIGHLIGHT = 4105,    // label highlight, field text, selected tab text
  PAL_FIELD_MUTED = 4106,  // read-only field text, the caret
  PAL_TITLE_FILL = 4107,   // a grid's title row
  PAL_LABEL_FILL = 4109,   // label face, the chosen popup row's text
  PAL_CELL_HIGHLIGHT = 4110,
};

// The six shades of a bevelled button of a style: 4105 + 6 x style on.
enum BevelShade : int32_t {
  BEVEL_DARK = 0,
  BEVEL_DISABLED_TEXT = 1,
  BEVEL_FACE = 2,
  BEVEL_DISABLED_SHADOW = 3,
  BEVEL_LIGHT = 4,  // also the second label
  BEVEL_PRESSED = 5,
};
inline int32_t bevel_shade(int32_t style, int32_t shade) { return 4105 + 6 * style + shade; }

class Control : public EventNode {
 public:
  explicit Control(Control *parent = nullptr);
  // Leaves no focus, capture or timer behind, then drops the queued
  // events and deletes the child controls.
  ~Control() override;

  void set_parent(EventNode *new_parent) override;
  int32_t handle_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void get_rect(Rect *out);
  virtual int32_t set_rect(const Rect &rect);
  virtual void to_global_point(Point *p);
  virtual void to_global_rect(Rect *r);
  virtual void to_local_point(Point *p);
  virtual void to_local_rect(Rect *r);
  virtual int32_t is_hidden();
  virtual void set_hidden(int32_t hidden);
  virtual int16_t set_enabled(int16_t enabled);
  virtual bool contains_point(const Point &local);
  virtual void apply_enabled(int16_t enabled);
  virtual int32_t on_key(int32_t key);
  virtual int32_t on_key_up(int32_t key);
  virtual void update_values(int16_t *flag);
  virtual void redraw_chain();
  virtual void invalidate();
  virtual void draw_now();

  Control *parent() const { return static_cast<Control *>(TreeNode::parent()); }
  Control *listener() const { return listener_; }
  Control *set_listener(Control *listener);

  const Rect &rect() const { return rect_; }
  const Rect &clip_rect() const { return clip_; }
  void set_clip_rect(const Rect &r);
  void reset_clip_rect();
  void set_clip_enabled(int16_t on) { clip_enabled_ = on; }
  void set_width(int32_t width);
  void set_height(int32_t height);

  bool is_shown();
  bool is_enabled() const { return enabled_ > 0; }
  int16_t focusable() const { return focusable_; }
  void set_focusable(int16_t f) { focusable_ = f; }
  int16_t opaque() const { return opaque_; }
  void set_opaque(int16_t o) { opaque_ = o; }
  bool redraw_marked() const { return redraw_mark_ != 0; }
  int16_t erase_state() const { return erase_state_; }
  uint32_t colour_key() const { return colour_key_; }
  void set_colour_key(uint32_t key) { colour_key_ = key; }

  Control *set_focus();
  bool has_focus() const;
  static Control *next_focusable(Control *from);
  static Control *previous_focusable(Control *from);

  void mark_for_redraw();

  LWPanelID host_panel() const { return host_panel_; }
  LWPanelControl *area() const { return area_; }
  intptr_t host_window();
  void qualifiers(int32_t *out);

  uint32_t start_timer(uint32_t interval_ms);
  int32_t kill_timer(uint32_t id);

  // Drawing, in local coordinates, clipped while the clip flag is set.
  void draw_rgb_pixel(const Point &p, uint32_t rgb);
  void draw_box(const Rect &r, int32_t colour);
  void draw_rgb_box(const Rect &r, uint32_t rgb);
  void draw_rgb_box_unclipped(int32_t x, int32_t y, int32_t width, int32_t height, int red,
                              int green, int blue);
  void draw_border(const Rect &r, int32_t indent);
  void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
  void draw_line_unclipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
  void draw_rgb_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb);
  void draw_text(int32_t x, int32_t y, int32_t colour, const char *text);
  int32_t text_width(const char *text);
  const LWPanelDisplayMetrics *display_metrics();
  // The host's text height in pixels (0 without a host).
  int32_t text_height();
  void draw_image(const Rect &r, const uint8_t *data, int32_t layout);
  void draw_rgb_image(const uint8_t *data, int32_t width, int32_t height, int32_t x, int32_t y);

 protected:
  int16_t opaque_ = 0;
  int16_t focusable_ = 0;
  int16_t clip_enabled_ = 1;
  Control *listener_ = nullptr;
  Rect clip_;
  int32_t hidden_ = 0;
  LWPanelID host_panel_ = nullptr;
  LWPanelControl *area_ = nullptr;
  int16_t enabled_ = 1;
  int16_t redraw_mark_ = 1;
  Rect rect_;
  int16_t erase_state_ = -1;
  uint32_t colour_key_ = 0xff000000u;

 private:
  LWPanelDrawFuncs *draw_funcs();
  // Cuts a box to the clip (while clipping is on) and gives its origin in
  // panel coordinates; false when nothing of it is left.
  bool place_box(Rect *r, Point *origin);
  int32_t dispatch_mouse(uint32_t type, EventArg a, EventArg b);
};

Control *focused_control();
void clear_focus();
Control *capture_control();
Control *set_capture(Control *control);
int32_t release_capture(Control *control);

// Forgets the focus, the capture and the last click, as a freshly loaded
// module has them.
void reset_control_globals();

// Sends EV_TIMER to every control whose timer has this id; true when one
// matched.
bool dispatch_timer(uint32_t id);

// Panel services in use (set by every panel), consulted by every control.
extern LWPanelServices *panel_services;

// Brings a host panel back to the front (after a host requester, the
// About box or a help page took the user away from it).
void bring_panel_to_front(LWPanelID panel);
