#include "panels/ocean_record_rows.h"

#include <cstring>

#include "panels/envelope_editor_dialog.h"
#include "toolkit/menu_item.h"
#include "toolkit/popup_list.h"

namespace {

const double kToDegrees = 57.29577951471995;
const double kToRadians = 0.017453292519444445;

template <class T>
EventArg as_arg(T *p) {
  return reinterpret_cast<EventArg>(p);
}

// A copy of the value for the row, none for none.
ParamValue *copy_of(const OwnedValue &value) { return value ? new ParamValue(*value) : nullptr; }

}  // namespace

// ---- shared ----

OceanRecordRow::OceanRecordRow(Control *grid, const char *clone_text, const char *remove_text,
                               uint32_t add_command, uint32_t remove_command,
                               uint32_t rename_command)
    : GroupRow(grid),
      add_command_(add_command),
      remove_command_(remove_command),
      rename_command_(rename_command) {
  name_row_ = new TextRow(this);
  name_row_->set_listener(this);
  set_caption_cell(name_row_);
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
}

RowControl *OceanRecordRow::control(const char *label) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (std::strcmp(fields_[i]->text() ? fields_[i]->text() : "", label) == 0) return controls_[i];
  return nullptr;
}

void OceanRecordRow::fill_lattice_choice(ChoiceRow *choice, const char *const *sizes, int count) {
  for (int i = 0; i < count; ++i) {
    choice->popup()->add_item(sizes[i]);
    choice->popup()->set_item_data(i, i);
  }
  choice->set_listener(this);
}

Control *OceanRecordRow::panel_node() const {
  Control *node = parent();
  for (int i = 0; i < 2 && node; ++i) node = node->parent();
  return node;
}

void OceanRecordRow::show_name(const char *name) {
  TextString shown(name ? name : "");
  if (shown.length() > kOceanNameLimit) shown.truncate(kOceanNameLimit);
  set_text(shown.text() ? shown.text() : "");
  name_.assign(shown);
  name_row_->bind(&name_);
}

void OceanRecordRow::take_copy(OwnedValue &mine, const OwnedValue &source, ValueControl *control) {
  mine.reset(copy_of(source));
  control->attach(mine.get());
}

void OceanRecordRow::give_copy(OwnedValue &slot, const OwnedValue &mine) {
  slot.reset(copy_of(mine));
}

int32_t OceanRecordRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = GroupRow::on_event(type, a, b);
  if (result) return result;
  if (type == EV_VALUE_CHANGED) {
    on_value_changed(reinterpret_cast<const void *>(a));
    return 1;
  }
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

void OceanRecordRow::on_value_changed(const void *variable) {
  if (variable != &name_) return;
  TextString wanted(name_);
  if (wanted.length() > kOceanNameLimit) wanted.truncate(kOceanNameLimit);
  set_text(wanted.text() ? wanted.text() : "");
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
  if (entry == 0) panel->post_event(add_command_, as_arg(this), 0);
  if (entry == 1) panel->post_event(remove_command_, as_arg(this), 0);
}

namespace {

// The lattice size of a choice index, as each family's choice lists them.
int32_t wake_lattice_size(int32_t index) { return index == 1 ? 512 : index == 2 ? 1024 : 256; }
int32_t ripple_lattice_size(int32_t index) { return index == 1 ? 256 : index == 2 ? 512 : 128; }
int32_t swell_lattice_size(int32_t index) {
  static const int32_t sizes[] = {128, 256, 512, 1024};
  return index >= 0 && index <= 3 ? sizes[index] : 128;
}

}  // namespace

void OceanRecordRow::keep_lattice_size(int32_t stored, int32_t shown) {
  lattice_stored_ = stored;
  lattice_kept_ = stored != shown;
}

// ---- wakes ----

WakeRow::WakeRow(Control *grid)
    : OceanRecordRow(grid, "Clone Wake", "Remove Wake", CMD_ADD_WAKE, CMD_REMOVE_WAKE,
                     CMD_RENAME_WAKE) {
  using W = WakeRow;
  using Spec = RowSpec<W>;
  static const Spec fields[] = {
      {"Lattice size", slot<&W::lattice_>()},
      {"Lattice spacing", slot<&W::spacing_>(), {}, nullptr, 0.01},
      {"Boat length", slot<&W::length_>(), {}, "m", 0.01},
      {"Boat width", slot<&W::width_>(), {}, "m", 0.01},
      {"Boat depth", slot<&W::depth_control_>(), {}, "m", 0.01},
      {"Boat speed", slot<&W::speed_>(), {}, "m/s", 0.01},
      Spec("Boat direction", slot<&W::direction_control_>(), {}, "deg", 0.1).shown_in("deg"),
      {"X reference", slot<&W::x_>(), {}, "m", 0.01},
      {"Z reference", slot<&W::y_>(), {}, "m", 0.01},
      {"Reference time", slot<&W::t_>(), {}, "s", 0.01},
      {"Damping", slot<&W::damping_>(), {}, "s", 0.01},
  };
  add_fields(*this, fields);
  static const char *const sizes[] = {"256", "512", "1024"};
  fill_lattice_choice(lattice_, sizes, 3);
  spacing_->bind(&params.lattice_spacing);
  length_->bind(&params.boat_length);
  width_->bind(&params.boat_width);
  speed_->bind(&params.boat_speed);
  damping_->bind(&params.damping);
}

WakeRow::~WakeRow() = default;

void WakeRow::on_value_changed(const void *variable) {
  if (variable == &params.lattice_size) {
    lattice_->select_index(params.lattice_size);
    lattice_size_chosen();
  }
  OceanRecordRow::on_value_changed(variable);
}

void WakeRow::fill(const OceanWake &r) {
  const osmira::WakeParams &p = r.params;
  params = p;
  params.boat_direction *= kToDegrees;
  params.lattice_size = p.lattice_size == 512 ? 1 : p.lattice_size == 1024 ? 2 : 0;
  keep_lattice_size(p.lattice_size, wake_lattice_size(params.lattice_size));
  lattice_->bind(&params.lattice_size);
  show_name(text());
  take_copy(x_start_, r.x_start, x_);
  take_copy(y_start_, r.y_start, y_);
  take_copy(t_start_, r.t_start, t_);
  take_copy(depth_, r.boat_depth, depth_control_);
  take_copy(direction_, r.boat_direction, direction_control_);
}

void WakeRow::read_back(OceanWake &out) const {
  out.params = params;
  out.params.lattice_size = lattice_size_out(wake_lattice_size(params.lattice_size));
  out.params.boat_direction = params.boat_direction * kToRadians;
  give_copy(out.x_start, x_start_);
  give_copy(out.y_start, y_start_);
  give_copy(out.t_start, t_start_);
  give_copy(out.boat_depth, depth_);
  give_copy(out.boat_direction, direction_);
}

// ---- ripples ----

RippleRow::RippleRow(Control *grid)
    : OceanRecordRow(grid, "Clone Ripple", "Remove Ripple", CMD_ADD_RIPPLE, CMD_REMOVE_RIPPLE,
                     CMD_RENAME_RIPPLE) {
  using R = RippleRow;
  using Spec = RowSpec<R>;
  static const Spec fields[] = {
      {"Lattice size", slot<&R::lattice_>()},
      {"Lattice spacing (usually 1/10 radius)", slot<&R::spacing_>(), {}, nullptr, 0.01},
      {"Radius", slot<&R::radius_>(), {}, "m", 0.01},
      {"Impact velocity", slot<&R::velocity_>(), {}, "m/s", 0.01},
      {"Impact time", slot<&R::time_control_>(), {}, "s", 0.01},
      {"X impact location", slot<&R::x_control_>(), {}, "m", 0.01},
      {"Z impact location", slot<&R::y_control_>(), {}, "m", 0.01},
      {"Expansion rate", slot<&R::rate_control_>(), {}, "m/s", 0.01},
      {"Linear Rescale", slot<&R::rescale_control_>(), {}, nullptr, 10.0},
  };
  add_fields(*this, fields);
  static const char *const sizes[] = {"128", "256", "512"};
  fill_lattice_choice(lattice_, sizes, 3);
  spacing_->bind(&params.lattice_spacing);
  radius_->bind(&params.radius);
  velocity_->bind(&params.impact_velocity);
}

RippleRow::~RippleRow() = default;

void RippleRow::on_value_changed(const void *variable) {
  if (variable == &params.lattice_size) {
    lattice_->select_index(params.lattice_size);
    lattice_size_chosen();
  }
  OceanRecordRow::on_value_changed(variable);
}

void RippleRow::fill(const OceanRipple &r) {
  const osmira::RippleParams &p = r.params;
  params = p;
  params.lattice_size = p.lattice_size == 256 ? 1 : p.lattice_size == 512 ? 2 : 0;
  keep_lattice_size(p.lattice_size, ripple_lattice_size(params.lattice_size));
  lattice_->bind(&params.lattice_size);
  show_name(text());
  take_copy(x_, r.x_impact_location, x_control_);
  take_copy(y_, r.y_impact_location, y_control_);
  take_copy(time_, r.impact_time, time_control_);
  take_copy(rate_, r.expansion_rate, rate_control_);
  take_copy(rescale_, r.linear_rescale, rescale_control_);
}

void RippleRow::read_back(OceanRipple &out) const {
  out.params = params;
  out.params.lattice_size = lattice_size_out(ripple_lattice_size(params.lattice_size));
  give_copy(out.x_impact_location, x_);
  give_copy(out.y_impact_location, y_);
  give_copy(out.impact_time, time_);
  give_copy(out.expansion_rate, rate_);
  give_copy(out.linear_rescale, rescale_);
}

// ---- swells ----

SwellRow::SwellRow(Control *grid)
    : OceanRecordRow(grid, "Clone Swell", "Remove Swell", CMD_ADD_SWELL, CMD_REMOVE_SWELL,
                     CMD_RENAME_SWELL) {
  using S = SwellRow;
  using Spec = RowSpec<S>;
  static const Spec fields[] = {
      {"Lattice size", slot<&S::lattice_>()},
      {"Lattice spacing", slot<&S::spacing_>(), clamped(0.01, 1000000), "m", 0.01},
      {"Height", slot<&S::height_control_>(), {}, "m", 0.01},
      {"Wavelength", slot<&S::length_control_>(), {}, "m", 0.01},
      Spec("Direction", slot<&S::direction_control_>(), {}, "deg", 0.1).shown_in("deg"),
      {"Longitudinal width", slot<&S::long_control_>(), {}, "m", 0.01},
      {"Transverse width", slot<&S::trans_control_>(), {}, "m", 0.01},
      {"Reference time", slot<&S::time_control_>(), {}, "s", 0.01},
      {"Random seed", slot<&S::seed_>(), {}, nullptr, 1.0},
  };
  add_fields(*this, fields);
  static const char *const sizes[] = {"128", "256", "512", "1024"};
  fill_lattice_choice(lattice_, sizes, 4);
  spacing_->bind(&params.lattice_spacing);
  seed_->bind(&params.random_seed);
}

SwellRow::~SwellRow() = default;

void SwellRow::on_value_changed(const void *variable) {
  if (variable == &params.lattice_size) {
    lattice_->select_index(params.lattice_size);
    lattice_size_chosen();
  }
  OceanRecordRow::on_value_changed(variable);
}

void SwellRow::fill(const OceanSwell &r) {
  const osmira::SwellParams &p = r.params;
  params = p;
  params.direction *= kToDegrees;
  params.lattice_size = p.lattice_size == 256    ? 1
                        : p.lattice_size == 512  ? 2
                        : p.lattice_size == 1024 ? 3
                                                 : 0;
  keep_lattice_size(p.lattice_size, swell_lattice_size(params.lattice_size));
  lattice_->bind(&params.lattice_size);
  show_name(text());
  take_copy(height_, r.height, height_control_);
  take_copy(length_, r.wave_length, length_control_);
  take_copy(direction_, r.direction, direction_control_);
  take_copy(long_, r.long_width, long_control_);
  take_copy(trans_, r.trans_width, trans_control_);
  take_copy(time_, r.reference_time, time_control_);
}

void SwellRow::read_back(OceanSwell &out) const {
  out.params = params;
  out.params.lattice_size = lattice_size_out(swell_lattice_size(params.lattice_size));
  out.params.direction = params.direction * kToRadians;
  give_copy(out.height, height_);
  give_copy(out.wave_length, length_);
  give_copy(out.direction, direction_);
  give_copy(out.long_width, long_);
  give_copy(out.trans_width, trans_);
  give_copy(out.reference_time, time_);
}

// ---- reflecting lines ----

ReflectorRow::ReflectorRow(Control *grid)
    : OceanRecordRow(grid, "Clone Reflecting Line", "Remove Reflecting Line", CMD_ADD_REFLECTOR,
                     CMD_REMOVE_REFLECTOR, CMD_RENAME_REFLECTOR) {
  using L = ReflectorRow;
  using Spec = RowSpec<L>;
  static const Spec fields[] = {
      {"X reference", slot<&L::x_control_>(), {}, "m", 0.01},
      {"Z reference", slot<&L::y_control_>(), {}, "m", 0.01},
      Spec("Angle", slot<&L::angle_control_>(), {}, "deg", 0.1).shown_in("deg"),
  };
  add_fields(*this, fields);
}

ReflectorRow::~ReflectorRow() = default;

void ReflectorRow::fill(const OceanReflector &r) {
  show_name(text());
  take_copy(x_, r.xpos, x_control_);
  take_copy(y_, r.ypos, y_control_);
  take_copy(angle_, r.angle, angle_control_);
}

void ReflectorRow::read_back(OceanReflector &out) const {
  give_copy(out.xpos, x_);
  give_copy(out.ypos, y_);
  give_copy(out.angle, angle_);
}

// ---- reading back at OK ----

void read_back_into_record(WakeRow *row) {
  OceanWake *r = row->record;
  if (!r) return;
  const osmira::WakeParams o = r->params;
  row->read_back(*r);
  const osmira::WakeParams &p = r->params;
  r->change_flags = OCEAN_RESET_PARAMETERS;
  if (p.lattice_size != o.lattice_size || p.lattice_spacing != o.lattice_spacing ||
      p.boat_length != o.boat_length || p.boat_width != o.boat_width ||
      p.boat_speed != o.boat_speed || p.damping != o.damping)
    r->change_flags |= OCEAN_REBUILD;
}

void read_back_into_record(RippleRow *row) {
  OceanRipple *r = row->record;
  if (!r) return;
  const osmira::RippleParams o = r->params;
  row->read_back(*r);
  const osmira::RippleParams &p = r->params;
  r->change_flags = OCEAN_RESET_PARAMETERS;
  if (p.lattice_size != o.lattice_size || p.periodicity_flag != o.periodicity_flag ||
      p.lattice_spacing != o.lattice_spacing || p.radius != o.radius ||
      p.impact_velocity != o.impact_velocity)
    r->change_flags |= OCEAN_REBUILD;
}

void read_back_into_record(SwellRow *row) {
  OceanSwell *r = row->record;
  if (!r) return;
  const osmira::SwellParams o = r->params;
  row->read_back(*r);
  const osmira::SwellParams &p = r->params;
  r->change_flags = OCEAN_RESET_PARAMETERS;
  if (p.lattice_size != o.lattice_size || p.lattice_spacing != o.lattice_spacing)
    r->change_flags |= OCEAN_REBUILD;
}

void read_back_into_record(ReflectorRow *row) {
  OceanReflector *r = row->record;
  if (!r) return;
  row->read_back(*r);
  r->change_flags = OCEAN_REBUILD;
}
