#include "panels/ocean_panel.h"

#include <algorithm>
#include <cstring>

#include "foundation/help.h"
#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "panels/about_dialog.h"
#include "panels/copy_bounded.h"
#include "panels/envelope_editor_dialog.h"
#include "plugins/ocean/ocean_block.h"
#include "sdk/host_services.h"
#include "toolkit/file_dialog.h"
#include "toolkit/menu_item.h"
#include "toolkit/popup_list.h"

namespace {

const double kToDegrees = 57.29577951471995;
const double kToRadians = 0.017453292519444445;

// The directory that Load and Save start in, shared by every ocean panel:
// filled once from the host's "Content" (else "Install") directory.
const size_t kDirectoryChars = 250;
char preset_directory[kDirectoryChars + 1] = {0};
bool preset_directory_known = false;

const char kClipboardName[] = "oceancopyfile.txt";

template <class T>
EventArg as_arg(T *p) {
  return reinterpret_cast<EventArg>(p);
}

template <class T>
bool holds(const std::vector<T *> &list, const void *item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void erase_from(std::vector<T *> &list, const T *item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

HostGlobalFunc lookup_function() { return global_lookup ? global_lookup : host_global_func; }

const char *host_directory(const char *kind) {
  HostGlobalFunc global = lookup_function();
  const char *dir = host_directory_path(kind, global);
  return dir && *dir ? dir : nullptr;
}

// Load and Save: a preset file, starting in the shared directory.
FileRequest preset_request(const char *title) {
  FileRequest request;
  request.title = title;
  request.pattern = "*.hcr";
  request.folder = preset_directory;
  request.folder_size = sizeof preset_directory;
  request.folder_known = &preset_directory_known;
  return request;
}

void make_button(LabelButton *&button, Control *parent, const char *label, int32_t left,
                 int32_t right, int32_t top, int32_t bottom) {
  button = new LabelButton(parent);
  button->label1.assign(label);
  button->style = 3;
  button->set_rect(Rect(left, top, right, bottom));
  button->set_listener(parent);
}

// The record of the row's kind and its current edits, for Save and Copy.
template <class Kind>
void save_row_edits(const SaveState &state, OceanRecordRow *base) {
  using RowKind = OceanRowKind<Kind>;
  auto *row = dynamic_cast<typename RowKind::Row *>(base);
  if (!row || !row->record) return;
  typename Kind::Record edited(*row->record);
  edited.set_name(row->text() ? row->text() : "");
  RowKind::read(row, &edited);
  write_ocean_record(state, Kind::keyword, edited);
}

// Visits the kinds in the order of the panel's group headers.
template <class Visit>
void for_each_header_kind(Visit &&visit) {
  for_each_ocean_kind_by([](auto kind) { return decltype(kind)::panel_rank; }, visit);
}

}  // namespace

// ---- group headers ----

OceanGroupHeader::OceanGroupHeader(Control *grid, const char *label, const char *entry,
                                   uint32_t command)
    : TreeLabel(grid), command_(command) {
  set_text(label);
  set_selectable(0);
  NamedItemList *menu = new NamedItemList();
  menu->append(new MenuItem(entry));
  attach_popup(menu);
}

void OceanGroupHeader::on_menu_chosen() {
  Control *panel = parent();
  for (int i = 0; i < 2 && panel; ++i) panel = panel->parent();
  if (panel) panel->send_event(command_, 0, 0);
}

// ---- construction ----

OceanDisplacementPanel::OceanDisplacementPanel(HostGlobalFunc lookup) : Panel(lookup) {
  set_title("KV Halcyra Ocean Displacement");
  const Rect area(0, 0, 400, 400);
  set_rect(area);
  const int32_t w = area.width(), h = area.height();
  make_button(help_, this, "Help", w - 189, w - 114, h - 24, h - 8);
  make_button(about_, this, "About", w - 288, w - 213, h - 24, h - 8);
  make_button(paste_, this, "Paste", w - 90, w - 15, h - 61, h - 45);
  make_button(copy_, this, "Copy", w - 189, w - 114, h - 61, h - 45);
  make_button(save_, this, "Save", w - 289, w - 214, h - 61, h - 45);
  make_button(load_, this, "Load", w - 388, w - 313, h - 61, h - 45);

  book_ = new SheetBook(this);
  book_->set_rect(Rect(10, 10, w - 20, h - 75));
  grid_ = new TreeSheetGrid(book_);
  book_->add_page(grid_);
  book_->select_page(grid_);
  grid_->add_column(200);
  grid_->add_column(50);
  grid_->set_style(2);

  disabled_row_ = new ToggleRow(grid_);
  world_row_ = new ToggleRow(grid_);
  complexity_ = new ChoiceRow(grid_);
  static const char *const sizes[] = {"128", "256", "512", "1024"};
  for (int i = 0; i < 4; ++i) {
    complexity_->popup()->add_item(sizes[i]);
    complexity_->popup()->set_item_data(i, i);
  }
  complexity_->set_listener(this);
  small_spacing_ = new BoundDoubleRow(grid_);
  large_spacing_ = new BoundDoubleRow(grid_);
  small_spacing_->set_drag_steps(0, 0.01);
  large_spacing_->set_drag_steps(0, 0.01);
  small_seed_ = new BoundIntRow(grid_);
  large_seed_ = new BoundIntRow(grid_);
  small_seed_->set_drag_steps(0, 1.0);
  large_seed_->set_drag_steps(0, 1.0);
  round_row_ = new ToggleRow(grid_);
  loop_row_ = new ToggleRow(grid_);
  for (ValueControl *&control : value_controls_) {
    control = new ValueControl(grid_);
    control->set_listener(this);
  }
  ValueControl *cutoff = value_controls_[VALUE_DISTANCE_CUTOFF];
  cutoff->set_range(at_least(0, 10000000));
  cutoff->set_units("m");
  cutoff->set_drag_steps(0, 1.0);
  value_controls_[VALUE_WIND_SPEED]->set_units("m/s");
  value_controls_[VALUE_WIND_SPEED]->set_drag_steps(0, 0.01);
  value_controls_[VALUE_WIND_DIRECTION]->set_units("deg");
  value_controls_[VALUE_WIND_DIRECTION]->set_display_units("deg");
  value_controls_[VALUE_WIND_DIRECTION]->set_drag_steps(0, 0.1);
  value_controls_[VALUE_GLASSINESS]->set_range(clamped(0, 1000));
  value_controls_[VALUE_GLASSINESS]->set_units("m");
  value_controls_[VALUE_GLASSINESS]->set_drag_steps(0, 0.01);
  value_controls_[VALUE_LINEAR_RESCALE]->set_drag_steps(0, 0.01);
  value_controls_[VALUE_REFERENCE_TIME]->set_units("s");
  value_controls_[VALUE_REFERENCE_TIME]->set_drag_steps(0, 0.01);

  static const char *const labels[15] = {"Disabled",
                                         "World coordinates",
                                         "Wave complexity",
                                         "Distance cutoff",
                                         "Small lattice spacing",
                                         "large lattice spacing",
                                         "Wind speed",
                                         "Wind direction",
                                         "Glassiness",
                                         "Linear rescale",
                                         "Reference time",
                                         "Random seed (small)",
                                         "Random seed (large)",
                                         "Round surface",
                                         "Looping"};
  RowControl *controls[15] = {disabled_row_,
                              world_row_,
                              complexity_,
                              cutoff,
                              small_spacing_,
                              large_spacing_,
                              value_controls_[VALUE_WIND_SPEED],
                              value_controls_[VALUE_WIND_DIRECTION],
                              value_controls_[VALUE_GLASSINESS],
                              value_controls_[VALUE_LINEAR_RESCALE],
                              value_controls_[VALUE_REFERENCE_TIME],
                              small_seed_,
                              large_seed_,
                              round_row_,
                              loop_row_};
  TreeLabel *row_labels[15];
  for (int r = 0; r < 15; ++r) {
    row_labels[r] = new TreeLabel(grid_);
    row_labels[r]->set_text(labels[r]);
    row_labels[r]->set_selectable(0);
    grid_->set_cell(r, 0, row_labels[r]);
    grid_->set_cell(r, 1, controls[r]);
    settings_[r] = controls[r];
  }
  // The child rows of "Round surface" and "Looping".
  GroupRow *radius = new GroupRow(grid_);
  radius->set_text("Surface radius");
  radius_row_ = new BoundDoubleRow(radius);
  radius_row_->set_units("m");
  radius_row_->set_range(clamped(1.0, 10000000));
  radius_row_->set_drag_steps(0, 1.0);
  radius->set_caption_cell(radius_row_);
  row_labels[13]->add_child(radius);
  GroupRow *period = new GroupRow(grid_);
  period->set_text("Loop period");
  period_row_ = new BoundDoubleRow(period);
  period_row_->set_units("s");
  period_row_->set_range(clamped(0, 10000000));
  period_row_->set_drag_steps(0, 1.0);
  period->set_caption_cell(period_row_);
  row_labels[14]->add_child(period);

  for_each_header_kind([this](auto kind) {
    using Kind = decltype(kind);
    using RowKind = OceanRowKind<Kind>;
    headers_[Kind::panel_rank] =
        new OceanGroupHeader(grid_, RowKind::header, RowKind::add_entry, RowKind::add_command);
  });
  for (int k = 0; k < kOceanKindCount; ++k) {
    grid_->set_cell(15 + k, 0, headers_[k]);
    grid_->expand(headers_[k]);
  }
  rebind_settings();
}

OceanDisplacementPanel::~OceanDisplacementPanel() {
  // The records are the instance's (or handed over, or discarded); the
  // controls go with the panel's own destruction.
}

// ---- the instance's setters and getters ----

void OceanDisplacementPanel::rebind_settings() {
  complexity_->bind(&primary_.lattice_size);
  small_spacing_->bind(&primary_.small_lattice_spacing);
  large_spacing_->bind(&primary_.large_lattice_spacing);
  small_seed_->bind(&primary_.random_seed_small);
  large_seed_->bind(&primary_.random_seed_large);
  round_row_->bind(&environment_.surface_type_flag);
  radius_row_->bind(&environment_.radius_of_surface);
  loop_row_->bind(&environment_.time_periodic_flag);
  period_row_->bind(&environment_.time_period);
  disabled_row_->bind(&disabled_);
  world_row_->bind(&world_coordinates_);
  for (int i = 0; i < 6; ++i) value_controls_[i]->attach(values_[i].get());
}

void OceanDisplacementPanel::set_primary_wave_params(const osmira::PrimaryWaveParams &params) {
  primary_ = params;
  primary_.wind_direction *= kToDegrees;
  const int32_t size = params.lattice_size;
  primary_.lattice_size = size == 256 ? 1 : size == 512 ? 2 : size == 1024 ? 3 : 0;
  complexity_->bind(&primary_.lattice_size);
  small_spacing_->bind(&primary_.small_lattice_spacing);
  large_spacing_->bind(&primary_.large_lattice_spacing);
  small_seed_->bind(&primary_.random_seed_small);
  large_seed_->bind(&primary_.random_seed_large);
}

void OceanDisplacementPanel::attach_value(int index, const ParamValue *value) {
  values_[index].reset(value ? new ParamValue(*value) : nullptr);
  value_controls_[index]->attach(values_[index].get());
}

void OceanDisplacementPanel::set_surface_values(const osmira::PGOceanEnvironment &environment,
                                                const ParamValue *wind_speed,
                                                const ParamValue *wind_direction,
                                                const ParamValue *glassiness,
                                                const ParamValue *linear_rescale,
                                                const ParamValue *reference_time) {
  environment_ = environment;
  round_row_->bind(&environment_.surface_type_flag);
  radius_row_->bind(&environment_.radius_of_surface);
  loop_row_->bind(&environment_.time_periodic_flag);
  period_row_->bind(&environment_.time_period);
  attach_value(VALUE_WIND_SPEED, wind_speed);
  attach_value(VALUE_WIND_DIRECTION, wind_direction);
  attach_value(VALUE_GLASSINESS, glassiness);
  attach_value(VALUE_LINEAR_RESCALE, linear_rescale);
  attach_value(VALUE_REFERENCE_TIME, reference_time);
}

void OceanDisplacementPanel::set_world_coordinates(int flag) {
  world_coordinates_ = flag;
  world_row_->bind(&world_coordinates_);
}

void OceanDisplacementPanel::set_disabled(int flag) {
  disabled_ = flag;
  disabled_row_->bind(&disabled_);
}

void OceanDisplacementPanel::set_distance_cutoff(const ParamValue *value) {
  attach_value(VALUE_DISTANCE_CUTOFF, value);
}

template <class Kind>
void OceanDisplacementPanel::add_row_for(typename Kind::Record *record) {
  using RowKind = OceanRowKind<Kind>;
  auto *row = new typename RowKind::Row(grid_);
  row->set_text(record->name() ? record->name() : "");
  RowKind::fill(row, record);
  row->record = record;
  headers_[Kind::panel_rank]->add_child(row);
}

template <class Kind>
void OceanDisplacementPanel::add_given(const std::vector<typename Kind::Record *> &records) {
  for (auto *r : records) {
    given_.push_back(r);
    given_names_.emplace_back(r, TextString(r->name() ? r->name() : ""));
    add_row_for<Kind>(r);
    Kind::list(records_).push_back(r);
  }
}

void OceanDisplacementPanel::get_primary_wave_params(osmira::PrimaryWaveParams *out) {
  static const int32_t sizes[] = {128, 256, 512, 1024};
  const int32_t index = primary_.lattice_size;
  primary_.lattice_size = index >= 1 && index <= 3 ? sizes[index] : 128;
  *out = primary_;
  out->wind_direction *= kToRadians;
}

void OceanDisplacementPanel::get_surface_values(
    osmira::PGOceanEnvironment *environment, ParamValue **wind_speed, ParamValue **wind_direction,
    ParamValue **glassiness, ParamValue **linear_rescale, ParamValue **reference_time) const {
  *environment = environment_;
  ParamValue **slots[5] = {wind_speed, wind_direction, glassiness, linear_rescale, reference_time};
  for (int i = 0; i < 5; ++i) {
    delete *slots[i];
    *slots[i] = values_[i] ? new ParamValue(*values_[i]) : nullptr;
  }
}

void OceanDisplacementPanel::get_distance_cutoff(ParamValue **out) const {
  delete *out;
  const ParamValue *cutoff = values_[VALUE_DISTANCE_CUTOFF].get();
  *out = cutoff ? new ParamValue(*cutoff) : nullptr;
}

void OceanDisplacementPanel::take_result(OceanOptionsResult *result) {
  get_primary_wave_params(&result->primary);
  get_surface_values(&result->environment, &result->wind_speed, &result->wind_direction,
                     &result->glassiness, &result->linear_rescale, &result->reference_time);
  get_distance_cutoff(&result->distance_cutoff);
  result->world_coordinates = world_coordinates_;
  result->disabled = disabled_;
  static_cast<OceanRecordChanges &>(*result) = records_;
  forget_records();
}

// The panel lets go of every record list (their records now belong elsewhere).
void OceanDisplacementPanel::forget_records() {
  records_ = OceanRecordChanges();
  given_.clear();
  given_names_.clear();
}

void OceanDisplacementPanel::discard_changes() {
  // Rows may still show the records: they go first.
  clear_all_rows();
  for (auto &entry : given_names_) entry.first->set_name(entry.second.text());
  forget_records();
}

bool OceanDisplacementPanel::owned_by_instance(const void *record) const {
  return std::find(given_.begin(), given_.end(), record) != given_.end();
}

// ---- record commands ----

namespace {

// The smallest n from 1 whose name no record of the list has.
template <class R>
TextString first_free_name(const std::vector<R *> &list, const char *format) {
  char name[kFixedLineBytes];
  int n = 1;
  for (bool again = true; again;) {
    again = false;
    std::snprintf(name, sizeof name, format, n);
    for (const R *r : list)
      if (r->name() && std::strcmp(r->name(), name) == 0) {
        ++n;
        again = true;
        break;
      }
  }
  return TextString(name);
}

template <class R>
bool name_taken(const std::vector<R *> &list, const void *own, const char *name) {
  for (const R *r : list)
    if (r != own && std::strcmp(r->name() ? r->name() : "", name) == 0) return true;
  return false;
}

}  // namespace

void OceanDisplacementPanel::add_record(uint32_t command, OceanRecordRow *source) {
  bool added = false;
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    using RowKind = OceanRowKind<Kind>;
    if (command != RowKind::add_command) return;
    auto &list = Kind::list(records_);
    auto *record = new typename Kind::Record();
    record->set_name(first_free_name(list, RowKind::name_format).text());
    list.push_back(record);
    auto *row = new typename RowKind::Row(grid_);
    row->set_text(record->name());
    if (auto *typed_source = dynamic_cast<typename RowKind::Row *>(source))
      RowKind::read(typed_source, record);
    RowKind::fill(row, record);
    // A record the panel makes takes the size its choice shows.
    row->lattice_size_chosen();
    row->record = record;
    headers_[Kind::panel_rank]->add_child(row);
    added = true;
  });
  if (!added) return;
  mark_for_redraw();
  invalidate();
}

void OceanDisplacementPanel::remove_record(OceanRecordRow *row) {
  if (!row) return;
  row->set_hidden(1);
  clear_focus();
  row->detach();
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    auto *typed = dynamic_cast<typename OceanRowKind<Kind>::Row *>(row);
    if (!typed || !typed->record) return;
    auto &list = Kind::list(records_);
    auto *record = typed->record;
    if (!holds(list, record)) return;
    erase_from(list, record);
    if (owned_by_instance(record))
      Kind::removed(records_).push_back(record);  // the instance's to delete on OK
    else
      delete record;
  });
  delete row;
  mark_for_redraw();
  invalidate();
}

void OceanDisplacementPanel::rename_record(OceanRecordRow *row) {
  if (!row) return;
  TextString wanted(row->text() ? row->text() : "");
  // Room for the number a clash appends.
  if (wanted.length() > kOceanNameLimit - 10) wanted.truncate(kOceanNameLimit - 10);
  auto unique = [&](const auto &list, OceanRecord *own) {
    char candidate[kFixedLineBytes];
    copy_bounded(candidate, sizeof candidate, wanted.text() ? wanted.text() : "");
    for (int n = 1; name_taken(list, own, candidate); ++n)
      std::snprintf(candidate, sizeof candidate, "%s%d", wanted.text() ? wanted.text() : "", n);
    row->set_text(candidate);
    if (own) own->set_name(candidate);
  };
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    if (auto *typed = dynamic_cast<typename OceanRowKind<Kind>::Row *>(row))
      unique(Kind::list(records_), typed->record);
  });
}

std::vector<OceanRecordRow *> OceanDisplacementPanel::rows_of(int kind) const {
  std::vector<OceanRecordRow *> rows;
  for (TreeLabel *label = headers_[kind]->first_outline_child(); label;
       label = label->next_outline_sibling())
    if (auto *row = dynamic_cast<OceanRecordRow *>(label)) rows.push_back(row);
  return rows;
}

void OceanDisplacementPanel::clear_all_rows() {
  for (int kind = 0; kind < kOceanKindCount; ++kind)
    for (OceanRecordRow *row : rows_of(kind)) remove_record(row);
}

void OceanDisplacementPanel::on_ok() {
  for_each_header_kind([this](auto kind) {
    using Kind = decltype(kind);
    for (OceanRecordRow *row : rows_of(Kind::panel_rank))
      read_back_into_record(static_cast<typename OceanRowKind<Kind>::Row *>(row));
  });
  Panel::on_ok();
}

// ---- events ----

LabelButton *OceanDisplacementPanel::button(const char *label) const {
  LabelButton *buttons[6] = {load_, save_, copy_, paste_, about_, help_};
  for (LabelButton *b : buttons)
    if (b->label1.text() && std::strcmp(b->label1.text(), label) == 0) return b;
  return nullptr;
}

void OceanDisplacementPanel::set_host_attribute_23() { bring_panel_to_front(host_panel()); }

void OceanDisplacementPanel::on_value_changed(const void *variable) {
  if (variable == &primary_.lattice_size) complexity_->select_index(primary_.lattice_size);
}

void OceanDisplacementPanel::edit_envelope(ValueControl *control) {
  ParamValue *value = nullptr;
  if (control) control->get_param_value(&value);
  Envelope *envelope = value ? value->envelope() : nullptr;
  if (!envelope) return;
  EnvelopeEditorDialog dialog(lookup_function());
  dialog.set_envelope(*envelope);
  if (panel_accepted(dialog.run())) {
    envelope->assign(*dialog.get_envelope());
    invalidate();
  }
}

int32_t OceanDisplacementPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = Panel::on_event(type, a, b);
  if (result) return result;
  int32_t count = 0;
  if (type == EV_PAINT) {
    on_paint();
    ++count;
  }
  if (type == EV_VALUE_CHANGED) {
    on_value_changed(reinterpret_cast<const void *>(a));
    ++count;
  }
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED) {
    if (a == as_arg(about_)) {
      show_about_dialog();
      set_host_attribute_23();
      ++count;
    } else if (a == as_arg(help_)) {
      open_help();
      set_host_attribute_23();
      ++count;
    } else if (a == as_arg(load_)) {
      load_clicked();
      ++count;
    } else if (a == as_arg(save_)) {
      save_clicked();
      ++count;
    } else if (a == as_arg(copy_)) {
      copy_clicked();
      ++count;
    } else if (a == as_arg(paste_)) {
      paste_clicked();
      ++count;
    }
  }
  bool renamed = false, added = false, removed = false;
  for_each_ocean_kind([&](auto kind) {
    using RowKind = OceanRowKind<decltype(kind)>;
    renamed = renamed || type == RowKind::rename_command;
    added = added || type == RowKind::add_command;
    removed = removed || type == RowKind::remove_command;
  });
  if (renamed) {
    rename_record(reinterpret_cast<OceanRecordRow *>(a));
    return count + 1;
  }
  if (added) {
    add_record(type, reinterpret_cast<OceanRecordRow *>(a));
    return count + 1;
  }
  if (removed) {
    if (b == 0) remove_record(reinterpret_cast<OceanRecordRow *>(a));
    mark_for_redraw();
    invalidate();
    return count + 1;
  }
  switch (type) {
    case EV_EDIT_ENVELOPE:
      if (a == 1) {
        edit_envelope(reinterpret_cast<ValueControl *>(b));
        return count + 1;
      }
      break;
    default:
      break;
  }
  return count;
}

// ---- presets ----

void OceanDisplacementPanel::load_clicked() {
  FileChoice choice;
  request_panel_file(host_panel(), preset_request("Load Halcyra data"), choice, lookup_function(),
                     [this](const FileChoice &chosen) {
                       if (chosen.full[0]) load_preset(chosen.full);
                     });
}

void OceanDisplacementPanel::save_clicked() {
  FileChoice choice;
  request_panel_file(host_panel(), preset_request("Save Halcyra data"), choice, lookup_function(),
                     [this](const FileChoice &chosen) {
                       if (chosen.full[0]) save_preset(chosen.full);
                     });
}

bool OceanDisplacementPanel::clipboard_path(char *out, size_t size) const {
  const char *temp = host_directory("Temp");
  const size_t n = temp ? std::strlen(temp) : 0;
  if (n + sizeof kClipboardName > size) return false;
  std::snprintf(out, size, "%s%s", temp ? temp : "", kClipboardName);
  return true;
}

void OceanDisplacementPanel::copy_clicked() {
  char path[512];
  if (clipboard_path(path, sizeof path)) save_preset(path);
}

void OceanDisplacementPanel::paste_clicked() {
  char path[512];
  if (clipboard_path(path, sizeof path))
    load_preset(path);
  else
    clear_all_rows();
}

void OceanDisplacementPanel::save_preset(const char *path) {
  std::FILE *file = std::fopen(path, "w");
  if (!file) return;
  // The fields being edited are taken first, so that what is saved is what
  // the rows show.
  for (RowControl *control : settings_)
    if (NumberRow *number = dynamic_cast<NumberRow *>(control)) number->commit();
  for (ValueControl *control : value_controls_) control->commit();
  const SaveState state = file_save_state(file);
  write_ocean_header(state, block_fields(), OceanBlockForm::kPreset);
  for_each_ocean_kind([&](auto kind) {
    using Kind = decltype(kind);
    for (OceanRecordRow *row : rows_of(Kind::panel_rank)) save_row_edits<Kind>(state, row);
  });
  write_ocean_block_end(state);
  std::fclose(file);
}

void OceanDisplacementPanel::load_preset(const char *path) {
  clear_all_rows();
  std::FILE *file = std::fopen(path, "r");
  if (!file) return;
  const LoadState state = file_load_state(file);
  if (read_ocean_header(state, block_fields(), OceanBlockForm::kPreset))
    read_ocean_records(state, [this](auto kind, auto *record) {
      using Kind = decltype(kind);
      Kind::list(records_).push_back(record);
      add_row_for<Kind>(record);
    });
  std::fclose(file);
  rebind_settings();
  mark_for_redraw();
  invalidate();
}

// ---- the instance's options ----

OceanBlockFields OceanDisplacementPanel::block_fields() {
  OceanBlockFields fields;
  fields.disabled = &disabled_;
  fields.world_coordinates = &world_coordinates_;
  fields.environment = &environment_;
  fields.primary = &primary_;
  for (int i = 0; i < OCEAN_VALUE_COUNT; ++i) fields.values[i] = &values_[i];
  return fields;
}

void OceanDisplacementPanel::fill_from(const OceanDisplacementInstance &instance) {
  set_primary_wave_params(instance.primary);
  set_surface_values(instance.environment, instance.wind_speed.get(), instance.wind_direction.get(),
                     instance.glassiness.get(), instance.linear_rescale.get(),
                     instance.reference_time.get());
  set_world_coordinates(instance.world_coordinates);
  set_disabled(instance.disabled);
  set_distance_cutoff(instance.distance_cutoff.get());
  for_each_header_kind([&](auto kind) {
    using Kind = decltype(kind);
    add_given<Kind>(Kind::list(instance));
  });
}

void OceanDisplacementPanel::finish(OceanDisplacementInstance &instance, bool accepted) {
  if (accepted) {
    OceanOptionsResult result;
    take_result(&result);
    instance.apply_options(result);
  } else {
    discard_changes();
  }
}

void run_ocean_options_panel(OceanDisplacementInstance &instance) {
  OceanDisplacementPanel panel(lookup_function());
  panel.fill_from(instance);
  panel.finish(instance, panel_accepted(panel.run()));
}
