// The kinds of disturbance an ocean displacement holds, as one table: per
// kind its record type, its keyword in the settings block, the list that
// holds its records in the settings (plugins/ocean/ocean_settings.h), what
// the engine does with a record of the kind (add when the surface is built,
// apply the panel's edits by the change flags, remove) and what the engine
// knows of a record (which a copy of the settings for editing carries).
//
// for_each_ocean_kind visits the kinds in the block's order (wakes, swells,
// ripples, reflecting lines); the panel, the exporter and the engine keep
// their own orders as ranks in the table. A new kind is one more entry here
// (and in OceanKinds below), its record type, its list in the settings, its
// row type (panels/ocean_record_rows.h) and its exporter's writer.
#pragma once

#include <tuple>

#include "engine/ocean_surface.h"
#include "plugins/ocean/ocean_records.h"

namespace ocean_kind_detail {

// Swells, ripples and wakes: a known element is rebuilt or reset by the
// record's flags, a new one is added.
template <class Kind, class R>
void apply_element(osmira::PGOceanSurface &surface, R &record, bool known) {
  record.write_engine_form();
  if (!known)
    Kind::add(surface, record);
  else if (record.change_flags & OCEAN_REBUILD)
    Kind::rebuild(surface, record);
  else if (record.change_flags & OCEAN_RESET_PARAMETERS)
    Kind::reset(surface, record);
}

}  // namespace ocean_kind_detail

struct OceanWakeKind {
  using Record = OceanWake;
  static constexpr const char *keyword = "OceanWake";
  static constexpr int panel_rank = 0;   // the group headers' order
  static constexpr int export_rank = 3;  // the exporter's order
  static constexpr int engine_rank = 2;  // the engine's order
  template <class Holder>
  static auto &list(Holder &h) {
    return h.wakes;
  }
  static bool known(const OceanWake &r) { return r.element_id != 0; }
  // The surface's element of the record (the same in both when non-zero).
  static bool same_element(const OceanWake &a, const OceanWake &b) {
    return a.element_id != 0 && a.element_id == b.element_id;
  }
  static void carry_engine_state(const OceanWake &from, OceanWake &to) {
    to.element_id = from.element_id;
  }
  static void add(osmira::PGOceanSurface &s, OceanWake &r) {
    r.element_id = s.add_new_wake(&r.params);
  }
  static void rebuild(osmira::PGOceanSurface &s, OceanWake &r) {
    s.reallocate_wake(&r.element_id, &r.params);
  }
  static void reset(osmira::PGOceanSurface &s, OceanWake &r) {
    s.reset_wake_parameters(&r.element_id, &r.params.x_start, &r.params.y_start, &r.params.t_start,
                            &r.params.boat_direction, &r.params.boat_depth);
  }
  static void apply(osmira::PGOceanSurface &s, OceanWake &r, bool known) {
    ocean_kind_detail::apply_element<OceanWakeKind>(s, r, known);
  }
  static void remove(osmira::PGOceanSurface &s, OceanWake &r) {
    if (r.element_id) s.remove_wake(&r.element_id);
  }
};

struct OceanSwellKind {
  using Record = OceanSwell;
  static constexpr const char *keyword = "OceanSwell";
  static constexpr int panel_rank = 2;
  static constexpr int export_rank = 2;
  static constexpr int engine_rank = 0;
  template <class Holder>
  static auto &list(Holder &h) {
    return h.swells;
  }
  static bool known(const OceanSwell &r) { return r.element_id != 0; }
  // The surface's element of the record (the same in both when non-zero).
  static bool same_element(const OceanSwell &a, const OceanSwell &b) {
    return a.element_id != 0 && a.element_id == b.element_id;
  }
  static void carry_engine_state(const OceanSwell &from, OceanSwell &to) {
    to.element_id = from.element_id;
  }
  static void add(osmira::PGOceanSurface &s, OceanSwell &r) {
    r.element_id = s.add_new_swell(&r.params);
  }
  static void rebuild(osmira::PGOceanSurface &s, OceanSwell &r) {
    s.reallocate_swell(&r.element_id, &r.params);
  }
  static void reset(osmira::PGOceanSurface &s, OceanSwell &r) {
    s.reset_swell_parameters(&r.element_id, &r.params.height, &r.params.wave_length,
                             &r.params.long_width, &r.params.trans_width, &r.params.direction,
                             &r.params.reference_time);
  }
  static void apply(osmira::PGOceanSurface &s, OceanSwell &r, bool known) {
    ocean_kind_detail::apply_element<OceanSwellKind>(s, r, known);
  }
  static void remove(osmira::PGOceanSurface &s, OceanSwell &r) {
    if (r.element_id) s.remove_swell(&r.element_id);
  }
};

struct OceanRippleKind {
  using Record = OceanRipple;
  static constexpr const char *keyword = "OceanRipple";
  static constexpr int panel_rank = 1;
  static constexpr int export_rank = 1;
  static constexpr int engine_rank = 1;
  template <class Holder>
  static auto &list(Holder &h) {
    return h.ripples;
  }
  static bool known(const OceanRipple &r) { return r.element_id != 0; }
  // The surface's element of the record (the same in both when non-zero).
  static bool same_element(const OceanRipple &a, const OceanRipple &b) {
    return a.element_id != 0 && a.element_id == b.element_id;
  }
  static void carry_engine_state(const OceanRipple &from, OceanRipple &to) {
    to.element_id = from.element_id;
  }
  static void add(osmira::PGOceanSurface &s, OceanRipple &r) {
    r.element_id = s.add_new_ripple(&r.params);
  }
  static void rebuild(osmira::PGOceanSurface &s, OceanRipple &r) {
    s.reallocate_ripple(&r.element_id, &r.params);
  }
  static void reset(osmira::PGOceanSurface &s, OceanRipple &r) {
    s.reset_ripple_parameters(&r.element_id, &r.params.x_impact_location,
                              &r.params.y_impact_location, &r.params.impact_time,
                              &r.params.expansion_rate, &r.params.linear_rescale);
  }
  static void apply(osmira::PGOceanSurface &s, OceanRipple &r, bool known) {
    ocean_kind_detail::apply_element<OceanRippleKind>(s, r, known);
  }
  static void remove(osmira::PGOceanSurface &s, OceanRipple &r) {
    if (r.element_id) s.remove_ripple(&r.element_id);
  }
};

// A reflecting line is no element of its own: the surface holds its line,
// which is taken out and put back whole.
struct OceanReflectorKind {
  using Record = OceanReflector;
  static constexpr const char *keyword = "OceanReflector";
  static constexpr int panel_rank = 3;
  static constexpr int export_rank = 0;
  static constexpr int engine_rank = 3;
  template <class Holder>
  static auto &list(Holder &h) {
    return h.reflectors;
  }
  static bool known(const OceanReflector &r) { return r.registered != 0; }
  // The surface knows a line by its exact place and angle.
  static bool same_element(const OceanReflector &a, const OceanReflector &b) {
    return a.registered && b.registered && a.line[0] == b.line[0] && a.line[1] == b.line[1] &&
           a.line[2] == b.line[2];
  }
  static void carry_engine_state(const OceanReflector &from, OceanReflector &to) {
    to.registered = from.registered;
    for (int k = 0; k < 3; ++k) to.line[k] = from.line[k];
  }
  // The line as it stands (the last update's, or none yet).
  static void add(osmira::PGOceanSurface &s, OceanReflector &r) {
    s.add_reflecting_line(&r.line[0], &r.line[1], &r.line[2]);
    r.registered = 1;
  }
  // Only a rebuild moves a known line; a new one goes in at the values'
  // current position.
  static void apply(osmira::PGOceanSurface &s, OceanReflector &r, bool known) {
    if (known && !(r.change_flags & OCEAN_REBUILD)) return;
    if (known) s.remove_reflecting_line(&r.line[0], &r.line[1], &r.line[2]);
    r.current_line(r.line);
    add(s, r);
  }
  static void remove(osmira::PGOceanSurface &s, OceanReflector &r) {
    if (r.registered) s.remove_reflecting_line(&r.line[0], &r.line[1], &r.line[2]);
  }
};

// Every kind, in the block's order.
using OceanKinds = std::tuple<OceanWakeKind, OceanSwellKind, OceanRippleKind, OceanReflectorKind>;

const int kOceanKindCount = static_cast<int>(std::tuple_size<OceanKinds>::value);

// Calls visit(Kind{}) for every kind, in the block's order.
template <class Visit>
constexpr void for_each_ocean_kind(Visit &&visit) {
  std::apply([&](auto... kinds) { (visit(kinds), ...); }, OceanKinds{});
}

namespace ocean_kind_detail {
template <template <class> class T, class Kinds>
struct EachKind;
template <template <class> class T, class... Kinds>
struct EachKind<T, std::tuple<Kinds...>> {
  using type = std::tuple<T<Kinds>...>;
};
}  // namespace ocean_kind_detail

// One T<Kind> per kind, found by the kind.
template <template <class> class T>
class OceanKindSet {
 public:
  template <class Kind>
  T<Kind> &of() {
    return std::get<T<Kind>>(items_);
  }

 private:
  typename ocean_kind_detail::EachKind<T, OceanKinds>::type items_;
};

// Calls visit(Kind{}) for every kind in the order of the rank that rank
// gives (e.g. [](auto k) { return decltype(k)::export_rank; }).
template <class Rank, class Visit>
void for_each_ocean_kind_by(Rank rank, Visit &&visit) {
  for (int r = 0; r < kOceanKindCount; ++r)
    for_each_ocean_kind([&](auto kind) {
      if (rank(kind) == r) visit(kind);
    });
}

// The kinds in the engine's order (swells, ripples, wakes, reflecting
// lines): the order the surface is built, updated and taken apart in.
template <class Visit>
void for_each_ocean_kind_for_engine(Visit &&visit) {
  for_each_ocean_kind_by([](auto kind) { return decltype(kind)::engine_rank; }, visit);
}

// Each order gives every kind its own place.
namespace ocean_kind_detail {
template <class Rank>
constexpr bool ranks_are_places(Rank rank) {
  int seen = 0;
  for_each_ocean_kind([&](auto kind) { seen |= 1 << rank(kind); });
  return seen == (1 << kOceanKindCount) - 1;
}
}  // namespace ocean_kind_detail
static_assert(ocean_kind_detail::ranks_are_places([](auto k) { return decltype(k)::panel_rank; }));
static_assert(ocean_kind_detail::ranks_are_places([](auto k) { return decltype(k)::export_rank; }));
static_assert(ocean_kind_detail::ranks_are_places([](auto k) { return decltype(k)::engine_rank; }));
