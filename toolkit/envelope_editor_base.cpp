#include "toolkit/envelope_editor_base.h"

#include <initializer_list>

namespace {

Rect span(int32_t x0, int32_t x1, int32_t y0, int32_t y1) { return Rect(x0, y0, x1, y1); }

// The 13 x 13 pictures of the fit, pan and zoom buttons, black on clear.
struct ViewImages {
  enum { FIT, PAN, ZOOM };
  uint8_t pixels[3][13 * 13 * 4] = {};
  ImageRecord records[3];

  ViewImages() {
    // Fit: a frame with a corner mark in each corner.
    for (int i = 2; i <= 10; ++i) {
      set(FIT, i, 2);
      set(FIT, i, 10);
      set(FIT, 2, i);
      set(FIT, 10, i);
    }
    for (int i = 0; i < 2; ++i) {
      set(FIT, i, i);
      set(FIT, 12 - i, i);
      set(FIT, i, 12 - i);
      set(FIT, 12 - i, 12 - i);
    }
    // Pan: a cross with an arrowhead at each end.
    for (int i = 1; i <= 11; ++i) {
      set(PAN, i, 6);
      set(PAN, 6, i);
    }
    for (int i = -1; i <= 1; ++i) {
      set(PAN, 2, 6 + i);
      set(PAN, 10, 6 + i);
      set(PAN, 6 + i, 2);
      set(PAN, 6 + i, 10);
    }
    set(PAN, 6, 0);
    set(PAN, 6, 12);
    set(PAN, 0, 6);
    set(PAN, 12, 6);
    // Zoom: a lens and its handle.
    for (int i = 3; i <= 6; ++i) {
      set(ZOOM, i, 1);
      set(ZOOM, i, 8);
      set(ZOOM, 1, i);
      set(ZOOM, 8, i);
    }
    set(ZOOM, 2, 2);
    set(ZOOM, 7, 2);
    set(ZOOM, 2, 7);
    set(ZOOM, 7, 7);
    for (int i = 8; i <= 11; ++i) {
      set(ZOOM, i, i);
      set(ZOOM, i + 1, i);
    }
    for (int i = 0; i < 3; ++i) records[i] = ImageRecord{13, 13, pixels[i]};
  }
  void set(int which, int x, int y) { pixels[which][(y * 13 + x) * 4] = 255; }
};

const ViewImages &view_images() {
  static const ViewImages images;
  return images;
}

}  // namespace

EnvelopeEditorBase::EnvelopeEditorBase(Control *parent) : Control(parent) {
  auto make_button = [this](const char *text) {
    LabelButton *b = new LabelButton(this);
    b->label1.assign(text);
    b->style = 2;
    b->set_focusable(1);
    return b;
  };
  clear_ = make_button("Clear");
  load_ = make_button("Load");
  save_ = make_button("Save");
  end_choice_ = new PopupChoice(this);
  for (const char *entry : {"Reset", "Stop", "Repeat", "PingPong"}) end_choice_->add_item(entry);
  end_choice_->select(1);
  end_label_ = new TextLabel(this, "End", PAL_TEXT);
  const ViewImages &images = view_images();
  fit_ = new ImageButton(this);
  pan_ = new DragButton(this);
  zoom_ = new DragButton(this);
  ImageButton *view_buttons[3] = {fit_, pan_, zoom_};
  for (int i = 0; i < 3; ++i) {
    ImageButton *b = view_buttons[i];
    b->style = 4;
    b->image_align_x = ALIGN_CENTRE;
    b->image_align_y = ALIGN_CENTRE;
    b->set_images(&images.records[i], &images.records[i], &images.records[i], &images.records[i]);
  }
}

EnvelopeEditorBase::~EnvelopeEditorBase() = default;

int32_t EnvelopeEditorBase::on_event(uint32_t type, EventArg a, EventArg b) {
  // Keys go to the editor's own key operations only.
  if (type == EV_KEY) return on_editor_key(int32_t(a));
  if (type == EV_KEY_UP) return on_editor_key_up(int32_t(a));
  int32_t result = Control::on_event(type, a, b);
  switch (type) {
    case EV_DRAG_DELTA: {
      const Point delta = *reinterpret_cast<const Point *>(b);
      if (a == reinterpret_cast<EventArg>(pan_)) {
        pan(delta);
        return result + 1;
      }
      if (a == reinterpret_cast<EventArg>(zoom_)) {
        zoom(delta);
        return result + 1;
      }
      return result;
    }
    case EV_NOTIFY:
      if (b == NOTIFY_CLICKED) {
        if (a == reinterpret_cast<EventArg>(fit_)) {
          fit();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(load_)) {
          load_envelope();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(save_)) {
          save_envelope();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(clear_)) {
          clear_envelope();
          return result + 1;
        }
      } else if (b == NOTIFY_POPUP_CHOSEN && a == reinterpret_cast<EventArg>(end_choice_)) {
        end_behaviour_chosen();
        return result + 1;
      }
      return result;
    default:
      return result;
  }
}

int32_t EnvelopeEditorBase::on_editor_key(int32_t key) {
  if (key == KEY_EXTEND) {
    modifier_state_ = (modifier_state_ & ~0x0f) | MODIFIER_EXTEND;
    return 1;
  }
  if (key == KEY_TOGGLE) {
    modifier_state_ = (modifier_state_ & ~0xf0) | MODIFIER_TOGGLE;
    return 1;
  }
  return Control::on_key(key);
}

// A release clears its key's nibble: a key-up whose key-down went
// elsewhere (to another panel, say) leaves the state at rest rather than
// below it.
int32_t EnvelopeEditorBase::on_editor_key_up(int32_t key) {
  if (key == KEY_EXTEND) {
    modifier_state_ &= ~0x0f;
    return 1;
  }
  if (key == KEY_TOGGLE) {
    modifier_state_ &= ~0xf0;
    return 1;
  }
  return Control::on_key_up(key);
}

void EnvelopeEditorBase::layout(const Size &size) {
  const int32_t w = size.width;
  const int32_t c = w - 1, d = c / 5, e = d + (c - 3 * d) / 2;
  clear_->set_rect(span(0, d, 0, 17));
  load_->set_rect(span(e, d + e, 0, 17));
  save_->set_rect(span(c - d, c, 0, 17));
  const int32_t t_end = text_width("End"), t_ping = text_width("PingPong");
  end_label_->set_rect(span(0, t_end + 4, 21, 37));
  end_choice_->set_rect(span(t_end + 5, t_end + 4 + t_ping + 27, 20, 37));
  fit_->set_rect(span(w - 52, w - 35, 20, 37));
  pan_->set_rect(span(w - 35, w - 18, 20, 37));
  zoom_->set_rect(span(w - 18, w - 1, 20, 37));
}
