#include "toolkit/host_control.h"

#include <cstring>

#include "toolkit/host_entry.h"

LWPanelValue host_value;

namespace {

// The shared value record, cleared and typed for the next call.
LWPanelValue *fresh_value(int32_t type) {
  std::memset(&host_value, 0, sizeof host_value);
  host_value.type = type;
  return &host_value;
}

}  // namespace

HostControl::HostControl(Control *parent, const char *type_name)
    : Control(parent), type_name_(type_name) {
  std::memset(&descriptor_, 0, sizeof descriptor_);
  opaque_ = 1;
}

HostControl::~HostControl() = default;

// ---- host calls ----

int32_t HostControl::get_int(int attribute) {
  if (!record_) return 0;
  record_->get(record_, attribute, fresh_value(LWVALUE_INT));
  return int32_t(host_value.integer.value);
}

void HostControl::set_int(int attribute, intptr_t value) {
  if (!record_) return;
  fresh_value(LWVALUE_INT)->integer.value = value;
  record_->set(record_, attribute, &host_value);
}

void HostControl::host_draw(int mode) {
  if (record_) record_->draw(record_, mode);
}

LWPanelControl *HostControl::create(const char *label) {
  if (!panel_services || !host_panel_) return nullptr;
  // The host's call takes plain char pointers; it only reads them.
  char no_label[] = "";
  record_ = panel_services->add_control(host_panel_, const_cast<char *>(type_name_), &descriptor_,
                                        label ? const_cast<char *>(label) : no_label);
  if (!record_) return nullptr;
  get_rect(&rect_);
  set_int(LWCTL_USER_DATA, reinterpret_cast<intptr_t>(this));
  set_int(LWCTL_DRAW_FUNC, reinterpret_cast<intptr_t>(&HostControl::host_draw_callback));
  set_int(LWCTL_EVENT_FUNC, reinterpret_cast<intptr_t>(&HostControl::host_event_callback));
  return record_;
}

// ---- values and attributes ----

void HostControl::set_float_value(double value) {
  if (!record_) return;
  fresh_value(LWVALUE_FLOAT)->real.value = value;
  record_->set(record_, LWCTL_VALUE, &host_value);
}

void HostControl::set_text_value(const char *text) {
  if (!record_) return;
  // Like a get, a set names the size of the buffer that holds the text.
  LWValueText &v = fresh_value(LWVALUE_TEXT)->text;
  v.buffer = const_cast<char *>(text);
  v.size = text ? int32_t(std::strlen(text) + 1) : 0;
  record_->set(record_, LWCTL_VALUE, &host_value);
}

void HostControl::set_int_value(int32_t value) { set_int(LWCTL_VALUE, value); }

int32_t HostControl::int_value() { return get_int(LWCTL_VALUE); }

void HostControl::text_value(char *buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (!record_) return;
  LWValueText &v = fresh_value(LWVALUE_TEXT)->text;
  v.buffer = buffer;
  v.size = size;
  record_->get(record_, LWCTL_VALUE, &host_value);
  buffer[size - 1] = 0;
}

double HostControl::float_value() {
  if (!record_) return 0.0;
  record_->get(record_, LWCTL_VALUE, fresh_value(LWVALUE_FLOAT));
  return host_value.real.value;
}

int32_t HostControl::host_attribute_9() { return get_int(LWCTL_LABEL_WIDTH); }
int32_t HostControl::host_attribute_10() { return get_int(LWCTL_MOUSE_X); }
int32_t HostControl::host_attribute_11() { return get_int(LWCTL_MOUSE_Y); }
int32_t HostControl::attribute_5() { return get_int(LWCTL_HOT_X); }
void HostControl::set_attribute_5(int32_t v) { set_int(LWCTL_HOT_X, v); }
int32_t HostControl::attribute_6() { return get_int(LWCTL_HOT_Y); }
void HostControl::set_attribute_6(int32_t v) { set_int(LWCTL_HOT_Y, v); }
int32_t HostControl::attribute_7() { return get_int(LWCTL_HOT_WIDTH); }
void HostControl::set_attribute_7(int32_t v) { set_int(LWCTL_HOT_WIDTH, v); }
int32_t HostControl::attribute_8() { return get_int(LWCTL_HOT_HEIGHT); }
void HostControl::set_attribute_8(int32_t v) { set_int(LWCTL_HOT_HEIGHT, v); }

void HostControl::set_attributes(int32_t a5, int32_t a6, int32_t a7, int32_t a8) {
  set_attribute_5(a5);
  set_attribute_6(a6);
  set_attribute_7(a7);
  set_attribute_8(a8);
}

// ---- geometry ----

void HostControl::insets(int32_t *l, int32_t *r, int32_t *t, int32_t *b) { *l = *r = *t = *b = 6; }

void HostControl::inset(Rect *rect, int32_t direction) {
  int32_t l, r, t, b;
  insets(&l, &r, &t, &b);
  const int32_t s = direction == 0 ? 1 : -1;
  rect->left += s * l;
  rect->right -= s * r;
  rect->top += s * t;
  rect->bottom -= s * b;
}

void HostControl::get_rect(Rect *out) {
  if (record_) {
    const int32_t x = get_int(LWCTL_X), y = get_int(LWCTL_Y);
    const int32_t w = get_int(LWCTL_WIDTH), h = get_int(LWCTL_HEIGHT);
    Rect r(x, y, x + w - 1, y + h - 1);
    inset(&r, 0);
    if (Control *p = parent()) p->to_local_rect(&r);
    rect_ = r;
    reset_clip_rect();
  }
  *out = rect_;
}

int32_t HostControl::set_rect(const Rect &rect) {
  if (record_) {
    Rect r = rect;
    if (Control *p = parent()) p->to_global_rect(&r);
    inset(&r, 1);
    set_int(LWCTL_X, r.left);
    set_int(LWCTL_Y, r.top);
    set_int(LWCTL_WIDTH, r.width());
    set_int(LWCTL_HEIGHT, r.height());
  }
  return Control::set_rect(rect);
}

void HostControl::move_by(int32_t dx, int32_t dy) {
  Rect r;
  get_rect(&r);
  r.offset(dx, dy);
  set_rect(r);
}

int32_t HostControl::left() {
  Rect r;
  get_rect(&r);
  return r.left;
}

int32_t HostControl::top() {
  Rect r;
  get_rect(&r);
  return r.top;
}

void HostControl::set_size(int32_t w, int32_t h) {
  Rect r;
  get_rect(&r);
  r.right = r.left + w - 1;
  r.bottom = r.top + h - 1;
  set_rect(r);
}

int32_t HostControl::width() {
  Rect r;
  get_rect(&r);
  return r.width();
}

int32_t HostControl::height() {
  Rect r;
  get_rect(&r);
  return r.height();
}

// ---- painting and events ----

void HostControl::redraw_host() {
  if (!record_ || !redraw_mark_) return;
  if (!is_shown()) {
    host_draw(LWCTL_DRAW_ERASE);
  } else if (enabled_ == 0) {
    host_draw(LWCTL_DRAW_NORMAL);
    host_draw(LWCTL_DRAW_GHOSTED);
  } else {
    host_draw(LWCTL_DRAW_NORMAL);
  }
}

int32_t HostControl::handle_event(uint32_t type, EventArg a, EventArg b) {
  if (type != EV_PAINT) return Control::handle_event(type, a, b);
  if (is_shown()) {
    // Outside its own draw callback the host draws the control; inside
    // it the control and its child nodes paint as usual.
    if (!in_draw_) {
      redraw_host();
      return 0;
    }
    return Control::handle_event(type, a, b);
  }
  if (erase_state_ == 1) {
    erase_state_ = 0;
    host_draw(LWCTL_DRAW_ERASE);
  }
  return 0;
}

int32_t HostControl::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  if (type == EV_HOST_EVENT) return result + on_host_event();
  if (type == EV_PARENT_HIDDEN_CHANGED) {
    on_parent_hidden(int32_t(a));
    return result + 1;
  }
  return result;
}

int32_t HostControl::on_host_event() { return 0; }

void HostControl::on_parent_hidden(int32_t hidden) {
  if (hidden == 1) {
    host_draw(LWCTL_DRAW_ERASE);
  } else if (is_shown()) {
    host_draw(LWCTL_DRAW_NORMAL);
    if (enabled_ == 0) host_draw(LWCTL_DRAW_GHOSTED);
  }
}

// Both callbacks are entries from the host (host_entry.h); the flag they
// raise is lowered however the handlers end.
void HostControl::host_draw_callback(LWPanelControl *, void *user_data, int) {
  HostControl *c = static_cast<HostControl *>(user_data);
  if (!c) return;
  c->in_draw_ = 1;
  host_entry([&] {
    c->mark_for_redraw();
    c->send_event(EV_PAINT, 0, 0);
    if (Control *p = c->parent())
      p->send_event(EV_NOTIFY, reinterpret_cast<EventArg>(c), NOTIFY_HOST_PAINTED);
  });
  c->in_draw_ = 0;
}

void HostControl::host_event_callback(LWPanelControl *, void *user_data) {
  HostControl *c = static_cast<HostControl *>(user_data);
  if (!c) return;
  host_entry([&] {
    if (!c->is_shown() || !c->is_enabled()) return;
    c->in_event_ = 1;
    c->send_event(EV_HOST_EVENT, 0, 0);
    if (Control *p = c->parent())
      p->send_event(EV_NOTIFY, reinterpret_cast<EventArg>(c), NOTIFY_HOST_EVENT);
  });
  c->in_event_ = 0;
}
