/*
 * Runs the tree of controls: focus, mouse capture, timers, geometry, redraw marks and event
 * routing. Events enter at handle_event, which hands mouse input to dispatch_mouse and lets
 * on_event give the control's own answer; unused keys climb to the parent and notifications go to
 * the listener. A state change marks a control and its children, and EV_PAINT clears the marks as
 * it draws. Focus, capture, last click and the timer list are shared by the whole module, so the
 * destructor has to take a dying control out of them.
 */
#include "toolkit/control.h"

#include <cstring>
#include <vector>

#include "foundation/ptr_list.h"
#include "sdk/win_messages.h"

// Null until a panel sets it, so each use tests it first and falls back to zero or to doing
// nothing.
LWPanelServices *panel_services = nullptr;

namespace {

// Neither pointer owns its control; ~Control resets them when the control they name goes away.
Control *g_focus = nullptr;
Control *g_capture = nullptr;

// The last button release that did not make a double click.
struct LastClick {
  // False until a first release is stored, so the zero time and the -1 point are never compared as
  // if they were a click.
  bool recorded = false;
  DWORD time = 0;
  EventArg flags = 0;
  Point point{-1, -1};
};
LastClick g_last_click;

// Exclusive limit: a second release after 399 ms still counts, one after 400 ms does not.
const int32_t kDoubleClickMs = 400;

struct TimerRecord {
  uint32_t id;
  Control *target;
  HWND window;  // the window the timer runs on, to stop it after the panel is gone
};

// Owns the records. next(1) starts a walk at the first entry and next(0) goes on from the cursor;
// remove_current takes out the entry, and the record itself is deleted separately.
struct TimerList {
  PtrList records;
  ~TimerList() {
    while (void *item = records.next(1)) {
      records.remove_current();
      delete static_cast<TimerRecord *>(item);
    }
  }
};
TimerList g_timers;
uint32_t g_next_timer_id = 100;

// A null target matches on the id alone. The list's cursor is left on the record returned, and
// kill_timer depends on that for remove_current.
TimerRecord *find_timer(uint32_t id, const Control *target) {
  for (void *item = g_timers.records.next(1); item; item = g_timers.records.next(0)) {
    TimerRecord *r = static_cast<TimerRecord *>(item);
    if (r->id == id && (!target || r->target == target)) return r;
  }
  return nullptr;
}

// Mouse events carry the address of a Point in b, so the point has to outlive the call that
// handles the event.
Point arg_point(EventArg b) { return *reinterpret_cast<const Point *>(b); }

}  // namespace

Control *focused_control() { return g_focus; }

// Running timers and the id counter are left as they are.
void reset_control_globals() {
  g_focus = nullptr;
  g_capture = nullptr;
  g_last_click = LastClick();
}
Control *capture_control() { return g_capture; }

// Returns the earlier holder so that a caller can put it back. Neither control is told of the
// change.
Control *set_capture(Control *control) {
  Control *previous = g_capture;
  g_capture = control;
  return previous;
}

// Does nothing unless the given control holds the capture, so set_hidden can call it without
// asking who the holder is.
int32_t release_capture(Control *control) {
  if (!control || g_capture != control) return 0;
  g_capture = nullptr;
  return 1;
}

void clear_focus() {
  Control *f = g_focus;
  if (!f) return;
  // Cleared before the event and the drawing, so that has_focus() is already false when the
  // handler runs and the control paints itself unfocused.
  g_focus = nullptr;
  f->send_event(EV_FOCUS_LOST, 0, 0);
  // draw_now returns at once for an unmarked control, so the mark must come first.
  f->mark_for_redraw();
  f->draw_now();
  if (f->listener())
    f->listener()->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(f), EV_FOCUS_LOST);
}

// A new control reports to its parent until set_listener names another listener, and shares the
// parent's host panel and drawing area.
Control::Control(Control *parent) : EventNode(parent), listener_(parent) {
  if (parent) {
    host_panel_ = parent->host_panel_;
    area_ = parent->area_;
  }
}

Control::~Control() {
  // Reset directly: clear_focus would send an event to a control that is being destroyed and draw
  // it.
  if (g_focus == this) g_focus = nullptr;
  if (g_capture == this) g_capture = nullptr;
  // Stop every timer this control still runs: nothing may fire for it
  // once it is gone.
  for (void *item = g_timers.records.next(1); item;) {
    TimerRecord *r = static_cast<TimerRecord *>(item);
    if (r->target == this) {
      KillTimer(r->window, r->id);
      g_timers.records.remove_current();
      delete r;
      // Starts over after a removal, so nothing depends on where remove_current leaves the cursor.
      // Each restart finds a shorter list, so the walk ends.
      item = g_timers.records.next(1);
    } else {
      item = g_timers.records.next(0);
    }
  }
  area_ = nullptr;
}

// Takes panel and area from the new parent, or null for both without one. The listener is not
// changed, so it may still be the former parent.
void Control::set_parent(EventNode *new_parent) {
  EventNode::set_parent(new_parent);
  Control *p = parent();
  host_panel_ = p ? p->host_panel_ : nullptr;
  area_ = p ? p->area_ : nullptr;
}

Control *Control::set_listener(Control *listener) {
  Control *previous = listener_;
  listener_ = listener;
  return previous;
}

// ---- geometry ----

void Control::get_rect(Rect *out) { *out = rect_; }

// Stores the rectangle and resets the clip before sending events, so handlers see the new
// geometry. A clip set earlier is lost even if nothing changed. When both position and size
// change, the result is that of EV_RESIZED.
int32_t Control::set_rect(const Rect &r) {
  Rect old = rect_;
  rect_ = r;
  reset_clip_rect();
  int32_t result = 0;
  if (r.left != old.left || r.top != old.top) {
    // Lives on the stack, so a handler must copy the point if it needs it after the call; the same
    // goes for the size below.
    Point origin{r.left, r.top};
    result = send_event(EV_MOVED, reinterpret_cast<EventArg>(&origin), 0);
  }
  if (r.width() != old.width() || r.height() != old.height()) {
    Size size{r.width(), r.height()};
    result = send_event(EV_RESIZED, reinterpret_cast<EventArg>(&size), 0);
  }
  return result;
}

// Edges are inclusive, hence the - 1: left 10 and width 5 give right 14, and 14 - 10 + 1 is 5
// again.
void Control::set_width(int32_t width) {
  Rect r = rect_;
  r.right = r.left + width - 1;
  set_rect(r);
}

void Control::set_height(int32_t height) {
  Rect r = rect_;
  r.bottom = r.top + height - 1;
  set_rect(r);
}

// Adds the offsets of this control and of every ancestor, root included: x 3 in a control at left
// 5 under a root at left 30 becomes 38.
void Control::to_global_point(Point *p) {
  for (Control *c = this; c; c = c->parent()) {
    p->x += c->rect_.left;
    p->y += c->rect_.top;
  }
}

void Control::to_global_rect(Rect *r) {
  for (Control *c = this; c; c = c->parent()) r->offset(c->rect_.left, c->rect_.top);
}

void Control::to_local_point(Point *p) {
  for (Control *c = this; c; c = c->parent()) {
    p->x -= c->rect_.left;
    p->y -= c->rect_.top;
  }
}

void Control::to_local_rect(Rect *r) {
  for (Control *c = this; c; c = c->parent()) r->offset(-c->rect_.left, -c->rect_.top);
}

// Takes a point already relative to this control. Both edges count as inside: a width of 20
// accepts x from 0 to 19.
bool Control::contains_point(const Point &p) {
  return p.x >= 0 && p.x <= rect_.right - rect_.left && p.y >= 0 && p.y <= rect_.bottom - rect_.top;
}

// Cuts the requested clip to the control itself: for a width of 50, a right edge of 80 becomes 49
// and a left edge of -5 becomes 0.
void Control::set_clip_rect(const Rect &r) {
  clip_.left = r.left > 0 ? r.left : 0;
  clip_.right = r.right < rect_.width() - 1 ? r.right : rect_.width() - 1;
  clip_.top = r.top > 0 ? r.top : 0;
  clip_.bottom = r.bottom < rect_.height() - 1 ? r.bottom : rect_.height() - 1;
}

void Control::reset_clip_rect() { clip_ = Rect(0, 0, rect_.width() - 1, rect_.height() - 1); }

// ---- states ----

int32_t Control::is_hidden() { return hidden_; }

// A control is shown if neither it nor any ancestor is hidden; its own flag stays untouched when a
// parent hides.
bool Control::is_shown() {
  for (Control *c = this; c; c = c->parent())
    if (c->is_hidden()) return false;
  return true;
}

void Control::set_hidden(int32_t h) {
  if (h == hidden_) return;
  // erase_state_ starts at -1, becomes 0 once the control has painted while shown, and 1 here when
  // it must be wiped off the panel. A control that never painted has nothing to erase.
  if (erase_state_ == 0 && hidden_ == 0 && h == 1) erase_state_ = 1;
  hidden_ = h;
  send_event(EV_HIDDEN_CHANGED, h, 0);
  broadcast_event(EV_PARENT_HIDDEN_CHANGED, h, 0);
  mark_for_redraw();
  // Erasing is drawn at once; other changes wait for the queued EV_REDRAW.
  if (erase_state_ == 1)
    draw_now();
  else
    invalidate();
  if (!(hidden_ == 0 && is_enabled())) {
    if (has_focus()) {
      // Runs after hidden_ is set, so the walk neither enters this branch nor picks this control.
      Control *next = next_focusable(this);
      if (next)
        next->set_focus();
      else
        clear_focus();
    }
    release_capture(this);
  }
}

// Does not write enabled_ itself: EV_ENABLED_CHANGED reaches on_event, which calls apply_enabled.
// Returns the former value.
int16_t Control::set_enabled(int16_t e) {
  int16_t previous = enabled_;
  if (e != enabled_) {
    mark_for_redraw();
    send_event(EV_ENABLED_CHANGED, e, 0);
    invalidate();
  }
  return previous;
}

void Control::apply_enabled(int16_t e) { enabled_ = e; }

// ---- focus ----

bool Control::has_focus() const { return g_focus == this; }

// The old holder is told and redrawn by clear_focus before the new one is set. Returns the former
// holder, or this control if it had the focus already.
Control *Control::set_focus() {
  if (g_focus == this) return this;
  Control *previous = g_focus;
  clear_focus();
  g_focus = this;
  send_event(EV_FOCUS_GAINED, reinterpret_cast<EventArg>(previous), 0);
  mark_for_redraw();
  draw_now();
  if (listener_)
    listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), EV_FOCUS_GAINED);
  return previous;
}

namespace {

Control *root_of(Control *c) {
  while (c->parent()) c = c->parent();
  return c;
}

// is_shown looks up to the root, while is_enabled reads one flag, because EV_ENABLED_CHANGED is
// handed down to the children.
bool can_enter(Control *c) { return c->is_shown() && c->is_enabled(); }

bool takes_focus(Control *c) { return c->is_enabled() && c->is_shown() && c->focusable() == 1; }

Control *first_child_of(Control *c) { return static_cast<Control *>(c->first_child()); }

// Goes down through last children while a branch can be entered. A hidden or disabled branch is
// returned itself, and takes_focus then refuses it.
Control *deepest_last(Control *c) {
  while (c->first_child() && can_enter(c)) c = static_cast<Control *>(c->last_child());
  return c;
}

// The walk visits each node at most twice: it stops when it comes back to
// the start, and at the second wrap at the root (the start may sit where
// the walk never goes, inside a hidden or disabled branch).
template <class Step>
Control *focus_walk(Control *from, Step step) {
  Control *root = root_of(from);
  int wraps = 0;
  Control *n = step(from, root, &wraps);
  while (n && n != from && wraps < 2) {
    if (takes_focus(n)) return n;
    n = step(n, root, &wraps);
  }
  return nullptr;
}

// Visits parents before children. In a root with children A (holding A1, A2) and B, the step from
// A2 finds no sibling, climbs to A and gives B; the step from B wraps to A.
Control *step_forward(Control *n, Control *root, int *wraps) {
  if (n->first_child() && can_enter(n)) return first_child_of(n);
  while (n != root) {
    if (n->next_sibling()) return static_cast<Control *>(n->next_sibling());
    n = n->parent();
  }
  ++*wraps;
  return first_child_of(root);
}

// Reverse of step_forward: from B it gives A2, the deepest last node of A, and from A1 its parent
// A. Unlike the forward walk it also stops at the root, and it wraps from there.
Control *step_backward(Control *n, Control *root, int *wraps) {
  if (n == root) {
    ++*wraps;
    return root->first_child() ? deepest_last(root) : nullptr;
  }
  if (TreeNode *prev = n->previous_sibling()) return deepest_last(static_cast<Control *>(prev));
  return n->parent();
}

}  // namespace

Control *Control::next_focusable(Control *from) {
  return from ? focus_walk(from, step_forward) : nullptr;
}

Control *Control::previous_focusable(Control *from) {
  return from ? focus_walk(from, step_backward) : nullptr;
}

// ---- keys and values ----

int32_t Control::on_key(int32_t key) {
  if (key != KEY_TAB) return 0;
  Control *start = g_focus ? g_focus : this;
  int32_t q = 0;
  qualifiers(&q);
  Control *found = (q & 2) ? previous_focusable(start) : next_focusable(start);
  if (found) found->set_focus();
  return 1;
}

int32_t Control::on_key_up(int32_t) { return 0; }

void Control::update_values(int16_t *) {}

// ---- drawing and redraw ----

void Control::mark_for_redraw() {
  redraw_mark_ = 1;
  for (TreeNode *n = first_child(); n; n = n->next_sibling())
    static_cast<Control *>(n)->mark_for_redraw();
}

void Control::invalidate() {
  // Dropping a waiting EV_REDRAW before posting keeps repeated calls from piling up redraws.
  purge_events(EV_REDRAW, 0, 0);
  post_event(EV_REDRAW, 0, 0);
}

void Control::redraw_chain() {
  Control *p = parent();
  // Marked ancestors draw first, since a parent's background would cover the child. The own mark
  // is tested afterwards because EV_PAINT travels down and may already have cleared it.
  if (p && p->redraw_mark_) p->redraw_chain();
  if (redraw_mark_) draw_now();
}

void Control::draw_now() {
  if (!redraw_mark_ || !area_) return;
  LWPanelValue v;
  std::memset(&v, 0, sizeof v);
  v.integer.type = LWVALUE_INT;
  // The area's user data names the control to draw for the length of the draw call and is set back
  // to 0 afterwards.
  v.integer.value = reinterpret_cast<intptr_t>(this);
  area_->set(area_, LWCTL_USER_DATA, &v);
  area_->draw(area_, LWPAN_DRAW_UPDATE);
  v.integer.value = 0;
  area_->set(area_, LWCTL_USER_DATA, &v);
}

// ---- host queries and timers ----

intptr_t Control::host_window() {
  // The host hands out its display record; the window is in it.
  LWPanelHostDisplay *display = nullptr;
  if (panel_services && host_panel_) panel_services->get(host_panel_, LWPAN_HOST_DISPLAY, &display);
  return display ? reinterpret_cast<intptr_t>(display->window) : 0;
}

void bring_panel_to_front(LWPanelID panel) {
  int value = 0;
  if (panel_services && panel) panel_services->set(panel, LWPAN_TO_FRONT, &value);
}

void Control::qualifiers(int32_t *out) {
  int value = 0;
  if (panel_services && host_panel_) panel_services->get(host_panel_, LWPAN_QUALIFIERS, &value);
  *out = value;
}

uint32_t Control::start_timer(uint32_t interval_ms) {
  uint32_t requested = g_next_timer_id++;
  HWND window = reinterpret_cast<HWND>(host_window());
  // Without a window SetTimer picks an id of its own, so the returned id, not the requested one,
  // is recorded. 0 means failure and leaves no record.
  UINT_PTR id = SetTimer(window, requested, interval_ms, nullptr);
  if (!id) return 0;
  g_timers.records.append(new TimerRecord{uint32_t(id), this, window});
  return uint32_t(id);
}

int32_t Control::kill_timer(uint32_t id) {
  TimerRecord *r = find_timer(id, this);
  // The recorded window is preferred because the host may no longer give out the one the timer was
  // started on.
  HWND window = r ? r->window : reinterpret_cast<HWND>(host_window());
  BOOL ok = KillTimer(window, id);
  purge_events(EV_TIMER, id, 0);
  // Searching again puts the list cursor back on this record, which remove_current needs.
  if (r && find_timer(id, this) == r) {
    g_timers.records.remove_current();
    delete r;
  }
  return ok ? 1 : 0;
}

bool dispatch_timer(uint32_t id) {
  // The handlers may kill and start timers, which changes the list and
  // its cursor: take the matching controls first, and send to each only
  // while its timer still runs.
  std::vector<Control *> targets;
  for (void *item = g_timers.records.next(1); item; item = g_timers.records.next(0)) {
    TimerRecord *r = static_cast<TimerRecord *>(item);
    if (r->id == id) targets.push_back(r->target);
  }
  // A target deleted by an earlier handler has lost its records in ~Control, so find_timer returns
  // null and the dangling pointer is compared but not followed.
  for (Control *target : targets)
    if (find_timer(id, target)) target->send_event(EV_TIMER, id, 0);
  return !targets.empty();
}

// ---- the dispatcher ----

int32_t Control::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = EventNode::on_event(type, a, b);
  switch (type) {
    case EV_KEY:
      result = on_key(int32_t(a));
      result += on_key_up(int32_t(a));
      break;
    case EV_ENABLED_CHANGED:
      apply_enabled(int16_t(a));
      result += 1;
      break;
    case EV_REDRAW:
      redraw_chain();
      result += 1;
      break;
    default:
      break;
  }
  return result;
}

// Without a capture the point arrives relative to the parent: 42 in a control at left 30 becomes
// 12, and children are offered that 12. The capture holder instead gets the point unconverted and
// subtracts all its ancestors' offsets.
int32_t Control::dispatch_mouse(uint32_t type, EventArg a, EventArg b) {
  Point local;
  Point global;
  if (g_capture && g_capture != this) return g_capture->handle_event(type, a, b);
  if (g_capture == this) {
    if (!is_shown() || !is_enabled()) return 0;
    global = arg_point(b);
    local = global;
    to_local_point(&local);
  } else {
    if (!is_shown()) return 0;
    Point p = arg_point(b);
    local = Point{p.x - rect_.left, p.y - rect_.top};
    if (!contains_point(local) || !is_enabled()) return 0;
    // Children come first; this control acts on the event when none of them took it.
    int32_t taken = offer_event(type, a, reinterpret_cast<EventArg>(&local));
    if (taken) return taken;
    global = local;
    to_global_point(&global);
  }
  EventArg lp = reinterpret_cast<EventArg>(&local);
  if (type == EV_MOUSE_MOVE) return on_event(EV_MOUSE_MOVE, a, lp);

  int32_t result = on_event(EV_MOUSE_BUTTON, a, lp);
  const bool down = (a & MOUSE_DOWN) != 0;
  const bool button_a = (a & MOUSE_BUTTON_A) != 0;
  const bool button_b = (a & MOUSE_BUTTON_B) != 0;
  // A handler that used the raw button event suppresses the press, release and double click
  // events, but a press of button A alone still brings the focus.
  if (result) {
    if (down && button_a && !button_b && focusable_ == 1 && !has_focus()) set_focus();
    return result;
  }
  if (!button_a && !button_b) return 0;
  if (down) {
    if (button_a && !button_b) {
      if (focusable_ == 1 && !has_focus()) set_focus();
      result += send_event(EV_PRESS_A, a, lp);
    } else {
      result += send_event(button_b && !button_a ? EV_PRESS_B : EV_PRESS_AB, a, lp);
    }
    return result;
  }
  uint32_t release = button_a && button_b ? EV_RELEASE_AB : button_a ? EV_RELEASE_A : EV_RELEASE_B;
  result += send_event(release, a, lp);
  DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  int32_t dt = int32_t(now - g_last_click.time);
  // Points are compared in panel coordinates, so equal local positions in two different controls
  // do not match.
  if (g_last_click.recorded && g_last_click.point.x == global.x &&
      g_last_click.point.y == global.y && g_last_click.flags == a && dt > 0 &&
      dt < kDoubleClickMs) {
    uint32_t dbl = button_a && button_b ? EV_DOUBLE_CLICK_AB
                   : button_a           ? EV_DOUBLE_CLICK_A
                                        : EV_DOUBLE_CLICK_B;
    result += send_event(dbl, a, lp);
  } else {
    g_last_click.recorded = true;
    g_last_click.time = now;
    g_last_click.flags = a;
    g_last_click.point = global;
  }
  return result;
}

int32_t Control::handle_event(uint32_t type, EventArg a, EventArg b) {
  if (type < EV_PAINT || type > EV_RELEASE_AB) return on_event(type, a, b);
  switch (type) {
    case EV_PAINT: {
      int32_t result = 0;
      const bool shown = is_shown();
      if (redraw_mark_) {
        // Cleared before on_event, so a mark set while painting survives for the next round.
        redraw_mark_ = 0;
        Rect whole(0, 0, rect_.width() - 1, rect_.height() - 1);
        if (shown) {
          erase_state_ = 0;
          if (!opaque_) draw_box(whole, PAL_BACKGROUND);
          result = on_event(type, a, b);
        } else if (erase_state_ == 1) {
          erase_state_ = 0;
          draw_box(whole, PAL_BACKGROUND);
        }
      }
      // Children are painted even if this control had no mark, as each one tests its own.
      if (shown) result += broadcast_event(EV_PAINT, a, b);
      return result;
    }
    case EV_MOUSE_MOVE:
    case EV_MOUSE_BUTTON:
      return dispatch_mouse(type, a, b);
    case EV_KEY:
    case EV_KEY_UP: {
      if (!is_shown() || !is_enabled()) return 0;
      int32_t result = on_event(type, a, b);
      if (result) return result;
      // The parent's answer is not passed back: the result tells whether this control used the
      // key.
      if (Control *p = parent()) p->handle_event(type, a, b);
      return 0;
    }
    case EV_ENABLED_CHANGED:
    case EV_PARENT_HIDDEN_CHANGED: {
      int32_t result = on_event(type, a, b);
      return result + broadcast_event(type, a, b);
    }
    case EV_NOTIFY: {
      int32_t result = on_event(type, a, b);
      // An unused notification moves on from listener to listener until one returns nonzero or
      // there is no next one.
      if (result == 0 && listener_) return listener_->handle_event(type, a, b);
      return result;
    }
    default:
      break;
  }
  if (type >= EV_DOUBLE_CLICK_A && type <= EV_RELEASE_AB) {
    int32_t result = on_event(type, a, b);
    // The listener gets the sender in a and the click type in b, through its queue, whether or not
    // on_event used the click.
    if (listener_) listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), type);
    return result;
  }
  // EV_HIDDEN_CHANGED, EV_RESIZED, EV_MOVED, EV_TIMER, focus events, 269.
  return on_event(type, a, b);
}
