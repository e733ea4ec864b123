/*
 * Builds the outline rows that edit one wake, ripple, swell or reflecting line, and moves its
 * settings in and out of them. A shared base makes the name field, the clone and remove menu and
 * the captioned fields; the four row types add the fields of their kind. The row's text is set
 * first, then fill turns the record's data into what the controls show, with values copied so that
 * the row owns its own. Edits change only the row until read_back_into_record converts them back,
 * stores them in the linked record and sets its change flags. Cloning, removing and renaming are
 * passed as events to a control further up.
 */
#include "panels/ocean_record_rows.h"

#include <cstring>

#include "panels/envelope_editor_dialog.h"
#include "toolkit/menu_item.h"
#include "toolkit/popup_list.h"

namespace {

// Records keep directions in radians and the rows hold degrees. The two factors are reciprocals of
// each other, so a direction that goes through fill and read_back returns to its value within
// rounding; change them only as a pair.
const double kToDegrees = 57.29577951471995;
const double kToRadians = 0.017453292519444445;

template <class T>
EventArg as_arg(T *p) {
  return reinterpret_cast<EventArg>(p);
}

// A copy of the value for the row, none for none.
ParamValue *copy_of(const ParamValue *value) { return value ? new ParamValue(*value) : nullptr; }

}  // namespace

// ---- shared ----

OceanRecordRow::OceanRecordRow(Control *grid, const char *clone_text, const char *remove_text,
                               uint32_t add_command, uint32_t remove_command,
                               uint32_t rename_command)
    : GroupRow(grid),
      add_command_(add_command),
      remove_command_(remove_command),
      rename_command_(rename_command) {
  // The row listens to its own name field, so a finished edit arrives in on_value_changed with the
  // address of name_.
  name_row_ = new TextRow(this);
  name_row_->set_listener(this);
  set_caption_cell(name_row_);
  // The order matters: on_menu_chosen takes entry 0 as clone and entry 1 as remove.
  menu_ = new NamedItemList();
  menu_->append(new MenuItem(clone_text));
  menu_->append(new MenuItem(remove_text));
  attach_popup(menu_);
}

OceanRecordRow::~OceanRecordRow() {
  // The field rows delete their controls (their caption cells).
  for (GroupRow *field : fields_) delete field;
  fields_.clear();
  controls_.clear();
  for (ParamValue **value : owned_) {
    delete *value;
    *value = nullptr;
  }
}

// The field is created on the same parent as this row but hung under it in the outline. fields_
// and controls_ grow together and share their indices, which control() relies on.
void OceanRecordRow::add_field(const char *label, RowControl *control) {
  GroupRow *field = new GroupRow(parent());
  field->set_text(label);
  field->set_caption_cell(control);
  add_child(field);
  fields_.push_back(field);
  controls_.push_back(control);
}

// Finds a field's control by its exact caption, units and hints in the caption included; the first
// match wins, and null means no such field.
RowControl *OceanRecordRow::control(const char *label) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (std::strcmp(fields_[i]->text() ? fields_[i]->text() : "", label) == 0) return controls_[i];
  return nullptr;
}

// The control starts without a value; fill attaches one through take_copy. Null units leave the
// units unset, and the degrees flag adds "deg" as the display units.
ValueControl *OceanRecordRow::value_field(const char *label, const char *units,
                                          double vertical_step, bool degrees) {
  ValueControl *control = new ValueControl(parent());
  control->set_listener(this);
  if (units) control->set_units(units);
  if (degrees) control->set_display_units("deg");
  control->set_drag_steps(0, vertical_step);
  add_field(label, control);
  return control;
}

// Returns the row unbound so that the caller can bind it to a member of params. Unlike
// value_field, it does not register this row as the listener.
BoundDoubleRow *OceanRecordRow::double_field(const char *label, const char *units,
                                             double vertical_step) {
  BoundDoubleRow *row = new BoundDoubleRow(parent());
  if (units) row->set_units(units);
  row->set_drag_steps(0, vertical_step);
  add_field(label, row);
  return row;
}

// The item's position is also its data, so the bound variable holds an index, not a size. The
// order of the list must agree with the family's size function and with the mapping in its fill.
ChoiceRow *OceanRecordRow::lattice_field(const char *const *sizes, int count) {
  ChoiceRow *choice = new ChoiceRow(parent());
  for (int i = 0; i < count; ++i) {
    choice->popup()->add_item(sizes[i]);
    choice->popup()->set_item_data(i, i);
  }
  choice->set_listener(this);
  add_field("Lattice size", choice);
  return choice;
}

// Climbs two levels above the row's parent, so the result is the third control up, or null when
// the chain is shorter. The count is tied to how the grid is nested in the panel.
Control *OceanRecordRow::panel_node() const {
  Control *node = parent();
  for (int i = 0; i < 2 && node; ++i) node = node->parent();
  return node;
}

// Sets the caption and the name field to the same shortened name; null becomes an empty name. The
// fill methods pass the row's own text(), which is why the name goes through a TextString before
// set_text replaces it.
void OceanRecordRow::show_name(const char *name) {
  TextString shown(name ? name : "");
  if (shown.length() > kOceanNameLimit) shown.truncate(kOceanNameLimit);
  set_text(shown.text() ? shown.text() : "");
  name_.assign(shown);
  name_row_->bind(&name_);
}

// The old copy is deleted before the source is read, so the source must never be the row's own
// value. A null source leaves the row without a value, and the control is attached to null.
void OceanRecordRow::take_copy(ParamValue *&mine, const ParamValue *source, ValueControl *control) {
  delete mine;
  mine = copy_of(source);
  control->attach(mine);
}

// The slot gets a fresh copy and the row keeps its own, so the two never share a value. A null
// value empties the slot.
void OceanRecordRow::give_copy(OwnedValue &slot, const ParamValue *mine) {
  slot.reset(copy_of(mine));
}

// The base class sees the event first, and a nonzero result from it ends the handling here.
int32_t OceanRecordRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = GroupRow::on_event(type, a, b);
  if (result) return result;
  if (type == EV_VALUE_CHANGED) {
    on_value_changed(reinterpret_cast<const void *>(a));
    return 1;
  }
  // For this event b carries the ValueControl. The dialog edits the envelope of the value attached
  // to that control in place; without a control, value or envelope no dialog opens, but the event
  // still counts as handled.
  if (type == EV_EDIT_ENVELOPE && a == 1) {
    ValueControl *control = reinterpret_cast<ValueControl *>(b);
    ParamValue *value = control ? control->param_value() : nullptr;
    Envelope *envelope = value ? value->envelope() : nullptr;
    if (envelope) {
      edit_envelope_in_dialog(envelope);
      control->refresh();
    }
    invalidate();
    return 1;
  }
  return 0;
}

// Reacts to the name only; other variables are ignored, so the derived rows can pass everything on
// to it.
void OceanRecordRow::on_value_changed(const void *variable) {
  if (variable != &name_) return;
  TextString wanted(name_);
  if (wanted.length() > kOceanNameLimit) wanted.truncate(kOceanNameLimit);
  set_text(wanted.text() ? wanted.text() : "");
  // The new caption is set before this call because the event carries only the row. Afterwards the
  // name is taken from text() again, so that a caption changed by the receiver is what the field
  // shows.
  if (Control *panel = panel_node()) panel->send_event(rename_command_, as_arg(this), 0);
  name_.assign(text() ? text() : "");
  name_row_->bind(&name_);
  name_row_->mark_for_redraw();
  name_row_->invalidate();
  mark_for_redraw();
  refresh();
}

void OceanRecordRow::on_menu_chosen() {
  if (!popup_) return;
  Control *panel = panel_node();
  if (!panel) return;
  const int32_t entry = popup_->selection();
  // Posted rather than sent, unlike the rename, so that a removal does not have to delete this row
  // while its own menu handler is running.
  if (entry == 0) panel->post_event(add_command_, as_arg(this), 0);
  if (entry == 1) panel->post_event(remove_command_, as_arg(this), 0);
}

namespace {

// The lattice size of a choice index, as each family's choice lists them.
int32_t wake_lattice_size(int32_t index) { return index == 1 ? 512 : index == 2 ? 1024 : 256; }
// Index 0 and any index outside the list give the smallest size, 128.
int32_t ripple_lattice_size(int32_t index) { return index == 1 ? 256 : index == 2 ? 512 : 128; }
// Index 3 gives 1024; an index outside 0 to 3 gives 128 instead of reading past the table.
int32_t swell_lattice_size(int32_t index) {
  static const int32_t sizes[] = {128, 256, 512, 1024};
  return index >= 0 && index <= 3 ? sizes[index] : 128;
}

}  // namespace

// Notes whether the choice can show the stored size. A wake stored with 512 maps to index 1 and
// back to 512, so nothing is kept; one stored with 2048 falls to index 0, which shows 256, so
// lattice_kept_ becomes true.
void OceanRecordRow::keep_lattice_size(int32_t stored, int32_t shown) {
  lattice_stored_ = stored;
  lattice_kept_ = stored != shown;
}

// ---- wakes ----

WakeRow::WakeRow(Control *grid)
    : OceanRecordRow(grid, "Clone Wake", "Remove Wake", CMD_ADD_WAKE, CMD_REMOVE_WAKE,
                     CMD_RENAME_WAKE) {
  static const char *const sizes[] = {"256", "512", "1024"};
  lattice_ = lattice_field(sizes, 3);
  // Plain numbers are bound to params once, here, and follow it when fill overwrites the struct.
  // The value fields below get their values only in fill.
  double_field("Lattice spacing", nullptr, 0.01)->bind(&params.lattice_spacing);
  double_field("Boat length", "m", 0.01)->bind(&params.boat_length);
  double_field("Boat width", "m", 0.01)->bind(&params.boat_width);
  depth_control_ = value_field("Boat depth", "m", 0.01);
  double_field("Boat speed", "m/s", 0.01)->bind(&params.boat_speed);
  direction_control_ = value_field("Boat direction", "deg", 0.1, true);
  x_ = value_field("X reference", "m", 0.01);
  y_ = value_field("Z reference", "m", 0.01);
  t_ = value_field("Reference time", "s", 0.01);
  double_field("Damping", "s", 0.01)->bind(&params.damping);
  // Holds the addresses of the pointers, not the values, because fill replaces the values after
  // construction.
  owned_ = {&x_start_, &y_start_, &t_start_, &depth_, &direction_};
}

WakeRow::~WakeRow() = default;

void WakeRow::on_value_changed(const void *variable) {
  // While the row is open, params.lattice_size holds the choice index, not the size in points.
  if (variable == &params.lattice_size) {
    lattice_->select_index(params.lattice_size);
    lattice_size_chosen();
  }
  OceanRecordRow::on_value_changed(variable);
}

void WakeRow::fill(const osmira::WakeParams &p, const ParamValue *x_start,
                   const ParamValue *y_start, const ParamValue *t_start,
                   const ParamValue *boat_depth, const ParamValue *boat_direction) {
  params = p;
  params.boat_direction *= kToDegrees;
  // From here the member is an index: 512 becomes 1, 1024 becomes 2, and 256 or an unlisted size
  // becomes 0. The next call needs that index, and needs the stored size from p.
  params.lattice_size = p.lattice_size == 512 ? 1 : p.lattice_size == 1024 ? 2 : 0;
  keep_lattice_size(p.lattice_size, wake_lattice_size(params.lattice_size));
  lattice_->bind(&params.lattice_size);
  show_name(text());
  take_copy(x_start_, x_start, x_);
  take_copy(y_start_, y_start, y_);
  take_copy(t_start_, t_start, t_);
  take_copy(depth_, boat_depth, depth_control_);
  take_copy(direction_, boat_direction, direction_control_);
}

void WakeRow::read_back(osmira::WakeParams *out, OwnedValue *x_start, OwnedValue *y_start,
                        OwnedValue *t_start, OwnedValue *boat_depth,
                        OwnedValue *boat_direction) const {
  *out = params;
  // The struct was copied whole, so it still has the index and the degrees; both are converted
  // here. Index 2 stands for 1024, and 90 degrees becomes about 1.5708.
  out->lattice_size = lattice_size_out(wake_lattice_size(params.lattice_size));
  out->boat_direction = params.boat_direction * kToRadians;
  give_copy(*x_start, x_start_);
  give_copy(*y_start, y_start_);
  give_copy(*t_start, t_start_);
  give_copy(*boat_depth, depth_);
  give_copy(*boat_direction, direction_);
}

// ---- ripples ----

RippleRow::RippleRow(Control *grid)
    : OceanRecordRow(grid, "Clone Ripple", "Remove Ripple", CMD_ADD_RIPPLE, CMD_REMOVE_RIPPLE,
                     CMD_RENAME_RIPPLE) {
  static const char *const sizes[] = {"128", "256", "512"};
  lattice_ = lattice_field(sizes, 3);
  double_field("Lattice spacing (usually 1/10 radius)", nullptr, 0.01)
      ->bind(&params.lattice_spacing);
  double_field("Radius", "m", 0.01)->bind(&params.radius);
  double_field("Impact velocity", "m/s", 0.01)->bind(&params.impact_velocity);
  time_control_ = value_field("Impact time", "s", 0.01);
  x_control_ = value_field("X impact location", "m", 0.01);
  y_control_ = value_field("Z impact location", "m", 0.01);
  rate_control_ = value_field("Expansion rate", "m/s", 0.01);
  rescale_control_ = value_field("Linear Rescale", nullptr, 10.0);
  owned_ = {&x_, &y_, &time_, &rate_, &rescale_};
}

RippleRow::~RippleRow() = default;

void RippleRow::on_value_changed(const void *variable) {
  if (variable == &params.lattice_size) {
    lattice_->select_index(params.lattice_size);
    lattice_size_chosen();
  }
  OceanRecordRow::on_value_changed(variable);
}

void RippleRow::fill(const osmira::RippleParams &p, const ParamValue *x_impact,
                     const ParamValue *y_impact, const ParamValue *impact_time,
                     const ParamValue *expansion_rate, const ParamValue *linear_rescale) {
  params = p;
  // The index 1 means 256 here but 512 for a wake, so the families' mappings cannot be exchanged.
  params.lattice_size = p.lattice_size == 256 ? 1 : p.lattice_size == 512 ? 2 : 0;
  keep_lattice_size(p.lattice_size, ripple_lattice_size(params.lattice_size));
  lattice_->bind(&params.lattice_size);
  show_name(text());
  take_copy(x_, x_impact, x_control_);
  take_copy(y_, y_impact, y_control_);
  take_copy(time_, impact_time, time_control_);
  take_copy(rate_, expansion_rate, rate_control_);
  take_copy(rescale_, linear_rescale, rescale_control_);
}

void RippleRow::read_back(osmira::RippleParams *out, OwnedValue *x_impact, OwnedValue *y_impact,
                          OwnedValue *impact_time, OwnedValue *expansion_rate,
                          OwnedValue *linear_rescale) const {
  *out = params;
  out->lattice_size = lattice_size_out(ripple_lattice_size(params.lattice_size));
  give_copy(*x_impact, x_);
  give_copy(*y_impact, y_);
  give_copy(*impact_time, time_);
  give_copy(*expansion_rate, rate_);
  give_copy(*linear_rescale, rescale_);
}

// ---- swells ----

SwellRow::SwellRow(Control *grid)
    : OceanRecordRow(grid, "Clone Swell", "Remove Swell", CMD_ADD_SWELL, CMD_REMOVE_SWELL,
                     CMD_RENAME_SWELL) {
  static const char *const sizes[] = {"128", "256", "512", "1024"};
  lattice_ = lattice_field(sizes, 4);
  BoundDoubleRow *spacing = double_field("Lattice spacing", "m", 0.01);
  // Of the lattice spacings, only the swell's gets a range here: 0.01 to 1000000.
  spacing->set_range(clamped(0.01, 1000000));
  spacing->bind(&params.lattice_spacing);
  height_control_ = value_field("Height", "m", 0.01);
  length_control_ = value_field("Wavelength", "m", 0.01);
  direction_control_ = value_field("Direction", "deg", 0.1, true);
  long_control_ = value_field("Longitudinal width", "m", 0.01);
  trans_control_ = value_field("Transverse width", "m", 0.01);
  time_control_ = value_field("Reference time", "s", 0.01);
  // Built by hand because the seed is an integer and the shared helpers make only double and value
  // fields.
  BoundIntRow *seed = new BoundIntRow(parent());
  seed->set_drag_steps(0, 1.0);
  seed->bind(&params.random_seed);
  add_field("Random seed", seed);
  owned_ = {&height_, &length_, &direction_, &long_, &trans_, &time_};
}

SwellRow::~SwellRow() = default;

void SwellRow::on_value_changed(const void *variable) {
  if (variable == &params.lattice_size) {
    lattice_->select_index(params.lattice_size);
    lattice_size_chosen();
  }
  OceanRecordRow::on_value_changed(variable);
}

void SwellRow::fill(const osmira::SwellParams &p, const ParamValue *height,
                    const ParamValue *wave_length, const ParamValue *direction,
                    const ParamValue *long_width, const ParamValue *trans_width,
                    const ParamValue *reference_time) {
  params = p;
  params.direction *= kToDegrees;
  // 512 becomes index 2, and swell_lattice_size turns 2 back into 512. 128 and unlisted sizes both
  // become 0, and keep_lattice_size tells them apart.
  params.lattice_size = p.lattice_size == 256    ? 1
                        : p.lattice_size == 512  ? 2
                        : p.lattice_size == 1024 ? 3
                                                 : 0;
  keep_lattice_size(p.lattice_size, swell_lattice_size(params.lattice_size));
  lattice_->bind(&params.lattice_size);
  show_name(text());
  take_copy(height_, height, height_control_);
  take_copy(length_, wave_length, length_control_);
  take_copy(direction_, direction, direction_control_);
  take_copy(long_, long_width, long_control_);
  take_copy(trans_, trans_width, trans_control_);
  take_copy(time_, reference_time, time_control_);
}

void SwellRow::read_back(osmira::SwellParams *out, OwnedValue *height, OwnedValue *wave_length,
                         OwnedValue *direction, OwnedValue *long_width, OwnedValue *trans_width,
                         OwnedValue *reference_time) const {
  *out = params;
  out->lattice_size = lattice_size_out(swell_lattice_size(params.lattice_size));
  out->direction = params.direction * kToRadians;
  give_copy(*height, height_);
  give_copy(*wave_length, length_);
  give_copy(*direction, direction_);
  give_copy(*long_width, long_);
  give_copy(*trans_width, trans_);
  give_copy(*reference_time, time_);
}

// ---- reflecting lines ----

ReflectorRow::ReflectorRow(Control *grid)
    : OceanRecordRow(grid, "Clone Reflecting Line", "Remove Reflecting Line", CMD_ADD_REFLECTOR,
                     CMD_REMOVE_REFLECTOR, CMD_RENAME_REFLECTOR) {
  x_control_ = value_field("X reference", "m", 0.01);
  y_control_ = value_field("Z reference", "m", 0.01);
  angle_control_ = value_field("Angle", "deg", 0.1, true);
  owned_ = {&x_, &y_, &angle_};
}

ReflectorRow::~ReflectorRow() = default;

// A reflecting line has no plain parameters, so there is no index or angle to convert; only the
// name and three values are set.
void ReflectorRow::fill(const ParamValue *xpos, const ParamValue *ypos, const ParamValue *angle) {
  show_name(text());
  take_copy(x_, xpos, x_control_);
  take_copy(y_, ypos, y_control_);
  take_copy(angle_, angle, angle_control_);
}

void ReflectorRow::read_back(OwnedValue *xpos, OwnedValue *ypos, OwnedValue *angle) const {
  give_copy(*xpos, x_);
  give_copy(*ypos, y_);
  give_copy(*angle, angle_);
}

// ---- reading back at OK ----

void read_back_into_record(WakeRow *row) {
  OceanWake *r = row->record;
  if (!r) return;
  osmira::WakeParams p;
  // This replaces the record's values at once, while the plain parameters go to p so that they can
  // still be compared with the old ones.
  row->read_back(&p, &r->x_start, &r->y_start, &r->t_start, &r->boat_depth, &r->boat_direction);
  const osmira::WakeParams &o = r->params;
  // Assigned, not added, so flags left from before are dropped. A rebuild is asked for only when a
  // parameter compared below differs; a new boat direction or a change in the values does not ask
  // for one.
  r->change_flags = OCEAN_RESET_PARAMETERS;
  if (p.lattice_size != o.lattice_size || p.lattice_spacing != o.lattice_spacing ||
      p.boat_length != o.boat_length || p.boat_width != o.boat_width ||
      p.boat_speed != o.boat_speed || p.damping != o.damping)
    r->change_flags |= OCEAN_REBUILD;
  // Must stay last: o refers to this same struct, and storing earlier would make the comparison
  // find no difference.
  r->params = p;
}

void read_back_into_record(RippleRow *row) {
  OceanRipple *r = row->record;
  if (!r) return;
  osmira::RippleParams p;
  row->read_back(&p, &r->x_impact_location, &r->y_impact_location, &r->impact_time,
                 &r->expansion_rate, &r->linear_rescale);
  const osmira::RippleParams &o = r->params;
  r->change_flags = OCEAN_RESET_PARAMETERS;
  // No field of the row edits periodicity_flag; it travels along in the params that fill copied.
  if (p.lattice_size != o.lattice_size || p.periodicity_flag != o.periodicity_flag ||
      p.lattice_spacing != o.lattice_spacing || p.radius != o.radius ||
      p.impact_velocity != o.impact_velocity)
    r->change_flags |= OCEAN_REBUILD;
  r->params = p;
}

void read_back_into_record(SwellRow *row) {
  OceanSwell *r = row->record;
  if (!r) return;
  osmira::SwellParams p;
  row->read_back(&p, &r->height, &r->wave_length, &r->direction, &r->long_width, &r->trans_width,
                 &r->reference_time);
  const osmira::SwellParams &o = r->params;
  r->change_flags = OCEAN_RESET_PARAMETERS;
  // Only the lattice's size and spacing ask for a rebuild; a new random seed or direction leaves
  // just OCEAN_RESET_PARAMETERS.
  if (p.lattice_size != o.lattice_size || p.lattice_spacing != o.lattice_spacing)
    r->change_flags |= OCEAN_REBUILD;
  r->params = p;
}

void read_back_into_record(ReflectorRow *row) {
  OceanReflector *r = row->record;
  if (!r) return;
  row->read_back(&r->xpos, &r->ypos, &r->angle);
  // Nothing is compared for a reflecting line: reading it back marks it for a rebuild even when
  // its values are unchanged.
  r->change_flags = OCEAN_REBUILD;
}
