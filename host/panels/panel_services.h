// The stand-in of the host's panel services: host panels kept in memory,
// each with an RGBA raster that the drawing functions paint, a log of the
// draw calls, and an input script delivered one item per handle call.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sdk/lwpanel.h"

// One item of the input script.
struct StandinInput {
  enum Kind {
    MOVE,
    DOWN,
    UP,
    KEY_DOWN,
    KEY_UP,
    QUALIFIERS,
    HOST_OK,
    HOST_CANCEL,
    HOST_CALLBACK,
    WAIT,
    CHOOSE,
    CLICK_CAPTION,   // clicks the control beside the caption `text`
    CHOOSE_CAPTION,  // picks the entry `entry` of the choice beside the caption `text`
    MENU_CAPTION,    // both buttons on the caption `text` open its menu; `entry` is chosen
    CLICK_TEXT,      // clicks the text `entry` drawn after log entry `value` (an open list's);
                     // with y = 0x60, moves there and releases both buttons
    SHOT             // writes the panel's picture to the file `text`
  };
  Kind kind = MOVE;
  int x = 0;
  int y = 0;
  int value = 0;  // buttons (0x20 A, 0x40 B), key, qualifier bits, milliseconds or item
  std::string text, entry;
  int line = 0;  // the script line it came from, for messages (0: none)
};

namespace standin_input {
inline StandinInput make_input(StandinInput::Kind kind, int x, int y, int value) {
  StandinInput in;
  in.kind = kind;
  in.x = x;
  in.y = y;
  in.value = value;
  return in;
}
inline StandinInput move(int x, int y) { return make_input(StandinInput::MOVE, x, y, 0); }
inline StandinInput down(int x, int y, int buttons = 0x20) {
  return make_input(StandinInput::DOWN, x, y, buttons);
}
inline StandinInput up(int x, int y, int buttons = 0x20) {
  return make_input(StandinInput::UP, x, y, buttons);
}
inline StandinInput key_down(int key) { return make_input(StandinInput::KEY_DOWN, 0, 0, key); }
inline StandinInput key_up(int key) { return make_input(StandinInput::KEY_UP, 0, 0, key); }
inline StandinInput qualifiers(int bits) {
  return make_input(StandinInput::QUALIFIERS, 0, 0, bits);
}
inline StandinInput host_ok() { return make_input(StandinInput::HOST_OK, 0, 0, 0); }
inline StandinInput host_cancel() { return make_input(StandinInput::HOST_CANCEL, 0, 0, 0); }
// The host fires the panel's own callback (attribute 8).
inline StandinInput host_callback() { return make_input(StandinInput::HOST_CALLBACK, 0, 0, 0); }
// Input pauses for the given time of the virtual clock (timers run).
inline StandinInput wait(int ms) { return make_input(StandinInput::WAIT, 0, 0, ms); }
// The user picks an item of the native list or pop-up at (x, y), as from
// its menu: the value becomes the item and the control's event callback
// runs.
inline StandinInput choose(int x, int y, int item) {
  return make_input(StandinInput::CHOOSE, x, y, item);
}
// Controls found by the caption drawn on their row: the host looks the
// caption up in what the panel drew last, and clicks the control drawn
// to its right on the same row; a choice's entry is then clicked by its
// text (or, for a native pop-up or list, picked by its name).
inline StandinInput click_caption(const std::string &caption) {
  StandinInput in = make_input(StandinInput::CLICK_CAPTION, 0, 0, 0);
  in.text = caption;
  return in;
}
inline StandinInput choose_caption(const std::string &caption, const std::string &entry) {
  StandinInput in = make_input(StandinInput::CHOOSE_CAPTION, 0, 0, 0);
  in.text = caption;
  in.entry = entry;
  return in;
}
inline StandinInput menu_caption(const std::string &caption, const std::string &entry) {
  StandinInput in = make_input(StandinInput::MENU_CAPTION, 0, 0, 0);
  in.text = caption;
  in.entry = entry;
  return in;
}
// The panel's picture, as --png writes it, at this point of the script.
inline StandinInput shot(const std::string &path) {
  StandinInput in = make_input(StandinInput::SHOT, 0, 0, 0);
  in.text = path;
  return in;
}
}  // namespace standin_input

struct StandinControl;

struct StandinPanel {
  std::string title;
  int x = 200, y = 150, width = 320, height = 240;
  int open_flags = -1;
  bool open = false;
  bool opening = false;
  bool show_pending = false;  // opened, to be shown at the next handle call
  bool destroyed = false;
  int result = 0;  // attribute 19
  int attribute_23 = 0;
  int qualifiers = 0;         // attribute 22
  int key_in_delivery = 0;    // the key whose callback runs, 0 outside one
  int buttons = 0;            // mouse buttons held
  bool native_press = false;  // the held press went to a native control
  StandinControl *active_native =
      nullptr;  // the list or pop-up picked last: it takes the arrow keys
  intptr_t window = 0;
  LWPanelHostDisplay display{};  // attribute 20 hands out its address
  void *user_data = nullptr;
  LWPanelDrawFunc draw_cb = nullptr;
  LWPanelHookFunc callback_cb = nullptr, open_cb = nullptr, close_cb = nullptr;
  LWPanelKeyFunc key_cb = nullptr, key_up_cb = nullptr;
  LWPanelMouseFunc button_cb = nullptr, move_cb = nullptr;
  std::vector<std::unique_ptr<StandinControl>> controls;
  std::vector<std::string> draw_log;
  size_t full_draw_from = 0;    // the draw log's first entry of the last full draw
  std::vector<uint8_t> raster;  // RGBA, raster_width x raster_height
  // The raster without its text (0xAABBGGRR): what each text pixel lies on.
  std::vector<uint32_t> surface;
  int raster_width = 0, raster_height = 0;
  // The lowest contrast of any text pixel against what it was drawn over,
  // and where (a description), since the panel was made.
  double lowest_text_contrast = 1e9;
  std::string lowest_text_contrast_at;

  uint32_t pixel(int px, int py) const;  // 0xAABBGGRR, 0 outside
};

// A control on a host panel.  The native ones (list box, pop-up, text,
// OpenGL) are laid out by the host one below the other and drawn plainly.
struct StandinControl {
  enum Kind { AREA, LIST_BOX, POPUP, TEXT, OPENGL, OTHER };
  LWPanelControl record;  // first: the module sees this
  StandinPanel *panel = nullptr;
  std::string type, label;
  Kind kind = OTHER;
  LWAreaDesc desc{};  // the kind and width of every descriptor, an area's height
  // What the descriptor gives beyond them.
  int visible_rows = 0;
  LWListCountFunc count_cb = nullptr;
  LWListNameFunc name_cb = nullptr;
  const char *const *lines = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  LWControlDrawFunc draw_cb = nullptr;
  LWControlEventFunc event_cb = nullptr;
  intptr_t user_data = 0;
  bool user_data_set = false;  // lists ask for their items only once it was
  // The value (4): an integer, a double and a text, as last set or picked.
  intptr_t int_value = 0;
  double float_value = 0.0;
  std::string text_value;
  int pick_x = 0, pick_y = 0;  // 10, 11
  int top_row = 0;             // first list row shown
  int draw_mode = -1;          // last draw mode; -1 before the first draw
  int gl_draws = 0;            // OpenGL renders that reached the raster
};

// The services record the module gets for "LWPanelServices".
LWPanelServices *standin_panel_services();
// Forgets every panel, the script and the switches.
void standin_panels_reset();
StandinPanel *standin_panel(LWPanelID id);
// The panel created last (none before the first).
StandinPanel *standin_last_panel();
// The panels made since the last reset, in creation order.
size_t standin_panel_count();
StandinPanel *standin_panel_at(size_t index);

// The input script; one item is delivered per handle call.
void standin_set_script(const std::vector<StandinInput> &items);
size_t standin_script_left();
// While set, open refuses every panel.
void standin_refuse_open(bool refuse);
// The result a panel gets when the module closes it (Enter); 1 by default.
void standin_set_close_result(int result);
// The next count OpenGL controls are refused by add control.
void standin_refuse_opengl_controls(int count);
// While set, open returns at once and the panel is shown (open callback,
// first full draw) only at the next handle call, as hosts do that show a
// window from their message loop.  Off by default.
void standin_show_after_open(bool deferred);
// Why the last wait would have blocked forever (empty when none did).
const std::string &standin_stall_reason();
// Why the script stopped (a caption not on the panel, an entry a choice
// does not show, a picture that could not be written), with its line;
// empty when it did not. The panel it was delivered to is cancelled.
const std::string &standin_script_error();

// The contrast ratio of two opaque colours (0xAABBGGRR), 1 to 21: the
// lighter's relative luminance plus 0.05 over the darker's plus 0.05.
double standin_contrast_ratio(uint32_t a, uint32_t b);

// The colour a palette index is drawn with (opaque RGBA, 0xAABBGGRR):
// the host's greys, or with the debug palette every index its own hue.
void standin_use_debug_palette(bool on);
uint32_t standin_palette_rgba(int index);
// Whether OpenGL controls render through EGL (false when the stand-in was
// built without it or no display could be made: they are then drawn as
// plain boxes).
bool standin_opengl_available();
// Writes a panel's raster as PNG; false on failure (with a one-line reason
// in error).
bool standin_write_png(const StandinPanel *panel, const std::string &path);
bool standin_write_png(const StandinPanel *panel, const std::string &path, std::string &error);

// A panel's window as the host shows it (what standin_write_png writes):
// a title bar with the panel's title above the panel's raster, the host's
// OK (and Cancel, for a panel opened with one) below.
struct StandinPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
StandinPicture standin_window_picture(const StandinPanel &panel);
// Where the panel's own (0, 0) lies in the window picture.
void standin_window_origin(int *x, int *y);
