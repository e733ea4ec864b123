// Number fields with units and their spinner: typed entries with units,
// the value rules, unit matching, the keys a field refuses, and the arrow's
// steps, auto-repeat and drag on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "host/platform/message_loop.h"
#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/spinner_field.h"

using namespace standin_input;

namespace {

class NumberFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_panel_world(); }
  void TearDown() override { reset_panel_world(); }
};

std::vector<StandinInput> typed(const std::string &text) {
  std::vector<StandinInput> out;
  for (char c : text) out = out + key(c);
  return out;
}

// Types into a focused field and leaves it, as a user does.
void enter_text(UnitNumberField *field, Control *elsewhere, const char *text) {
  field->set_focus();
  field->set_text(text);
  elsewhere->set_focus();
}

TEST_F(NumberFieldTest, TypingTwoKilometresThenTabIntoADistanceFieldGives2000) {
  TestPanel panel(test_global_lookup);
  panel.set_rect(Rect(0, 0, 199, 99));
  Probe row(&panel, Rect(0, 0, 199, 99));
  std::vector<TestPanel::Notice> notices;
  row.on_any = [&](Probe &, uint32_t type, EventArg a, EventArg b) {
    if (type == EV_NOTIFY && b == NOTIFY_NUMBER_CHANGED)
      notices.push_back({reinterpret_cast<Control *>(a), uint32_t(b)});
  };
  SpinnerField *distance = new SpinnerField(&row, "m");
  distance->set_rect(Rect(10, 10, 109, 27));
  UnitNumberField *next = new UnitNumberField(&row, "s");
  next->set_rect(Rect(10, 40, 109, 57));
  UnitNumberField *field = distance->number_field();
  field->set_value(5.0);
  EXPECT_STREQ(field->text(), "5 m");

  // The first field has the focus when the panel opens, with its text
  // selected: typing replaces it.
  standin_set_script(typed("2 km") + key(KEY_TAB) + std::vector<StandinInput>{host_ok()});
  EXPECT_EQ(panel.run(), 1);
  EXPECT_EQ(field->value(), 2000.0);
  EXPECT_STREQ(field->text(), "2 km");
  EXPECT_STREQ(field->display_units(), "km");
  // The field's notice reaches the row through the spinner.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].sender, field);

  // km stays the unit shown: a bare number is in km now.
  enter_text(field, next, "3");
  EXPECT_EQ(field->value(), 3000.0);
  EXPECT_STREQ(field->text(), "3 km");
}

TEST_F(NumberFieldTest, TypedEntriesThatAreNotAcceptedGiveBackTheOldText) {
  struct Case {
    const char *typed;
    double value;
    const char *shown;
  };
  const std::string long_word = "2 " + std::string(200, 'm');
  const Case cases[] = {
      {"2 s", 5.0, "5 m"},              // a unit of another kind
      {"", 5.0, "5 m"},                 // nothing
      {"nan", 5.0, "5 m"},              // not a number
      {"nan m", 5.0, "5 m"},            //
      {"inf", 5.0, "5 m"},              // the infinities
      {"-infinity m", 5.0, "5 m"},      //
      {"1e999", 5.0, "5 m"},            // too large for a double
      {long_word.c_str(), 5.0, "5 m"},  // a unit word longer than any unit
      {"zz", 5.0, "5 m"},               // no number, no unit
      {"ft", 5.0, "16.4042 ft"},        // a unit alone changes what is shown
      {"7cm", 0.07, "7 cm"},            // no space needed
      {"-3 mm", -0.003, "-3 mm"},       //
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    TestPanel panel(test_global_lookup);
    UnitNumberField *field = new UnitNumberField(&panel, "m");
    UnitNumberField *other = new UnitNumberField(&panel, "m");
    field->set_value(5.0);
    enter_text(field, other, c.typed);
    EXPECT_DOUBLE_EQ(field->value(), c.value);
    EXPECT_STREQ(field->text(), c.shown);
  }
}

TEST_F(NumberFieldTest, ValueRules) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    uint32_t flags;
    double low, high, v, stored;
  };
  const uint32_t clamps = NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX;
  const Case cases[] = {
      {NUMBER_CLAMP_MAX, 0.0, 10.0, 0.0, 1.0},  // the minimum itself is refused
      {NUMBER_CLAMP_MAX, 0.0, 10.0, 0.5, 0.5},
      {clamps, 0.0, 10.0, -5.0, 0.0},  // clamped
      {clamps, 0.0, 10.0, 12.0, 10.0},
      {NUMBER_CLAMP_MIN, 0.0, 10.0, 10.0, 1.0},
      {clamps | NUMBER_INTEGER, -9.0, 9.0, 2.5, 1.0},
      {clamps | NUMBER_INTEGER, -9.0, 9.0, 3.0, 3.0},
      {clamps | NUMBER_NO_NEGATIVE, -9.0, 9.0, -1.0, 1.0},
      // Never NaN or an infinity, whatever the flags.
      {clamps, -9.0, 9.0, nan, 1.0},
      {clamps, -9.0, 9.0, inf, 1.0},
      {clamps, -9.0, 9.0, -inf, 1.0},
      {0, -9.0, 9.0, nan, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.v);
    TestPanel panel(test_global_lookup);
    UnitNumberField field(&panel, "");
    field.set_range(c.high, c.low);  // either order
    field.set_value(1.0);
    field.set_number_flags(c.flags);
    EXPECT_EQ(field.set_value(c.v), c.stored);
    EXPECT_EQ(field.value(), c.stored);
  }
}

TEST_F(NumberFieldTest, UnitsMatchByKindAndGiveTheDisplayFactor) {
  struct Case {
    const char *base, *display;
    bool match;
    double factor;
  };
  const Case cases[] = {
      {"m", "km", true, 0.001},
      {"m/s", "km/hr", true, 3.6},
      {"m/s", "km", false, 1.0},   // a different number of terms
      {"m/s", "s/m", false, 1.0},  // the operators differ
      {"m", "Dm", true, 0.1},      // case matters: ten metres
      {"m", "dm", true, 10.0},     // a tenth
      {"rad", "deg", true, 1.0 / 0.017453292519944444},
      {"N", "dyne", true, 1e-5},
      {"kg*m", "m*g", true, 1000.0},
      {"px", "px", true, 1.0},  // unknown units match their own text
      {"px", "pt", false, 1.0},
      {"%", "%%", true, 0.01},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.base) + " as " + c.display);
    TestPanel panel(test_global_lookup);
    UnitNumberField field(&panel, c.base);
    EXPECT_EQ(field.set_display_units(c.display), c.match);
    EXPECT_NEAR(field.display_factor(), c.factor, 1e-12 * c.factor);
    EXPECT_STREQ(field.display_units(), c.match ? c.display : c.base);
  }

  UnitCategory category;
  double factor;
  lookup_unit("%", &category, &factor);
  EXPECT_EQ(category, UNIT_PERCENT);
  EXPECT_EQ(factor, 0.01);
  lookup_unit("%%", &category, &factor);
  EXPECT_EQ(factor, 1.0);
  lookup_unit("f", &category, &factor);
  EXPECT_EQ(category, UNIT_TIME);
  EXPECT_DOUBLE_EQ(factor, 1.0 / 30.0);

  // The unit is text, never a format: "%" shows as it is.
  TestPanel panel(test_global_lookup);
  UnitNumberField percent(&panel, "%");
  percent.set_value(50.0);
  EXPECT_STREQ(percent.text(), "50 %");
  percent.set_number_flags(percent.number_flags() | NUMBER_BLANK);
  percent.format_text();
  EXPECT_STREQ(percent.text(), " %");
}

TEST_F(NumberFieldTest, RefusedKeysAreSwallowed) {
  TestPanel panel(test_global_lookup);
  panel.set_rect(Rect(0, 0, 199, 99));
  UnitNumberField *field = new UnitNumberField(&panel, "");
  field->set_rect(Rect(10, 10, 109, 27));
  field->set_number_flags(field->number_flags() | NUMBER_INTEGER | NUMBER_NO_NEGATIVE);
  UnitNumberField *other = new UnitNumberField(&panel, "");
  other->set_rect(Rect(10, 40, 109, 57));
  standin_set_script(typed("-(1.5*)%{7}") + key(KEY_TAB) + std::vector<StandinInput>{host_ok()});
  EXPECT_EQ(panel.run(), 1);
  EXPECT_EQ(field->value(), 157.0);
  EXPECT_STREQ(field->text(), "157");
}

// A spinner of vertical step 0.1 in a row that records each change.
struct SpinnerBench {
  TestPanel panel{test_global_lookup};
  Probe row{&panel, Rect(0, 0, 159, 119)};
  SpinnerField *spinner;
  std::vector<std::pair<int64_t, double>> changes;  // clock, value

  SpinnerBench() {
    panel.set_rect(Rect(0, 0, 159, 119));
    spinner = new SpinnerField(&row, "m");
    spinner->set_rect(Rect(10, 10, 89, 29));
    spinner->vertical_step = 0.1;
    row.on_any = [this](Probe &, uint32_t type, EventArg a, EventArg b) {
      if (type == EV_NOTIFY && b == NOTIFY_NUMBER_CHANGED &&
          reinterpret_cast<Control *>(a) == spinner)
        changes.emplace_back(standin_clock_ms(), spinner->number_field()->value());
    };
  }
  // A panel point on the arrow, dy pixels from its top.
  Point arrow_point(int dy) {
    Rect r = spinner->arrow_button()->rect();
    return Point{10 + r.left + 3, 10 + r.top + dy};
  }
};

TEST_F(NumberFieldTest, HoldingTheArrowStepsAtOnceAfter400msAndEvery50ms) {
  SpinnerBench b;
  const Point up = b.arrow_point(2);
  standin_set_script(std::vector<StandinInput>{down(up.x, up.y), wait(520),
                                               standin_input::up(up.x, up.y), wait(200)} +
                     std::vector<StandinInput>{host_cancel()});
  EXPECT_EQ(b.panel.run(), 0);
  ASSERT_EQ(b.changes.size(), 4u);
  const int64_t t0 = b.changes[0].first;
  const int64_t offsets[] = {0, 400, 450, 500};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b.changes[i].first - t0, offsets[i]) << i;
    EXPECT_NEAR(b.changes[i].second, 0.1 * double(i + 1), 1e-9) << i;
  }
}

TEST_F(NumberFieldTest, PressingTheLowerHalfStepsDownAndDraggingUpTenPixelsAddsOne) {
  {
    SpinnerBench b;
    const Point low = b.arrow_point(17);
    standin_set_script(click(low.x, low.y) + std::vector<StandinInput>{host_cancel()});
    EXPECT_EQ(b.panel.run(), 0);
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_NEAR(b.changes[0].second, -0.1, 1e-12);
  }
  reset_panel_world();
  SpinnerBench b;
  const Point at = b.arrow_point(2);
  standin_set_script(std::vector<StandinInput>{down(at.x, at.y), move(at.x, at.y - 10),
                                               standin_input::up(at.x, at.y - 10)} +
                     std::vector<StandinInput>{host_cancel()});
  EXPECT_EQ(b.panel.run(), 0);
  ASSERT_EQ(b.changes.size(), 2u);
  EXPECT_NEAR(b.changes[1].second - b.changes[0].second, 1.0, 1e-12);
}

TEST_F(NumberFieldTest, WholeStepsKeepTheFractionOfASlowDragForTheNextMove) {
  // Vertical step 0.25: each row is the arrow dragged up by that many
  // pixels (one move each), and the whole value after it.
  struct Move {
    int pixels;
    double value;
  } moves[] = {{3, 0}, {1, 1}, {6, 2}, {2, 3}, {-1, 3}, {-4, 2}};
  SpinnerBench b;
  b.spinner->vertical_step = 0.25;
  b.spinner->whole_steps = true;
  const Point at = b.arrow_point(2);
  std::vector<StandinInput> script{down(at.x, at.y), move(at.x, at.y)};
  int y = at.y;
  for (const Move &m : moves) script.push_back(move(at.x, y -= m.pixels));
  script.push_back(standin_input::up(at.x, y));
  script.push_back(host_cancel());
  standin_set_script(script);
  b.panel.run();
  std::vector<double> values;
  for (const auto &c : b.changes) values.push_back(c.second);
  // Turning back drops the fraction held: -1 pixel changes nothing, -4 one.
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 2}));
  EXPECT_STREQ(b.spinner->number_field()->text(), "2 m");
}

TEST_F(NumberFieldTest, TheNumberIsCentredOnTheFieldsHeightAsCaptionsAre) {
  TestPanel panel(test_global_lookup);
  panel.set_rect(Rect(0, 0, 199, 99));
  UnitNumberField *field = new UnitNumberField(&panel, "m");
  field->set_rect(Rect(10, 10, 109, 27));
  field->set_value(5);
  standin_set_script({host_ok()});
  panel.run();
  std::set<std::string> texts;
  for (const std::string &line : standin_panel(panel.host_panel())->draw_log)
    if (line.rfind("text ", 0) == 0) texts.insert(line.substr(line.find(' ', 5) + 1));
  // 18 high, inside its border from 11 to 26: the 8-pixel line starts at
  // 11 + (16 - 8) / 2, as a caption's in a row of that height.
  EXPECT_EQ(texts, std::set<std::string>{"11 15 \"5 m\""});
}

TEST_F(NumberFieldTest, SpinnerLayoutAndFocus) {
  // The arrow takes its image's width and 6 pixels: 7 wide for the
  // up-down (kind 0) and four-way (kind 2) arrows, 10 for left-right.
  struct Case {
    int kind;
    int width;
    bool arrow;
    Rect field;
  };
  const Case cases[] = {
      {0, 22, false, Rect(0, 0, 20, 19)}, {0, 23, true, Rect(0, 0, 9, 19)},
      {0, 80, true, Rect(0, 0, 66, 19)},  {2, 23, true, Rect(0, 0, 9, 19)},
      {1, 25, false, Rect(0, 0, 23, 19)}, {1, 26, true, Rect(0, 0, 9, 19)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.width));
    TestPanel panel(test_global_lookup);
    SpinnerField spinner(&panel, "m");
    spinner.arrow_button()->set_kind(c.kind);
    spinner.set_rect(Rect(0, 0, c.width - 1, 19));
    EXPECT_EQ(spinner.arrow_button()->is_hidden() == 0, c.arrow);
    EXPECT_EQ(spinner.number_field()->rect(), c.field);
    if (c.arrow) {
      const int a = c.kind == 1 ? 10 : 7;
      EXPECT_EQ(spinner.arrow_button()->rect(), Rect(c.width - 1 - a - 5, 0, c.width - 1, 19));
    }
  }
  TestPanel panel(test_global_lookup);
  SpinnerField spinner(&panel, "m");
  spinner.set_rect(Rect(0, 0, 79, 19));
  spinner.set_focus();
  EXPECT_TRUE(spinner.number_field()->has_focus());
  spinner.set_read_only(true);
  EXPECT_FALSE(spinner.arrow_button()->is_enabled());
}

}  // namespace
