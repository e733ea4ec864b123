/* The host's panel services ("LWPanelServices"): host panels, the controls
 * placed on them, and the drawing functions of a panel.  Our own
 * declarations, written from what the panel toolkit uses. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LWPANEL_SERVICES_NAME "LWPanelServices"

typedef void *LWPanelID;
typedef struct LWPanelControl LWPanelControl;
typedef struct LWPanelServices LWPanelServices;

/* Panel attributes (get and set). */
enum {
  LWPAN_X = 0,
  LWPAN_Y = 1,
  LWPAN_WIDTH = 2,
  LWPAN_HEIGHT = 3,
  LWPAN_DRAW_FUNC = 7,
  LWPAN_CALLBACK = 8,
  LWPAN_OPEN_FUNC = 9,
  LWPAN_CLOSE_FUNC = 10,
  LWPAN_TITLE = 11,
  LWPAN_USER_DATA = 12,
  LWPAN_KEY_FUNC = 13,
  LWPAN_MOUSE_BUTTON_FUNC = 15,
  LWPAN_MOUSE_MOVE_FUNC = 16,
  LWPAN_ATTR_18 = 18,
  LWPAN_RESULT = 19,
  LWPAN_NATIVE_WINDOW = 20,
  LWPAN_KEY_UP_FUNC = 21,
  LWPAN_QUALIFIERS = 22,
  LWPAN_ATTR_23 = 23
};

/* Control attributes.  The value (4) is the selected row of a list, the
 * chosen item of a pop-up, the text of a text control and 1 after an
 * OpenGL control was drawn.  Attributes 5 to 8 are integers the host keeps
 * for the module; 9 is the number of items (lists) or lines (texts), 10
 * and 11 the x and y of the last pick inside the control (read only). */
enum {
  LWCTL_X = 0,
  LWCTL_Y = 1,
  LWCTL_WIDTH = 2,
  LWCTL_HEIGHT = 3,
  LWCTL_VALUE = 4,
  LWCTL_ATTR_5 = 5,
  LWCTL_ATTR_6 = 6,
  LWCTL_ATTR_7 = 7,
  LWCTL_ATTR_8 = 8,
  LWCTL_COUNT = 9,
  LWCTL_PICK_X = 10,
  LWCTL_PICK_Y = 11,
  LWCTL_DRAW_FUNC = 13,
  LWCTL_EVENT_FUNC = 14,
  LWCTL_USER_DATA = 16
};

/* Open flags, draw modes and handle modes used by the toolkit.  A
 * control is drawn in mode 0 (erased), 1 (drawn) or 2 (drawn disabled). */
enum {
  LWCTL_DRAW_ERASE = 0,
  LWCTL_DRAW_NORMAL = 1,
  LWCTL_DRAW_GHOSTED = 2,
  LWPAN_OPEN_FLAGS = 28,
  LWPAN_OPEN_FLAGS_STYLED = 30,
  LWPAN_DRAW_FULL = 1,
  LWPAN_DRAW_UPDATE = 3,
  LWPAN_HANDLE_PENDING = 2
};

/* Value record of a control attribute.  Type 2 carries an integer or a
 * pointer in value; type 1 a text: value points to it and length is the
 * text's length on a set, the size of the buffer (with its terminating
 * zero) on a get; type 3 a double in number. */
enum { LWVALUE_TEXT = 1, LWVALUE_INT = 2, LWVALUE_FLOAT = 3 };
typedef struct LWPanelValue {
  int32_t type;
  intptr_t value;
  int32_t length;
  double number;
} LWPanelValue;

/* Type names of the controls the module adds. */
#define LWCTL_AREA_NAME "AreaControl"
#define LWCTL_LIST_BOX_NAME "ListBoxControl"
#define LWCTL_POPUP_NAME "CustomPopupControl"
#define LWCTL_TEXT_NAME "TextControl"
#define LWCTL_OPENGL_NAME "OpenGLControl"

/* The first word of a descriptor names its kind. */
enum { LWDESC_TEXT = 12, LWDESC_AREA = 15, LWDESC_LIST = 18 };

/* Descriptor handed to add control: {15, 1, 1} for the drawing area,
 * {15, width, height} for an OpenGL control. */
typedef struct LWPanelControlDesc {
  int32_t type;
  int32_t width;
  int32_t height;
} LWPanelControlDesc;

/* The host asks a list or pop-up for its item count and item names; both
 * get the control's user data (attribute 16).  A name the host reads is
 * used before the next call. */
typedef int (*LWListCountFunc)(void *user_data);
typedef const char *(*LWListNameFunc)(void *user_data, int index);

/* "ListBoxControl": {18, width, visible rows, 0, count, name}. */
typedef struct LWListBoxDesc {
  int32_t type;
  int32_t width;
  int32_t visible_rows;
  int32_t reserved;
  LWListCountFunc count;
  LWListNameFunc name;
} LWListBoxDesc;

/* "CustomPopupControl": {18, width, count, name}. */
typedef struct LWPopupDesc {
  int32_t type;
  int32_t width;
  LWListCountFunc count;
  LWListNameFunc name;
} LWPopupDesc;

/* "TextControl": {12, lines}; the lines end with a null pointer and are
 * read again at every draw. */
typedef struct LWTextDesc {
  int32_t type;
  const char *const *lines;
} LWTextDesc;

/* Panel callbacks; each gets the panel and the panel's user data. */
typedef void (*LWPanelDrawFunc)(LWPanelID panel, void *user_data, int mode);
typedef void (*LWPanelHookFunc)(LWPanelID panel, void *user_data);
typedef void (*LWPanelKeyFunc)(LWPanelID panel, void *user_data, int16_t key);
typedef void (*LWPanelMouseFunc)(LWPanelID panel, void *user_data, int flags, int x, int y);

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

/* Drawing on a panel, in panel coordinates.  Colours are palette indices
 * or red, green and blue components of 0 to 255. */
typedef struct LWPanelDrawFuncs {
  void (*draw_rgb_pixel)(LWPanelID panel, int red, int green, int blue, int x, int y);
  void (*draw_line)(LWPanelID panel, int colour, int x1, int y1, int x2, int y2);
  void (*draw_box)(LWPanelID panel, int colour, int x, int y, int width, int height);
  void (*draw_rgb_box)(LWPanelID panel, int red, int green, int blue, int x, int y, int width,
                       int height);
  void (*draw_border)(LWPanelID panel, int indent, int x, int y, int width, int height);
  int (*text_width)(LWPanelID panel, const char *text);
  void (*draw_text)(LWPanelID panel, const char *text, int colour, int x, int y);
  const LWPanelDisplayMetrics *(*display_metrics)(void);
} LWPanelDrawFuncs;

struct LWPanelServices {
  LWPanelID (*create)(const char *title, LWPanelServices *services);
  void (*destroy)(LWPanelID panel);
  int (*open)(LWPanelID panel, int flags);
  int (*handle)(LWPanelID panel, int mode);
  void (*draw)(LWPanelID panel, int mode);
  void (*close)(LWPanelID panel);
  /* Attributes 0 to 3, 18, 19, 22 and 23 read into an int, 20 into a
   * pointer-sized window handle, 11 and 12 into a pointer. */
  void (*get)(LWPanelID panel, int attribute, void *result);
  /* Attributes 0 to 3 and 22 from a pointer to an int, 11 from a text,
   * 23, the user data and the callbacks from the value itself (panels
   * set 23 to 0 after a file request, the About box and help). */
  void (*set)(LWPanelID panel, int attribute, void *value);
  LWPanelControl *(*add_control)(LWPanelID panel, const char *type, void *descriptor,
                                 const char *label);
  void *reserved;
  LWPanelDrawFuncs *draw_funcs;
};

#ifdef __cplusplus
}
#endif
