// Panel rows declared as data. A page lists its rows in a table of
// RowSpec, one line a row: the caption, the member that holds the row's
// control (which also fixes the control's family), the number range, the
// units, the drag step and the group the row sits under. One call builds
// the page from the table (SheetPanel::build_rows for a property sheet,
// build_group_rows for the rows of an outline group).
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
#include "panels/number_row.h"
#include "panels/text_row.h"
#include "panels/toggle_row.h"
#include "panels/value_control.h"

// A number range; each end clamps or not.
struct Range {
  double low = 0, high = 0;
  bool clamp_low = false, clamp_high = false;
};

// Both ends clamp.
constexpr Range clamped(double low, double high) { return Range{low, high, true, true}; }
// The low end clamps; the high end only bounds the arrows and dragging.
constexpr Range at_least(double low, double high) { return Range{low, high, true, false}; }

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

  const char *caption = nullptr;
  RowSlot<Owner> control;  // none: the caption (or group) alone
  Range range;             // numeric rows only
  const char *units = nullptr;
  double drag = 0;  // per pixel, vertical; horizontal dragging is off
  // The group row the row sits under (outline pages; none: the page), and
  // the member that keeps the row's own group row, when others sit under it.
  GroupRow *Owner::*group = nullptr;
  GroupRow *Owner::*keep_group = nullptr;
  RowOrder order = RowOrder::in_place;
};

// A colour triple (red, green, blue, each 0 to 1) edited by a colour row,
// which works on it packed: each byte trunc(value x 255) held to 0-255,
// alpha byte 0. Reading back gives the triple as it was bound while the
// row keeps its colour, and byte / 255 once another colour is picked.
class ColourTriple {
 public:
  // Packs the triple and binds the row to the packed colour.
  void bind(const double rgb[3], ColourRow *row);
  void read(double rgb[3]) const;
  int packed() const { return packed_; }

 private:
  int packed_ = 0;
  double bound_[3] = {0, 0, 0};
};

// Applies a spec's range, units and drag step to a freshly made control.
void configure_row(RowControl *row, RowKind kind, const Range &range, const char *units,
                   double drag);

// The rows of the table in the order they are made (see RowOrder).
template <class Owner, size_t N>
void row_build_order(const RowSpec<Owner> (&specs)[N], size_t (&order)[N]) {
  size_t k = 0;
  for (int pass = -1; pass <= 1; ++pass)
    for (size_t i = 0; i < N; ++i)
      if (static_cast<int>(specs[i].order) == pass) order[k++] = i;
}

// Builds the rows of an outline group: first every control (parent: the
// grid) in table order, then for each spec a group row captioned with the
// caption and carrying the control, added under its group (none: `page`).
// The group rows are appended to `groups` in table order.
template <class Owner, size_t N>
void build_group_rows(Owner &owner, GroupRow *page, Control *grid, const RowSpec<Owner> (&specs)[N],
                      std::vector<GroupRow *> *groups) {
  RowControl *controls[N] = {};
  size_t order[N];
  row_build_order(specs, order);
  for (size_t k = 0; k < N; ++k) {
    const RowSpec<Owner> &s = specs[order[k]];
    if (!s.control.make) continue;
    controls[order[k]] = s.control.make(owner, grid);
    configure_row(controls[order[k]], s.control.kind, s.range, s.units, s.drag);
  }
  for (size_t i = 0; i < N; ++i) {
    GroupRow *g = new GroupRow(grid);
    g->set_text(specs[i].caption);
    if (controls[i]) g->set_caption_cell(controls[i]);
    if (specs[i].keep_group) owner.*specs[i].keep_group = g;
    GroupRow *under = specs[i].group ? owner.*specs[i].group : page;
    under->add_child(g);
    groups->push_back(g);
  }
}
