// The stand-in's panel services as a module calls them: value records of
// every type, the descriptors it keeps, native controls picked by the
// script by their draw mode, and panels shown during or after open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/panel_services.h"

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
  int opened = 0, draws = 0, events = 0, buttons = 0;
  std::vector<std::string> names = {"red", "green", "blue"};
};

int count_items(void *ud) { return int(static_cast<Calls *>(ud)->names.size()); }
const char *item_name(void *ud, int i) {
  return static_cast<Calls *>(ud)->names[size_t(i)].c_str();
}
void on_open(LWPanelID, void *ud) { ++static_cast<Calls *>(ud)->opened; }
void on_draw(LWPanelID, void *ud, int) { ++static_cast<Calls *>(ud)->draws; }
void on_button(LWPanelID, void *ud, int, int, int) { ++static_cast<Calls *>(ud)->buttons; }
void on_event(LWPanelControl *, void *ud) { ++static_cast<Calls *>(ud)->events; }

void set_int(LWPanelControl *c, int attribute, intptr_t v) {
  LWPanelValue value{LWVALUE_INT, v, 0, 0.0};
  c->set(c, attribute, &value);
}

TEST_F(PanelServicesTest, ValueRecordsCarryTextsDoublesAndIntegers) {
  LWPanelID panel = services->create("values", services);
  const char *lines[] = {"one", nullptr};
  LWTextDesc desc{LWDESC_TEXT, lines};
  LWPanelControl *c = services->add_control(panel, LWCTL_TEXT_NAME, &desc, "");
  ASSERT_NE(c, nullptr);

  const char text[] = "abcdef";
  LWPanelValue v{LWVALUE_TEXT, reinterpret_cast<intptr_t>(text), 3, 0.0};
  c->set(c, LWCTL_VALUE, &v);  // the length counts, not the terminator
  char buffer[3] = {'x', 'x', 'x'};
  v = LWPanelValue{LWVALUE_TEXT, reinterpret_cast<intptr_t>(buffer), 3, 0.0};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_STREQ(buffer, "ab") << "cut to the buffer, terminated";
  char wide[16];
  v = LWPanelValue{LWVALUE_TEXT, reinterpret_cast<intptr_t>(wide), 16, 0.0};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_STREQ(wide, "abc");

  v = LWPanelValue{LWVALUE_FLOAT, 0, 0, 2.75};
  c->set(c, LWCTL_VALUE, &v);
  v = LWPanelValue{LWVALUE_FLOAT, 0, 0, 0.0};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_EQ(v.number, 2.75);

  set_int(c, LWCTL_VALUE, 41);
  set_int(c, LWCTL_ATTR_7, 9);
  v = LWPanelValue{LWVALUE_INT, 0, 0, 0.0};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_EQ(v.value, 41);
  c->get(c, LWCTL_ATTR_7, &v);
  EXPECT_EQ(v.value, 9);
  c->get(c, LWCTL_COUNT, &v);
  EXPECT_EQ(v.value, 1);
}

TEST_F(PanelServicesTest, DescriptorsAreKeptAndAWrongKindIsRefused) {
  Calls calls;
  LWPanelID panel = services->create("lists", services);
  services->set(panel, LWPAN_USER_DATA, &calls);
  services->set(panel, LWPAN_MOUSE_BUTTON_FUNC, reinterpret_cast<void *>(&on_button));
  LWListBoxDesc list{LWDESC_LIST, 100, 3, 0, count_items, item_name};
  LWPanelControl *c = services->add_control(panel, LWCTL_LIST_BOX_NAME, &list, "Lights");
  ASSERT_NE(c, nullptr);
  LWPanelControlDesc wrong{LWDESC_AREA, 100, 3};
  EXPECT_EQ(services->add_control(panel, LWCTL_LIST_BOX_NAME, &wrong, ""), nullptr);
  EXPECT_EQ(services->add_control(panel, LWCTL_POPUP_NAME, nullptr, ""), nullptr);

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
  LWPanelValue v{LWVALUE_INT, 0, 0, 0.0};
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_EQ(v.value, 2);
  EXPECT_EQ(calls.events, 1);
  EXPECT_EQ(calls.buttons, 0) << "the host keeps presses on its own controls";

  // Ghosted, the list takes the press and does nothing; erased, it is not
  // there and the press reaches the panel.
  c->draw(c, LWCTL_DRAW_GHOSTED);
  standin_set_script({down(sc->x + 20, row2_y - 10), up(sc->x + 20, row2_y - 10)});
  services->handle(panel, LWPAN_HANDLE_PENDING);
  services->handle(panel, LWPAN_HANDLE_PENDING);
  c->get(c, LWCTL_VALUE, &v);
  EXPECT_EQ(v.value, 2);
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
    LWPanelID panel = services->create("shown", services);
    services->set(panel, LWPAN_USER_DATA, &calls);
    services->set(panel, LWPAN_OPEN_FUNC, reinterpret_cast<void *>(&on_open));
    services->set(panel, LWPAN_DRAW_FUNC, reinterpret_cast<void *>(&on_draw));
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
