/*
 * Evaluates, copies, saves and loads the four kinds of ocean disturbance: swells, ripples, wakes
 * and reflecting lines. A record keeps its time-varying values in its own axes and degrees, while
 * the surface takes turned axes and radians, so update and write_engine_form convert on the way
 * out. A saved block is a name, then tagged fields up to tag 0; one field list per record type
 * drives both saving and loading, which keeps the two in step. Loading also accepts named keys
 * from older text blocks.
 */
#include "plugins/ocean/ocean_records.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "foundation/settings_io.h"
#include "plugins/plugin_values.h"
#include "plugins/settings_lines.h"

using osmira::PGOceanSurface;

namespace {

// Deep copy: the new record owns a separate ParamValue, so editing a copied record leaves the
// source's values alone. The source must hold a value, as it is dereferenced unchecked.
ParamValue *copy_value(const OwnedValue &value) { return new ParamValue(*value); }

// One numbered field of a block.
struct TagField {
  // The kind selects the cast applied to target, so it must match the real type behind the
  // pointer; the compiler cannot check this through void *.
  enum Kind { INT, REAL, VALUE } kind;
  int tag;
  void *target;  // int32_t, double or ParamValue
};

// A named key of an older block; applies the number on the line.
struct NamedKey {
  const char *key;
  // Callers hold raw pointers into the record here, so a key must not outlive the record it fills.
  std::function<void(const SettingsLine &)> apply;
};

// Writes each field as its tag followed by its value, in list order. Tag 0 closes the block, so no
// field may use 0 as its own tag.
void save_fields(const SaveState &state, const std::vector<TagField> &fields) {
  for (const TagField &field : fields) {
    save_int(&state, field.tag);
    switch (field.kind) {
      case TagField::INT:
        save_int(&state, *static_cast<const int32_t *>(field.target));
        break;
      case TagField::REAL:
        // Stored in single precision: 0.1 comes back as about 0.1000000015, so a saved and
        // reloaded number need not equal the original double.
        save_float(&state, static_cast<float>(*static_cast<const double *>(field.target)));
        break;
      case TagField::VALUE:
        write_param_value(&state, static_cast<const ParamValue *>(field.target));
        break;
    }
  }
  save_int(&state, 0);
}

// Reads what save_fields wrote after the tag. The stream carries no type, so changing a field's
// kind makes existing blocks unreadable from that point on.
void load_field(const LoadState &state, const TagField &field) {
  switch (field.kind) {
    case TagField::INT:
      *static_cast<int32_t *>(field.target) = load_int(&state);
      break;
    case TagField::REAL:
      *static_cast<double *>(field.target) = load_float(&state);
      break;
    case TagField::VALUE:
      read_param_value(&state, static_cast<ParamValue *>(field.target));
      break;
  }
}

// Returns a pointer into the caller's list, valid while that list lives, or null for an unknown
// tag. With a repeated tag the first entry wins.
const TagField *find_tag(const std::vector<TagField> &fields, int tag) {
  for (const TagField &field : fields)
    if (field.tag == tag) return &field;
  return nullptr;
}

// Reads the tag and value pairs up to tag 0. In the text encoding a line is
// a tag, or an older block's named key; an older block ends with a line
// whose third item is ";". In the binary encoding the tags are numbers of
// the stream. Either way the end of the data ends the block.
void load_fields(const LoadState &state, const std::vector<TagField> &fields,
                 const std::vector<NamedKey> &keys) {
  if (state.mode == HOST_STATE_BINARY) {
    int tag;
    // Fields may come in any order, and those absent keep the value they had before loading.
    while (try_load_int(&state, tag) && tag != 0) {
      const TagField *field = find_tag(fields, tag);
      if (!field) return;  // nothing tells where an unknown value ends
      load_field(state, *field);
    }
    return;
  }
  SettingsLine line;
  while (read_settings_line(&state, line)) {
    bool named = false;
    for (const NamedKey &key : keys)
      if (line.is(key.key)) {
        // A key without a number still counts as recognised, but leaves its target unchanged.
        if (line.has_number) key.apply(line);
        named = true;
        break;
      }
    // A word starting with '0' is kept out of the tag lookup because it is the end mark tested
    // below. Tag 10 passes, since only the first character is looked at.
    if (!named && line.word[0] && line.word[0] != '0') {
      // A word that is not a number gives 0 from atoi; no field has tag 0, so such a line is
      // skipped.
      const TagField *field = find_tag(fields, std::atoi(line.word));
      if (field) load_field(state, *field);
    }
    // Tested after the line has been applied, so the last line of an older block still counts:
    // "height 5 ;" sets the height to 5 and then ends the block.
    if (line.word[0] == '0' || line.mark == ';') return;
  }
}

// Names of swells, ripples and wakes are one 80-byte record.
void save_name_record(const SaveState &state, const char *name) {
  char record[kFixedLineBytes];
  name_record(name, record);
  // Written whole at its fixed length, without going through the tagged encoding, so that
  // load_name_record can take the same number of bytes back.
  state.write(state.data, record, kFixedLineBytes);
}

// On a failed read the record keeps its name and false tells the caller to leave the fields alone
// too.
bool load_name_record(const LoadState &state, OceanRecord &record) {
  char text[kFixedLineBytes];
  if (load_fixed_line(&state, text) < 0) return false;
  record.set_name(text);
  return true;
}

NamedKey int_key(const char *key, int32_t *target) {
  return {key, [target](const SettingsLine &l) { *target = l.integer(); }};
}
NamedKey real_key(const char *key, double *target) {
  return {key, [target](const SettingsLine &l) { *target = l.real(); }};
}
// An older key carries one plain number, which becomes the value's constant. The pointer is taken
// out of its owner here, so the record must not replace the value during loading.
NamedKey value_key(const char *key, const OwnedValue &owned) {
  ParamValue *target = owned.get();
  return {key, [target](const SettingsLine &l) { target->set_constant(l.real()); }};
}

}  // namespace

// ---- common ----

void OceanRecord::set_name(const char *name) {
  // A null name and an empty one both give empty text; named_ tells them apart, being false only
  // for null.
  named_ = name != nullptr;
  name_.assign(name ? name : "");
}

// ---- swell ----

OceanSwell::OceanSwell()
    : height(new_constant_value(5.0)),
      wave_length(new_constant_value(10.0)),
      long_width(new_constant_value(10.0)),
      trans_width(new_constant_value(10.0)),
      direction(new_constant_value(0.0)),
      reference_time(new_constant_value(0.0)) {
  // Agrees with the direction value's constant from the start; zero is the same angle in degrees
  // and radians.
  params.direction = 0.0;
}

// Every value is cloned through copy_value, so a value added to the class needs a line here as
// well as in the default constructor.
OceanSwell::OceanSwell(const OceanSwell &other)
    : OceanRecord(other),
      params(other.params),
      height(copy_value(other.height)),
      wave_length(copy_value(other.wave_length)),
      long_width(copy_value(other.long_width)),
      trans_width(copy_value(other.trans_width)),
      direction(copy_value(other.direction)),
      reference_time(copy_value(other.reference_time)) {}

// Refreshes params from the values at the given time and, when there is a surface, resets its
// element from them. The lattice numbers and the seed are not touched. Without a surface only
// params changes.
void OceanSwell::update(double time, PGOceanSurface *surface) {
  params.height = height->value_at(time);
  params.wave_length = wave_length->value_at(time);
  params.long_width = long_width->value_at(time);
  params.trans_width = trans_width->value_at(time);
  params.direction = direction->value_at(time);
  params.reference_time = reference_time->value_at(time);
  if (!surface) return;
  // The surface takes the id by address; a local copy keeps element_id as it was whatever the call
  // does with it.
  int32_t id = element_id;
  // Converted into a local so that params.direction stays in degrees after an update: for 90,
  // params keeps 90 and the surface gets about 1.5708.
  double radians = ocean_radians(params.direction);
  surface->reset_swell_parameters(&id, &params.height, &params.wave_length, &params.long_width,
                                  &params.trans_width, &radians, &params.reference_time);
}

// Leaves params itself ready to be handed over whole when an element is added or rebuilt. Unlike
// after update, params.direction is then in radians. It starts from the values and not from
// params, so a second call does not convert twice.
void OceanSwell::write_engine_form() {
  params.height = height->constant();
  params.wave_length = wave_length->constant();
  params.long_width = long_width->constant();
  params.trans_width = trans_width->constant();
  params.reference_time = reference_time->constant();
  params.direction = ocean_radians(direction->constant());
}

namespace {
// Tags are the saved format: keep the existing numbers and give a new field an unused one. The
// params members listed are those that neither update nor write_engine_form changes, so saving
// does not depend on which ran last.
std::vector<TagField> swell_fields(OceanSwell &s) {
  return {
      {TagField::INT, 1, &s.params.lattice_size},  {TagField::REAL, 2, &s.params.lattice_spacing},
      {TagField::INT, 3, &s.params.random_seed},   {TagField::VALUE, 4, s.height.get()},
      {TagField::VALUE, 5, s.direction.get()},     {TagField::VALUE, 6, s.wave_length.get()},
      {TagField::VALUE, 7, s.long_width.get()},    {TagField::VALUE, 8, s.trans_width.get()},
      {TagField::VALUE, 9, s.reference_time.get()}};
}
}  // namespace

void OceanSwell::save(const SaveState &state) const {
  save_name_record(state, name());
  // The cast lets saving share the list that loading writes through; save_fields itself only reads
  // the targets.
  save_fields(state, swell_fields(const_cast<OceanSwell &>(*this)));
}

void OceanSwell::load(const LoadState &state) {
  // Without a name record nothing more is read, and the swell keeps its present settings.
  if (!load_name_record(state, *this)) return;
  load_fields(
      state, swell_fields(*this),
      {int_key("lattice_size", &params.lattice_size), int_key("random_seed", &params.random_seed),
       real_key("lattice_spacing", &params.lattice_spacing), value_key("height", height),
       value_key("wave_length", wave_length), value_key("direction", direction),
       value_key("long_width", long_width), value_key("trans_width", trans_width),
       value_key("reference_time", reference_time)});
}

// ---- ripple ----

OceanRipple::OceanRipple()
    : x_impact_location(new_constant_value(0.0)),
      y_impact_location(new_constant_value(0.0)),
      impact_time(new_constant_value(0.0)),
      expansion_rate(new_constant_value(1.0)),
      linear_rescale(new_constant_value(1.0)) {}

OceanRipple::OceanRipple(const OceanRipple &other)
    : OceanRecord(other),
      params(other.params),
      x_impact_location(copy_value(other.x_impact_location)),
      y_impact_location(copy_value(other.y_impact_location)),
      impact_time(copy_value(other.impact_time)),
      expansion_rate(copy_value(other.expansion_rate)),
      linear_rescale(copy_value(other.linear_rescale)) {}

// Keeps params in the record's own axes; only the locals passed to the surface are turned.
void OceanRipple::update(double time, PGOceanSurface *surface) {
  params.x_impact_location = x_impact_location->value_at(time);
  params.y_impact_location = y_impact_location->value_at(time);
  params.impact_time = impact_time->value_at(time);
  params.expansion_rate = expansion_rate->value_at(time);
  params.linear_rescale = linear_rescale->value_at(time);
  if (!surface) return;
  int32_t id = element_id;
  // The record's (x, y) is the engine's (y, -x): an impact at (3, 4) reaches the surface as (4,
  // -3).
  double x = params.y_impact_location, y = -params.x_impact_location;
  surface->reset_ripple_parameters(&id, &x, &y, &params.impact_time, &params.expansion_rate,
                                   &params.linear_rescale);
}

// Makes the same turn as update but stores it in params, so x_impact_location there then holds the
// engine's x. Reading from the values keeps a repeated call from turning the point again.
void OceanRipple::write_engine_form() {
  params.x_impact_location = y_impact_location->constant();
  params.y_impact_location = -x_impact_location->constant();
  params.impact_time = impact_time->constant();
  params.expansion_rate = expansion_rate->constant();
  params.linear_rescale = linear_rescale->constant();
}

namespace {
std::vector<TagField> ripple_fields(OceanRipple &r) {
  return {{TagField::INT, 1, &r.params.lattice_size},
          {TagField::INT, 2, &r.params.periodicity_flag},
          {TagField::REAL, 3, &r.params.lattice_spacing},
          {TagField::REAL, 4, &r.params.radius},
          {TagField::REAL, 5, &r.params.impact_velocity},
          {TagField::VALUE, 6, r.x_impact_location.get()},
          {TagField::VALUE, 7, r.y_impact_location.get()},
          {TagField::VALUE, 8, r.impact_time.get()},
          {TagField::VALUE, 9, r.expansion_rate.get()},
          {TagField::VALUE, 10, r.linear_rescale.get()}};
}
}  // namespace

void OceanRipple::save(const SaveState &state) const {
  save_name_record(state, name());
  save_fields(state, ripple_fields(const_cast<OceanRipple &>(*this)));
}

void OceanRipple::load(const LoadState &state) {
  if (!load_name_record(state, *this)) return;
  load_fields(
      state, ripple_fields(*this),
      {int_key("lattice_size", &params.lattice_size),
       int_key("periodicity_flag", &params.periodicity_flag),
       real_key("lattice_spacing", &params.lattice_spacing), real_key("radius", &params.radius),
       real_key("impact_velocity", &params.impact_velocity), value_key("impact_time", impact_time),
       value_key("x_impact_location", x_impact_location),
       value_key("y_impact_location", y_impact_location),
       value_key("expansion_rate", expansion_rate)});
}

// ---- wake ----

OceanWake::OceanWake()
    : x_start(new_constant_value(0.0)),
      y_start(new_constant_value(0.0)),
      t_start(new_constant_value(0.0)),
      boat_direction(new_constant_value(0.0)),
      boat_depth(new_constant_value(2.0)) {}

OceanWake::OceanWake(const OceanWake &other)
    : OceanRecord(other),
      params(other.params),
      x_start(copy_value(other.x_start)),
      y_start(copy_value(other.y_start)),
      t_start(copy_value(other.t_start)),
      boat_direction(copy_value(other.boat_direction)),
      boat_depth(copy_value(other.boat_depth)) {}

// Evaluates the start point, start time, heading and depth into params in the record's axes and
// degrees, then sends a turned copy to the surface. Boat size, speed and damping are not part of
// this reset.
void OceanWake::update(double time, PGOceanSurface *surface) {
  params.x_start = x_start->value_at(time);
  params.y_start = y_start->value_at(time);
  params.t_start = t_start->value_at(time);
  params.boat_direction = boat_direction->value_at(time);
  params.boat_depth = boat_depth->value_at(time);
  if (!surface) return;
  int32_t id = element_id;
  double x = params.y_start, y = -params.x_start;
  double radians = ocean_radians(params.boat_direction);
  surface->reset_wake_parameters(&id, &x, &y, &params.t_start, &radians, &params.boat_depth);
}

// With a start of (10, 2) and a heading of 180, params ends as x_start 2, y_start -10 and
// boat_direction about 3.1416. The next update puts the record's axes and degrees back.
void OceanWake::write_engine_form() {
  params.x_start = y_start->constant();
  params.y_start = -x_start->constant();
  params.t_start = t_start->constant();
  params.boat_direction = ocean_radians(boat_direction->constant());
  params.boat_depth = boat_depth->constant();
}

namespace {
std::vector<TagField> wake_fields(OceanWake &w) {
  return {
      {TagField::INT, 1, &w.params.lattice_size}, {TagField::REAL, 2, &w.params.lattice_spacing},
      {TagField::REAL, 3, &w.params.boat_length}, {TagField::REAL, 4, &w.params.boat_width},
      {TagField::REAL, 5, &w.params.boat_speed},  {TagField::REAL, 6, &w.params.damping},
      {TagField::VALUE, 7, w.boat_depth.get()},   {TagField::VALUE, 8, w.boat_direction.get()},
      {TagField::VALUE, 9, w.x_start.get()},      {TagField::VALUE, 10, w.y_start.get()},
      {TagField::VALUE, 11, w.t_start.get()}};
}

// Older wake keys set the record's field and the value's constant.
NamedKey wake_key(const char *key, double *field, const OwnedValue &owned) {
  // Both targets are set so that params and the value agree straight after loading, before any
  // update has run.
  ParamValue *value = owned.get();
  return {key, [field, value](const SettingsLine &l) {
            *field = l.real();
            value->set_constant(l.real());
          }};
}
}  // namespace

void OceanWake::save(const SaveState &state) const {
  save_name_record(state, name());
  save_fields(state, wake_fields(const_cast<OceanWake &>(*this)));
}

void OceanWake::load(const LoadState &state) {
  if (!load_name_record(state, *this)) return;
  load_fields(state, wake_fields(*this),
              {int_key("lattice_size", &params.lattice_size),
               real_key("lattice_spacing", &params.lattice_spacing),
               real_key("boat_length", &params.boat_length),
               real_key("boat_width", &params.boat_width),
               real_key("boat_speed", &params.boat_speed),
               real_key("damping", &params.damping),
               wake_key("boat_depth", &params.boat_depth, boat_depth),
               wake_key("x_start", &params.x_start, x_start),
               wake_key("y_start", &params.y_start, y_start),
               wake_key("t_start", &params.t_start, t_start),
               {"boat_direction", [this](const SettingsLine &l) {
                  // Older blocks held radians.
                  params.boat_direction = ocean_degrees(l.real());
                  // The value holds degrees, which update and write_engine_form convert back to
                  // radians: an old 1.5708 becomes about 90 here.
                  boat_direction->set_constant(params.boat_direction);
                }}});
}

// ---- reflector ----

OceanReflector::OceanReflector()
    : xpos(new_constant_value(0.0)),
      ypos(new_constant_value(0.0)),
      angle(new_constant_value(0.0)) {}

OceanReflector::OceanReflector(const OceanReflector &other)
    : OceanRecord(other),
      xpos(copy_value(other.xpos)),
      ypos(copy_value(other.ypos)),
      angle(copy_value(other.angle)) {}

// Gives the line in the engine's form, with the position turned as for the other records and the
// angle in radians. Position (3, 4) at 90 degrees gives 4, -3 and about 1.5708.
void OceanReflector::current_line(double out[3]) const {
  out[0] = ypos->constant();
  out[1] = -xpos->constant();
  out[2] = ocean_radians(angle->constant());
}

// Moves the line by taking it out and putting it back, as the surface has no reset for lines.
void OceanReflector::update(double time, PGOceanSurface *surface) {
  // Must come before line is overwritten: the surface finds a line by its exact numbers, so the
  // old ones are needed to remove it.
  if (surface) surface->remove_reflecting_line(&line[0], &line[1], &line[2]);
  // The results are dropped on purpose; current_line below reads the values through constant(), so
  // it depends on these evaluations having run first.
  xpos->value_at(time);
  ypos->value_at(time);
  angle->value_at(time);
  current_line(line);
  // The numbers added here stay in line, ready for the next removal to match them exactly.
  if (surface) surface->add_reflecting_line(&line[0], &line[1], &line[2]);
}

namespace {
// Only the three values are saved; line is worked out again from them by current_line.
std::vector<TagField> reflector_fields(OceanReflector &r) {
  return {{TagField::VALUE, 1, r.xpos.get()},
          {TagField::VALUE, 2, r.ypos.get()},
          {TagField::VALUE, 3, r.angle.get()}};
}
}  // namespace

void OceanReflector::save(const SaveState &state) const {
  // At most the 79 characters that a reader keeps.
  char record[kFixedLineBytes];
  name_record(name(), record);
  // Goes through save_string, unlike the raw name record of the other kinds, so loading has to use
  // load_string to match.
  save_string(&state, record);
  save_fields(state, reflector_fields(const_cast<OceanReflector &>(*this)));
}

void OceanReflector::load(const LoadState &state) {
  char text[kFixedLineBytes];
  // A failed read leaves the name and all three values as they were.
  if (load_string(&state, text, sizeof text) < 0) return;
  set_name(text);
  load_fields(
      state, reflector_fields(*this),
      {value_key("xpos", xpos),
       value_key("ypos", ypos),
       {"angle", [this](const SettingsLine &l) { angle->set_constant(ocean_degrees(l.real())); }}});
}
