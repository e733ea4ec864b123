/*
 * Applies a table's settings to new controls, converts colour triples to and from the packed int
 * that a colour row edits, and finds a group's control by its caption.
 */
#include "panels/row_spec.h"

#include <cstring>

#include "toolkit/packed_colour.h"

void configure_row(RowControl *row, RowKind kind, const Range &range, const char *units,
                   const char *display_units, double drag) {
  // The casts are unchecked, so kind must match the class the row was made as.
  if (kind == RowKind::value || kind == RowKind::on_off) {
    ValueControl *v = static_cast<ValueControl *>(row);
    v->set_numeric(kind == RowKind::value);
    if (kind == RowKind::on_off) return;
    if (range.bounded()) v->set_range(range);
    if (units) v->set_units(units);
    v->set_drag_steps(0, drag);
    if (display_units) v->set_display_units(display_units);
    return;
  }
  if (kind == RowKind::number || kind == RowKind::integer) {
    NumberRow *n = static_cast<NumberRow *>(row);
    if (range.bounded()) n->set_range(range);
    if (units) n->set_units(units);
    n->set_drag_steps(0, drag);
    if (display_units) n->set_display_units(display_units);
  }
}

void ColourTriple::bind(const double rgb[3], ColourRow *row) {
  for (int c = 0; c < 3; ++c) bound_[c] = rgb[c];
  packed_ = static_cast<int>(pack_unit_colour(rgb));
  row_ = row;
  // The row keeps working on packed_ through this pointer, so the triple must stay at its address
  // meanwhile.
  row->bind(&packed_);
}

void ColourTriple::bind(const unsigned char rgb[3], ColourRow *row) {
  packed_ = static_cast<int>(pack_colour_bytes(rgb));
  row_ = row;
  row->bind(&packed_);
}

void ColourTriple::read(double rgb[3]) const {
  // The bound values go in first so that an unedited colour keeps its precision: 0.5 packs to 127,
  // which alone would read back as about 0.498.
  for (int c = 0; c < 3; ++c) rgb[c] = bound_[c];
  unpack_unit_colour(static_cast<uint32_t>(packed_), rgb);
}

void ColourTriple::read(unsigned char rgb[3]) const {
  unpack_colour_bytes(static_cast<uint32_t>(packed_), rgb);
}

void ColourTriple::take_bytes(const unsigned char rgb[3]) {
  // The mask keeps the top byte: 0x01102030 keeps 0x01000000.
  packed_ =
      static_cast<int>((static_cast<uint32_t>(packed_) & 0xFF000000u) | pack_colour_bytes(rgb));
  if (row_) row_->bind(&packed_);
}

RowControl *row_with_caption(const std::vector<GroupRow *> &groups, const char *caption) {
  if (!caption) return nullptr;
  // Groups without text are skipped, and the first match wins.
  for (GroupRow *g : groups)
    if (g->text() && std::strcmp(g->text(), caption) == 0) return g->caption_cell();
  return nullptr;
}
