/* The host's panel services ("LWPanelServices", panel API version 16):
 * host panels, the controls placed on them, and the drawing functions of a
 * panel.  Every record is laid out as the host lays it out on 32-bit
 * Windows; the host passes integers and pointers in the same 32-bit words,
 * which are pointer-wide here (intptr_t) so that a pointer survives on
 * 64-bit builds.  Every function is a plain C function. */
#pragma once

#include <stdint.h>

#include "sdk/host_module.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWPANEL_SERVICES_NAME "LWPanelServices"

/* The version of the panel API these records describe; a panel's
 * LWPAN_VERSION reads the host's. */
enum { LWPANEL_API_VERSION = 16 };

typedef void *LWPanelID;
typedef struct LWPanelControl LWPanelControl;
typedef struct LWPanelServices LWPanelServices;

/* Panel attributes (get and set).  X, Y, WIDTH, HEIGHT, VERSION, RESULT
 * and QUALIFIERS pass a pointer to an int.  The user data, every callback
 * and TO_FRONT are set through a pointer to a variable that holds the
 * value, never the value itself.  TITLE passes the text.  HOST_DISPLAY
 * writes a pointer to the panel's LWPanelHostDisplay into *value. */
enum {
  LWPAN_X = 0,
  LWPAN_Y = 1,
  LWPAN_WIDTH = 2,
  LWPAN_HEIGHT = 3,
  LWPAN_MOUSE_X = 4,
  LWPAN_MOUSE_Y = 5,
  LWPAN_FLAGS = 6,
  LWPAN_DRAW_FUNC = 7,
  LWPAN_CALLBACK = 8, /* activate */
  LWPAN_OPEN_FUNC = 9,
  LWPAN_CLOSE_FUNC = 10,
  LWPAN_TITLE = 11,
  LWPAN_USER_DATA = 12,
  LWPAN_KEY_FUNC = 13,
  LWPAN_INSTANCE = 14,
  LWPAN_MOUSE_BUTTON_FUNC = 15,
  LWPAN_MOUSE_MOVE_FUNC = 16,
  LWPAN_PANEL_FUNCS = 17,
  LWPAN_VERSION = 18,
  LWPAN_RESULT = 19,
  LWPAN_HOST_DISPLAY = 20,
  LWPAN_KEY_UP_FUNC = 21,
  LWPAN_QUALIFIERS = 22,
  LWPAN_TO_FRONT = 23
};

/* Control attributes; every one passes through an LWPanelValue, integers
 * and pointers in its integer member.  The value (4) is the selected row
 * of a list, the chosen item of a pop-up, the text of a text control and
 * 1 after an OpenGL control was drawn.  HOT_* is the part of the control
 * that takes input (without its label), LABEL_WIDTH the width of the
 * label, MOUSE_X and MOUSE_Y the last pick inside the control. */
enum {
  LWCTL_X = 0,
  LWCTL_Y = 1,
  LWCTL_WIDTH = 2,
  LWCTL_HEIGHT = 3,
  LWCTL_VALUE = 4,
  LWCTL_HOT_X = 5,
  LWCTL_HOT_Y = 6,
  LWCTL_HOT_WIDTH = 7,
  LWCTL_HOT_HEIGHT = 8,
  LWCTL_LABEL_WIDTH = 9,
  LWCTL_MOUSE_X = 10,
  LWCTL_MOUSE_Y = 11,
  LWCTL_FLAGS = 12, /* 0x100 disabled, 0x200 invisible */
  LWCTL_DRAW_FUNC = 13,
  LWCTL_EVENT_FUNC = 14,
  LWCTL_LABEL = 15,
  LWCTL_USER_DATA = 16,
  LWCTL_PANEL = 17,
  LWCTL_PANEL_FUNCS = 18,
  LWCTL_RANGE_MIN = 19,
  LWCTL_RANGE_MAX = 20,
  LWCTL_ACTIVATE = 21
};

/* Open flags (1 blocking, 2 cancel button, 4 frame, 8 mouse callbacks, 16
 * Enter and Esc to the key callback, 32 "Abort" label), draw modes and
 * handle modes.  A panel or control is drawn in mode 0 (erased), 1
 * (drawn), 2 (drawn disabled) or 3 (refreshed). */
enum {
  LWCTL_DRAW_ERASE = 0,
  LWCTL_DRAW_NORMAL = 1,
  LWCTL_DRAW_GHOSTED = 2,
  LWPAN_OPEN_BLOCKING = 1,
  LWPAN_OPEN_CANCEL = 2,
  LWPAN_OPEN_FRAME = 4,
  LWPAN_OPEN_MOUSE = 8,
  LWPAN_OPEN_KEYS = 16,
  LWPAN_OPEN_ABORT = 32,
  LWPAN_OPEN_FLAGS = LWPAN_OPEN_FRAME | LWPAN_OPEN_MOUSE | LWPAN_OPEN_KEYS,
  LWPAN_OPEN_FLAGS_STYLED = LWPAN_OPEN_FLAGS | LWPAN_OPEN_CANCEL,
  LWPAN_DRAW_ERASE = 0,
  LWPAN_DRAW_FULL = 1,
  LWPAN_DRAW_GHOSTED = 2,
  LWPAN_DRAW_UPDATE = 3,
  LWPAN_HANDLE_BLOCKING = 1,
  LWPAN_HANDLE_PENDING = 2
};

/* Value types: the first word of every value and descriptor.  10 to 14
 * are the other program's; a text control's descriptor is type 12. */
enum {
  LWVALUE_NULL = 0,
  LWVALUE_TEXT = 1,
  LWVALUE_INT = 2,
  LWVALUE_FLOAT = 3,
  LWVALUE_DISTANCE = 4,
  LWVALUE_INT_VECTOR = 5,
  LWVALUE_FLOAT_VECTOR = 6,
  LWVALUE_DISTANCE_VECTOR = 7,
  LWVALUE_BOOLEAN = 8,
  LWVALUE_CHOICE = 9,
  LWVALUE_RANGE = 15,
  LWVALUE_ITEM = 16,
  LWVALUE_PERCENT = 17,
  LWVALUE_POPUP = 18,
  LWVALUE_AREA = 19
};

/* A text: buffer and the size of the buffer (with its terminating zero),
 * for a set as for a get. */
typedef struct LWValueText {
  int32_t type;
  char *buffer;
  int32_t size;
} LWValueText;

typedef struct LWValueInt {
  int32_t type;
  intptr_t value;
  int32_t default_value;
} LWValueInt;

typedef struct LWValueFloat {
  int32_t type;
  double value;
  double default_value;
} LWValueFloat;

typedef struct LWValueIntVector {
  int32_t type;
  int32_t value[3];
  int32_t default_value;
} LWValueIntVector;

typedef struct LWValueFloatVector {
  int32_t type;
  double value[3];
  double default_value;
} LWValueFloatVector;

typedef struct LWValueCustom {
  int32_t type;
  int32_t value[4];
} LWValueCustom;

/* The value record of a control attribute.  A get may write any member,
 * so a caller always hands the whole record. */
typedef union LWPanelValue {
  int32_t type;
  LWValueText text;
  LWValueInt integer;
  LWValueFloat real;
  LWValueIntVector int_vector;
  LWValueFloatVector real_vector;
  LWValueCustom custom;
} LWPanelValue;

/* Type names of the controls the module adds. */
#define LWCTL_AREA_NAME "AreaControl"
#define LWCTL_LIST_BOX_NAME "ListBoxControl"
#define LWCTL_POPUP_NAME "CustomPopupControl"
#define LWCTL_TEXT_NAME "TextControl"
#define LWCTL_OPENGL_NAME "OpenGLControl"

/* The kinds of descriptor the module hands to add control. */
enum { LWDESC_TEXT = 12, LWDESC_LIST = LWVALUE_POPUP, LWDESC_AREA = LWVALUE_AREA };

/* The host asks a list or pop-up for its item count and item names; both
 * get the control's user data (attribute 16), which must be set before
 * the panel opens.  A name the host reads is used before the next call. */
typedef int (*LWListCountFunc)(void *user_data);
typedef const char *(*LWListNameFunc)(void *user_data, int index);

typedef struct LWStringDesc {
  int32_t type;
  int32_t width;
} LWStringDesc;

typedef struct LWChoiceDesc {
  int32_t type;
  const char **items;
  int32_t vertical;
} LWChoiceDesc;

/* "TextControl": {12, lines}; the lines end with a null pointer and are
 * read again at every draw. */
typedef struct LWTextDesc {
  int32_t type;
  const char *const *lines;
} LWTextDesc;

typedef struct LWRangeDesc {
  int32_t type;
  int32_t width;
  int32_t min;
  int32_t max;
} LWRangeDesc;

/* "AreaControl" and "OpenGLControl": {19, width, height}. */
typedef struct LWAreaDesc {
  int32_t type;
  int32_t width;
  int32_t height;
} LWAreaDesc;

typedef struct LWItemDesc {
  int32_t type;
  HostGlobalFunc global;
  int32_t item_type;
  char **list;
  int32_t count;
  int32_t width;
} LWItemDesc;

/* "CustomPopupControl": {18, width, count, name}. */
typedef struct LWPopupDesc {
  int32_t type;
  int32_t width;
  LWListCountFunc count;
  LWListNameFunc name;
} LWPopupDesc;

/* "ListBoxControl": {18, width, visible rows, first row shown, count,
 * name}. */
typedef struct LWListBoxDesc {
  int32_t type;
  int32_t width;
  int32_t visible_rows;
  int32_t top;
  LWListCountFunc count;
  LWListNameFunc name;
} LWListBoxDesc;

/* A descriptor for add control; the module always hands the whole union. */
typedef union LWPanelControlDesc {
  int32_t type;
  LWStringDesc string;
  LWChoiceDesc choice;
  LWTextDesc text;
  LWRangeDesc range;
  LWAreaDesc area;
  LWItemDesc item;
  LWPopupDesc popup;
  LWListBoxDesc list_box;
} LWPanelControlDesc;

/* Panel callbacks; each gets the panel and the panel's user data.  Keys
 * are the character code for 1 to 255 and 0x1000 upwards for the others;
 * mouse calls get the qualifier bits and the panel point. */
typedef void (*LWPanelDrawFunc)(LWPanelID panel, void *user_data, int mode);
typedef void (*LWPanelHookFunc)(LWPanelID panel, void *user_data);
typedef void (*LWPanelKeyFunc)(LWPanelID panel, void *user_data, uint16_t key);
typedef void (*LWPanelMouseFunc)(LWPanelID panel, void *user_data, int qualifiers, int x, int y);

/* Control callbacks; each gets the control and the control's user data. */
typedef void (*LWControlDrawFunc)(LWPanelControl *control, void *user_data, int mode);
typedef void (*LWControlEventFunc)(LWPanelControl *control, void *user_data);

/* A control the host put on a panel. */
struct LWPanelControl {
  void (*draw)(LWPanelControl *control, int mode);
  void (*get)(LWPanelControl *control, int attribute, LWPanelValue *value);
  void (*set)(LWPanelControl *control, int attribute, LWPanelValue *value);
  void *host_data;
};

/* Display metrics; the seventh field is the height of a text line. */
typedef struct LWPanelDisplayMetrics {
  int32_t width;
  int32_t height;
  int32_t pixel_width;
  int32_t pixel_height;
  int32_t max_colours;
  int32_t depth;
  int32_t text_height;
  int32_t text_ascent;
} LWPanelDisplayMetrics;

/* What HOST_DISPLAY gives on Windows: the program instance and the
 * panel's window. */
typedef struct LWPanelHostDisplay {
  void *instance;
  void *window;
} LWPanelHostDisplay;

/* Drawing on a panel, in panel coordinates.  Colours are palette indices
 * (the host's own colours are 4096 and up) or red, green and blue
 * components of 0 to 255. */
typedef struct LWPanelDrawFuncs {
  void (*draw_pixel)(LWPanelID panel, int colour, int x, int y);
  void (*draw_rgb_pixel)(LWPanelID panel, int red, int green, int blue, int x, int y);
  void (*draw_line)(LWPanelID panel, int colour, int x1, int y1, int x2, int y2);
  void (*draw_box)(LWPanelID panel, int colour, int x, int y, int width, int height);
  void (*draw_rgb_box)(LWPanelID panel, int red, int green, int blue, int x, int y, int width,
                       int height);
  /* A height of 0 draws a divider. */
  void (*draw_border)(LWPanelID panel, int indent, int x, int y, int width, int height);
  int (*text_width)(LWPanelID panel, char *text);
  void (*draw_text)(LWPanelID panel, char *text, int colour, int x, int y);
  const LWPanelDisplayMetrics *(*display_metrics)(void);
} LWPanelDrawFuncs;

struct LWPanelServices {
  /* The second argument is this record. */
  LWPanelID (*create)(char *title, LWPanelServices *services);
  void (*destroy)(LWPanelID panel);
  /* Non-zero when the panel was opened. */
  int (*open)(LWPanelID panel, int flags);
  int (*handle)(LWPanelID panel, int mode);
  void (*draw)(LWPanelID panel, int mode);
  void (*close)(LWPanelID panel);
  void (*get)(LWPanelID panel, int attribute, void *value);
  void (*set)(LWPanelID panel, int attribute, void *value);
  LWPanelControl *(*add_control)(LWPanelID panel, char *type, LWPanelControlDesc *descriptor,
                                 char *label);
  /* The control after previous on the panel; the first for none. */
  LWPanelControl *(*next_control)(LWPanelID panel, LWPanelControl *previous);
  LWPanelDrawFuncs *draw_funcs;
  /* Free for the plug-in. */
  void *user_data;
  /* Plug-ins store their global function here (the host uses it for file
   * requests). */
  HostGlobalFunc global_function;
};

#ifdef __cplusplus
}
#endif
