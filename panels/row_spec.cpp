#include "panels/row_spec.h"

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
  uint32_t packed = 0;
  for (int c = 0; c < 3; ++c) {
    double byte = rgb[c] * 255.0;
    byte = byte < 0 ? 0 : (byte > 255 ? 255 : byte);  // a stored colour beyond 0-1 stays a byte
    packed |= static_cast<uint32_t>(byte) << (8 * c);
  }
  packed_ = static_cast<int>(packed);
  row->bind(&packed_);
}

void ColourTriple::read(double rgb[3]) const {
  const uint32_t packed = static_cast<uint32_t>(packed_);
  for (int c = 0; c < 3; ++c) rgb[c] = ((packed >> (8 * c)) & 0xFF) / 255.0;
}
