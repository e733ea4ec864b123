// Panel rows declared as data. A page lists its rows in a table of
// RowSpec, one line a row: the caption, the member that holds the row's
// control (which also fixes the control's family), the number range, the
// units, the drag step and the group the row sits under. One call builds
// the page from the table (SheetPanel::build_rows for a property sheet,
// build_group_rows for the rows of an outline group, build_tree_rows for a
// tree page whose rows head groups of their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "panels/button_row.h"
#include "panels/choice_row.h"
#include "panels/colour_row.h"
#include "panels/file_row.h"
#include "panels/group_row.h"
#include "panels/number_range.h"
#include "panels/number_row.h"
#include "panels/text_row.h"
#include "panels/toggle_row.h"
#include "panels/value_control.h"
#include "toolkit/tree_sheet_grid.h"

// The row families a spec can make.
enum class RowKind {
  none,     // a caption (or group header) without a control
  value,    // animatable value, numeric
  on_off,   // animatable value shown as an on/off toggle
  number,   // bound double
  integer,  // bound int
  toggle,
  colour,
  choice,
  file,
  text,
  button,
};

template <class Row>
constexpr RowKind row_kind_of() {
  if constexpr (std::is_same_v<Row, ValueControl>) return RowKind::value;
  if constexpr (std::is_same_v<Row, BoundDoubleRow>) return RowKind::number;
  if constexpr (std::is_same_v<Row, BoundIntRow>) return RowKind::integer;
  if constexpr (std::is_same_v<Row, ToggleRow>) return RowKind::toggle;
  if constexpr (std::is_same_v<Row, ColourRow>) return RowKind::colour;
  if constexpr (std::is_same_v<Row, ChoiceRow>) return RowKind::choice;
  if constexpr (std::is_same_v<Row, FileRow>) return RowKind::file;
  if constexpr (std::is_same_v<Row, TextRow>) return RowKind::text;
  if constexpr (std::is_same_v<Row, ButtonRow>) return RowKind::button;
  return RowKind::none;
}

// Where a row's control lives in its owner: makes the control with the
// given parent, stores it into the member and returns it.
template <class Owner>
struct RowSlot {
  RowKind kind = RowKind::none;
  RowControl *(*make)(Owner &owner, Control *parent) = nullptr;
};

namespace row_spec_detail {

template <class Member>
struct MemberOf;
template <class O, class R>
struct MemberOf<R * O::*> {
  using Owner = O;
  using Row = R;
  static R *&at(O &owner, R *O::*m, int) { return owner.*m; }
};
template <class O, class R, size_t N>
struct MemberOf<R *(O::*)[N]> {
  using Owner = O;
  using Row = R;
  static R *&at(O &owner, R *(O::*m)[N], int i) { return (owner.*m)[i]; }
};

template <auto Member, int Index>
RowControl *make(typename MemberOf<decltype(Member)>::Owner &owner, Control *parent) {
  using M = MemberOf<decltype(Member)>;
  typename M::Row *row = new typename M::Row(parent);
  M::at(owner, Member, Index) = row;
  return row;
}

}  // namespace row_spec_detail

// The slot of a member `Row *Owner::*` (or of element Index of a member
// array `Row *Owner::*[N]`).
template <auto Member, int Index = 0>
constexpr RowSlot<typename row_spec_detail::MemberOf<decltype(Member)>::Owner> slot() {
  using M = row_spec_detail::MemberOf<decltype(Member)>;
  return {row_kind_of<typename M::Row>(), &row_spec_detail::make<Member, Index>};
}

// The same for an animatable value shown as an on/off toggle.
template <auto Member, int Index = 0>
constexpr RowSlot<typename row_spec_detail::MemberOf<decltype(Member)>::Owner> on_off_slot() {
  static_assert(
      std::is_same_v<typename row_spec_detail::MemberOf<decltype(Member)>::Row, ValueControl>,
      "an on/off row is a value control");
  return {RowKind::on_off, &row_spec_detail::make<Member, Index>};
}

// When a row is made relative to the table's order (the caption order).
// Rows of one order are made in table order; the earlier orders first.
enum class RowOrder : int8_t { early = -1, in_place = 0, late = 1 };

template <class Owner>
struct RowSpec {
  constexpr RowSpec(const char *caption_text, RowSlot<Owner> row_control = {}, Range row_range = {},
                    const char *row_units = nullptr, double row_drag = 0)
      : caption(caption_text),
        control(row_control),
        range(row_range),
        units(row_units),
        drag(row_drag) {}
  // The same row under a group (outline pages).
  constexpr RowSpec under(GroupRow *Owner::*parent) const {
    RowSpec s = *this;
    s.group = parent;
    return s;
  }
  // The same row, its group row kept in a member (for rows under it).
  constexpr RowSpec keeps(GroupRow *Owner::*member) const {
    RowSpec s = *this;
    s.keep_group = member;
    return s;
  }
  constexpr RowSpec made(RowOrder when) const {
    RowSpec s = *this;
    s.order = when;
    return s;
  }
  // The same row, its number shown in these units (of the same kind as
  // the row's own, such as "deg" for an angle).
  constexpr RowSpec shown_in(const char *units) const {
    RowSpec s = *this;
    s.display_units = units;
    return s;
  }
  // The same row as an outline child of the row above it (tree sheets):
  // a group row with the caption, the control (its parent the group row)
  // in its value cell.
  constexpr RowSpec child() const {
    RowSpec s = *this;
    s.nested = true;
    return s;
  }

  const char *caption = nullptr;
  RowSlot<Owner> control;  // none: the caption (or group) alone
  Range range;             // numeric rows only; the default: none
  const char *units = nullptr;
  const char *display_units = nullptr;  // none: the units
  double drag = 0;                      // per pixel, vertical; horizontal dragging is off
  // The group row the row sits under (outline pages; none: the page), and
  // the member that keeps the row's own group row, when others sit under it.
  GroupRow *Owner::*group = nullptr;
  GroupRow *Owner::*keep_group = nullptr;
  RowOrder order = RowOrder::in_place;
  bool nested = false;  // see child()
};

// A colour triple edited by a colour row, which works on it packed (alpha
// byte 0): red, green and blue each 0 to 1, packed as trunc(value x 255)
// held to 0-255, or three bytes, as they are. Reading back gives the
// triple as it was bound while the row keeps its colour, and byte / 255
// once another colour is picked.
class ColourTriple {
 public:
  // Packs the triple and binds the row to the packed colour.
  void bind(const double rgb[3], ColourRow *row);
  void bind(const unsigned char rgb[3], ColourRow *row);
  void read(double rgb[3]) const;
  void read(unsigned char rgb[3]) const;
  // New red, green and blue bytes (the fourth byte stays), shown by the
  // row the triple is bound to.
  void take_bytes(const unsigned char rgb[3]);
  int packed() const { return packed_; }

 private:
  int packed_ = 0;
  ColourRow *row_ = nullptr;
  double bound_[3] = {0, 0, 0};
};

// Applies a spec's range, units and drag step to a freshly made control.
void configure_row(RowControl *row, RowKind kind, const Range &range, const char *units,
                   const char *display_units, double drag);

// The same from the spec, with its display units.
template <class Owner>
void configure_row(RowControl *row, const RowSpec<Owner> &spec) {
  configure_row(row, spec.control.kind, spec.range, spec.units, spec.display_units, spec.drag);
}

// The rows of the table in the order they are made (see RowOrder).
template <class Owner, size_t N>
void row_build_order(const RowSpec<Owner> (&specs)[N], size_t (&order)[N]) {
  size_t k = 0;
  for (int pass = -1; pass <= 1; ++pass)
    for (size_t i = 0; i < N; ++i)
      if (static_cast<int>(specs[i].order) == pass) order[k++] = i;
}

namespace row_spec_detail {

// First every control (parent: the grid) in build order, then for each
// spec a group row captioned with the caption and carrying the control,
// added under its group or, when it has none, handed to place_top. The
// value rows hear the listener, when there is one.
template <class Owner, size_t N, class PlaceTop>
void build_outline(Owner &owner, Control *grid, const RowSpec<Owner> (&specs)[N],
                   std::vector<GroupRow *> *groups, Control *listener, PlaceTop place_top) {
  RowControl *controls[N] = {};
  size_t order[N];
  row_build_order(specs, order);
  for (size_t k = 0; k < N; ++k) {
    const RowSpec<Owner> &s = specs[order[k]];
    if (!s.control.make) continue;
    RowControl *row = s.control.make(owner, grid);
    configure_row(row, s.control.kind, s.range, s.units, s.display_units, s.drag);
    if (listener && (s.control.kind == RowKind::value || s.control.kind == RowKind::on_off))
      row->set_listener(listener);
    controls[order[k]] = row;
  }
  for (size_t i = 0; i < N; ++i) {
    GroupRow *g = new GroupRow(grid);
    g->set_text(specs[i].caption);
    if (controls[i]) g->set_caption_cell(controls[i]);
    if (specs[i].keep_group) owner.*specs[i].keep_group = g;
    if (specs[i].group)
      (owner.*specs[i].group)->add_child(g);
    else
      place_top(g);
    groups->push_back(g);
  }
}

}  // namespace row_spec_detail

// Builds the rows of an outline group: first every control (parent: the
// grid) in table order, then for each spec a group row captioned with the
// caption and carrying the control, added under its group (none: `page`).
// The group rows are appended to `groups` in table order; the value rows
// hear `listener` when one is given.
template <class Owner, size_t N>
void build_group_rows(Owner &owner, GroupRow *page, Control *grid, const RowSpec<Owner> (&specs)[N],
                      std::vector<GroupRow *> *groups, Control *listener = nullptr) {
  row_spec_detail::build_outline(owner, grid, specs, groups, listener,
                                 [page](GroupRow *g) { page->add_child(g); });
}

// Builds a tree page as build_group_rows does, but a row under no group is
// a row of the tree itself: the first into column 0 of row 0, the next of
// row 1, and so on. Returns the number of such rows.
template <class Owner, size_t N>
int32_t build_tree_rows(Owner &owner, TreeSheetGrid *tree, const RowSpec<Owner> (&specs)[N],
                        std::vector<GroupRow *> *groups, Control *listener = nullptr) {
  int32_t rows = 0;
  row_spec_detail::build_outline(owner, tree, specs, groups, listener,
                                 [tree, &rows](GroupRow *g) { tree->set_cell(rows++, 0, g); });
  return rows;
}

// The control of the group row of that caption (none for none, and for a
// group without one).
RowControl *row_with_caption(const std::vector<GroupRow *> &groups, const char *caption);

// Builds the rows of a tree sheet with captions in their own column: first every control of a
// top-level row (parent: the grid) in build order, the value rows listened to by `listener`; then
// per top-level row, in table order, a caption label (not selectable) in column 0 and its control
// in column 1 of the next grid row; then each child row (see RowSpec::child) under the caption of
// the top-level row above it. The captions are appended to `captions` and the controls to
// `controls`, both of top-level rows in table order.
template <class Owner, size_t N>
void build_tree_rows(Owner &owner, TreeSheetGrid *grid, const RowSpec<Owner> (&specs)[N],
                     Control *listener, std::vector<TreeLabel *> *captions,
                     std::vector<RowControl *> *controls) {
  RowControl *made[N] = {};
  size_t order[N];
  row_build_order(specs, order);
  for (size_t k = 0; k < N; ++k) {
    const RowSpec<Owner> &s = specs[order[k]];
    if (!s.control.make || s.nested) continue;
    RowControl *row = s.control.make(owner, grid);
    configure_row(row, s);
    if (s.control.kind == RowKind::value || s.control.kind == RowKind::on_off)
      row->set_listener(listener);
    made[order[k]] = row;
  }
  std::vector<TreeLabel *> labels(N, nullptr);
  int32_t grid_row = 0;
  for (size_t i = 0; i < N; ++i) {
    if (specs[i].nested) continue;
    TreeLabel *label = labels[i] = new TreeLabel(grid);
    label->set_text(specs[i].caption);
    label->set_selectable(0);
    grid->set_cell(grid_row, 0, label);
    if (made[i]) grid->set_cell(grid_row, 1, made[i]);
    ++grid_row;
    captions->push_back(label);
    controls->push_back(made[i]);
  }
  TreeLabel *above = nullptr;
  for (size_t i = 0; i < N; ++i) {
    const RowSpec<Owner> &s = specs[i];
    if (!s.nested) {
      above = labels[i];
      continue;
    }
    GroupRow *group = new GroupRow(grid);
    group->set_text(s.caption);
    if (s.control.make) {
      RowControl *row = s.control.make(owner, group);
      configure_row(row, s);
      group->set_caption_cell(row);
    }
    if (above) above->add_child(group);
  }
}

// Builds the field rows of an outline group one by one, in table order:
// the control (parent: the grid; a value row listened to by `listener`),
// then a group row captioned with the caption that carries it, added under
// `page`. The group rows and the controls are appended in table order.
template <class Owner, size_t N>
void build_field_rows(Owner &owner, GroupRow *page, Control *grid, const RowSpec<Owner> (&specs)[N],
                      Control *listener, std::vector<GroupRow *> *groups,
                      std::vector<RowControl *> *controls) {
  for (const RowSpec<Owner> &s : specs) {
    RowControl *row = s.control.make ? s.control.make(owner, grid) : nullptr;
    if (row) {
      configure_row(row, s);
      if (s.control.kind == RowKind::value || s.control.kind == RowKind::on_off)
        row->set_listener(listener);
    }
    GroupRow *group = new GroupRow(grid);
    group->set_text(s.caption);
    if (row) group->set_caption_cell(row);
    page->add_child(group);
    groups->push_back(group);
    controls->push_back(row);
  }
}
