// The root of every control tree: one host panel from the host's panel
// services, with one drawing area on which every control is painted, run
// modally until it is closed with OK or cancel.
#pragma once

#include <cstdint>

#include "foundation/host_globals.h"
#include "sdk/lwpanel.h"
#include "toolkit/control.h"

class Panel : public Control {
 public:
  explicit Panel(HostGlobalFunc lookup = nullptr);
  ~Panel() override;

  int32_t handle_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void get_rect(Rect *out) override;
  int32_t set_rect(const Rect &rect) override;
  int32_t on_key(int32_t key) override;
  void invalidate() override;

  virtual int32_t host_attribute_18();
  virtual void set_title(const char *text);
  virtual const char *title();
  virtual void move_by(int32_t dx, int32_t dy);
  virtual int32_t left();
  virtual int32_t top();
  virtual int32_t height();
  virtual int32_t width();
  virtual void set_home_position();
  virtual void redraw_all();
  virtual void on_ok();
  virtual void on_cancel();
  virtual void on_activated();
  virtual void on_opened();

  // Opens the host panel without blocking; sends EV_PANEL_OPENED when
  // the host opened it.  Returns the host's result.
  int open();
  void close();
  void pump_host();
  // The modal loop: the host's non-zero result for OK, 0 for cancel, -1
  // when the host did not open the panel.  Use panel_accepted() to read
  // it.
  int32_t run();
  void destroy_host_panel();

  bool has_host_panel() const { return host_panel_ != nullptr; }
  const Rect &host_rect() const { return host_rect_; }

 protected:
  uint32_t style_bits_ = 0;
  Rect host_rect_;
  // Some hosts show a panel only after their open call returned: until
  // the open callback comes, the panel waits to be shown (the modal loop
  // keeps running) and its first focus waits with it.
  bool awaiting_show_ = false;
  bool first_focus_pending_ = false;

  friend void panel_host_shown(Panel *panel);
  friend void panel_host_closed(Panel *panel);

 private:
  int host_int(int attribute);
  void set_host_int(int attribute, int value);
};

// True for the results of Panel::run that mean OK: a refused panel (-1) is
// a cancel like 0.
inline bool panel_accepted(int32_t result) { return result > 0; }

// Set by Esc, cleared by Enter: tells the modal loop the panel was
// cancelled.
extern int16_t escape_flag;
