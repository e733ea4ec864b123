// The panel rows: each edits its bound variable and tells its listener as
// its family does; group rows carry their caption cells.
#include <cstring>

#include "panels/button_row.h"
#include "panels/choice_row.h"
#include "panels/colour_row.h"
#include "panels/file_row.h"
#include "panels/group_row.h"
#include "panels/number_row.h"
#include "panels/text_row.h"
#include "panels/toggle_row.h"
#include "tests/panels/panel_fixture.h"

namespace {

using RowsTest = PanelRowsTest;

TEST_F(RowsTest, ToggleFlipsBitZeroAndItsCaptionAndTellsNobody) {
  int flag = 2;  // only bit 0 counts
  ToggleRow *row = place(new ToggleRow(grid));
  row->bind(&flag);
  EXPECT_STREQ(row->button()->label1.text(), "Off");
  run({});  // the first paint gives the button the row inset by a pixel
  EXPECT_EQ(row->button()->rect(), Rect(1, 1, row->rect().width() - 2, row->rect().height() - 2));
  EXPECT_FALSE(row->button()->is_hidden());

  run(click_on(row->button()));
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(row->button()->label1.text(), "On");
  run(click_on(row->button()));
  EXPECT_EQ(flag, 0);
  EXPECT_STREQ(row->button()->label1.text(), "Off");
  EXPECT_TRUE(changes().empty());

  ToggleRow unbound(grid);
  unbound.toggle();  // nothing to store
  EXPECT_EQ(flag, 0);
}

TEST_F(RowsTest, ButtonReportsItsTargetAndTakesTheWholeRow) {
  ButtonRow *row = place(new ButtonRow(grid));
  row->button()->label1.assign("Apply");
  static int target;
  row->set_target(&target);
  EXPECT_EQ(row->button()->rect(), Rect(0, 0, row->rect().width() - 1, row->rect().height() - 1));
  run(click_on(row->button()));
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&target)});
}

TEST_F(RowsTest, ChoiceStoresTheItemDataOfANewPickOnly) {
  ChoiceRow *row = place(new ChoiceRow(grid));
  const int data[3] = {10, 20, 10};  // the first match wins
  for (int i = 0; i < 3; ++i) {
    row->popup()->add_item(i == 1 ? "Twenty" : "Ten");
    row->popup()->set_item_data(i, data[i]);
  }
  int value = 7;  // carried by no entry
  row->bind(&value);
  EXPECT_EQ(row->remembered_index(), 3);
  EXPECT_TRUE(row->is_enabled());
  value = 10;
  row->bind(&value);
  EXPECT_EQ(row->remembered_index(), 0);

  run(choose_entry(row->popup(), 1));
  EXPECT_EQ(value, 20);
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&value)});
  run(choose_entry(row->popup(), 1));  // the entry already shown
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(row->popup()->selection(), 1);

  row->bind(nullptr);
  EXPECT_FALSE(row->is_enabled());
  EXPECT_EQ(row->popup()->selection(), -1);
}

TEST_F(RowsTest, TextIsStoredOnFocusLossAfterAChangeEvenUnbound) {
  TextString name("Swell");
  TextRow *row = place(new TextRow(grid));
  ButtonRow *other = place(new ButtonRow(grid), "Other");
  other->set_listener(nullptr);
  row->bind(&name);
  EXPECT_STREQ(row->edit()->text(), "Swell");

  run(click_on(row->edit()) + click_on(other->button()));
  EXPECT_TRUE(changes().empty()) << "no change, nothing sent";

  run(click_on(row->edit()) + type("s 2") + click_on(other->button()));
  EXPECT_STREQ(name.text(), "s 2") << "the click selected all; typing replaced it";
  EXPECT_STREQ(row->text(), "s 2");
  std::vector<EventArg> sent = changes();
  EXPECT_EQ(sent, std::vector<EventArg>{arg(&name)});

  // An empty or blank name is refused: the row keeps and shows the old one.
  for (const char *blank : {"", "   "}) {
    run(click_on(row->edit()) + key(KEY_BACKSPACE) + type(blank) + click_on(other->button()));
    EXPECT_STREQ(name.text(), "s 2") << '"' << blank << '"';
    EXPECT_STREQ(row->edit()->text(), "s 2") << '"' << blank << '"';
    EXPECT_STREQ(row->text(), "s 2");
    EXPECT_TRUE(changes().empty()) << '"' << blank << '"';
  }

  // An empty or blank name is refused: the row keeps and shows the old one.
  for (const char *blank : {"", "   "}) {
    run(click_on(row->edit()) + key(KEY_BACKSPACE) + type(blank) + click_on(other->button()));
    EXPECT_STREQ(name.text(), "s 2") << '"' << blank << '"';
    EXPECT_STREQ(row->edit()->text(), "s 2") << '"' << blank << '"';
    EXPECT_STREQ(row->text(), "s 2");
    EXPECT_TRUE(changes().empty()) << '"' << blank << '"';
  }

  row->bind(nullptr);
  EXPECT_FALSE(row->is_enabled());
  row->set_enabled(1);  // an unbound row that is edited still reports, with none
  run(click_on(row->edit()) + type("x") + click_on(other->button()));
  EXPECT_EQ(changes(), std::vector<EventArg>{0});
  EXPECT_STREQ(name.text(), "s 2");
}

class FileRowTest : public PanelRowsTest {
 protected:
  void SetUp() override {
    PanelRowsTest::SetUp();
    row = place(new FileRow(grid));
    other = place(new ButtonRow(grid), "Other");
    other->set_listener(nullptr);
    row->bind(&file);
    test_host().directories["Content"] = "/content";
  }
  TextString file{"old.lwc"};
  FileRow *row = nullptr;
  ButtonRow *other = nullptr;
};

TEST_F(FileRowTest, AChosenFileIsStoredAsAFullPathInTheContentDirectory) {
  row->set_filter("*.lwc");
  int seven = 7;
  panel_services->set(panel->host_panel(), LWPAN_TO_FRONT, &seven);
  test_host().file_answers = {"clouds/../shapes/./tall.lwc"};
  run(click_on(row->button()));
  EXPECT_STREQ(file.text(), "/content/shapes/tall.lwc");
  EXPECT_STREQ(row->edit()->text(), "/content/shapes/tall.lwc");
  EXPECT_STREQ(row->text(), "/content/shapes/tall.lwc");
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&file)});
  EXPECT_EQ(test_host().file_requests, std::vector<std::string>{"Select"});
  EXPECT_EQ(picture().attribute_23, 0);

  // A cancelled request changes nothing.
  run(click_on(row->button()));
  EXPECT_STREQ(file.text(), "/content/shapes/tall.lwc");
  EXPECT_TRUE(changes().empty());
}

TEST_F(FileRowTest, TheRequestersBuffersHoldTheLengthPassedWithThem) {
  // The longest name the buffers take fits with its zero; a longer one is
  // refused by the requester and nothing changes.
  test_host().directories.clear();
  const std::string longest = "/" + std::string(kMaxPathBytes - 2, 'a');
  test_host().file_answers = {longest, longest + "b"};
  run(click_on(row->button()));
  EXPECT_EQ(std::string(file.text()), longest);
  run(click_on(row->button()));
  EXPECT_EQ(std::string(file.text()), longest);
  EXPECT_EQ(changes().size(), 1u);

  // A filter beyond the buffers is cut to fit them.
  row->set_filter(std::string(400, '*').c_str());
  EXPECT_EQ(std::strlen(row->filter()), size_t(FileRow::kMaxFilter));
  row->set_filter(nullptr);
  EXPECT_STREQ(row->filter(), "");
}

TEST_F(FileRowTest, ATypedNameIsStoredVerbatimAndOneTooLongIsRefused) {
  run(click_on(row->edit()) + type("../x/./y.lwc") + click_on(other->button()));
  EXPECT_STREQ(file.text(), "../x/./y.lwc");
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&file)});

  const std::string too_long(kMaxPathBytes, 'n');
  run(click_on(row->edit()) + type(too_long) + click_on(other->button()));
  EXPECT_STREQ(file.text(), "../x/./y.lwc");
  EXPECT_STREQ(row->edit()->text(), "../x/./y.lwc");
  ASSERT_FALSE(test_host().messages.empty());
  EXPECT_EQ(test_host().messages.back().kind, "error");
  EXPECT_TRUE(changes().empty());
}

TEST_F(RowsTest, NumberRowsStoreTheirFieldTruncatingIntsTowardZero) {
  int count = 5;
  double depth = 1.0;
  BoundIntRow *ints = place(new BoundIntRow(grid));
  BoundDoubleRow *doubles = place(new BoundDoubleRow(grid));
  ButtonRow *other = place(new ButtonRow(grid), "Other");
  other->set_listener(nullptr);
  ints->bind(&count);
  doubles->set_units("m");
  doubles->bind(&depth);
  EXPECT_STREQ(doubles->field()->text(), "1 m");

  // The field then shows the number stored, not the fraction typed.
  struct Case {
    const char *typed;
    int stored;
    const char *shown;
  } cases[] = {{"2.9", 2, "2"}, {"-2.9", -2, "-2"}, {"1e12", 2147483647, "2.14748e+09"}};
  for (const Case &c : cases) {
    run(click_on(ints->field()) + type(c.typed) + click_on(other->button()));
    EXPECT_EQ(count, c.stored) << c.typed;
    EXPECT_STREQ(ints->field()->text(), c.shown) << c.typed;
    EXPECT_EQ(changes(), std::vector<EventArg>{arg(&count)}) << c.typed;
  }
  // Its arrow steps by whole numbers: a drag of 0.4 a pixel over five
  // pixels (one move each) raises the count by 2, shown as stored.
  count = 100;
  ints->bind(&count);
  ints->set_drag_steps(0.0, 0.4);
  const Point at = centre(ints->spinner()->arrow_button());
  std::vector<StandinInput> drag{down(at.x, at.y), move(at.x, at.y)};
  for (int i = 1; i <= 5; ++i) drag.push_back(move(at.x, at.y - i));
  drag.push_back(up(at.x, at.y - 5));
  run(drag);
  EXPECT_EQ(count, 102);
  EXPECT_STREQ(ints->field()->text(), "102");
  changes();
  // Enter commits and tells the grid at once.
  run(click_on(doubles->field()) + type("3 km") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(depth, 3000.0);
  EXPECT_EQ(grid->entered, std::vector<EventArg>{arg(doubles)});
  EXPECT_EQ(changes(), std::vector<EventArg>{arg(&depth)});

  // A clamping range holds for what is typed, not for what is shown: a
  // stored value beyond it shows and commits as it is.
  doubles->set_range(clamped(10.0, 0.0));  // either order
  doubles->set_drag_steps(0.0, 0.5);
  doubles->bind(&depth);
  EXPECT_DOUBLE_EQ(doubles->field()->value(), 3000.0);
  doubles->commit();
  EXPECT_DOUBLE_EQ(depth, 3000.0);
  run(click_on(doubles->field()) + type("20") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(depth, 10.0);
  // The arrow's vertical drag raises the value, within the range.
  const Point arrow = centre(doubles->spinner()->arrow_button());
  depth = 2.0;
  doubles->bind(&depth);
  run({down(arrow.x, arrow.y), move(arrow.x, arrow.y - 4), up(arrow.x, arrow.y - 4)});
  EXPECT_GT(depth, 2.0);
  EXPECT_LE(depth, 10.0);

  // Unbound: disabled and showing only the units.
  doubles->bind(nullptr);
  EXPECT_FALSE(doubles->is_enabled());
  EXPECT_STREQ(doubles->field()->text(), " km") << "the unit typed last";
  doubles->set_read_only(true);
  EXPECT_FALSE(doubles->spinner()->arrow_button()->is_enabled());
}

TEST_F(RowsTest, AGroupRowCarriesItsCaptionCellBesideItself) {
  GroupRow *group = new GroupRow(grid);
  group->set_text("Swells");
  group->make_caption_cell();
  RowControl *caption = group->caption_cell();
  ASSERT_NE(caption, nullptr);
  caption->set_text("2 swells");
  grid->set_cell(0, 0, new LabelBox(grid));
  grid->set_cell(1, 0, group);
  EXPECT_EQ(grid->cell(1, 1), caption);
  grid->clear_cell(1, 0);
  EXPECT_EQ(grid->cell(1, 1), nullptr);

  // An owner's own row in that place, made before the group row: the grid
  // may delete it first, and the group row then does not delete it again.
  TextRow *name_row = new TextRow(grid);
  GroupRow *record = new GroupRow(grid);
  record->set_caption_cell(name_row);
  grid->set_cell(2, 0, record);
  EXPECT_EQ(grid->cell(2, 1), name_row);
  delete name_row;
  EXPECT_EQ(record->caption_cell(), nullptr);
}

TEST_F(RowsTest, GroupRowsDrawTheirTriangleIconsAndCaptions) {
  GroupRow *open = new GroupRow(grid);
  open->set_text("Swells");
  TreeLabel *child = new TreeLabel(grid);
  child->set_text("Long swell");
  open->add_child(child);
  open->mark_expanded();
  open->make_caption_cell();
  open->caption_cell()->set_text("1 record");
  GroupRow *closed = new GroupRow(grid);
  closed->set_text("Ripples");
  closed->add_child(new TreeLabel(grid));
  grid->set_style(2);
  grid->set_cell(0, 0, open);
  grid->set_cell(2, 0, closed);
  layout();
  run({});
  EXPECT_EQ(grid->cell(1, 0), child);
  EXPECT_EQ(compare_panel_golden(picture(), "group_rows"), "");
}

// A group row renamed while its panel is open shows its new name at once:
// its refresh marks it for redrawing, as every label's does.
TEST_F(RowsTest, ARenamedGroupRowIsRedrawnWithItsNewName) {
  GroupRow *group = new GroupRow(grid);
  group->set_text("Wake01");
  group->add_child(new TreeLabel(grid));
  grid->set_cell(0, 0, group);
  grid->set_rect(Rect(0, 0, 299, 149));
  layout();
  Probe *rename = new Probe(panel, Rect(0, 160, 49, 189), "rename");
  rename->on_any = [group](Probe &, uint32_t type, EventArg, EventArg) {
    if (type != EV_PRESS_A) return;
    group->set_text("Bar");
    group->refresh();
  };
  run(click(10, 170));
  const std::vector<std::string> &log = picture().draw_log;
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &call) {
    return call.rfind("text ", 0) == 0 && call.find("\"Bar\"") != std::string::npos;
  })) << "the new name was never drawn";
}

TEST_F(RowsTest, ColourRowStoresTheDialogsColourOnOkOnlyAndTellsNobody) {
  int colour = int(0x80204060u);
  ColourRow *row = place(new ColourRow(grid));
  row->bind(&colour);
  run({});  // the first paint places the button in the right half
  ASSERT_FALSE(row->button()->is_hidden());
  const int w = row->rect().width();
  EXPECT_EQ(row->button()->rect().left, w / 2 - 1);
  EXPECT_EQ(row->button()->rect().width(), w / 2 + (w & 1));

  // The dialog opens on the button; its host cancel changes nothing, its
  // OK stores the colour it holds, unchanged or not.
  run(click_on(row->button()) + std::vector<StandinInput>{host_cancel()});
  ASSERT_NE(standin_last_panel(), &picture());
  EXPECT_EQ(standin_last_panel()->title, "Color Picker");
  EXPECT_EQ(uint32_t(colour), 0x80204060u);
  run(click_on(row->button()) + std::vector<StandinInput>{host_ok()});
  EXPECT_EQ(uint32_t(colour), 0x80204060u);
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(compare_panel_golden(picture(), "colour_row"), "");

  // A row too small for its swatch and button hides the button.
  const Rect whole = row->rect();
  row->set_rect(Rect(whole.left, whole.top, whole.left + 40, whole.bottom));
  row->paint_text();
  EXPECT_TRUE(row->button()->is_hidden());
  row->set_rect(whole);
  row->paint_text();
  EXPECT_FALSE(row->button()->is_hidden());
}

}  // namespace
