#include "tests/toolkit/harness/panel_harness.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "host/platform/message_loop.h"

namespace {

// Tells for which types on_event may read b as the address of a Point. For other types b can be a
// plain number, as the code sent with EV_NOTIFY is, and must not be followed. The range test
// covers whatever codes lie between the first double-click and the last release.
bool records_point(uint32_t type) {
  return type == EV_MOUSE_MOVE || type == EV_MOUSE_BUTTON ||
         (type >= EV_DOUBLE_CLICK_A && type <= EV_RELEASE_AB);
}

StandinHost *g_host = nullptr;

}  // namespace

StandinHost &test_host() {
  if (!g_host) g_host = new StandinHost;
  return *g_host;
}

void *test_global_lookup(const char *name, int use) { return test_host().global_func()(name, use); }

// Deletes the old host, so a reference kept from an earlier test_host() call dangles after this
// and must be fetched again. The first call finds a null pointer, which delete accepts.
void reset_panel_world() {
  delete g_host;
  g_host = nullptr;
  test_host();
  standin_panels_reset();
  standin_timers_reset();
  standin_set_idle_limit(60000);
  pump_events(0);
  reset_control_globals();
  escape_flag = 0;
}

Probe::Probe(Control *parent, const Rect &r, const char *n) : Control(parent), name(n) {
  set_rect(r);
  seen.clear();
}

// Records the event before the base class handles it and calls on_any after that, so a hook finds
// its own event already in seen. A hook that throws leaves before the switch, and the event then
// neither paints nor changes the capture.
int32_t Probe::on_event(uint32_t type, EventArg a, EventArg b) {
  SeenEvent e{type, a, b, Point{0, 0}};
  // Copies the point, so seen stays readable whatever becomes of the sender's Point.
  if (records_point(type) && b) e.point = *reinterpret_cast<const Point *>(b);
  seen.push_back(e);
  int32_t result = Control::on_event(type, a, b);
  if (on_any) on_any(*this, type, a, b);
  switch (type) {
    case EV_PAINT:
      // Rect corners are inclusive and painting is local: a field at Rect(10, 10, 49, 29) is 40 by
      // 20 and is filled from (0, 0) to (39, 19).
      if (paint_colour) draw_box(Rect(0, 0, rect_.width() - 1, rect_.height() - 1), paint_colour);
      if (paint) paint(*this);
      return result + 1;
    case EV_MOUSE_BUTTON:
      return take_raw_button ? 1 : result;
    case EV_PRESS_A:
      if (capture_on_press) set_capture(this);
      return result + 1;
    case EV_RELEASE_A:
      if (capture_on_press) release_capture(this);
      return result + 1;
    default:
      return result;
  }
}

int32_t Probe::on_key(int32_t k) {
  ++key_hook_calls;
  return Control::on_key(k);
}

int32_t Probe::on_key_up(int32_t k) {
  ++key_up_hook_calls;
  return Control::on_key_up(k);
}

int Probe::count(uint32_t type) const {
  int n = 0;
  for (const SeenEvent &e : seen) n += e.type == type;
  return n;
}

std::vector<uint32_t> Probe::types() const {
  std::vector<uint32_t> out;
  for (const SeenEvent &e : seen) out.push_back(e.type);
  return out;
}

std::vector<uint32_t> Probe::input_types() const {
  std::vector<uint32_t> out;
  for (const SeenEvent &e : seen)
    if (e.type != EV_PAINT && e.type != EV_REDRAW && e.type != EV_HIDDEN_CHANGED &&
        e.type != EV_PARENT_HIDDEN_CHANGED)
      out.push_back(e.type);
  return out;
}

TestPanel::TestPanel(HostGlobalFunc lookup) : Panel(lookup) {}

// Records before Panel handles the event, so notices_at_close counts just the notices that came
// ahead of OK or cancel. After three notices and then OK it is 3, and later ones start at index 3.
int32_t TestPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_NOTIFY) notices.push_back(Notice{reinterpret_cast<Control *>(a), uint32_t(b)});
  if (type >= EV_PANEL_OK && type <= EV_PANEL_CLOSED) panel_events.push_back(type);
  if (type == EV_PANEL_OK || type == EV_PANEL_CANCEL) notices_at_close = notices.size();
  return Panel::on_event(type, a, b);
}

// Notices and panel events stay in the caller's panel; only the result and the raster with its
// size are copied.
PanelRunResult run_to_ok(TestPanel &panel, std::vector<StandinInput> script) {
  script.push_back(standin_input::host_ok());
  standin_set_script(script);
  PanelRunResult r;
  r.result = panel.run();
  if (StandinPanel *host = standin_panel(panel.host_panel())) {
    r.picture.raster = host->raster;
    r.picture.raster_width = host->raster_width;
    r.picture.raster_height = host->raster_height;
  }
  return r;
}

PanelRunResult run_panel(const std::function<void(TestPanel &)> &build,
                         const std::vector<StandinInput> &script, int width, int height) {
  return run_panel_late_script(
      build, [&] { return script; }, width, height);
}

PanelRunResult run_panel_late_script(const std::function<void(TestPanel &)> &build,
                                     const std::function<std::vector<StandinInput>()> &script,
                                     int width, int height) {
  PanelRunResult out;
  {
    TestPanel panel(test_global_lookup);
    panel.set_rect(Rect(0, 0, width - 1, height - 1));
    if (build) build(panel);
    StandinPanel *host = standin_panel(panel.host_panel());
    if (host) host->draw_log.clear();
    // The script is made here, after build, so its function can use points that build stored in
    // captured variables.
    standin_set_script(script());
    out.result = panel.run();
    out.notices = panel.notices;
    out.panel_events = panel.panel_events;
    out.notices_at_close = panel.notices_at_close;
    if (host) {
      out.draw_log = host->draw_log;
      out.picture.raster = host->raster;
      out.picture.raster_width = host->raster_width;
      out.picture.raster_height = host->raster_height;
      out.picture.open = host->open;
      out.picture.result = host->result;
    }
    out.stall = standin_stall_reason();
  }
  return out;
}

std::vector<StandinInput> click(int x, int y) {
  return {standin_input::down(x, y), standin_input::up(x, y)};
}

std::vector<StandinInput> key(int k) {
  return {standin_input::key_down(k), standin_input::key_up(k)};
}

std::vector<StandinInput> operator+(std::vector<StandinInput> a,
                                    const std::vector<StandinInput> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace {

// Cuts the file name and then the harness directory from this source's path, which leaves
// tests/toolkit. Moving this file to another depth would move the golden directory with it.
std::string golden_dir() {
  std::string here = __FILE__;  // .../tests/toolkit/harness/panel_harness.cpp
  here = here.substr(0, here.rfind('/'));
  return here.substr(0, here.rfind('/')) + "/golden/";
}

bool read_rgba_png(const std::string &path, int *w, int *h, std::vector<uint8_t> *rgba) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: at four bytes
  // a pixel a 2 x 2 picture needs 16.
  img.format = PNG_FORMAT_RGBA;
  rgba->resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgba->data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  *w = int(img.width);
  *h = int(img.height);
  return true;
}

}  // namespace

std::string compare_with_golden(const StandinPanel &picture, const std::string &name) {
  const std::string golden = golden_dir() + name + ".png";
  // Every golden picture is also held to the legibility rule: each text
  // pixel at 4.5:1 or more against what it was drawn on.
  if (picture.lowest_text_contrast < 4.5) {
    char why[96];
    std::snprintf(why, sizeof why, "text contrast %.2f:1 (under 4.5:1), ",
                  picture.lowest_text_contrast);
    return name + ": " + why + picture.lowest_text_contrast_at;
  }
  const char *update = std::getenv("OSMIRA_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    if (!standin_write_png(&picture, golden)) return "cannot write " + golden;
    return "";
  }
  int w = 0, h = 0;
  std::vector<uint8_t> want;
  const bool have = read_rgba_png(golden, &w, &h, &want);
  const StandinPicture window = standin_window_picture(picture);
  // The match is exact, byte for byte, with no tolerance. A file that is missing and one that
  // fails to decode both leave have false.
  if (have && w == window.width && h == window.height && want == window.rgba) return "";
  const std::string fresh = golden_dir() + name + ".new.png";
  standin_write_png(&picture, fresh);
  return (have ? "the picture differs from " : "no golden picture ") + golden +
         "; the new one is " + fresh;
}
