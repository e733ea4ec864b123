/*
 * Paints a packed colour on the left half of the row and keeps an edit button on the right half.
 * The bound variable is read again at each paint and written only after the dialog is accepted. A
 * click comes in as the button's notification and opens the dialog; with nothing bound, neither
 * swatch nor dialog appears.
 */
#include "panels/colour_row.h"

#include "foundation/host_globals.h"
#include "panels/colour_picker_dialog.h"
#include "toolkit/packed_colour.h"

ColourRow::ColourRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 60;
}

ColourRow::~ColourRow() {
  // The member is cleared before the delete, so an event arriving meanwhile finds no button to
  // compare with.
  LabelButton *b = button_;
  button_ = nullptr;
  delete b;
}

int32_t ColourRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED && button_ &&
      a == reinterpret_cast<EventArg>(button_)) {
    edit_colour();
    ++result;
  }
  return result;
}

void ColourRow::bind(int *variable) {
  bound_ = variable;
  if (!button_) {
    button_ = new LabelButton(this);
    button_->label1.assign("Edit Color");
    button_->style = 1;
    button_->set_focusable(1);
  }
  // Hidden until paint_text() gives it a place; binding again reuses the same button.
  button_->set_hidden(1);
}

void ColourRow::paint_text() {
  LabelBox::draw();
  const int32_t w = rect_.width(), h = rect_.height();
  if (h < 18 || w < 60) {
    // No room: the button waits hidden, as the toggle row's does, rather
    // than keep a place the row no longer has.
    if (button_) {
      button_->set_rect(Rect(0, 0, 0, 0));
      button_->set_hidden(1);
    }
    return;
  }
  if (button_) {
    const int32_t x0 = w / 2 - 1, bw = w / 2 + (w & 1);
    button_->set_rect(Rect(x0, 1, x0 + bw - 1, h - 2));
    button_->set_hidden(0);
  }
  if (!bound_) return;
  const uint32_t packed = uint32_t(*bound_);
  const int channel[3] = {colour_channel(packed, 0), colour_channel(packed, 1),
                          colour_channel(packed, 2)};
  const int alpha = colour_channel(packed, 3);
  // For w = 100 a quadrant is 24 wide, so two of them from x = 1 end just before the button at 49.
  const int32_t cw = (w / 2 - 2) / 2, ch = (h - 2) / 2;
  auto quadrant = [&](int32_t x, int32_t y, int grey) {
    int c[3];
    for (int i = 0; i < 3; ++i) {
      // A larger alpha lets more grey through: for channel 200 over grey 63, alpha 0 gives 199
      // (51000 >> 8) and alpha 255 gives 62.
      const int v = (alpha * grey + (255 - alpha) * channel[i]) >> 8;
      c[i] = v < 255 ? v : 255;
    }
    draw_rgb_box_unclipped(x, y, cw, ch, c[0], c[1], c[2]);
  };
  quadrant(1, 1, 63);            // top left
  quadrant(1 + cw, 1 + ch, 63);  // bottom right
  quadrant(1 + cw, 1, 189);      // top right
  quadrant(1, 1 + ch, 189);      // bottom left
}

void ColourRow::edit_colour() {
  if (!bound_) return;
  ColourPickerDialog dialog(host_global_func);
  dialog.set_colour(uint32_t(*bound_));
  if (panel_accepted(dialog.run())) {
    *bound_ = int(dialog.get_colour());
    LabelBox::refresh();
  }
  dialog.purge_events(0, 0, 0);
}
