// Rows declared as tables: a sheet or an outline group built from its
// specs puts each control beside its caption, of the member's family, with
// its range, and made in the order the table asks for.
#include <cstring>
#include <string>
#include <vector>

#include "panels/air_panel.h"
#include "panels/row_spec.h"
#include "panels/sheet_panel.h"
#include "tests/panels/panel_fixture.h"

namespace {

// A sheet with one row of each kind the small panels use.
class SampleSheet : public SheetPanel {
 public:
  explicit SampleSheet(HostGlobalFunc lookup)
      : SheetPanel(lookup, "Sample", Rect(0, 0, 368, 400), 45) {
    using Spec = RowSpec<SampleSheet>;
    static const Spec rows[] = {
        {"Level", slot<&SampleSheet::values_, 1>(), clamped(0, 10), "m", 0.5},
        {"Switch", on_off_slot<&SampleSheet::values_, 0>()},
        Spec("Tint", slot<&SampleSheet::colour_>()).made(RowOrder::late),
        {"Both ends", slot<&SampleSheet::both_>(), clamped(-100, 100), nullptr, 0.01},
        Spec("Low end", slot<&SampleSheet::low_>(), at_least(0, 100), nullptr, 0.01)
            .made(RowOrder::early),
        {"Pick", slot<&SampleSheet::choice_>()},
    };
    build_rows(*this, rows, false);
  }

  ValueControl *values_[2] = {};
  ColourRow *colour_ = nullptr;
  BoundDoubleRow *both_ = nullptr;
  BoundDoubleRow *low_ = nullptr;
  ChoiceRow *choice_ = nullptr;
};

// The grid's children in the order they were made (the order Tab walks).
std::vector<Control *> made_order(SheetGrid *grid) {
  std::vector<Control *> out;
  for (TreeNode *n = grid->first_child(); n; n = n->next_sibling()) {
    Control *c = static_cast<Control *>(n);
    if (dynamic_cast<RowControl *>(c)) out.push_back(c);
  }
  return out;
}

std::string caption_text(SheetGrid *grid, int row) {
  LabelBox *label = dynamic_cast<LabelBox *>(grid->cell(row, 0));
  return label && label->text() ? label->text() : "";
}

class RowSpecTest : public OptionPanelTest {};

TEST_F(RowSpecTest, SheetRowsSitBesideTheirCaptionsInTableOrderAndAreMadeInTheAskedOrder) {
  SampleSheet sheet(test_global_lookup);
  SheetGrid *grid = sheet.grid();
  const std::vector<std::pair<std::string, Control *>> expected = {
      {"Level", sheet.values_[1]}, {"Switch", sheet.values_[0]}, {"Tint", sheet.colour_},
      {"Both ends", sheet.both_},  {"Low end", sheet.low_},      {"Pick", sheet.choice_}};
  ASSERT_EQ(grid->row_count(), int32_t(expected.size()));
  for (size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(expected[r].first);
    EXPECT_EQ(caption_text(grid, int(r)), expected[r].first);
    ASSERT_NE(expected[r].second, nullptr);
    EXPECT_EQ(grid->cell(int(r), 1), expected[r].second);
  }
  // Early rows first, late ones last, the others in table order.
  const std::vector<Control *> order = {sheet.low_,  sheet.values_[1], sheet.values_[0],
                                        sheet.both_, sheet.choice_,    sheet.colour_};
  EXPECT_EQ(made_order(grid), order);
  // The panel hears the value rows; the other rows keep the grid.
  EXPECT_EQ(sheet.values_[0]->listener(), &sheet);
  EXPECT_EQ(sheet.values_[1]->listener(), &sheet);
  EXPECT_NE(sheet.both_->listener(), &sheet);
}

TEST_F(RowSpecTest, RangesClampOnlyTheEndsTheyName) {
  SampleSheet sheet(test_global_lookup);
  struct Case {
    BoundDoubleRow *SampleSheet::*row;
    double typed, kept;
  } cases[] = {
      {&SampleSheet::both_, 150, 100},  // both ends clamp
      {&SampleSheet::both_, -150, -100},
      {&SampleSheet::low_, -5, 0},    // the low end clamps
      {&SampleSheet::low_, 150, 42},  // beyond the open end: refused
  };
  for (const Case &c : cases) {
    double value = 42;
    BoundDoubleRow *row = sheet.*c.row;
    row->bind(&value);
    row->field()->set_value(c.typed);
    row->commit();
    EXPECT_EQ(value, c.kept) << "typed " << c.typed;
  }
}

TEST_F(RowSpecTest, SlotsRecordTheFamilyOfTheirMember) {
  EXPECT_EQ((slot<&SampleSheet::values_, 0>().kind), RowKind::value);
  EXPECT_EQ((on_off_slot<&SampleSheet::values_, 0>().kind), RowKind::on_off);
  EXPECT_EQ(slot<&SampleSheet::colour_>().kind, RowKind::colour);
  EXPECT_EQ(slot<&SampleSheet::both_>().kind, RowKind::number);
  EXPECT_EQ(slot<&SampleSheet::choice_>().kind, RowKind::choice);
}

TEST_F(RowSpecTest, AirRowsKeepTheirCaptionsAndTheOrderTheyAreMadeIn) {
  AirPanel panel(test_global_lookup);
  SheetGrid *grid = panel.grid();
  const char *const captions[] = {
      "Enable haze",        "Haze visibility",       "Haze color",          "Haze height",
      "Haze diffusivity",   "Enable mol scattering", "Mol scattering bias", "Sun light source",
      "Sun radiance limit", "Sun diameter",          "Surface height",      "Rainbow type",
      "Rainbow angle",      "Rainbow strength",      "Rainbow overlap"};
  ASSERT_EQ(grid->row_count(), 15);
  for (int r = 0; r < 15; ++r) EXPECT_EQ(caption_text(grid, r), captions[r]) << r;
  // Made (and so reached by Tab) in this order: visibility and colour
  // first, the light choice last.
  const int made_rows[] = {1, 2, 0, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 7};
  std::vector<Control *> order;
  for (int r : made_rows) order.push_back(grid->cell(r, 1));
  EXPECT_EQ(made_order(grid), order);
  EXPECT_EQ(grid->cell(2, 1), panel.colour_row());
  EXPECT_EQ(grid->cell(7, 1), panel.light_row());
  EXPECT_EQ(grid->cell(11, 1), panel.rainbow_row());
  for (int v = 0; v < AIR_VALUE_COUNT; ++v) EXPECT_EQ(panel.value_row(v)->listener(), &panel);
}

TEST_F(RowSpecTest, ColourTriplePacksTruncatedBytesHeldToRangeAndKeepsAnUnpickedColour) {
  SampleSheet sheet(test_global_lookup);
  struct Case {
    double in[3];
    uint32_t packed;
  } cases[] = {
      {{1.0, 0.5, 0.0}, 0x007FFFu},
      {{1.5, -0.2, 0.999}, 0xFE00FFu},  // beyond 0-1 stays a byte
      {{0.008, 0.1, 0.45}, 0x721902u},  // between steps
  };
  for (const Case &c : cases) {
    ColourTriple triple;
    triple.bind(c.in, sheet.colour_);
    EXPECT_EQ(static_cast<uint32_t>(triple.packed()), c.packed);
    // Nobody picked a colour: the triple reads back as it was bound, not as
    // its bytes, whatever the caller's array held.
    double back[3] = {7, 7, 7};
    triple.read(back);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], c.in[i]) << i;
  }
}

}  // namespace
