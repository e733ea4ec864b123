// Rows declared as tables: a sheet or an outline group built from its
// specs puts each control beside its caption, of the member's family, with
// its range, and made in the order the table asks for.
#include <cstring>
#include <string>
#include <vector>

#include "panels/air_panel.h"
#include "panels/row_spec.h"
#include "panels/shader_panel.h"
#include "panels/sheet_panel.h"
#include "tests/panels/panel_fixture.h"
#include "toolkit/tree_sheet_grid.h"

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
        {"Open", slot<&SampleSheet::open_>(), {}, nullptr, 0.01},
    };
    build_rows(*this, rows, false);
  }

  ValueControl *values_[2] = {};
  ColourRow *colour_ = nullptr;
  BoundDoubleRow *both_ = nullptr;
  BoundDoubleRow *low_ = nullptr;
  ChoiceRow *choice_ = nullptr;
  BoundDoubleRow *open_ = nullptr;  // no range: the row's own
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
      {"Both ends", sheet.both_},  {"Low end", sheet.low_},      {"Pick", sheet.choice_},
      {"Open", sheet.open_}};
  ASSERT_EQ(grid->row_count(), int32_t(expected.size()));
  for (size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(expected[r].first);
    EXPECT_EQ(caption_text(grid, int(r)), expected[r].first);
    ASSERT_NE(expected[r].second, nullptr);
    EXPECT_EQ(grid->cell(int(r), 1), expected[r].second);
  }
  // Early rows first, late ones last, the others in table order.
  const std::vector<Control *> order = {sheet.low_,   sheet.values_[1], sheet.values_[0],
                                        sheet.both_,  sheet.choice_,    sheet.open_,
                                        sheet.colour_};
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
      {&SampleSheet::both_, 150, 100},                                 // both ends clamp
      {&SampleSheet::both_, -150, -100}, {&SampleSheet::low_, -5, 0},  // the low end clamps
      {&SampleSheet::low_, 150, 42},      // beyond the open end: refused
      {&SampleSheet::open_, -1e6, -1e6},  // no range given: the row's own
      {&SampleSheet::open_, 1e6, 1e6},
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

// A tree sheet: captions in column 0 beside their controls, child rows
// under the caption of the row above them, carrying their own control.
struct SampleTree {
  explicit SampleTree(TreeSheetGrid *grid) {
    using Spec = RowSpec<SampleTree>;
    static const Spec rows[] = {
        {"Angle", slot<&SampleTree::angle_>(), {}, "deg", 0.1},
        Spec("Shown angle", slot<&SampleTree::shown_>(), {}, "deg", 0.1).shown_in("deg"),
        Spec("Curved", slot<&SampleTree::curved_>()).made(RowOrder::early),
        Spec("Radius", slot<&SampleTree::radius_>(), clamped(1, 100), "m", 1.0).child(),
    };
    build_tree_rows(*this, grid, rows, grid, &captions, &controls);
  }
  ValueControl *angle_ = nullptr, *shown_ = nullptr;
  ToggleRow *curved_ = nullptr;
  BoundDoubleRow *radius_ = nullptr;
  std::vector<TreeLabel *> captions;
  std::vector<RowControl *> controls;
};

TEST_F(RowSpecTest, TreeRowsPutChildRowsUnderTheCaptionAbove) {
  using Spec = RowSpec<SampleTree>;
  TreeSheetGrid grid(nullptr);
  grid.add_column(200);
  grid.add_column(50);
  SampleTree tree(&grid);
  ASSERT_EQ(tree.captions.size(), 3u) << "a child row takes no grid row";
  const char *const captions[] = {"Angle", "Shown angle", "Curved"};
  const std::vector<RowControl *> controls = {tree.angle_, tree.shown_, tree.curved_};
  EXPECT_EQ(tree.controls, controls);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(grid.cell(r, 0), tree.captions[r]);
    EXPECT_STREQ(tree.captions[r]->text(), captions[r]);
    EXPECT_EQ(grid.cell(r, 1), controls[r]);
  }
  TreeLabel *child = tree.captions[2]->first_outline_child();
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->text(), "Radius");
  EXPECT_EQ(tree.radius_->parent(), child);
  EXPECT_EQ(tree.captions[0]->first_outline_child(), nullptr);
  // The range clamps the child's number; shown_in sets the value row's
  // display units, and only those.
  double radius = 5;
  tree.radius_->bind(&radius);
  tree.radius_->field()->set_value(500);
  tree.radius_->commit();
  EXPECT_EQ(radius, 100);
  Spec shown = Spec("Shown", slot<&SampleTree::shown_>(), {}, "m", 0.1).shown_in("mm");
  ValueControl *row = new ValueControl(&grid);  // the grid's
  configure_row(row, shown);
  EXPECT_STREQ(row->field()->base_units(), "m");
  EXPECT_STREQ(row->field()->display_units(), "mm");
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

std::vector<std::string> child_captions(TreeLabel *group) {
  std::vector<std::string> out;
  for (TreeLabel *c = group->first_outline_child(); c; c = c->next_outline_sibling())
    out.push_back(c->text() ? c->text() : "");
  return out;
}

// A tree page: the rows under no group are the tree's own rows in table
// order, the others sit under their groups; the controls are made in table
// order (the order Tab walks), the value rows hear the panel, and a row
// without a range keeps the field's own.
TEST_F(RowSpecTest, ShaderRowsSitInTheTreeOrUnderTheirGroupsAndAreMadeInTableOrder) {
  OceanShaderPanel panel(test_global_lookup);
  TreeSheetGrid *tree = panel.tree();
  const std::vector<std::string> captions = {"Wave scale",
                                             "Wind speed",
                                             "Glassiness (same as displacement map)",
                                             "Jerlov water type",
                                             "Index of refraction",
                                             "Enable glitter",
                                             "Enable reflections",
                                             "Enable refractions",
                                             "Ray recursion",
                                             "Visibility range",
                                             "Murkyness",
                                             "Ocean floor color",
                                             "Sky color",
                                             "Glitter width scale",
                                             "Glitter intensity",
                                             "Color scaling",
                                             "Texture",
                                             "Bumps"};
  ASSERT_EQ(tree->row_count(), int32_t(captions.size()));
  for (size_t r = 0; r < captions.size(); ++r) EXPECT_EQ(caption_text(tree, int(r)), captions[r]);
  const struct {
    int row;
    std::vector<std::string> children;
  } groups[] = {
      {3, {"Upwelling color (when Jerlov=0)"}},
      {15, {"Scale value", "Min rescale", "Max rescale"}},
      {16,
       {"Texture x position", "Texture y position", "Texture rotation", "Texture scale",
        "Texture tiling", "Texture opacity"}},
  };
  std::vector<Control *> order;
  for (int r = 0; r < 17; ++r) order.push_back(tree->cell(r, 1));
  for (const auto &g : groups) {
    EXPECT_EQ(child_captions(static_cast<TreeLabel *>(tree->cell(g.row, 0))), g.children);
    for (const std::string &c : g.children) order.push_back(panel.row(c.c_str()));
  }
  EXPECT_EQ(made_order(tree), order);
  for (const char *value : {"Enable glitter", "Visibility range", "Texture tiling"})
    EXPECT_EQ(panel.row(value)->listener(), &panel) << value;

  const auto field = [&](const char *caption) {
    RowControl *row = panel.row(caption);
    if (ValueControl *v = dynamic_cast<ValueControl *>(row)) return v->field();
    return static_cast<NumberRow *>(row)->field();
  };
  EXPECT_EQ(field("Wind speed")->minimum(), -DBL_MAX);
  EXPECT_EQ(field("Wind speed")->maximum(), DBL_MAX);
  EXPECT_EQ(field("Wind speed")->number_flags() & (NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX),
            uint32_t(NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX));
  EXPECT_EQ(field("Wave scale")->minimum(), 1e-6);
  EXPECT_STREQ(field("Texture rotation")->display_units(), "deg");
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
