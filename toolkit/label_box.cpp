/*
 * Draws one text cell of a grid and looks after the popup menu attached to it. A paint event that
 * Control leaves unanswered reaches paint_text(), which draws nothing unless both row_ and column_
 * are set; otherwise it lays down the fill, the highlight frame, the focus dots and then the text,
 * each over the one before. The popup reports back to the label as its listener, and on_event()
 * turns its choice into on_menu_chosen().
 */
#include "toolkit/label_box.h"

#include "toolkit/menu_item.h"
#include "toolkit/popup_list.h"
#include "toolkit/sheet_grid.h"

LabelBox::LabelBox(Control *parent) : Control(parent) {
  hidden_ = 1;
  opaque_ = 1;
}

LabelBox::~LabelBox() {
  if (grid_) grid_->forget_control(this);
  // The popup goes before the items, because its items member points at that list.
  delete popup_;
  popup_ = nullptr;
  if (popup_items_) {
    delete_menu_items(popup_items_);
    delete popup_items_;
  }
}

PopupList *LabelBox::attach_popup(NamedItemList *items) {
  delete popup_;
  // Attaching the same list again keeps its items and makes just a new popup. A different list
  // replaces the old one, whose items are deleted.
  if (popup_items_ && popup_items_ != items) {
    delete_menu_items(popup_items_);
    delete popup_items_;
  }
  popup_items_ = items;
  popup_ = new PopupList(nullptr);
  popup_->set_listener(this);
  popup_->items = items;
  return popup_;
}

void LabelBox::set_text(const char *text) { text_.assign(text ? text : ""); }
void LabelBox::get_text(TextString *out) const { out->assign(text_); }

int32_t LabelBox::grid_row() const { return grid_ && row_ ? grid_->row_index(row_) : -1; }
int32_t LabelBox::grid_column() const {
  return grid_ && column_ ? grid_->column_index(column_) : -1;
}

void LabelBox::refresh() {
  mark_for_redraw();
  invalidate();
}

bool LabelBox::set_highlighted(uint8_t h) {
  // Compares the raw bytes, so 1 and 2 count as a change although both mean highlighted. The
  // answer tells whether a refresh was made.
  if (h == highlighted_) return false;
  highlighted_ = h;
  refresh();
  return true;
}

bool LabelBox::is_highlighted() const { return highlighted_ != 0; }
bool LabelBox::is_selectable() const { return selectable_ != 0; }
void LabelBox::set_selectable(uint8_t s) { selectable_ = s; }
void LabelBox::on_menu_chosen() {}

int32_t LabelBox::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  if (type == EV_PAINT) {
    paint_text();
    return 1;
  }
  // The sender is compared with popup_, so notifications from other controls fall through and
  // answer 0.
  if (type == EV_NOTIFY && popup_ && a == reinterpret_cast<EventArg>(popup_)) {
    if (b == NOTIFY_POPUP_CHOSEN) {
      on_menu_chosen();
      return 1;
    }
    if (b == NOTIFY_POPUP_CLOSED) {
      // A closed popup belongs to nobody's tree: only the label frees it.
      popup_->set_parent(nullptr);
      return 1;
    }
  }
  return 0;
}

void LabelBox::fill() {
  const int32_t w = rect_.width(), h = rect_.height();
  if (frame_style == 1)
    draw_box(Rect(1, 1, w - 2, h - 2), fill_colour);
  else
    draw_box(Rect(0, 0, w - 1, h - 1), fill_colour);
}

void LabelBox::draw_frame() {
  const int32_t w = rect_.width(), h = rect_.height();
  Rect r = frame_style == 1 ? Rect(0, 1, w - 4, h - 2) : Rect(0, 0, w - 1, h - 1);
  // Mode 0 paints a solid block of the highlight colour, mode 1 a one pixel outline set one pixel
  // inside the fill, and other modes draw nothing.
  if (frame_mode == 0) {
    draw_box(r, highlight_colour);
  } else if (frame_mode == 1) {
    draw_box(r, fill_colour);
    const Rect in(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    draw_line(in.left, in.top, in.right, in.top, highlight_colour);
    draw_line(in.left, in.bottom, in.right, in.bottom, highlight_colour);
    draw_line(in.left, in.top, in.left, in.bottom, highlight_colour);
    draw_line(in.right, in.top, in.right, in.bottom, highlight_colour);
  }
}

void LabelBox::draw_focus_dots() {
  const int32_t w = rect_.width(), h = rect_.height();
  Rect r(0, 0, w - 1, h - 1);
  if (frame_style == 0)
    r = Rect(1, 1, w - 3, h - 3);
  else if (frame_style == 2 || frame_style == 4)
    r = Rect(1, 1, w - 2, h - 2);
  const uint32_t dark = rgb_colour(80, 80, 80), light = rgb_colour(160, 160, 160);
  // Odd steps are left open and even ones alternate: step 0 is light, 2 dark, 4 light again.
  auto dot = [&](int32_t x, int32_t y, int32_t i) {
    if (i % 2) return;
    draw_rgb_pixel(Point{x, y}, i % 4 == 0 ? light : dark);
  };
  for (int32_t x = r.left; x <= r.right; ++x) {
    dot(x, r.top, x - r.left);
    dot(x, r.bottom, x - r.left);
  }
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    dot(r.left, y, y - r.top);
    dot(r.right, y, y - r.top);
  }
}

void LabelBox::draw() {
  fill();
  if (highlighted_) draw_frame();
  if (focus_dots) draw_focus_dots();
}

void LabelBox::paint_text() {
  if (!in_grid_cell()) return;
  draw();
  // The text is centred by height: 16 pixels with text 12 high start it at 8 - 6 = 2.
  if (text_.length() > 0 && parent())
    draw_text(0, rect_.height() / 2 - text_height() / 2, text_colour, text_.text());
}

TextString fit_text_with_ellipsis(Control *control, const char *text, int32_t a, int32_t b) {
  TextString out(text ? text : "");
  const int32_t room = b - a;
  if (control->text_width(out.text()) <= room) return out;
  const int32_t dots = control->text_width("...");
  int n = out.length();
  // With letters and dots 6 wide and room for 40, "Landscape" (54) is cut to "Lan...", 36 wide. If
  // not even the dots fit, the loop runs down to no letters and the result is still "...".
  while (n > 0) {
    out.truncate(--n);
    if (dots + control->text_width(out.text()) <= room) break;
  }
  out.append("...");
  return out;
}
