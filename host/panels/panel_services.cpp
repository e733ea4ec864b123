// The stand-in of the host's panel services, drawing into memory and fed
// by an input script on the virtual clock.
#include "host/panels/panel_services.h"

#include "host/platform/png_io.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/panels/panel_font.h"
#include "host/panels/panel_services_gl.h"
#include "host/platform/message_loop.h"
#include "host/platform/output_file.h"
#include "sdk/win_messages.h"

namespace {

struct PanelsState {
  std::vector<std::unique_ptr<StandinPanel>> panels;
  std::deque<StandinInput> script;
  int64_t resume_ms = 0;
  bool refuse_open = false;
  bool show_after_open = false;
  int close_result = 1;
  std::string stall_reason;
  std::string script_error;
  intptr_t next_window = 0x1000;
};

int s_refuse_gl_controls = 0;

PanelsState &state() {
  static PanelsState s;
  return s;
}

StandinPanel *panel_of(LWPanelID id) { return static_cast<StandinPanel *>(id); }

uint32_t rgba(int r, int g, int b) {
  return 0xff000000u | uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}

const int kBackground = 4098;

void resize_raster(StandinPanel *p) {
  int w = p->width > 0 ? p->width : 0, h = p->height > 0 ? p->height : 0;
  if (w > 4096) w = 4096;
  if (h > 4096) h = 4096;
  if (w == p->raster_width && h == p->raster_height) return;
  p->raster_width = w;
  p->raster_height = h;
  p->raster.assign(size_t(w) * size_t(h) * 4, 0);
  const uint32_t c = standin_palette_rgba(kBackground);
  p->surface.assign(size_t(w) * size_t(h), c);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) std::memcpy(&p->raster[i * 4], &c, 4);
}

// Text goes into the raster only; everything else into the surface as
// well, the colours text is drawn on.
void put_ink(StandinPanel *p, int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= p->raster_width || y >= p->raster_height) return;
  uint8_t *px = &p->raster[(size_t(y) * size_t(p->raster_width) + size_t(x)) * 4];
  px[0] = c & 255;
  px[1] = (c >> 8) & 255;
  px[2] = (c >> 16) & 255;
  px[3] = (c >> 24) & 255;
}

void put(StandinPanel *p, int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= p->raster_width || y >= p->raster_height) return;
  put_ink(p, x, y, c);
  p->surface[size_t(y) * size_t(p->raster_width) + size_t(x)] = c;
}

void fill(StandinPanel *p, int x, int y, int w, int h, uint32_t c) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) put(p, x + i, y + j, c);
}

// A closed or destroyed panel is not drawn on (its last picture stays);
// the call is still logged.
bool drawable(StandinPanel *p) { return p && p->open && !p->destroyed && !p->show_pending; }

void log_call(StandinPanel *p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void log_call(StandinPanel *p, const char *fmt, ...) {
  if (!p) return;
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  p->draw_log.push_back(buf);
}

// ---- drawing functions ----

void df_pixel(LWPanelID id, int colour, int x, int y) {
  StandinPanel *p = panel_of(id);
  log_call(p, "pixel %d %d %d", colour, x, y);
  // Single pixels are marks (dots, dotted lines), not a surface text lies on.
  if (drawable(p)) put_ink(p, x, y, standin_palette_rgba(colour));
}

void df_rgb_pixel(LWPanelID id, int r, int g, int b, int x, int y) {
  StandinPanel *p = panel_of(id);
  log_call(p, "rgbpixel %d %d %d %d %d", r, g, b, x, y);
  if (drawable(p)) put_ink(p, x, y, rgba(r, g, b));
}

void df_line(LWPanelID id, int colour, int x1, int y1, int x2, int y2) {
  StandinPanel *p = panel_of(id);
  log_call(p, "line %d %d %d %d %d", colour, x1, y1, x2, y2);
  if (!drawable(p)) return;
  const uint32_t c = standin_palette_rgba(colour);
  int dx = x2 > x1 ? x2 - x1 : x1 - x2, sx = x1 < x2 ? 1 : -1;
  int dy = y2 > y1 ? y1 - y2 : y2 - y1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (int n = 0; n < 100000; ++n) {
    put(p, x1, y1, c);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

void df_box(LWPanelID id, int colour, int x, int y, int w, int h) {
  StandinPanel *p = panel_of(id);
  log_call(p, "box %d %d %d %d %d", colour, x, y, w, h);
  if (drawable(p)) fill(p, x, y, w, h, standin_palette_rgba(colour));
}

void df_rgb_box(LWPanelID id, int r, int g, int b, int x, int y, int w, int h) {
  StandinPanel *p = panel_of(id);
  log_call(p, "rgbbox %d %d %d %d %d %d %d", r, g, b, x, y, w, h);
  if (drawable(p)) fill(p, x, y, w, h, rgba(r, g, b));
}

// A one-pixel frame: raised (light top and left) for a positive indent,
// sunken for a negative one, plain dark for 0.
void df_border(LWPanelID id, int indent, int x, int y, int w, int h) {
  StandinPanel *p = panel_of(id);
  log_call(p, "border %d %d %d %d %d", indent, x, y, w, h);
  if (!drawable(p) || w <= 0 || h <= 0) return;
  const uint32_t light = rgba(240, 240, 240), dark = rgba(64, 64, 64);
  const uint32_t tl = indent > 0 ? light : dark, br = indent < 0 ? light : dark;
  fill(p, x, y, w, 1, tl);
  fill(p, x, y, 1, h, tl);
  fill(p, x, y + h - 1, w, 1, br);
  fill(p, x + w - 1, y, 1, h, br);
}

int df_text_width(LWPanelID, char *text) {
  return text ? int(std::strlen(text)) * kFontCellWidth : 0;
}

// One glyph of the panel font at (x, y). Every pixel it covers is weighed
// against the surface it is drawn on (what boxes, lines and pictures left
// there; text drawn before, such as an engraved text's shadow, does not
// count), so that the panel keeps the lowest text contrast it showed.
void draw_glyph(StandinPanel *p, unsigned char ch, uint32_t c, int x, int y) {
  const uint8_t *g = font_glyph(ch);
  for (int row = 0; row < kFontGlyphRows; ++row)
    for (int col = 0; col < 5; ++col) {
      if (!(g[row] & (0x10 >> col))) continue;
      const int px = x + col, py = y + row;
      if (px < 0 || py < 0 || px >= p->raster_width || py >= p->raster_height) continue;
      const uint32_t under = p->surface[size_t(py) * size_t(p->raster_width) + size_t(px)];
      const double ratio = standin_contrast_ratio(c, under);
      if (ratio < p->lowest_text_contrast) {
        p->lowest_text_contrast = ratio;
        char where[160];
        std::snprintf(where, sizeof where, "text #%06x over #%06x at (%d, %d)",
                      unsigned(c & 0xffffffu), unsigned(under & 0xffffffu), px, py);
        p->lowest_text_contrast_at = where;
      }
      put_ink(p, px, py, c);
    }
}

void df_text(LWPanelID id, char *text, int colour, int x, int y) {
  StandinPanel *p = panel_of(id);
  log_call(p, "text %d %d %d \"%s\"", colour, x, y, text ? text : "");
  if (!drawable(p) || !text) return;
  const uint32_t c = standin_palette_rgba(colour);
  for (const char *s = text; *s; ++s, x += kFontCellWidth)
    draw_glyph(p, static_cast<unsigned char>(*s), c, x, y);
}

const LWPanelDisplayMetrics *df_metrics() {
  static const LWPanelDisplayMetrics m{1280,          1024, 1, 1, 16777216, 24, kFontCellHeight,
                                       kFontGlyphRows};
  return &m;
}

LWPanelDrawFuncs g_draw_funcs = {df_pixel,  df_rgb_pixel,  df_line, df_box,    df_rgb_box,
                                 df_border, df_text_width, df_text, df_metrics};

// ---- controls ----

StandinControl *control_of(LWPanelControl *c) { return reinterpret_cast<StandinControl *>(c); }

void *user_data_of(StandinControl *sc) { return reinterpret_cast<void *>(sc->user_data); }

// The host's look of its native controls.
const uint32_t kFace = 0xffd8d8d8u, kField = 0xfff8f8f8u, kInk = 0xff202020u,
               kGhostInk = 0xff5a5a5au, kPickFace = 0xffc86e50u, kPickInk = 0xffffffffu;
const int kRowHeight = kFontCellHeight + 2;
const int kKeyUp = 4114, kKeyDown = 4115;
const int kListHeader = 26;

void draw_string(StandinPanel *p, const char *text, uint32_t c, int x, int y, int max_x) {
  if (!text) return;
  for (const char *s = text; *s && x + 5 <= max_x; ++s, x += kFontCellWidth)
    draw_glyph(p, static_cast<unsigned char>(*s), c, x, y);
}

void frame(StandinPanel *p, int x, int y, int w, int h, bool sunken) {
  const uint32_t light = rgba(240, 240, 240), dark = rgba(64, 64, 64);
  const uint32_t tl = sunken ? dark : light, br = sunken ? light : dark;
  fill(p, x, y, w, 1, tl);
  fill(p, x, y, 1, h, tl);
  fill(p, x, y + h - 1, w, 1, br);
  fill(p, x + w - 1, y, 1, h, br);
}

// A list whose user data the module never set has nothing to hand its
// callbacks: the host asks it for nothing.
int item_count(StandinControl *sc) {
  if (!sc->count_cb || !sc->user_data_set) return 0;
  int n = sc->count_cb(user_data_of(sc));
  return n > 0 ? n : 0;
}

const char *item_name(StandinControl *sc, int i) {
  return sc->name_cb && sc->user_data_set ? sc->name_cb(user_data_of(sc), i) : nullptr;
}

int line_count(StandinControl *sc) {
  int n = 0;
  if (sc->lines)
    while (n < 1000 && sc->lines[n]) ++n;
  return n;
}

// The host places each native control below the one added before it.
void lay_out(StandinPanel *p, StandinControl *c) {
  int y = 8;
  for (auto &other : p->controls)
    if (other.get() != c && other->kind != StandinControl::AREA &&
        other->kind != StandinControl::OTHER)
      y = std::max(y, other->y + other->height + 4);
  c->x = 8;
  c->y = y;
  switch (c->kind) {
    case StandinControl::LIST_BOX:
      // The list is as wide as asked for plus its scroll bar; the label
      // sits above the rows.
      c->width = c->desc.width + 34;
      c->height = kListHeader + std::max(1, c->visible_rows) * kRowHeight + 5;
      break;
    case StandinControl::POPUP:
      c->width = c->desc.width + 12;
      c->height = kRowHeight + 12;
      break;
    case StandinControl::TEXT: {
      int widest = 20 * kFontCellWidth;
      for (int i = 0; i < line_count(c); ++i)
        widest = std::max(widest, int(std::strlen(c->lines[i])) * kFontCellWidth);
      c->width = widest + 12;
      c->height = std::max(1, line_count(c)) * kRowHeight + 12;
      break;
    }
    case StandinControl::OPENGL:
      c->width = c->desc.width + 22;
      c->height = c->desc.height + 10;
      break;
    default:
      break;
  }
}

void draw_list_box(StandinPanel *p, StandinControl *c, bool ghosted) {
  const uint32_t ink = ghosted ? kGhostInk : kInk;
  fill(p, c->x, c->y, c->width, c->height, kFace);
  draw_string(p, c->label.c_str(), ink, c->x + 5, c->y + 9, c->x + c->width);
  const int lx = c->x + 5, ly = c->y + kListHeader, lw = c->width - 10,
            lh = c->height - kListHeader - 5;
  fill(p, lx, ly, lw, lh, kField);
  frame(p, lx, ly, lw, lh, true);
  const int n = item_count(c), rows = std::max(1, c->visible_rows);
  // The selected row stays in view.
  if (c->int_value >= 0 && c->int_value < n) {
    if (c->int_value < c->top_row) c->top_row = int(c->int_value);
    if (c->int_value >= c->top_row + rows) c->top_row = int(c->int_value) - rows + 1;
  }
  if (c->top_row > n - rows) c->top_row = std::max(0, n - rows);
  for (int r = 0; r < rows && c->top_row + r < n; ++r) {
    const int i = c->top_row + r, ry = ly + 1 + r * kRowHeight;
    const bool picked = i == c->int_value && !ghosted;
    if (picked) fill(p, lx + 1, ry, lw - 2, kRowHeight, kPickFace);
    draw_string(p, item_name(c, i), picked ? kPickInk : ink, lx + 3, ry + 1, lx + lw - 2);
  }
}

void draw_popup(StandinPanel *p, StandinControl *c, bool ghosted) {
  const uint32_t ink = ghosted ? kGhostInk : kInk;
  fill(p, c->x, c->y, c->width, c->height, kFace);
  const int bx = c->x + 4, by = c->y + 4, bw = c->width - 8, bh = c->height - 8;
  frame(p, bx, by, bw, bh, false);
  const int n = item_count(c);
  if (c->int_value >= 0 && c->int_value < n)
    draw_string(p, item_name(c, int(c->int_value)), ink, bx + 4, by + 2, bx + bw - 12);
  // A small downward triangle at the right end.
  for (int r = 0; r < 4; ++r) fill(p, bx + bw - 10 + r, by + 3 + r, 7 - 2 * r, 1, ink);
}

void draw_text_lines(StandinPanel *p, StandinControl *c, bool ghosted) {
  const uint32_t ink = ghosted ? kGhostInk : kInk;
  fill(p, c->x, c->y, c->width, c->height, kFace);
  for (int i = 0; i < line_count(c); ++i)
    draw_string(p, c->lines[i], ink, c->x + 6, c->y + 6 + i * kRowHeight + 1, c->x + c->width);
}

// The inner rectangle of an OpenGL control, where its picture goes.
void gl_inner(StandinControl *c, int *x, int *y, int *w, int *h) {
  *x = c->x + 12;
  *y = c->y + 5;
  *w = c->width - 22;
  *h = c->height - 10;
}

// Renders an OpenGL control: the module's callback draws with the context
// current, and the picture is copied into the inner rectangle.
void render_gl(StandinPanel *p, StandinControl *c, LWControlDrawFunc draw_cb,
               LWControlEventFunc event_cb, int mode) {
  int ix, iy, iw, ih;
  gl_inner(c, &ix, &iy, &iw, &ih);
  std::vector<uint8_t> pixels;
  LWPanelControl *record = &c->record;
  void *ud = user_data_of(c);
  auto draw = [&] {
    if (draw_cb) draw_cb(record, ud, mode);
    if (event_cb) event_cb(record, ud);
  };
  if (standin_gl_render(iw, ih, draw, &pixels)) {
    ++c->gl_draws;
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x) {
        const uint8_t *px = &pixels[(size_t(y) * size_t(iw) + size_t(x)) * 4];
        // The control's picture is opaque on the panel.
        put(p, ix + x, iy + y, rgba(px[0], px[1], px[2]));
      }
  } else {
    fill(p, ix, iy, iw, ih, rgba(0, 0, 0));
    draw();
  }
}

// Draws a control the way the host does for the given mode; the module's
// draw callback follows a drawn (not an erased) native control.
void draw_control(StandinControl *sc, int mode) {
  StandinPanel *p = sc->panel;
  if (sc->kind == StandinControl::AREA || sc->kind == StandinControl::OTHER) {
    if (drawable(p) && sc->draw_cb) sc->draw_cb(&sc->record, user_data_of(sc), mode);
    return;
  }
  log_call(p, "control %s %d", sc->type.c_str(), mode);
  sc->draw_mode = mode;
  if (!drawable(p)) return;
  if (mode == LWCTL_DRAW_ERASE) {
    fill(p, sc->x, sc->y, sc->width, sc->height, standin_palette_rgba(kBackground));
    return;
  }
  const bool ghosted = mode == LWCTL_DRAW_GHOSTED;
  switch (sc->kind) {
    case StandinControl::LIST_BOX:
      draw_list_box(p, sc, ghosted);
      break;
    case StandinControl::POPUP:
      draw_popup(p, sc, ghosted);
      break;
    case StandinControl::TEXT:
      draw_text_lines(p, sc, ghosted);
      break;
    case StandinControl::OPENGL:
      fill(p, sc->x, sc->y, sc->width, sc->height, kFace);
      frame(p, sc->x + 11, sc->y + 4, sc->width - 20, sc->height - 8, true);
      render_gl(p, sc, sc->draw_cb, nullptr, mode);
      return;
    default:
      break;
  }
  if (sc->draw_cb) sc->draw_cb(&sc->record, user_data_of(sc), mode);
}

void ctl_draw(LWPanelControl *c, int mode) { draw_control(control_of(c), mode); }

// The width of a control's label, drawn before (or above) its hot area.
int label_width(const StandinControl *sc) { return int(sc->label.size()) * kFontCellWidth; }

// The part of a control that takes input: a list box's rows below its
// header, the inner picture of an OpenGL control, the whole of the others.
void hot_rect(StandinControl *sc, int out[4]) {
  int x = sc->x, y = sc->y, w = sc->width, h = sc->height;
  if (sc->kind == StandinControl::LIST_BOX) {
    x += 5, y += kListHeader, w -= 10, h -= kListHeader + 5;
  } else if (sc->kind == StandinControl::OPENGL) {
    gl_inner(sc, &x, &y, &w, &h);
  }
  out[0] = x, out[1] = y, out[2] = w, out[3] = h;
}

// Every attribute is answered through the member of the value record its
// type names: a text into the caller's buffer, a double in the float
// member, everything else (integers, pointers) in the integer member.
void ctl_get(LWPanelControl *c, int attribute, LWPanelValue *v) {
  StandinControl *sc = control_of(c);
  if (!v) return;
  if (attribute == LWCTL_VALUE) {
    if (v->type == LWVALUE_TEXT) {
      // Into the caller's buffer of v->text.size bytes, cut to fit.
      char *buffer = v->text.buffer;
      if (buffer && v->text.size > 0) {
        size_t n = std::min(sc->text_value.size(), size_t(v->text.size) - 1);
        std::memcpy(buffer, sc->text_value.data(), n);
        buffer[n] = 0;
      }
    } else if (v->type == LWVALUE_FLOAT) {
      v->real.value = sc->float_value;
    } else {
      v->integer.type = LWVALUE_INT;
      v->integer.value = sc->int_value;
    }
    return;
  }
  int hot[4];
  hot_rect(sc, hot);
  intptr_t value = 0;
  switch (attribute) {
    case LWCTL_X:
      value = sc->x;
      break;
    case LWCTL_Y:
      value = sc->y;
      break;
    case LWCTL_WIDTH:
      value = sc->width;
      break;
    case LWCTL_HEIGHT:
      value = sc->height;
      break;
    case LWCTL_HOT_X:
    case LWCTL_HOT_Y:
    case LWCTL_HOT_WIDTH:
    case LWCTL_HOT_HEIGHT:
      value = hot[attribute - LWCTL_HOT_X];
      break;
    case LWCTL_LABEL_WIDTH:
      value = label_width(sc);
      break;
    case LWCTL_MOUSE_X:
      value = sc->pick_x;
      break;
    case LWCTL_MOUSE_Y:
      value = sc->pick_y;
      break;
    case LWCTL_USER_DATA:
      value = sc->user_data;
      break;
    default:
      break;
  }
  v->integer.type = LWVALUE_INT;
  v->integer.value = value;
}

void ctl_set(LWPanelControl *c, int attribute, LWPanelValue *v) {
  StandinControl *sc = control_of(c);
  if (!v) return;
  const intptr_t value = v->integer.value;
  switch (attribute) {
    case LWCTL_X:
      sc->x = int(value);
      break;
    case LWCTL_Y:
      sc->y = int(value);
      break;
    case LWCTL_WIDTH:
      sc->width = int(value);
      break;
    case LWCTL_HEIGHT:
      sc->height = int(value);
      break;
    case LWCTL_VALUE:
      if (v->type == LWVALUE_TEXT) {
        // The text ends at its zero or at the end of the buffer named.
        const char *text = v->text.buffer;
        const size_t size = v->text.size > 0 ? size_t(v->text.size) : 0;
        const void *end = text ? std::memchr(text, 0, size) : nullptr;
        const size_t n = end ? size_t(static_cast<const char *>(end) - text) : size;
        sc->text_value = text ? std::string(text, n) : "";
      } else if (v->type == LWVALUE_FLOAT) {
        sc->float_value = v->real.value;
      } else {
        sc->int_value = value;
      }
      break;
    case LWCTL_DRAW_FUNC:
      sc->draw_cb = reinterpret_cast<LWControlDrawFunc>(value);
      break;
    case LWCTL_EVENT_FUNC:
      sc->event_cb = reinterpret_cast<LWControlEventFunc>(value);
      break;
    case LWCTL_USER_DATA:
      sc->user_data = value;
      sc->user_data_set = true;
      break;
    default:
      break;
  }
}

bool is_native(const StandinControl *c) {
  return c->kind != StandinControl::AREA && c->kind != StandinControl::OTHER;
}

// The native control under a panel point that takes input: drawn, not
// ghosted.  The last added wins.
StandinControl *native_at(StandinPanel *p, int x, int y) {
  for (auto it = p->controls.rbegin(); it != p->controls.rend(); ++it) {
    StandinControl *c = it->get();
    if (is_native(c) && x >= c->x && x < c->x + c->width && y >= c->y && y < c->y + c->height)
      return c;
  }
  return nullptr;
}

void control_event(StandinControl *c) {
  if (c->kind == StandinControl::OPENGL) {
    // The module draws in its event callback: it runs with the context
    // current, and what it drew reaches the raster.
    if (drawable(c->panel)) {
      render_gl(c->panel, c, nullptr, c->event_cb, LWCTL_DRAW_NORMAL);
      return;
    }
  }
  if (c->event_cb) c->event_cb(&c->record, user_data_of(c));
}

// A pick of an item (list row, pop-up entry); -1 picks nothing new.
// Returns whether the control took the input.
bool pick(StandinControl *c, int x, int y, int item) {
  if (c->draw_mode != LWCTL_DRAW_NORMAL) return c->draw_mode == LWCTL_DRAW_GHOSTED;
  c->pick_x = x - c->x;
  c->pick_y = y - c->y;
  if (c->kind == StandinControl::LIST_BOX || c->kind == StandinControl::POPUP) {
    const int n = item_count(c);
    if (item < 0 || item >= n) return true;
    c->int_value = item;
    draw_control(c, LWCTL_DRAW_NORMAL);
  } else if (c->kind == StandinControl::TEXT) {
    return true;  // static text: nothing to operate
  }
  control_event(c);
  return true;
}

// A press on a native control: a list row picks it, a pop-up steps to its
// next entry, an OpenGL area reports the press.
bool press_native(StandinPanel *p, int x, int y) {
  StandinControl *c = native_at(p, x, y);
  if (!c) return false;
  int item = -1;
  if (c->kind == StandinControl::LIST_BOX) {
    const int ly = c->y + kListHeader + 1;
    if (y >= ly) item = c->top_row + (y - ly) / kRowHeight;
  } else if (c->kind == StandinControl::POPUP) {
    const int n = item_count(c);
    if (n > 0) item = int((c->int_value + 1) % n);
  }
  return pick(c, x, y, item);
}

// ---- panels ----

void close_panel(StandinPanel *p, int result) {
  if (!p->open) return;
  p->result = result;
  p->open = false;
  p->show_pending = false;
  p->buttons = 0;
  if (p->close_cb) p->close_cb(p, p->user_data);
}

// The host paints the panel's background, then lets the panel draw.
// The host paints the panel's background and its native controls (each as
// the module last had it drawn), then lets the panel draw.
void full_draw(StandinPanel *p) {
  if (!drawable(p)) return;
  p->full_draw_from = p->draw_log.size();
  fill(p, 0, 0, p->raster_width, p->raster_height, standin_palette_rgba(kBackground));
  // (A control the module has not drawn yet, or erased, stays off.)
  for (auto &c : p->controls)
    if (is_native(c.get()) && c->draw_mode > LWCTL_DRAW_ERASE) draw_control(c.get(), c->draw_mode);
  if (p->draw_cb) p->draw_cb(p, p->user_data, LWPAN_DRAW_FULL);
}

void show(StandinPanel *p) {
  p->show_pending = false;
  // The full draw that follows the open callback covers what the
  // callback asks to be redrawn.
  p->opening = true;
  if (p->open_cb) p->open_cb(p, p->user_data);
  p->opening = false;
  full_draw(p);
}

LWPanelID ps_create(char *title, LWPanelServices *) {
  PanelsState &s = state();
  auto p = std::make_unique<StandinPanel>();
  p->title = title ? title : "";
  p->window = s.next_window++;
  p->display.instance = reinterpret_cast<void *>(intptr_t(0x400000));
  p->display.window = reinterpret_cast<void *>(p->window);
  resize_raster(p.get());
  s.panels.push_back(std::move(p));
  return s.panels.back().get();
}

void ps_destroy(LWPanelID id) {
  StandinPanel *p = panel_of(id);
  p->open = false;
  p->destroyed = true;
  // A destroyed window's timers stop with it.
  standin_kill_window_timers(reinterpret_cast<HWND>(p->window));
}

int ps_open(LWPanelID id, int flags) {
  StandinPanel *p = panel_of(id);
  p->open_flags = flags;
  if (state().refuse_open || p->destroyed) return 0;
  p->open = true;
  p->result = 0;
  p->show_pending = true;
  if (!state().show_after_open) show(p);
  return 1;
}

// The up and down arrow keys move the selection of the list or pop-up
// picked last, as the host's own controls take them; true when one did.
bool native_key(StandinPanel *p, int key, bool down) {
  StandinControl *c = p->active_native;
  if (!c || (key != kKeyUp && key != kKeyDown)) return false;
  if (c->kind != StandinControl::LIST_BOX && c->kind != StandinControl::POPUP) return false;
  if (c->draw_mode != LWCTL_DRAW_NORMAL) return false;
  if (down) {
    const int n = item_count(c);
    const int next = int(c->int_value) + (key == kKeyDown ? 1 : -1);
    if (next >= 0 && next < n) pick(c, c->x + c->pick_x, c->y + c->pick_y, next);
  }
  return true;
}

// ---- controls found by their captions ----

// A text or box of the draw log since the panel's last full draw.
struct DrawnShape {
  size_t index;
  bool is_text;
  int x, y, w, h;
  std::string text;
  int colour;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool covers(const DrawnShape &o) const {
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
  }
};

std::vector<DrawnShape> drawn_shapes(const StandinPanel *p, size_t from) {
  std::vector<DrawnShape> out;
  out.reserve(64);
  for (size_t i = from < p->full_draw_from ? p->full_draw_from : from; i < p->draw_log.size();
       ++i) {
    const std::string &line = p->draw_log[i];
    int colour = 0, x = 0, y = 0, w = 0, h = 0;
    if (line.compare(0, 5, "text ") == 0) {
      const size_t open = line.find('"'), close = line.rfind('"');
      if (open == std::string::npos || close <= open ||
          std::sscanf(line.c_str(), "text %d %d %d", &colour, &x, &y) != 3)
        continue;
      std::string text = line.substr(open + 1, close - open - 1);
      if (text.empty()) continue;
      const int width = int(text.size()) * kFontCellWidth;
      out.push_back(DrawnShape{i, true, x, y, width, kFontCellHeight, std::move(text), colour});
    } else if (line.compare(0, 4, "box ") == 0 &&
               std::sscanf(line.c_str(), "box %d %d %d %d %d", &colour, &x, &y, &w, &h) == 5 &&
               w > 0 && h > 0) {
      out.push_back(DrawnShape{i, false, x, y, w, h, std::string(), colour});
    }
  }
  return out;
}

// Whether the drawn text is the caption, whole or cut with "...".
bool shows_caption(const std::string &drawn, const std::string &caption) {
  if (drawn == caption) return true;
  const size_t n = drawn.size();
  if (n < 4 || drawn.compare(n - 3, 3, "...") != 0) return false;
  return caption.compare(0, n - 3, drawn, 0, n - 3) == 0 && caption.size() > n - 3;
}

// Whether every pixel of the text's ink still shows in its colour (so
// nothing was painted over it since); a text without ink never shows.
bool ink_shows(const StandinPanel *p, const DrawnShape &t) {
  const uint32_t c = standin_palette_rgba(t.colour);
  bool any = false;
  for (size_t i = 0; i < t.text.size(); ++i) {
    const uint8_t *g = font_glyph(static_cast<unsigned char>(t.text[i]));
    for (int row = 0; row < kFontGlyphRows; ++row)
      for (int col = 0; col < 5; ++col) {
        if (!(g[row] & (0x10 >> col))) continue;
        const int px = t.x + int(i) * kFontCellWidth + col, py = t.y + row;
        if (px < 0 || py < 0 || px >= p->raster_width || py >= p->raster_height) continue;
        if (p->pixel(px, py) != c) return false;
        any = true;
      }
  }
  return any;
}

// The texts still on the panel, one per place, in reading order.
std::vector<const DrawnShape *> visible_texts(const StandinPanel *p,
                                              const std::vector<DrawnShape> &shapes) {
  std::vector<const DrawnShape *> out;
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    const DrawnShape &t = *it;
    if (!t.is_text || !ink_shows(p, t)) continue;
    bool again = false;  // the same text drawn there later (a repaint)
    for (const DrawnShape *o : out) again = again || (o->x == t.x && o->y == t.y);
    if (!again) out.push_back(&t);
  }
  std::stable_sort(out.begin(), out.end(), [](const DrawnShape *a, const DrawnShape *b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  return out;
}

std::string text_list(const std::vector<const DrawnShape *> &texts) {
  std::string out;
  for (const DrawnShape *t : texts) {
    if (out.find("\"" + t->text + "\"") != std::string::npos) continue;
    out += (out.empty() ? "\"" : ", \"") + t->text + "\"";
  }
  return out.empty() ? "none" : out;
}

// The point to click for the control beside a caption: a few pixels into
// the leftmost box still showing right of the caption on its row (the
// control cell; its first control starts there). False with a message.
bool caption_control_point(StandinPanel *p, const std::string &caption, bool caption_itself,
                           int &px, int &py, std::string &error) {
  // A native control carries its own caption.
  for (auto &c : p->controls)
    if (!caption_itself && is_native(c.get()) && c->label == caption &&
        c->draw_mode > LWCTL_DRAW_ERASE) {
      px = c->x + c->width / 2;
      py = c->y + c->height / 2;
      return true;
    }
  const std::vector<DrawnShape> shapes = drawn_shapes(p, 0);
  const std::vector<const DrawnShape *> texts = visible_texts(p, shapes);
  const DrawnShape *found = nullptr;
  for (const DrawnShape *t : texts)
    if (shows_caption(t->text, caption)) {
      found = t;
      break;
    }
  if (!found) {
    error = "there is no caption \"" + caption + "\" on the panel; it shows " + text_list(texts);
    return false;
  }
  const int row_y = found->y + found->h / 2, caption_end = found->x + found->w;
  if (caption_itself) {
    px = found->x + found->w / 2;
    py = row_y;
    return true;
  }
  const DrawnShape *cell = nullptr;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const DrawnShape &b = shapes[i];
    if (b.is_text || b.x < caption_end || !b.contains(b.x, row_y)) continue;
    // Painted over when a later box reaching further left covers its start.
    bool alive = true;
    for (size_t j = i + 1; j < shapes.size() && alive; ++j)
      alive = shapes[j].is_text || shapes[j].x >= b.x || !shapes[j].contains(b.x, row_y);
    if (alive && (!cell || b.x < cell->x)) cell = &b;
  }
  if (!cell) {
    // A row without a control (a group header): its caption itself.
    px = found->x + found->w / 2;
    py = row_y;
    return true;
  }
  px = cell->x + (cell->w > 8 ? 4 : cell->w / 2);
  py = row_y;
  return true;
}

void script_error(StandinPanel *p, const StandinInput &in, const std::string &why) {
  PanelsState &s = state();
  s.script_error = (in.line > 0 ? "script line " + std::to_string(in.line) + ": " : "") + why;
  s.script.clear();
  close_panel(p, 0);
}

// A click at (x, y) is queued to come next, one item a handle call.
void queue_click(int x, int y, std::deque<StandinInput> &script, size_t at = 0) {
  using namespace standin_input;
  const StandinInput items[3] = {move(x, y), down(x, y), up(x, y)};
  script.insert(script.begin() + std::ptrdiff_t(at), items, items + 3);
}

void deliver(StandinPanel *p, const StandinInput &in) {
  switch (in.kind) {
    case StandinInput::MOVE:
      if (p->move_cb) p->move_cb(p, p->user_data, p->buttons, in.x, in.y);
      break;
    case StandinInput::DOWN:
      // The host handles presses on its own controls; their release
      // follows them there.
      if ((in.value & 0x20) && press_native(p, in.x, in.y)) {
        p->native_press = true;
        p->active_native = native_at(p, in.x, in.y);
        break;
      }
      p->active_native = nullptr;
      p->buttons |= in.value & 0x60;
      if (p->button_cb) p->button_cb(p, p->user_data, 0x80 | p->buttons, in.x, in.y);
      break;
    case StandinInput::UP:
      if (p->native_press) {
        p->native_press = false;
        break;
      }
      p->buttons &= ~in.value;
      if (p->button_cb) p->button_cb(p, p->user_data, in.value & 0x60, in.x, in.y);
      break;
    case StandinInput::KEY_DOWN:
      if (native_key(p, in.value, true)) break;
      p->key_in_delivery = in.value;
      if (p->key_cb) p->key_cb(p, p->user_data, uint16_t(in.value));
      p->key_in_delivery = 0;
      break;
    case StandinInput::KEY_UP:
      if (native_key(p, in.value, false)) break;
      if (p->key_up_cb) p->key_up_cb(p, p->user_data, uint16_t(in.value));
      break;
    case StandinInput::QUALIFIERS:
      p->qualifiers = in.value;
      break;
    case StandinInput::HOST_OK:
      close_panel(p, 1);
      break;
    case StandinInput::HOST_CANCEL:
      close_panel(p, 0);
      break;
    case StandinInput::HOST_CALLBACK:
      if (p->callback_cb) p->callback_cb(p, p->user_data);
      break;
    case StandinInput::WAIT:
      state().resume_ms = standin_clock_ms() + in.value;
      break;
    case StandinInput::CHOOSE:
      if (StandinControl *c = native_at(p, in.x, in.y)) {
        pick(c, in.x, in.y, in.value);
        p->active_native = c;
      }
      break;
    case StandinInput::CLICK_CAPTION:
    case StandinInput::CHOOSE_CAPTION: {
      int x = 0, y = 0;
      std::string error;
      if (!caption_control_point(p, in.text, false, x, y, error)) {
        script_error(p, in, error);
        break;
      }
      StandinControl *c = native_at(p, x, y);
      if (in.kind == StandinInput::CHOOSE_CAPTION && c &&
          (c->kind == StandinControl::LIST_BOX || c->kind == StandinControl::POPUP)) {
        const int n = item_count(c);
        int item = -1;
        for (int i = 0; i < n && item < 0; ++i)
          if (const char *name = item_name(c, i))
            if (in.entry == name) item = i;
        if (item < 0) {
          script_error(p, in, "\"" + in.text + "\" has no entry \"" + in.entry + "\"");
          break;
        }
        pick(c, x, y, item);
        p->active_native = c;
        break;
      }
      PanelsState &s = state();
      if (in.kind == StandinInput::CHOOSE_CAPTION) {
        // The click opens the choice's list; its entry is clicked once drawn.
        StandinInput entry = standin_input::make_input(StandinInput::CLICK_TEXT, 0, 0, 0);
        entry.value = int(p->draw_log.size() < size_t(INT_MAX) ? p->draw_log.size() : 0);
        entry.text = in.text;
        entry.entry = in.entry;
        entry.line = in.line;
        s.script.push_front(entry);
      }
      queue_click(x, y, s.script);
      const StandinInput next = s.script.front();
      s.script.pop_front();
      deliver(p, next);
      break;
    }
    case StandinInput::MENU_CAPTION: {
      int x = 0, y = 0;
      std::string error;
      if (!caption_control_point(p, in.text, true, x, y, error)) {
        script_error(p, in, error);
        break;
      }
      PanelsState &s = state();
      StandinInput entry = standin_input::make_input(StandinInput::CLICK_TEXT, 0, 0x60, 0);
      entry.value = int(p->draw_log.size() < size_t(INT_MAX) ? p->draw_log.size() : 0);
      entry.text = in.text;
      entry.entry = in.entry;
      entry.line = in.line;
      s.script.push_front(entry);
      s.script.push_front(standin_input::down(x, y, 0x60));
      deliver(p, standin_input::move(x, y));
      break;
    }
    case StandinInput::CLICK_TEXT: {
      // The entry as the list drew it after it opened (rows repainted
      // later may hide the list in the picture; it still has the mouse).
      const std::vector<DrawnShape> shapes = drawn_shapes(p, size_t(in.value));
      std::vector<const DrawnShape *> texts;
      const DrawnShape *found = nullptr;
      for (const DrawnShape &t : shapes) {
        if (!t.is_text) continue;
        texts.push_back(&t);
        if (t.text == in.entry) found = &t;
      }
      if (!found) {
        script_error(p, in,
                     "the choice or menu of \"" + in.text + "\" shows no entry \"" + in.entry +
                         "\"; it shows " + text_list(texts));
        break;
      }
      PanelsState &s = state();
      const int ex = found->x + found->w / 2, ey = found->y + found->h / 2;
      if (in.y == 0x60) {
        s.script.push_front(standin_input::up(ex, ey, 0x60));
        deliver(p, standin_input::move(ex, ey));
        break;
      }
      queue_click(ex, ey, s.script);
      const StandinInput next = s.script.front();
      s.script.pop_front();
      deliver(p, next);
      break;
    }
    case StandinInput::SHOT:
      if (!standin_write_png(p, in.text)) script_error(p, in, "cannot write " + in.text);
      break;
  }
}

int ps_handle(LWPanelID id, int) {
  PanelsState &s = state();
  StandinPanel *p = panel_of(id);
  if (p->open && p->show_pending) {
    show(p);
    return p->open ? 1 : 0;
  }
  if (!p->open || s.script.empty() || standin_clock_ms() < s.resume_ms) return p->open ? 1 : 0;
  StandinInput in = s.script.front();
  s.script.pop_front();
  deliver(p, in);
  return p->open ? 1 : 0;
}

void ps_draw(LWPanelID id, int mode) {
  StandinPanel *p = panel_of(id);
  if (p->opening) return;
  if (mode == LWPAN_DRAW_FULL) {
    full_draw(p);
  } else if (drawable(p) && p->draw_cb) {
    p->draw_cb(p, p->user_data, mode);
  }
}

// A panel that closes itself on Escape (its keys passed to it) was
// cancelled, as the host's own Escape cancels.
void ps_close(LWPanelID id) {
  StandinPanel *p = panel_of(id);
  if (!p) return;
  close_panel(p, p->key_in_delivery == 27 ? 0 : state().close_result);
}

// X, Y, W, H, VERSION, RESULT and QUALIFIERS come and go through a
// pointer to an int; HOST_DISPLAY writes a pointer to the panel's display
// record; the user data and the callbacks are read through a pointer to a
// variable holding them.
void ps_get(LWPanelID id, int attribute, void *result) {
  StandinPanel *p = panel_of(id);
  if (!result) return;
  int *as_int = static_cast<int *>(result);
  switch (attribute) {
    case LWPAN_X:
      *as_int = p->x;
      break;
    case LWPAN_Y:
      *as_int = p->y;
      break;
    case LWPAN_WIDTH:
      *as_int = p->width;
      break;
    case LWPAN_HEIGHT:
      *as_int = p->height;
      break;
    case LWPAN_VERSION:
      *as_int = LWPANEL_API_VERSION;
      break;
    case LWPAN_RESULT:
      *as_int = p->result;
      break;
    case LWPAN_QUALIFIERS:
      *as_int = p->qualifiers;
      break;
    case LWPAN_HOST_DISPLAY:
      *static_cast<LWPanelHostDisplay **>(result) = &p->display;
      break;
    case LWPAN_TITLE:
      *static_cast<const char **>(result) = p->title.c_str();
      break;
    case LWPAN_USER_DATA:
      *static_cast<void **>(result) = p->user_data;
      break;
    default:
      break;
  }
}

template <class T>
T read_held(const void *value) {
  return value ? *static_cast<const T *>(value) : T();
}

void ps_set(LWPanelID id, int attribute, void *value) {
  StandinPanel *p = panel_of(id);
  const int as_int =
      attribute <= LWPAN_HEIGHT || attribute == LWPAN_QUALIFIERS || attribute == LWPAN_TO_FRONT
          ? read_held<int>(value)
          : 0;
  switch (attribute) {
    case LWPAN_X:
      p->x = as_int;
      break;
    case LWPAN_Y:
      p->y = as_int;
      break;
    case LWPAN_WIDTH:
      p->width = as_int;
      resize_raster(p);
      break;
    case LWPAN_HEIGHT:
      p->height = as_int;
      resize_raster(p);
      break;
    case LWPAN_QUALIFIERS:
      p->qualifiers = as_int;
      break;
    case LWPAN_TO_FRONT:
      p->attribute_23 = as_int;
      break;
    case LWPAN_TITLE:
      p->title = value ? static_cast<const char *>(value) : "";
      break;
    case LWPAN_USER_DATA:
      p->user_data = read_held<void *>(value);
      break;
    case LWPAN_DRAW_FUNC:
      p->draw_cb = read_held<LWPanelDrawFunc>(value);
      break;
    case LWPAN_CALLBACK:
      p->callback_cb = read_held<LWPanelHookFunc>(value);
      break;
    case LWPAN_OPEN_FUNC:
      p->open_cb = read_held<LWPanelHookFunc>(value);
      break;
    case LWPAN_CLOSE_FUNC:
      p->close_cb = read_held<LWPanelHookFunc>(value);
      break;
    case LWPAN_KEY_FUNC:
      p->key_cb = read_held<LWPanelKeyFunc>(value);
      break;
    case LWPAN_KEY_UP_FUNC:
      p->key_up_cb = read_held<LWPanelKeyFunc>(value);
      break;
    case LWPAN_MOUSE_BUTTON_FUNC:
      p->button_cb = read_held<LWPanelMouseFunc>(value);
      break;
    case LWPAN_MOUSE_MOVE_FUNC:
      p->move_cb = read_held<LWPanelMouseFunc>(value);
      break;
    default:
      break;
  }
}

LWPanelControl *ps_add_control(LWPanelID id, char *type, LWPanelControlDesc *descriptor,
                               char *label) {
  StandinPanel *p = panel_of(id);
  auto c = std::make_unique<StandinControl>();
  c->record = LWPanelControl{ctl_draw, ctl_get, ctl_set, c.get()};
  c->panel = p;
  c->type = type ? type : "";
  c->label = label ? label : "";
  // The descriptor is read by the kind its type name gives; the host keeps
  // what it needs of it (the callbacks, the lines' list).
  if (c->type == LWCTL_AREA_NAME) {
    c->kind = StandinControl::AREA;
  } else if (c->type == LWCTL_LIST_BOX_NAME) {
    c->kind = StandinControl::LIST_BOX;
  } else if (c->type == LWCTL_POPUP_NAME) {
    c->kind = StandinControl::POPUP;
  } else if (c->type == LWCTL_TEXT_NAME) {
    c->kind = StandinControl::TEXT;
  } else if (c->type == LWCTL_OPENGL_NAME) {
    c->kind = StandinControl::OPENGL;
  }
  if (!descriptor) {
    if (c->kind != StandinControl::OTHER) return nullptr;
  } else {
    // A descriptor of another kind than its control's is refused.
    const int32_t kind = descriptor->type;
    switch (c->kind) {
      case StandinControl::LIST_BOX: {
        if (kind != LWDESC_LIST) return nullptr;
        const LWListBoxDesc &d = descriptor->list_box;
        c->desc = LWAreaDesc{d.type, d.width, 0};
        c->visible_rows = d.visible_rows;
        c->top_row = d.top > 0 ? d.top : 0;
        c->count_cb = d.count;
        c->name_cb = d.name;
        break;
      }
      case StandinControl::POPUP: {
        if (kind != LWDESC_LIST) return nullptr;
        const LWPopupDesc &d = descriptor->popup;
        c->desc = LWAreaDesc{d.type, d.width, 0};
        c->count_cb = d.count;
        c->name_cb = d.name;
        break;
      }
      case StandinControl::TEXT: {
        if (kind != LWDESC_TEXT) return nullptr;
        c->desc = LWAreaDesc{kind, 0, 0};
        c->lines = descriptor->text.lines;
        break;
      }
      case StandinControl::AREA:
      case StandinControl::OPENGL:
        if (kind != LWDESC_AREA) return nullptr;
        c->desc = descriptor->area;
        break;
      default:
        c->desc = LWAreaDesc{kind, 0, 0};
        break;
    }
  }
  if (c->kind == StandinControl::OPENGL && s_refuse_gl_controls > 0) {
    --s_refuse_gl_controls;
    return nullptr;
  }
  if (is_native(c.get())) lay_out(p, c.get());
  p->controls.push_back(std::move(c));
  return &p->controls.back()->record;
}

LWPanelControl *ps_next_control(LWPanelID id, LWPanelControl *previous) {
  StandinPanel *p = panel_of(id);
  bool after = previous == nullptr;
  for (auto &c : p->controls) {
    if (after) return &c->record;
    after = &c->record == previous;
  }
  return nullptr;
}

LWPanelServices g_services = {ps_create,     ps_destroy, ps_open, ps_handle,      ps_draw,
                              ps_close,      ps_get,     ps_set,  ps_add_control, ps_next_control,
                              &g_draw_funcs, nullptr,    nullptr};

// ---- the message wait's view of the script ----

bool input_probe(int64_t *ready_ms) {
  PanelsState &s = state();
  bool any_open = false;
  for (auto &p : s.panels) {
    any_open = any_open || p->open;
    // A panel still to be shown is shown at once.
    if (p->open && p->show_pending) {
      *ready_ms = standin_clock_ms();
      return true;
    }
  }
  if (s.script.empty() || !any_open) return false;
  *ready_ms = s.resume_ms;
  return true;
}

void on_stall(const std::string &why) {
  PanelsState &s = state();
  s.stall_reason = why;
  s.script.clear();
  for (auto &p : s.panels) close_panel(p.get(), 0);
}

}  // namespace

uint32_t StandinPanel::pixel(int px, int py) const {
  if (px < 0 || py < 0 || px >= raster_width || py >= raster_height) return 0;
  const uint8_t *p = &raster[(size_t(py) * size_t(raster_width) + size_t(px)) * 4];
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

LWPanelServices *standin_panel_services() {
  standin_set_message_sources(input_probe, on_stall);
  return &g_services;
}

void standin_panels_reset() {
  PanelsState &s = state();
  s.panels.clear();
  s.script.clear();
  s.resume_ms = 0;
  s.refuse_open = false;
  s.show_after_open = false;
  s.close_result = 1;
  s.stall_reason.clear();
  s.script_error.clear();
  s_refuse_gl_controls = 0;
  // What plug-ins left in the services record goes with them.
  g_services.user_data = nullptr;
  g_services.global_function = nullptr;
}

StandinPanel *standin_panel(LWPanelID id) { return panel_of(id); }

StandinPanel *standin_last_panel() {
  PanelsState &s = state();
  return s.panels.empty() ? nullptr : s.panels.back().get();
}

size_t standin_panel_count() { return state().panels.size(); }

StandinPanel *standin_panel_at(size_t index) {
  PanelsState &s = state();
  return index < s.panels.size() ? s.panels[index].get() : nullptr;
}

void standin_set_script(const std::vector<StandinInput> &items) {
  PanelsState &s = state();
  s.script.assign(items.begin(), items.end());
  s.resume_ms = 0;
  s.script_error.clear();
}

size_t standin_script_left() { return state().script.size(); }
void standin_refuse_open(bool refuse) { state().refuse_open = refuse; }
void standin_show_after_open(bool deferred) { state().show_after_open = deferred; }
void standin_refuse_opengl_controls(int count) { s_refuse_gl_controls = count; }
bool standin_opengl_available() { return standin_gl_ready(); }
void standin_set_close_result(int result) { state().close_result = result; }
const std::string &standin_stall_reason() { return state().stall_reason; }
const std::string &standin_script_error() { return state().script_error; }

namespace {

// Relative luminance of an opaque 0xAABBGGRR colour (sRGB).
double luminance(uint32_t c) {
  auto channel = [](uint32_t v) {
    const double x = double(v & 255u) / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c >> 16);
}

}  // namespace

double standin_contrast_ratio(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

bool s_debug_palette = false;

// Every index its own hue, spread by the golden ratio, at one of three
// brightnesses, so that indices used together differ clearly: a debugging
// aid that shows which index each pixel was drawn with.
uint32_t distinct_colour(int index) {
  double h = double(uint32_t(index) * 2654435761u) / 4294967296.0 * 6.0;
  int sector = int(h) % 6;
  double f = h - double(int(h));
  const double levels[3] = {230.0, 170.0, 110.0};
  const double v = levels[uint32_t(index) % 3], lo = v * 0.25;
  double up = lo + (v - lo) * f, down = v - (v - lo) * f;
  double r, g, b;
  switch (sector) {
    case 0:
      r = v, g = up, b = lo;
      break;
    case 1:
      r = down, g = v, b = lo;
      break;
    case 2:
      r = lo, g = v, b = up;
      break;
    case 3:
      r = lo, g = down, b = v;
      break;
    case 4:
      r = up, g = lo, b = v;
      break;
    default:
      r = v, g = lo, b = down;
      break;
  }
  return rgba(int(r), int(g), int(b));
}

uint32_t grey(int level) { return rgba(level, level, level); }

// The host's own look: greys, with a faint tint for each group of button
// shades. Chosen so that every text a panel draws stands out at 4.5:1 or
// more from what it is drawn on: black text on the mid-grey background
// and on the lighter faces, the field face white under dark field text
// (and, as a disabled tab's text, on the background), the selection a
// mid blue behind dark text that still shows on the white field.
uint32_t host_colour(int index) {
  switch (index) {
    case 0:
      return grey(0);
    case 29:  // the text selection
      return rgba(112, 160, 232);
    case 4096:
      return grey(0);
    case 4097:
      return grey(255);
    case 4098:  // background
      return grey(118);
    case 4099:  // normal text
    case 4100:  // headline
      return grey(0);
    case 4101:  // info background
      return grey(200);
    case 4102:  // info text
      return grey(0);
    case 4103:  // edit background
      return grey(255);
    case 4104:  // edit text
    case 4105:  // edit selection
      return grey(0);
    case 4106:  // glint
      return grey(90);
    case 4107:  // shadow
      return grey(150);
    case 4108:  // lowered
      return grey(100);
    case 4109:  // raised
      return grey(168);
    case 4110:  // highlight
      return grey(200);
    default:
      break;
  }
  if (index >= 4111 && index <= 4134) {
    // Four groups of six shades: dark, disabled text, face, disabled
    // shadow, light, pressed.
    const int group = (index - 4111) / 6, shade = (index - 4111) % 6;
    static const int levels[6] = {80, 80, 200, 72, 240, 216};
    static const int tints[4][3] = {{-6, -2, 8}, {0, 0, 0}, {-4, 6, -4}, {8, 0, -6}};
    const int v = levels[shade];
    auto channel = [&](int c) {
      const int t = shade == 1 || shade == 3 ? 0 : tints[group][c];
      return std::min(255, std::max(0, v + t));
    };
    return rgba(channel(0), channel(1), channel(2));
  }
  // Other indices are no system colours; they keep a colour of their own.
  return distinct_colour(index);
}

}  // namespace

void standin_use_debug_palette(bool on) { s_debug_palette = on; }

uint32_t standin_palette_rgba(int index) {
  if (s_debug_palette) {
    if (index == 4098) return rgba(192, 192, 192);
    if (index == 0) return rgba(0, 0, 0);
    if (index == 4106) return rgba(200, 200, 200);
    return distinct_colour(index);
  }
  return host_colour(index);
}

namespace {

// The window around a panel: a title bar above, the host's buttons below.
const int kWindowEdge = 1, kTitleBarHeight = 16, kButtonStripHeight = 26;
const int kButtonWidth = 64, kButtonHeight = 18;

struct WindowCanvas {
  StandinPicture *picture;
  void put(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return;
    std::memcpy(&picture->rgba[(size_t(y) * size_t(picture->width) + size_t(x)) * 4], &c, 4);
  }
  void fill(int x, int y, int w, int h, uint32_t c) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) put(x + i, y + j, c);
  }
  void text(const char *s, uint32_t c, int x, int y, int max_x) {
    for (; *s && x + 5 <= max_x; ++s, x += kFontCellWidth) {
      const uint8_t *g = font_glyph(static_cast<unsigned char>(*s));
      for (int row = 0; row < kFontGlyphRows; ++row)
        for (int col = 0; col < 5; ++col)
          if (g[row] & (0x10 >> col)) put(x + col, y + row, c);
    }
  }
  void button(const char *label, int x, int y) {
    const uint32_t face = rgba(200, 200, 200), light = rgba(240, 240, 240), dark = rgba(64, 64, 64),
                   ink = rgba(0, 0, 0);
    fill(x, y, kButtonWidth, kButtonHeight, face);
    fill(x, y, kButtonWidth, 1, light);
    fill(x, y, 1, kButtonHeight, light);
    fill(x, y + kButtonHeight - 1, kButtonWidth, 1, dark);
    fill(x + kButtonWidth - 1, y, 1, kButtonHeight, dark);
    const int w = int(std::strlen(label)) * kFontCellWidth;
    text(label, ink, x + (kButtonWidth - w) / 2, y + (kButtonHeight - kFontGlyphRows) / 2,
         x + kButtonWidth);
  }
};

}  // namespace

void standin_window_origin(int *x, int *y) {
  *x = kWindowEdge;
  *y = kWindowEdge + kTitleBarHeight;
}

StandinPicture standin_window_picture(const StandinPanel &panel) {
  StandinPicture out;
  const int w = panel.raster_width, h = panel.raster_height;
  if (w <= 0 || h <= 0) return out;
  // A window is never narrower than the host's buttons.
  const int buttons = 2 * kButtonWidth + 3 * 6;
  out.width = std::max(w, buttons) + 2 * kWindowEdge;
  out.height = h + kTitleBarHeight + kButtonStripHeight + 2 * kWindowEdge;
  out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0);
  WindowCanvas canvas{&out};
  canvas.fill(0, 0, out.width, out.height, rgba(40, 40, 40));
  // The title bar, its text white on a dark slate.
  const int inner = out.width - 2 * kWindowEdge;
  canvas.fill(kWindowEdge, kWindowEdge, inner, kTitleBarHeight, rgba(44, 58, 86));
  canvas.text(panel.title.c_str(), rgba(255, 255, 255), kWindowEdge + 6,
              kWindowEdge + (kTitleBarHeight - kFontGlyphRows) / 2, kWindowEdge + inner - 4);
  int ox = 0, oy = 0;
  standin_window_origin(&ox, &oy);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out.rgba[(size_t(oy + y) * size_t(out.width) + size_t(ox)) * 4],
                &panel.raster[size_t(y) * size_t(w) * 4], size_t(w) * 4);
  // The host's buttons, right-aligned: OK, and Cancel when the panel was
  // opened with one.
  const int strip = oy + h;
  canvas.fill(kWindowEdge, strip, inner, kButtonStripHeight, rgba(150, 150, 150));
  canvas.fill(kWindowEdge, strip, inner, 1, rgba(64, 64, 64));
  const bool cancel = panel.open_flags >= 0 && (panel.open_flags & 2) != 0;
  int bx = kWindowEdge + inner - 6 - kButtonWidth;
  const int by = strip + (kButtonStripHeight - kButtonHeight) / 2;
  if (cancel) {
    canvas.button("Cancel", bx, by);
    bx -= kButtonWidth + 6;
  }
  canvas.button("OK", bx, by);
  return out;
}

bool standin_write_png(const StandinPanel *panel, const std::string &path) {
  std::string error;
  return standin_write_png(panel, path, error);
}

// Encodes the panel's window picture into the stream; false when libpng
// gave up.
static bool encode_panel_png(const StandinPanel *panel, FILE *f) {
  const StandinPicture window = standin_window_picture(*panel);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, standin_png_error,
                                            standin_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(window.width), png_uint_32(window.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < window.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&window.rgba[size_t(y) * size_t(window.width) * 4]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool standin_write_png(const StandinPanel *panel, const std::string &path, std::string &error) {
  if (!panel || panel->raster_width <= 0 || panel->raster_height <= 0) {
    error = "cannot write " + path + ": the panel has no picture";
    return false;
  }
  // Written beside and put in place once whole; the output's destructor
  // drops what a failed write left.
  OutputFile output(path);
  if (!output.open(error)) return false;
  if (!encode_panel_png(panel, output.stream())) {
    error = png_failure(path, output.stream());
    return false;
  }
  return output.commit(error);
}
