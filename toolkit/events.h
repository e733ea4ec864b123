// Event, notification and key codes shared by every toolkit control and
// panel, and the argument type of an event.
#pragma once

#include <cstdint>

// Event arguments carry integers, flag sets or pointers (a point, a size, the
// sending control), so they are pointer-sized.
using EventArg = intptr_t;

enum EventType : uint32_t {
  EV_PAINT = 256,
  EV_MOUSE_MOVE = 257,
  EV_MOUSE_BUTTON = 258,
  EV_KEY = 259,
  EV_KEY_UP = 260,
  EV_HIDDEN_CHANGED = 261,
  EV_RESIZED = 262,
  EV_MOVED = 263,
  EV_ENABLED_CHANGED = 264,
  EV_NOTIFY = 265,
  EV_TIMER = 266,
  EV_FOCUS_GAINED = 267,
  EV_FOCUS_LOST = 268,
  EV_RESERVED_269 = 269,
  EV_PARENT_HIDDEN_CHANGED = 270,
  EV_DOUBLE_CLICK_A = 271,
  EV_PRESS_A = 272,
  EV_RELEASE_A = 273,
  EV_DOUBLE_CLICK_B = 274,
  EV_PRESS_B = 275,
  EV_RELEASE_B = 276,
  EV_DOUBLE_CLICK_AB = 277,
  EV_PRESS_AB = 278,
  EV_RELEASE_AB = 279,
  EV_REDRAW = 280,
  EV_PANEL_OK = 768,
  EV_PANEL_CANCEL = 769,
  EV_PANEL_CALLBACK = 770,
  EV_PANEL_OPENED = 771,
  EV_PANEL_SHOWN = 772,
  EV_PANEL_CLOSED = 773,
};

// Events that controls send each other directly, and the panels' own.
enum ControlEventType : uint32_t {
  EV_HOST_LIST_COUNT = 512,  // the host asked a native list for its count
  EV_HOST_LIST_NAME = 513,   // the host asked a native list for an item name
  EV_HOST_EVENT = 514,       // the user operated a native control
  EV_SELECT_PAGE = 1104,     // a book shows the page its tab bar selects
  EV_CLICKED = 1109,         // a button clicked (a = its on bit), to itself
  EV_REPEAT_TICK = 1110,     // a held button's auto-repeat tick, to itself
  EV_VALUE_CHANGED = 1141,   // a panel row's value changed
  EV_CELL_PLACED = 1142,     // a grid put the control into a cell
  EV_CELL_CLEARED = 1143,    // a grid took the control out of its cell
  EV_DRAG_DELTA = 2304,      // a drag button moved (a = button, b = {dx, dy})
  EV_ARROW_DRAG = 3921,      // an arrow button's step or drag (a = {dx, dy})
  EV_EDIT_ENVELOPE = 41190,  // a row asks for its envelope editor
  EV_ROW_ENTER = 41192,      // Enter in a row's number field (a = the row)
};

// Mouse button flags of EV_MOUSE_MOVE and EV_MOUSE_BUTTON.
enum MouseFlags : uint32_t {
  MOUSE_BUTTON_A = 0x20,
  MOUSE_BUTTON_B = 0x40,
  MOUSE_DOWN = 0x80,
};

// The second argument of an EV_NOTIFY (the first is the sending control).
// Focus changes and the press, release and double-click events are also
// notified under their own event codes.
enum NotifyCode : uint32_t {
  NOTIFY_HOST_PAINTED = 256,
  NOTIFY_HOST_LIST_COUNT = 512,
  NOTIFY_HOST_LIST_NAME = 513,
  NOTIFY_HOST_EVENT = 514,
  NOTIFY_TAB_SELECTED = 1104,
  NOTIFY_CLICKED = 1109,
  NOTIFY_REPEAT = 1110,
  NOTIFY_SELECTION_CHANGED = 1152,
  NOTIFY_PAGE_CHANGED = 1157,
  NOTIFY_SCROLLED = 1280,
  NOTIFY_COLOUR_CHANGED = 2305,
  NOTIFY_TEXT_CHANGED = 2310,
  NOTIFY_TEXT_EDITED = 2311,
  NOTIFY_TEXT_ENTER = 2312,
  NOTIFY_NUMBER_CHANGED = 2314,
  NOTIFY_POPUP_CLOSED = 41224,
  NOTIFY_POPUP_CHOSEN = 41225,
};

// Key codes of EV_KEY and EV_KEY_UP; printable characters arrive as their
// character codes 32 to 126.
enum KeyCode : int32_t {
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_ENTER = 13,
  KEY_ESCAPE = 27,
  KEY_LEFT = 4112,
  KEY_RIGHT = 4113,
  KEY_UP = 4114,
  KEY_DOWN = 4115,
  KEY_DELETE = 4128,
  KEY_EXTEND = 4193,  // the host's extend-selection modifier key
  KEY_TOGGLE = 4194,  // the host's toggle-selection modifier key
};

// Qualifier bits of the host panel (attribute 22).
enum QualifierBits : int32_t {
  QUALIFIER_1 = 1,
  QUALIFIER_2 = 2,
  QUALIFIER_4 = 4,
};
