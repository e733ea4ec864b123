// The stand-in's panel services as a module calls them: value records of
// every type, panel attributes by the host's conventions, the descriptors
// it keeps, native controls picked by the script by their draw mode, and
// panels shown during or after open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/panels/panel_services.h"

namespace {

class PanelServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_panels_reset();
    services = standin_panel_services();
  }
  void TearDown() override { standin_panels_reset(); }
  LWPanelServices *services = nullptr;
};

struct Calls {
  int opened = 0, draws = 0, events = 0, buttons = 0, counts = 0;
  std::vector<std::string> names = {"red", "green", "blue"};
};

int count_items(void *ud) {
  Calls *calls = static_cast<Calls *>(ud);
  ++calls->counts;
  return int(calls->names.size());
}
const char *item_name(void *ud, int i) {
  return static_cast<Calls *>(ud)->names[size_t(i)].c_str();
}
void on_open(LWPanelID, void *ud) { ++static_cast<Calls *>(ud)->opened; }
void on_draw(LWPanelID, void *ud, int) { ++static_cast<Calls *>(ud)->draws; }
void on_button(LWPanelID, void *ud, int, int, int) { ++static_cast<Calls *>(ud)->buttons; }
void on_event(LWPanelControl *, void *ud) { ++static_cast<Calls *>(ud)->events; }

LWPanelValue int_value(intptr_t v) {
  LWPanelValue value;
  std::memset(&value, 0, sizeof value);
  value.integer.type = LWVALUE_INT;
  value.integer.value = v;
  return value;
}

void set_int(LWPanelControl *c, int attribute, intptr_t v) {
  LWPanelValue value = int_value(v);
  c->set(c, attribute, &value);
}

intptr_t get_int(LWPanelControl *c, int attribute) {
  LWPanelValue value = int_value(0);
  c->get(c, attribute, &value);
  return value.integer.value;
}

// The panel set calls of the user data and the callbacks pass a pointer
// to a variable that holds the value.
template <class T>
void set_held(LWPanelServices *services, LWPanelID panel, int attribute, T value) {
  services->set(panel, attribute, &value);
}

LWPanelControl *add(LWPanelServices *services, LWPanelID panel, const char *type,
                    const LWPanelControlDesc &desc, const char *label = "") {
  LWPanelControlDesc copy = desc;
  return services->add_control(panel, const_cast<char *>(type), &copy, const_cast<char *>(label));
}

LWPanelID create(LWPanelServices *services, const char *title) {
  return services->create(const_cast<char *>(title), services);
}

TEST_F(PanelServicesTest, ValueRecordsCarryTextsDoublesAndIntegers) {
  LWPanelID panel = create(services, "values");
  const char *lines[] = {"one", nullptr};
  LWPanelControlDesc desc;
  desc.text = LWTextDesc{LWDESC_TEXT, lines};
  LWPanelControl *c = add(services, panel, LWCTL_TEXT_NAME, desc, "Label");
  ASSERT_NE(c, nullptr);

  // A text set names the size of its buffer: the text ends at its zero,
  // or at the end of the buffer when it has none there.
  char text[] = "abc\0def";
  LWPanelValue v;
  v.text = LWValueText{LWVALUE_TEXT, text, int32_t(sizeof text)};
  c->set(c, LWCTL_VALUE, &v);
  char buffer[3] = {'x', 'x', 'x'};
  v.text = LWValueText{LWVALUE_TEXT, buffer, 3};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_STREQ(buffer, "ab") << "cut to the buffer, terminated";
  char wide[16];
  v.text = LWValueText{LWVALUE_TEXT, wide, 16};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_STREQ(wide, "abc");
  char unterminated[2] = {'x', 'y'};
  v.text = LWValueText{LWVALUE_TEXT, unterminated, 2};
  c->set(c, LWCTL_VALUE, &v);
  v.text = LWValueText{LWVALUE_TEXT, wide, 16};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_STREQ(wide, "xy");

  v.real = LWValueFloat{LWVALUE_FLOAT, 2.75, 0.0};
  c->set(c, LWCTL_VALUE, &v);
  v.real = LWValueFloat{LWVALUE_FLOAT, 0.0, 0.0};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_EQ(v.real.value, 2.75);

  set_int(c, LWCTL_VALUE, 41);
  EXPECT_EQ(get_int(c, LWCTL_VALUE), 41);
  // The label comes before the hot area, which lies inside the control.
  EXPECT_EQ(get_int(c, LWCTL_LABEL_WIDTH), 5 * 6);
  EXPECT_EQ(get_int(c, LWCTL_HOT_X), get_int(c, LWCTL_X));
  EXPECT_EQ(get_int(c, LWCTL_HOT_WIDTH), get_int(c, LWCTL_WIDTH));
}

// Attribute 20 hands out the display record, whose second field is the
// window; the version is the panel API's; user data and callbacks are read
// through the pointer given; TO_FRONT takes a pointer to an int.
TEST_F(PanelServicesTest, PanelAttributesPassAsTheHostsSdkPassesThem) {
  Calls calls;
  LWPanelID panel = create(services, "attributes");
  StandinPanel *sp = standin_panel(panel);
  LWPanelHostDisplay *display = nullptr;
  services->get(panel, LWPAN_HOST_DISPLAY, &display);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(reinterpret_cast<intptr_t>(display->window), sp->window);
  EXPECT_NE(display->instance, nullptr);
  int version = 0;
  services->get(panel, LWPAN_VERSION, &version);
  EXPECT_EQ(version, LWPANEL_API_VERSION);

  set_held<void *>(services, panel, LWPAN_USER_DATA, &calls);
  set_held<LWPanelHookFunc>(services, panel, LWPAN_OPEN_FUNC, on_open);
  EXPECT_EQ(sp->user_data, &calls);
  EXPECT_EQ(sp->open_cb, &on_open);
  void *read_back = nullptr;
  services->get(panel, LWPAN_USER_DATA, &read_back);
  EXPECT_EQ(read_back, &calls);
  ASSERT_EQ(services->open(panel, LWPAN_OPEN_FLAGS), 1);
  EXPECT_EQ(calls.opened, 1);

  sp->attribute_23 = 5;
  int front = 0;
  services->set(panel, LWPAN_TO_FRONT, &front);
  EXPECT_EQ(sp->attribute_23, 0);
}

TEST_F(PanelServicesTest, AreasNeedTheAreaKindAndControlsAreWalkedInOrder) {
  LWPanelID panel = create(services, "areas");
  LWPanelControlDesc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.area = LWAreaDesc{LWVALUE_RANGE, 1, 1};
  EXPECT_EQ(add(services, panel, LWCTL_AREA_NAME, desc), nullptr) << "a range is no area";
  EXPECT_EQ(add(services, panel, LWCTL_OPENGL_NAME, desc), nullptr);
  desc.area = LWAreaDesc{LWDESC_AREA, 1, 1};
  LWPanelControl *area = add(services, panel, LWCTL_AREA_NAME, desc);
  desc.area = LWAreaDesc{LWDESC_AREA, 40, 30};
  LWPanelControl *gl = add(services, panel, LWCTL_OPENGL_NAME, desc);
  ASSERT_NE(area, nullptr);
  ASSERT_NE(gl, nullptr);
  EXPECT_EQ(reinterpret_cast<StandinControl *>(gl)->desc.height, 30);
  EXPECT_EQ(services->next_control(panel, nullptr), area);
  EXPECT_EQ(services->next_control(panel, area), gl);
  EXPECT_EQ(services->next_control(panel, gl), nullptr);
}

TEST_F(PanelServicesTest, DescriptorsAreKeptAndAWrongKindIsRefused) {
  Calls calls;
  LWPanelID panel = create(services, "lists");
  set_held<void *>(services, panel, LWPAN_USER_DATA, &calls);
  set_held<LWPanelMouseFunc>(services, panel, LWPAN_MOUSE_BUTTON_FUNC, on_button);
  LWPanelControlDesc list;
  list.list_box = LWListBoxDesc{LWDESC_LIST, 100, 3, 0, count_items, item_name};
  LWPanelControl *c = add(services, panel, LWCTL_LIST_BOX_NAME, list, "Lights");
  ASSERT_NE(c, nullptr);
  LWPanelControlDesc wrong;
  wrong.area = LWAreaDesc{LWDESC_AREA, 100, 3};
  EXPECT_EQ(add(services, panel, LWCTL_LIST_BOX_NAME, wrong), nullptr);
  char popup[] = LWCTL_POPUP_NAME, no_label[] = "";
  EXPECT_EQ(services->add_control(panel, popup, nullptr, no_label), nullptr);

  // Until its user data is set the host asks the list for nothing.
  c->draw(c, LWCTL_DRAW_NORMAL);
  EXPECT_EQ(calls.counts, 0);
  set_int(c, LWCTL_USER_DATA, reinterpret_cast<intptr_t>(&calls));
  set_int(c, LWCTL_EVENT_FUNC, reinterpret_cast<intptr_t>(&on_event));
  StandinControl *sc = reinterpret_cast<StandinControl *>(c);
  EXPECT_EQ(sc->count_cb, &count_items);
  EXPECT_EQ(sc->name_cb, &item_name);
  ASSERT_EQ(services->open(panel, LWPAN_OPEN_FLAGS), 1);
  // A control takes input once the module had it drawn.
  c->draw(c, LWCTL_DRAW_NORMAL);

  using namespace standin_input;
  const int row2_y = sc->y + 26 + 1 + 2 * 10 + 3;
  standin_set_script({down(sc->x + 20, row2_y), up(sc->x + 20, row2_y)});
  services->handle(panel, LWPAN_HANDLE_PENDING);
  services->handle(panel, LWPAN_HANDLE_PENDING);
  EXPECT_GT(calls.counts, 0);
  EXPECT_EQ(get_int(c, LWCTL_VALUE), 2);
  EXPECT_EQ(get_int(c, LWCTL_MOUSE_X), 20);
  EXPECT_EQ(calls.events, 1);
  EXPECT_EQ(calls.buttons, 0) << "the host keeps presses on its own controls";

  // Ghosted, the list takes the press and does nothing; erased, it is not
  // there and the press reaches the panel.
  c->draw(c, LWCTL_DRAW_GHOSTED);
  standin_set_script({down(sc->x + 20, row2_y - 10), up(sc->x + 20, row2_y - 10)});
  services->handle(panel, LWPAN_HANDLE_PENDING);
  services->handle(panel, LWPAN_HANDLE_PENDING);
  EXPECT_EQ(get_int(c, LWCTL_VALUE), 2);
  EXPECT_EQ(calls.events, 1);
  EXPECT_EQ(calls.buttons, 0);
  c->draw(c, LWCTL_DRAW_ERASE);
  standin_set_script({down(sc->x + 20, row2_y - 10)});
  services->handle(panel, LWPAN_HANDLE_PENDING);
  EXPECT_EQ(calls.buttons, 1);
  EXPECT_EQ(calls.events, 1);
}

TEST_F(PanelServicesTest, APanelIsShownDuringOpenOrAtTheNextHandleCall) {
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred);
    standin_panels_reset();
    standin_show_after_open(deferred);
    Calls calls;
    LWPanelID panel = create(services, "shown");
    set_held<void *>(services, panel, LWPAN_USER_DATA, &calls);
    set_held<LWPanelHookFunc>(services, panel, LWPAN_OPEN_FUNC, on_open);
    set_held<LWPanelDrawFunc>(services, panel, LWPAN_DRAW_FUNC, on_draw);
    EXPECT_EQ(services->open(panel, LWPAN_OPEN_FLAGS), 1);
    EXPECT_EQ(calls.opened, deferred ? 0 : 1);
    EXPECT_EQ(calls.draws, deferred ? 0 : 1);
    services->draw(panel, LWPAN_DRAW_UPDATE);
    EXPECT_EQ(calls.draws, deferred ? 0 : 2) << "a panel not yet shown is not drawn";
    services->handle(panel, LWPAN_HANDLE_PENDING);
    EXPECT_EQ(calls.opened, 1);
    EXPECT_GE(calls.draws, 1);
    services->destroy(panel);
  }
}

}  // namespace

namespace {

double luminance(uint32_t rgba) {
  return 0.299 * double(rgba & 255) + 0.587 * double((rgba >> 8) & 255) +
         0.114 * double((rgba >> 16) & 255);
}

}  // namespace

// A text field's number is drawn on the field's face (4103) or on the
// selection (29): in the field's ink (4105) or, read-only, in 4106. Each
// must stand out clearly from what it lies on; a read-only number once
// vanished into the face.
TEST(StandinPalette, InksDrawnOnAFieldStandOutFromIt) {
  const struct { int ink, face; } pairs[] = {{4105, 4103}, {4106, 4103}, {4105, 29}, {4106, 29}};
  for (const auto &p : pairs) {
    const double d =
        luminance(standin_palette_rgba(p.ink)) - luminance(standin_palette_rgba(p.face));
    EXPECT_GE(d < 0 ? -d : d, 30.0) << "ink " << p.ink << " on " << p.face;
  }
}

namespace {

// The host's look: the palette's text pairs, the contrast every text pixel
// is weighed by, and the window drawn around a panel's picture.
class PanelLookTest : public PanelServicesTest {
 protected:
  StandinPanel *opened(const char *title, int flags) {
    LWPanelID panel = create(services, title);
    int w = 120, h = 40;
    services->set(panel, LWPAN_WIDTH, &w);
    services->set(panel, LWPAN_HEIGHT, &h);
    EXPECT_EQ(services->open(panel, flags), 1);
    return standin_panel(panel);
  }
  void text(StandinPanel *p, int colour, const char *s) {
    services->draw_funcs->draw_text(p, const_cast<char *>(s), colour, 4, 4);
  }
};

TEST_F(PanelLookTest, EveryTextPairOfTheHostsPaletteReadsAtFourAndAHalfToOne) {
  // Each pair a panel of the module draws: text index over surface index.
  const int pairs[][2] = {{4099, 4098}, {4099, 4109}, {4099, 4110}, {4100, 4098}, {4100, 4107},
                          {4103, 4098}, {4104, 4098}, {4104, 4107}, {4105, 4098}, {4105, 4103},
                          {4105, 29},   {4106, 4103}, {4109, 0},    {4099, 4113}, {4099, 4116},
                          {4099, 4119}, {4099, 4122}, {4099, 4125}, {4099, 4128}, {4099, 4131},
                          {4099, 4134}, {4112, 4113}, {4114, 4113}, {4112, 4116}, {4114, 4116},
                          {4124, 4125}, {4126, 4125}, {4130, 4131}, {4132, 4131}};
  for (const auto &pair : pairs)
    EXPECT_GE(standin_contrast_ratio(standin_palette_rgba(pair[0]), standin_palette_rgba(pair[1])),
              4.5)
        << pair[0] << " over " << pair[1];
  // The selection shows on the field it marks.
  EXPECT_GE(standin_contrast_ratio(standin_palette_rgba(29), standin_palette_rgba(4103)), 2.0);
  // The debug palette tells the indices apart instead.
  standin_use_debug_palette(true);
  EXPECT_NE(standin_palette_rgba(4099), standin_palette_rgba(4104));
  standin_use_debug_palette(false);
  EXPECT_EQ(standin_palette_rgba(4099), standin_palette_rgba(4104));
}

TEST_F(PanelLookTest, TheLowestTextContrastIsKeptWithWhereItWas) {
  StandinPanel *p = opened("contrast", LWPAN_OPEN_FLAGS);
  text(p, 4099, "Wind");
  EXPECT_NEAR(p->lowest_text_contrast,
              standin_contrast_ratio(standin_palette_rgba(4099), standin_palette_rgba(4098)), 1e-9);
  // Text over text counts against the surface under both, not the first.
  text(p, 4105, "Wind");
  EXPECT_GE(p->lowest_text_contrast, 4.5);
  // Text in the background's own colour cannot be read.
  text(p, 4098, "gone");
  EXPECT_DOUBLE_EQ(p->lowest_text_contrast, 1.0);
  EXPECT_NE(p->lowest_text_contrast_at.find("over #767676"), std::string::npos)
      << p->lowest_text_contrast_at;
}

TEST_F(PanelLookTest, ThePictureIsTheWindowWithItsTitleAndTheHostsButtons) {
  int ox = 0, oy = 0;
  standin_window_origin(&ox, &oy);
  struct Case {
    int flags;
    bool cancel;
  } cases[] = {{LWPAN_OPEN_FLAGS, false}, {LWPAN_OPEN_FLAGS | 2, true}};
  for (const Case &c : cases) {
    StandinPanel *p = opened("Air", c.flags);
    const StandinPicture window = standin_window_picture(*p);
    ASSERT_GE(window.width, p->raster_width + 2 * ox);
    ASSERT_GT(window.height, p->raster_height + oy);
    auto at = [&](int x, int y) {
      uint32_t v;
      std::memcpy(&v, &window.rgba[(size_t(y) * size_t(window.width) + size_t(x)) * 4], 4);
      return v;
    };
    // The panel's raster lies at the origin.
    EXPECT_EQ(at(ox + 5, oy + 5), p->pixel(5, 5));
    // The title's first letter is white on the title bar.
    int white = 0;
    for (int y = 0; y < oy; ++y)
      for (int x = 0; x < 20; ++x) white += at(x, y) == 0xffffffffu;
    EXPECT_GT(white, 5);
    // OK always; Cancel only for a panel opened with one: count the
    // button faces along the strip.
    int faces = 0;
    const int y = oy + p->raster_height + 6;
    for (int x = 1; x < window.width; ++x)
      faces += at(x, y) == 0xffc8c8c8u && at(x - 1, y) != 0xffc8c8c8u;
    EXPECT_EQ(faces >= 2, c.cancel) << "flags " << c.flags;
    EXPECT_GE(faces, 1);
    services->close(p);
  }
}

}  // namespace
