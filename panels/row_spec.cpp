#include "panels/row_spec.h"

#include "toolkit/packed_colour.h"

void configure_row(RowControl *row, RowKind kind, const Range &range, const char *units,
                   double drag) {
  if (kind == RowKind::value || kind == RowKind::on_off) {
    ValueControl *v = static_cast<ValueControl *>(row);
    v->set_numeric(kind == RowKind::value);
    if (kind == RowKind::on_off) return;
    v->set_range(range.low, range.high, range.clamp_low, range.clamp_high);
    if (units) v->set_units(units);
    v->set_drag_steps(0, drag);
    return;
  }
  if (kind == RowKind::number || kind == RowKind::integer) {
    NumberRow *n = static_cast<NumberRow *>(row);
    n->set_range(range.low, range.high, range.clamp_low, range.clamp_high);
    if (units) n->set_units(units);
    n->set_drag_steps(0, drag);
  }
}

void ColourTriple::bind(const double rgb[3], ColourRow *row) {
  for (int c = 0; c < 3; ++c) bound_[c] = rgb[c];
  packed_ = static_cast<int>(pack_unit_colour(rgb));
  row->bind(&packed_);
}

void ColourTriple::read(double rgb[3]) const {
  for (int c = 0; c < 3; ++c) rgb[c] = bound_[c];
  unpack_unit_colour(static_cast<uint32_t>(packed_), rgb);
}
