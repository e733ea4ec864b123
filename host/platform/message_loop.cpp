// Window timers, the message wait and the millisecond clock on a virtual
// clock, so that panels and their timers run deterministically.
#include "host/platform/message_loop.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sdk/win_messages.h"

namespace {

const int64_t kClockStart = 100000;

struct StandinTimer {
  HWND window;
  UINT_PTR id;
  int64_t interval;
  int64_t due;
};

struct ClockState {
  int64_t now = kClockStart;
  bool refuse = false;
  std::vector<StandinTimer> timers;
  StandinInputProbe probe = nullptr;
  StandinStallHandler stall = nullptr;
  int64_t idle_limit = 60000;
  int64_t last_input = kClockStart;
  int stalls = 0;
};

ClockState &state() {
  static ClockState s;
  return s;
}

[[maybe_unused]] StandinTimer *earliest_due(HWND window) {
  StandinTimer *best = nullptr;
  for (StandinTimer &t : state().timers)
    if ((!window || t.window == window) && (!best || t.due < best->due)) best = &t;
  return best;
}

[[maybe_unused]] void stalled(const std::string &why) {
  ClockState &s = state();
  if (++s.stalls > 1000 || !s.stall) {
    std::fprintf(stderr, "stand-in: the message wait would block forever: %s\n", why.c_str());
    std::abort();
  }
  s.stall(why);
}

}  // namespace

int64_t standin_clock_ms() { return state().now; }
void standin_clock_set(int64_t ms) { state().now = ms; }

void standin_timers_reset() {
  ClockState &s = state();
  s.now = kClockStart;
  s.last_input = kClockStart;
  s.refuse = false;
  s.timers.clear();
  s.stalls = 0;
}

void standin_timers_refuse(bool refuse) { state().refuse = refuse; }
void standin_kill_window_timers(HWND window) {
  std::vector<StandinTimer> &timers = state().timers;
  for (size_t i = timers.size(); i-- > 0;)
    if (timers[i].window == window) timers.erase(timers.begin() + long(i));
}

int standin_timer_count() { return int(state().timers.size()); }

void standin_set_message_sources(StandinInputProbe probe, StandinStallHandler stall) {
  state().probe = probe;
  state().stall = stall;
}

void standin_set_idle_limit(int64_t ms) { state().idle_limit = ms; }

// On Windows the program runs on the system's timers, message queue and
// clock, and the virtual clock above serves only the stand-in's panels.
#if !defined(_WIN32)
extern "C" {

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC) {
  ClockState &s = state();
  // Timers are served only on a window: the stand-in has no thread
  // message queue.
  if (s.refuse || !window || !id) return 0;
  int64_t interval = elapse_ms ? elapse_ms : 1;
  for (StandinTimer &t : s.timers) {
    if (t.window == window && t.id == id) {
      t.interval = interval;
      t.due = s.now + interval;
      return id;
    }
  }
  s.timers.push_back(StandinTimer{window, id, interval, s.now + interval});
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::vector<StandinTimer> &timers = state().timers;
  for (size_t i = 0; i < timers.size(); ++i) {
    if (timers[i].window == window && timers[i].id == id) {
      timers.erase(timers.begin() + long(i));
      return 1;
    }
  }
  return 0;
}

BOOL PeekMessageA(MSG *msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  ClockState &s = state();
  // Timer messages are the only messages of the stand-in's queue.
  if (!((filter_min == 0 && filter_max == 0) || (filter_min <= WM_TIMER && WM_TIMER <= filter_max)))
    return 0;
  StandinTimer *t = earliest_due(window);
  if (!t || t->due > s.now) return 0;
  if (msg) {
    msg->hwnd = t->window;
    msg->message = WM_TIMER;
    msg->wParam = t->id;
    msg->lParam = 0;
    msg->time = DWORD(s.now);
    msg->pt.x = 0;
    msg->pt.y = 0;
  }
  // A window has at most one timer message pending per timer: the next
  // one comes a full interval after this one was taken.
  if (remove & PM_REMOVE) t->due = s.now + t->interval;
  return 1;
}

BOOL WaitMessage(void) {
  ClockState &s = state();
  // A timer whose message is already waiting (left in the queue by a loop
  // that takes only its own window's) wakes no wait: the next timer to
  // come due does.
  StandinTimer *t = nullptr;
  for (StandinTimer &timer : s.timers)
    if (timer.due > s.now && (!t || timer.due < t->due)) t = &timer;
  int64_t ready = 0;
  const bool input = s.probe && s.probe(&ready);
  if (input) {
    if (ready < s.now) ready = s.now;
    if (!t || ready <= t->due) {
      s.now = ready;
      s.last_input = ready;
      return 1;
    }
  }
  if (!t) {
    stalled("nothing is pending: no input is left and no timer comes due");
    return 1;
  }
  if (!input && t->due > s.last_input + s.idle_limit) {
    stalled("no input is left and only timers run");
    return 1;
  }
  s.now = t->due;
  return 1;
}

DWORD GetTickCount(void) { return DWORD(state().now); }

}  // extern "C"
#endif
