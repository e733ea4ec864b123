// Builds toolkit panels over the stand-in's panel services, runs input
// scripts through Panel::run and records what the controls received.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/module/standin_host.h"
#include "host/panels/panel_services.h"
#include "toolkit/panel.h"

struct SeenEvent {
  uint32_t type;
  EventArg a;
  EventArg b;
  Point point;  // the local point of mouse, press, release and double-click events
};

// A control that records every event it is handed and can be told how to
// react.
class Probe : public Control {
 public:
  explicit Probe(Control *parent, const Rect &r = Rect(), const char *name = "");

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;
  int32_t on_key_up(int32_t key) override;

  std::string name;
  std::vector<SeenEvent> seen;
  int key_hook_calls = 0;
  int key_up_hook_calls = 0;
  bool take_raw_button = false;   // returns 1 for EV_MOUSE_BUTTON
  bool capture_on_press = false;  // takes the capture on EV_PRESS_A, releases on EV_RELEASE_A
  int paint_colour = 0;           // fills its rect with this palette colour when painted
  std::function<void(Probe &, uint32_t type, EventArg a, EventArg b)> on_any;
  std::function<void(Probe &)> paint;

  int count(uint32_t type) const;
  std::vector<uint32_t> types() const;
  // The types received other than painting and visibility changes.
  std::vector<uint32_t> input_types() const;
};

// The root panel of a test; records notifications and panel events.
class TestPanel : public Panel {
 public:
  explicit TestPanel(HostGlobalFunc lookup);
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;

  struct Notice {
    Control *sender;
    uint32_t code;
  };
  std::vector<Notice> notices;
  std::vector<uint32_t> panel_events;  // 768 to 773 in the order received
  size_t notices_at_close = 0;         // notices seen when OK or cancel arrived
};

struct PanelRunResult {
  int32_t result = 0;
  std::vector<TestPanel::Notice> notices;
  std::vector<uint32_t> panel_events;
  size_t notices_at_close = 0;
  std::vector<std::string> draw_log;
  StandinPanel picture;  // the panel's state and raster when the run ended
  std::string stall;     // why a wait would have blocked, when one would
};

// The stand-in host that answers the panels' global-service requests (its
// messages and withheld services are the tests' to read and set), and its
// global-service function.
StandinHost &test_host();
void *test_global_lookup(const char *name, int use);

// A fresh stand-in host; resets the panel services, the clock and the
// toolkit's globals.
void reset_panel_world();

// Builds a TestPanel of the given size at host position (200, 150), lets
// build add controls, runs the script through Panel::run, then destroys the
// panel.  The draw log starts after the build.
PanelRunResult run_panel(const std::function<void(TestPanel &)> &build,
                         const std::vector<StandinInput> &script, int width = 160,
                         int height = 120);

// The same, with a script made after build has run (for points that the
// host's layout of native controls gives).
PanelRunResult run_panel_late_script(const std::function<void(TestPanel &)> &build,
                                     const std::function<std::vector<StandinInput>()> &script,
                                     int width = 160, int height = 120);

// Runs the script, then OK, through a panel the test keeps: the run's
// result and the panel's raster when it ended.
PanelRunResult run_to_ok(TestPanel &panel, std::vector<StandinInput> script);

// A click of button A at a panel point: down, then up.
std::vector<StandinInput> click(int x, int y);
std::vector<StandinInput> key(int k);
std::vector<StandinInput> operator+(std::vector<StandinInput> a,
                                    const std::vector<StandinInput> &b);

// Compares a panel's picture with the golden PNG tests/toolkit/golden/NAME.png.
// On a difference (or when the golden picture is missing) the new picture
// is written beside it as NAME.new.png and the message names
// that path; with OSMIRA_UPDATE_GOLDEN=1 it replaces the golden picture.
// Returns an empty message when the pictures match.
std::string compare_with_golden(const StandinPanel &picture, const std::string &name);
