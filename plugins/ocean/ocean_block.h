// The ocean displacement's settings block, written and read in one place:
// "Osmira Ocean", the header lines up to the one ending in ";", one keyword
// line and block per disturbance record, "EndOsmiraOcean". The instance
// keeps it in the scene; the option panel's presets and clipboard file are
// the same block in its preset form, which differs in three ways only:
// - a value record's key line is the key alone (the scene's reads "key 0");
// - "distancecutoff" comes first of the six values (the scene's second);
// - reading skips to the "Osmira Ocean" line, and each value read replaces
//   the old one whole (its limits kept, its source a constant first).
// What the panel hands in is its own copy, so its "lattice_size" is the
// "Wave complexity" index; its wind direction value is in degrees, as the
// instance's is.
#pragma once

#include <cstring>
#include <memory>

#include "foundation/param_value.h"
#include "foundation/settings_io.h"
#include "plugins/ocean/ocean_kinds.h"
#include "plugins/ocean/ocean_settings.h"
#include "plugins/plugin_values.h"
#include "sdk/host_states.h"

enum class OceanBlockForm { kScene, kPreset };

// "Osmira Ocean" and the header, up to the ";" line. A missing value is
// written as a default one.
void write_ocean_header(const SaveState &state, const OceanSettings &settings, OceanBlockForm form);

// One record with its keyword line.
template <class R>
void write_ocean_record(const SaveState &state, const char *keyword, const R &record) {
  save_fixed_line(&state, "%s", keyword);
  record.save(state);
}

void write_ocean_block_end(const SaveState &state);

// The header: a key without its number leaves its field as it is, an
// older block's key sets its value's constant. False when the data ended
// before the ";" line (the preset form: or before "Osmira Ocean").
bool read_ocean_header(const LoadState &state, OceanSettings &settings, OceanBlockForm form);

// The records after the header, up to "EndOsmiraOcean" or the end of the
// data: each keyword line makes a record of its kind with its defaults,
// which reads its block and goes to take(Kind{}, record) (a unique_ptr),
// the taker's from then on. Other lines are skipped. True when the block
// ended with "EndOsmiraOcean", false when the data ended first.
template <class Take>
bool read_ocean_records(const LoadState &state, Take &&take) {
  char text[kFixedLineBytes];
  while (load_fixed_line(&state, text) >= 0) {
    if (std::strcmp(text, "EndOsmiraOcean") == 0) return true;
    for_each_ocean_kind([&](auto kind) {
      using Kind = decltype(kind);
      if (std::strcmp(text, Kind::keyword) != 0) return;
      auto record = std::make_unique<typename Kind::Record>();
      record->load(state);
      take(kind, std::move(record));
    });
  }
  return false;
}
