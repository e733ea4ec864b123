/*
 * Wraps one host panel: callbacks turn the host's draw, key, mouse, open and close calls into
 * toolkit events, and run() drives the panel modally. run() opens it, then takes turns with
 * timers, host input and queued events until the panel is hidden and no show is awaited, and then
 * sends OK or cancel. awaiting_show_ covers the time between the open request and the host's open
 * callback. The focus, the capture and escape_flag are shared by all panels. Without a host panel,
 * the calls to the host are skipped.
 */
#include "toolkit/panel.h"

#include <cstring>

#include "sdk/win_messages.h"
#include "toolkit/host_entry.h"

// on_key() sets this before it closes the panel; run() reads it once the panel is gone and clears
// it for the next one.
int16_t escape_flag = 0;

namespace {

Panel *panel_of(void *user_data) { return static_cast<Panel *>(user_data); }

// The host's callbacks into the panel; each is an entry from the host
// (host_entry.h).

void on_host_draw(LWPanelID, void *user_data, int) {
  host_entry([&] {
    Panel *p = panel_of(user_data);
    p->mark_for_redraw();
    p->send_event(EV_PAINT, 0, 0);
  });
}

void on_host_callback(LWPanelID, void *user_data) {
  host_entry([&] { panel_of(user_data)->send_event(EV_PANEL_CALLBACK, 0, 0); });
}

void on_host_open(LWPanelID, void *user_data) {
  host_entry([&] { panel_host_shown(panel_of(user_data)); });
}

void on_host_close(LWPanelID, void *user_data) {
  host_entry([&] {
    Panel *p = panel_of(user_data);
    panel_host_closed(p);
    p->send_event(EV_PANEL_CLOSED, 0, 0);
    clear_focus();
    // A hidden panel with no show pending is what run() takes as closed. EV_PANEL_CLOSED is sent
    // before this, while the panel still counts as shown.
    p->set_hidden(1);
  });
}

void send_key(void *user_data, uint32_t type, uint16_t key) {
  Control *target = focused_control();
  // Without a focused control the panel itself gets the key, which is how Enter and Escape can
  // still close it.
  if (!target) target = panel_of(user_data);
  target->send_event(type, EventArg(int32_t(key)), 0);
}

void on_host_key(LWPanelID, void *user_data, uint16_t key) {
  host_entry([&] { send_key(user_data, EV_KEY, key); });
}

void on_host_key_up(LWPanelID, void *user_data, uint16_t key) {
  host_entry([&] { send_key(user_data, EV_KEY_UP, key); });
}

void on_host_mouse_move(LWPanelID, void *user_data, int qualifiers, int x, int y) {
  host_entry([&] {
    // A control that holds the capture gets the moves directly, so a drag goes on when the pointer
    // leaves it. Button events go through the panel even then.
    Control *target = capture_control();
    if (!target) target = panel_of(user_data);
    Point p{x, y};
    target->send_event(EV_MOUSE_MOVE, qualifiers, reinterpret_cast<EventArg>(&p));
  });
}

void on_host_mouse_button(LWPanelID, void *user_data, int qualifiers, int x, int y) {
  host_entry([&] {
    Point p{x, y};
    panel_of(user_data)->send_event(EV_MOUSE_BUTTON, qualifiers, reinterpret_cast<EventArg>(&p));
  });
}

void on_area_draw(LWPanelControl *area, void *, int) {
  host_entry([&] {
    // Zeroed so that an area without user data gives a null control and no paint event.
    LWPanelValue v;
    std::memset(&v, 0, sizeof v);
    v.type = LWVALUE_INT;
    area->get(area, LWCTL_USER_DATA, &v);
    if (Control *c = reinterpret_cast<Control *>(v.integer.value)) c->send_event(EV_PAINT, 0, 0);
  });
}

void on_area_event(LWPanelControl *, void *) {}

// The host reads the user data and every callback through a pointer to a
// variable that holds it.
template <class T>
void set_by_pointer(LWPanelID panel, int attribute, T value) {
  panel_services->set(panel, attribute, &value);
}

void set_area_int(LWPanelControl *area, int attribute, intptr_t value) {
  LWPanelValue v;
  std::memset(&v, 0, sizeof v);
  v.integer.type = LWVALUE_INT;
  v.integer.value = value;
  area->set(area, attribute, &v);
}

}  // namespace

void panel_host_shown(Panel *p) {
  p->awaiting_show_ = false;
  // Must come before the search for a first control, because a hidden panel has no focusable one.
  p->set_hidden(0);
  p->send_event(EV_PANEL_SHOWN, 0, 0);
  if (p->first_focus_pending_) {
    // Cleared first, so the focus is given once for an opening and a later show leaves it where it
    // is.
    p->first_focus_pending_ = false;
    if (Control *first = Control::next_focusable(p)) first->set_focus();
  }
}

void panel_host_closed(Panel *p) {
  // A panel closed before it was ever shown must end the wait too, or run() would go on waiting
  // for it.
  p->awaiting_show_ = false;
  p->first_focus_pending_ = false;
}

Panel::Panel(HostGlobalFunc lookup) : Control(nullptr) {
  // A null lookup keeps the one that an earlier panel stored.
  if (lookup) global_lookup = lookup;
  // Fetched before the panel service, so that a missing one can be reported to the user.
  auto *messages = host_service<const HostMessageFuncs>(global_lookup, HOST_SERVICE_MESSAGES);
  panel_services = host_service<LWPanelServices>(global_lookup, LWPANEL_SERVICES_NAME);
  if (!panel_services) {
    if (messages && messages->error)
      messages->error("Unable to activate global LWPanelServices",
                      "     please add plugin lwpanels.p");
    // host_panel_ stays null here, so a later open() answers 0 and run() answers -1.
    return;
  }
  // The host asks plug-ins to leave their global function here.
  panel_services->global_function = global_lookup;
  // A writable array, since the host's call does not take a const string.
  char no_title[] = "<No Title>";
  host_panel_ = panel_services->create(no_title, panel_services);
  if (!host_panel_) return;
  get_rect(&rect_);
  style_bits_ |= 1;
  opaque_ = 1;
  set_by_pointer<void *>(host_panel_, LWPAN_USER_DATA, this);
  set_by_pointer<LWPanelHookFunc>(host_panel_, LWPAN_OPEN_FUNC, on_host_open);
  set_by_pointer<LWPanelHookFunc>(host_panel_, LWPAN_CALLBACK, on_host_callback);
  set_by_pointer<LWPanelDrawFunc>(host_panel_, LWPAN_DRAW_FUNC, on_host_draw);
  set_by_pointer<LWPanelHookFunc>(host_panel_, LWPAN_CLOSE_FUNC, on_host_close);
  set_by_pointer<LWPanelKeyFunc>(host_panel_, LWPAN_KEY_FUNC, on_host_key);
  set_by_pointer<LWPanelKeyFunc>(host_panel_, LWPAN_KEY_UP_FUNC, on_host_key_up);
  set_by_pointer<LWPanelMouseFunc>(host_panel_, LWPAN_MOUSE_MOVE_FUNC, on_host_mouse_move);
  set_by_pointer<LWPanelMouseFunc>(host_panel_, LWPAN_MOUSE_BUTTON_FUNC, on_host_mouse_button);
  if (!area_) {
    LWPanelControlDesc desc;
    std::memset(&desc, 0, sizeof desc);
    // The area is made one pixel large, then moved to -7, -7 and shrunk to nothing, so it takes no
    // room in the panel.
    desc.area = LWAreaDesc{LWDESC_AREA, 1, 1};
    char area_name[] = LWCTL_AREA_NAME, no_label[] = "";
    area_ = panel_services->add_control(host_panel_, area_name, &desc, no_label);
    if (area_) {
      set_area_int(area_, LWCTL_DRAW_FUNC, reinterpret_cast<intptr_t>(&on_area_draw));
      set_area_int(area_, LWCTL_EVENT_FUNC, reinterpret_cast<intptr_t>(&on_area_event));
      set_area_int(area_, LWCTL_X, -7);
      set_area_int(area_, LWCTL_Y, -7);
      set_area_int(area_, LWCTL_WIDTH, 0);
      set_area_int(area_, LWCTL_HEIGHT, 0);
    }
  }
  // A control of another panel may still hold the focus or the capture; both are dropped before
  // this panel is used.
  clear_focus();
  set_capture(nullptr);
  set_hidden(1);
}

Panel::~Panel() { destroy_host_panel(); }

void Panel::destroy_host_panel() {
  if (host_panel_ && panel_services) panel_services->destroy(host_panel_);
  // Clearing the pointers makes a second call harmless and turns later host calls of this object
  // into no-ops.
  host_panel_ = nullptr;
  area_ = nullptr;
}

int Panel::host_int(int attribute) {
  // This 0 is the answer when there is no host panel.
  int value = 0;
  if (panel_services && host_panel_) panel_services->get(host_panel_, attribute, &value);
  return value;
}

void Panel::set_host_int(int attribute, int value) {
  if (panel_services && host_panel_) panel_services->set(host_panel_, attribute, &value);
}

// ---- rectangle ----

void Panel::get_rect(Rect *out) {
  const int x = host_int(LWPAN_X), y = host_int(LWPAN_Y);
  const int w = host_int(LWPAN_WIDTH), h = host_int(LWPAN_HEIGHT);
  host_rect_ = Rect(x, y, x + w - 1, y + h - 1);
  // At the screen's edge the offset counts as part of the size. With a host width of 200, x = 100
  // gives columns 0 to 199, but x = 1 gives 0 to 200. The same holds for y up to 2.
  rect_ = Rect(0, 0, x > 1 ? w - 1 : x + w - 1, y > 2 ? h - 1 : y + h - 1);
  *out = rect_;
}

// Takes just the size from r; the position comes from host_rect_.
int32_t Panel::set_rect(const Rect &r) {
  const int w = r.width(), h = r.height();
  const int x = host_rect_.left, y = host_rect_.top;
  set_host_int(LWPAN_X, x);
  set_host_int(LWPAN_Y, y);
  // Undoes the sum in get_rect(): at x = 1 a width of 201 is sent to the host as 200, so reading
  // it back gives 201 again.
  set_host_int(LWPAN_WIDTH, x > 1 ? w : w - x);
  set_host_int(LWPAN_HEIGHT, y > 2 ? h : h - y);
  return Control::set_rect(Rect(0, 0, w - 1, h - 1));
}

void Panel::move_by(int32_t dx, int32_t dy) {
  Rect r = rect_;
  r.offset(dx, dy);
  set_rect(r);
}

int32_t Panel::left() {
  Rect r;
  get_rect(&r);
  return r.left;
}

int32_t Panel::top() {
  Rect r;
  get_rect(&r);
  return r.top;
}

// Asks the host anew, which also refreshes rect_ and host_rect_.
int32_t Panel::width() {
  Rect r;
  get_rect(&r);
  return r.width();
}

int32_t Panel::height() {
  Rect r;
  get_rect(&r);
  return r.height();
}

// Changes the stored position alone; the host hears of it at the next set_rect(). 1 and 2 are the
// largest values that get_rect() still treats as the edge.
void Panel::set_home_position() {
  host_rect_.left = 1;
  host_rect_.top = 2;
}

// ---- host attributes and drawing ----

int32_t Panel::host_attribute_18() { return host_int(LWPAN_VERSION); }

void Panel::set_title(const char *text) {
  // The title is passed as the text itself, unlike the integer attributes, which go by the address
  // of a variable.
  if (panel_services && host_panel_)
    panel_services->set(host_panel_, LWPAN_TITLE, const_cast<char *>(text));
}

const char *Panel::title() { return nullptr; }

void Panel::invalidate() {
  if (panel_services && host_panel_) panel_services->draw(host_panel_, LWPAN_DRAW_UPDATE);
}

void Panel::redraw_all() {
  if (panel_services && host_panel_) panel_services->draw(host_panel_, LWPAN_DRAW_FULL);
}

// ---- events ----

int32_t Panel::handle_event(uint32_t type, EventArg a, EventArg b) {
  // Panel events go straight to on_event(), past Control's own handling. The test is a range, so a
  // new panel event needs a value inside it.
  if (type >= EV_PANEL_OK && type <= EV_PANEL_CLOSED) return on_event(type, a, b);
  return Control::handle_event(type, a, b);
}

int32_t Panel::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Control::on_event(type, a, b);
  // A nonzero answer from Control ends the event here, and the on_ok() to on_activated() hooks are
  // not called.
  if (result) return result;
  switch (type) {
    case EV_PANEL_OK:
      on_ok();
      return result + 1;
    case EV_PANEL_CANCEL:
      on_cancel();
      return result + 1;
    case EV_PANEL_OPENED:
      on_opened();
      return result + 1;
    case EV_PANEL_CALLBACK:
      on_activated();
      return result + 1;
    default:
      return result;
  }
}

int32_t Panel::on_key(int32_t key) {
  if (key == KEY_ENTER || key == KEY_ESCAPE) {
    escape_flag = key == KEY_ESCAPE ? 1 : 0;
    close();
    return 1;
  }
  return Control::on_key(key);
}

void Panel::on_ok() {
  // update_values() gets 1 on OK and 0 on opening; the flag is what tells the two apart.
  int16_t flag = 1;
  update_values(&flag);
}

void Panel::on_cancel() {}

void Panel::on_activated() {
  // A callback for a hidden panel is ignored. Otherwise the capture is dropped, so a drag cut
  // short by another window does not go on.
  if (!is_shown()) return;
  set_capture(nullptr);
  mark_for_redraw();
  invalidate();
}

void Panel::on_opened() {
  int16_t flag = 0;
  update_values(&flag);
  // A panel the host has not shown yet has no focusable control: the
  // first one takes the focus when the panel is shown.
  if (!is_shown()) {
    first_focus_pending_ = true;
    return;
  }
  if (Control *first = next_focusable(this)) first->set_focus();
}

// ---- the modal loop ----

int Panel::open() {
  if (!panel_services || !host_panel_) return 0;
  // Set before the call, because the host may run the open callback inside it. Set afterwards, it
  // would undo what the callback cleared and leave run() waiting for a show that has already
  // happened.
  awaiting_show_ = true;
  int opened = panel_services->open(host_panel_,
                                    (style_bits_ & 1) ? LWPAN_OPEN_FLAGS_STYLED : LWPAN_OPEN_FLAGS);
  // The open callback (during the call or later) or a close ends the
  // wait.
  if (!opened) awaiting_show_ = false;
  if (opened) send_event(EV_PANEL_OPENED, 0, 0);
  return opened;
}

void Panel::close() {
  if (panel_services && host_panel_) panel_services->close(host_panel_);
}

void Panel::pump_host() {
  if (panel_services && host_panel_) panel_services->handle(host_panel_, LWPAN_HANDLE_PENDING);
}

int32_t Panel::run() {
  int32_t result = -1;
  // -1 means the panel could not be opened, which a caller can tell from the 0 of a cancel.
  if (!open()) return -1;
  while (result < 0) {
    if (!is_shown() && !awaiting_show_) return result;
    HWND window = reinterpret_cast<HWND>(host_window());
    MSG msg;
    // Takes timer messages alone off the queue; the others stay there for the host. The host gets
    // a turn after each tick, so a steady timer does not hold up its input.
    while (PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      dispatch_timer(uint32_t(msg.wParam));
      pump_host();
    }
    // The host goes first, so events queued by its callbacks are delivered in this same pass. They
    // go out one at a time, so the loop stops as soon as one of them hides the panel.
    pump_host();
    while (is_shown() && queued_event_count() > 0) pump_events(1);
    if (!is_shown() && !awaiting_show_) {
      // What the user did last (a value typed, a field left) is still
      // queued as notifications: deliver it before OK or cancel is
      // acted upon.
      pump_events(0);
      // Escape counts as cancel whatever result the host reports.
      if (escape_flag) {
        result = 0;
        escape_flag = 0;
      } else {
        result = host_int(LWPAN_RESULT);
        // A negative result is made a cancel, because below 0 is kept for a panel that did not
        // run.
        if (result < 0) result = 0;
      }
      // Sent before the return, so on_ok() has updated the values by the time the caller sees the
      // result.
      send_event(result ? EV_PANEL_OK : EV_PANEL_CANCEL, 0, 0);
      break;
    }
    // Sleeps until a message arrives instead of spinning; reached while the panel is shown or its
    // show is still awaited.
    WaitMessage();
  }
  return result;
}
