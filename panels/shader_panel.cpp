#include "panels/shader_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "panels/cloud_menu.h"
#include "panels/copy_bounded.h"
#include "plugins/plugin_values.h"
#include "sdk/host_image_list.h"
#include "sdk/host_services.h"
#include "toolkit/events.h"
#include "toolkit/file_dialog.h"
#include "toolkit/packed_colour.h"
#include "toolkit/popup_list.h"

namespace {

char *new_name(const std::string &text) {
  char *out = new char[text.size() + 1];
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The panel keeps its colours as the colour rows' packed ints.
int pack_bytes(const unsigned char rgb[3]) { return static_cast<int>(pack_colour_bytes(rgb)); }
void unpack_bytes(int packed, unsigned char rgb[3]) {
  unpack_colour_bytes(static_cast<uint32_t>(packed), rgb);
}
// A packed colour's R, G, B bytes replaced, its fourth byte kept.
void repack_bytes(int &packed, const unsigned char rgb[3]) {
  packed = static_cast<int>((static_cast<uint32_t>(packed) & 0xFF000000u) | pack_colour_bytes(rgb));
}

BoundDoubleRow *double_row(Control *grid, bool ranged, double low, double high, const char *units,
                           double drag) {
  BoundDoubleRow *row = new BoundDoubleRow(grid);
  if (ranged) row->set_range(clamped(low, high));
  if (units) row->set_units(units);
  row->set_drag_steps(0, drag);
  return row;
}

ValueControl *new_value_control(Control *grid, Control *listener, bool numeric, bool ranged,
                                double low, double high, const char *units, double drag) {
  ValueControl *v = new ValueControl(grid);
  v->set_numeric(numeric);
  if (numeric) {
    if (ranged) v->set_range(clamped(low, high));
    if (units) v->set_units(units);
    v->set_drag_steps(0, drag);
  }
  v->set_listener(listener);
  return v;
}

void replace_copy(ParamValue **slot, const ParamValue *value) {
  delete *slot;
  *slot = value ? new ParamValue(*value) : nullptr;
}

}  // namespace

// ---- one bump ----

BumpRow::BumpRow(Control *parent, Control *panel) : GroupRow(parent), panel_(panel) {
  name_row_ = new TextRow(parent);
  name_row_->set_listener(this);
  BoundIntRow *size = new BoundIntRow(parent);
  size->set_drag_steps(0, 1.0);
  controls_[0] = size;
  controls_[1] = double_row(parent, false, 0, 0, nullptr, 0.01);
  controls_[2] = new_value_control(parent, this, true, false, 0, 0, "m", 0.01);
  controls_[3] = new_value_control(parent, this, true, false, 0, 0, "m", 0.01);
  ValueControl *direction = new_value_control(parent, this, true, false, 0, 0, "deg", 0.01);
  direction->set_display_units("deg");
  controls_[4] = direction;
  controls_[5] = new_value_control(parent, this, true, false, 0, 0, "m", 0.01);
  controls_[6] = new_value_control(parent, this, true, false, 0, 0, "s", 0.01);
  controls_[7] = new ToggleRow(parent);
  controls_[8] = double_row(parent, false, 0, 0, "s", 0.01);
  BoundIntRow *seed = new BoundIntRow(parent);
  seed->set_drag_steps(0, 1.0);
  controls_[9] = seed;
  static const char *const labels[10] = {
      "Array size",     "Lattice spacing", "Min wave", "Max wave",       "Wave direction",
      "Linear rescale", "Reference time",  "Looping",  "Looping period", "Random seed"};
  set_caption_cell(name_row_);
  for (int i = 0; i < 10; ++i) {
    children_[i] = new GroupRow(parent);
    children_[i]->set_text(labels[i]);
    children_[i]->set_caption_cell(controls_[i]);
    add_child(children_[i]);
  }
  static const char *const items[] = {"Clone Bump", "Remove Bump"};
  attach_popup(cloud_menu(items, 2));
}

BumpRow::~BumpRow() {
  for (ParamValue *&v : values_) {
    delete v;
    v = nullptr;
  }
}

void BumpRow::fill(const osmira::BumpParams &params, ParamValue *const values[5]) {
  params_ = params;
  static_cast<BoundIntRow *>(controls_[0])->bind(&params_.lattice_size);
  static_cast<BoundDoubleRow *>(controls_[1])->bind(&params_.lattice_spacing);
  static_cast<ToggleRow *>(controls_[7])->bind(&params_.looping);
  static_cast<BoundDoubleRow *>(controls_[8])->bind(&params_.looping_period);
  static_cast<BoundIntRow *>(controls_[9])->bind(&params_.random_seed);
  name_.assign(text());
  name_row_->bind(&name_);
  // The value controls in row order: shortest, longest, direction, scale,
  // reference time.
  static const int order[5] = {1, 2, 3, 4, 0};
  for (int k = 0; k < 5; ++k) {
    const int v = order[k];
    replace_copy(&values_[v], values[v]);
    static_cast<ValueControl *>(controls_[2 + k])->attach(values_[v]);
  }
}

void BumpRow::read_back(osmira::BumpParams *params, ParamValue *values[5]) const {
  if (params) *params = params_;
  if (values)
    for (int v = 0; v < 5; ++v) replace_copy(&values[v], values_[v]);
}

void take_values(const BumpRow &row, OceanBump &bump) {
  ParamValue *values[5] = {};
  row.read_back(nullptr, values);
  OwnedValue *slots[5] = {&bump.reference_time, &bump.shortest_wave, &bump.longest_wave,
                          &bump.direction, &bump.scale};
  for (int v = 0; v < 5; ++v)
    if (values[v]) slots[v]->reset(values[v]);
}

void BumpRow::on_menu_chosen() {
  PopupList *list = attached_popup();
  if (!list || !panel_) return;
  const int32_t item = list->selection();
  if (item == 0) panel_->post_event(CMD_ADD_BUMP, reinterpret_cast<EventArg>(this), 0);
  // Posted, not sent: this row is deleted when the panel serves it, never
  // inside the row's own handler.
  if (item == 1) panel_->post_event(CMD_REMOVE_BUMP, reinterpret_cast<EventArg>(this), 0);
}

int32_t BumpRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t handled = GroupRow::on_event(type, a, b);
  if (handled) return handled;
  if (type == EV_VALUE_CHANGED && reinterpret_cast<const void *>(a) == &name_) {
    set_text(name_.text());
    if (panel_) panel_->send_event(CMD_RENAME_BUMP, reinterpret_cast<EventArg>(this), 0);
    name_.assign(text());
    name_row_->bind(&name_);
    invalidate();
    return 1;
  }
  if (type == EV_EDIT_ENVELOPE && a == 1 && panel_) {
    // The panel's envelope dialog serves the row's value controls too.
    return panel_->send_event(EV_EDIT_ENVELOPE, a, b);
  }
  return 0;
}

// ---- the panel ----

Rect OceanShaderPanel::default_rect(0, 0, 400, 400);

GroupRow *OceanShaderPanel::add_main_row(int index, const char *label, RowControl *control) {
  GroupRow *row = new GroupRow(tree_);
  row->set_text(label);
  row->set_caption_cell(control);
  tree_->set_cell(index, 0, row);
  rows_[index] = row;
  return row;
}

GroupRow *OceanShaderPanel::add_child_row(GroupRow *parent, const char *label,
                                          RowControl *control) {
  GroupRow *row = new GroupRow(tree_);
  row->set_text(label);
  row->set_caption_cell(control);
  parent->add_child(row);
  return row;
}

OceanShaderPanel::OceanShaderPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Ocean Shader", default_rect, 75, false) {
  const int32_t w = default_rect.width(), h = default_rect.height();
  static const char *const names[4] = {"Paste", "Copy", "Save", "Load"};
  static const int shifts[4] = {0, 99, 199, 298};
  for (int i = 0; i < 4; ++i) {
    LabelButton *b = new LabelButton(this);
    b->label1.assign(names[i]);
    b->style = 3;
    b->set_rect(Rect(w - 90 - shifts[i], h - 61, w - 15 - shifts[i], h - 45));
    buttons_[i] = b;
  }
  tree_ = new TreeSheetGrid(book());
  book()->add_page(tree_);
  book()->select_page(tree_);
  tree_->add_column(200);
  tree_->add_column(50);
  tree_->set_style(2);

  numbers_[0] = double_row(tree_, true, 1e-6, 1.0, nullptr, 0.01);
  numbers_[1] = double_row(tree_, false, 0, 0, "m/s", 0.01);
  numbers_[2] = double_row(tree_, true, 0, 1000, "m", 0.01);
  water_row_ = new ChoiceRow(tree_);
  static const char *const types[6] = {"user defined", "1", "2", "3", "4", "5"};
  for (int i = 0; i < 6; ++i) {
    water_row_->popup()->add_item(types[i]);
    water_row_->popup()->set_item_data(i, i);
  }
  water_row_->set_listener(this);
  numbers_[3] = double_row(tree_, false, 0, 0, nullptr, 0.01);
  for (int i = 0; i < 3; ++i)
    values_rows_[i] = new_value_control(tree_, this, false, false, 0, 0, nullptr, 0);
  recursion_row_ = new BoundIntRow(tree_);
  recursion_row_->set_range(clamped(0, 1000));
  recursion_row_->set_drag_steps(0, 1.0);
  values_rows_[4] = new_value_control(tree_, this, true, true, -1.0, 99999999.0, "m", 0.01);
  values_rows_[5] = new_value_control(tree_, this, true, true, 0, 100, "%", 0.5);
  floor_row_ = new ColourRow(tree_);
  sky_row_ = new ColourRow(tree_);
  numbers_[4] = double_row(tree_, true, 0, 10, nullptr, 0.01);
  values_rows_[6] = new_value_control(tree_, this, true, true, 0, 1000, "%", 0.5);
  scaling_row_ = new ChoiceRow(tree_);
  static const char *const scalings[3] = {"(none)", "Gamma", "Log"};
  for (int i = 0; i < 3; ++i) {
    scaling_row_->popup()->add_item(scalings[i]);
    scaling_row_->popup()->set_item_data(i, i);
  }
  scaling_row_->set_listener(this);
  texture_row_ = new ChoiceRow(tree_);
  texture_row_->popup()->add_item("(none)");
  texture_row_->popup()->set_item_data(0, 0);
  const HostImageList *list = host_global_func
                                  ? static_cast<const HostImageList *>(host_global_func(
                                        HOST_SERVICE_IMAGE_LIST, HOST_GLOBAL_TRANSIENT))
                                  : nullptr;
  if (list && list->first && list->next) {
    for (HostImageID id = list->first(); id; id = list->next(id)) {
      const char *name = list->name ? list->name(id) : nullptr;
      images_.push_back(id);
      texture_row_->popup()->set_item_data(texture_row_->popup()->add_item(name ? name : ""),
                                           static_cast<int32_t>(images_.size()));
    }
  }
  texture_row_->set_listener(this);
  // The hidden switch has no row.
  values_rows_[3] = new_value_control(this, this, false, false, 0, 0, nullptr, 0);
  values_rows_[3]->set_hidden(1);

  add_main_row(0, "Wave scale", numbers_[0]);
  add_main_row(1, "Wind speed", numbers_[1]);
  add_main_row(2, "Glassiness (same as displacement map)", numbers_[2]);
  add_main_row(3, "Jerlov water type", water_row_);
  add_main_row(4, "Index of refraction", numbers_[3]);
  add_main_row(5, "Enable glitter", values_rows_[0]);
  add_main_row(6, "Enable reflections", values_rows_[1]);
  add_main_row(7, "Enable refractions", values_rows_[2]);
  add_main_row(8, "Ray recursion", recursion_row_);
  add_main_row(9, "Visibility range", values_rows_[4]);
  add_main_row(10, "Murkyness", values_rows_[5]);
  add_main_row(11, "Ocean floor color", floor_row_);
  add_main_row(12, "Sky color", sky_row_);
  add_main_row(13, "Glitter width scale", numbers_[4]);
  add_main_row(14, "Glitter intensity", values_rows_[6]);
  add_main_row(15, "Color scaling", scaling_row_);
  add_main_row(16, "Texture", texture_row_);

  upwelling_row_ = new ColourRow(tree_);
  add_child_row(rows_[3], "Upwelling color (when Jerlov=0)", upwelling_row_);
  static const char *const scale_labels[3] = {"Scale value", "Min rescale", "Max rescale"};
  for (int i = 0; i < 3; ++i) {
    scaling_numbers_[i] = double_row(tree_, true, -100, 100, nullptr, 0.01);
    add_child_row(rows_[15], scale_labels[i], scaling_numbers_[i]);
  }
  static const char *const texture_labels[6] = {"Texture x position", "Texture y position",
                                                "Texture rotation",   "Texture scale",
                                                "Texture tiling",     "Texture opacity"};
  texture_rows_[0] = new_value_control(tree_, this, true, false, 0, 0, "m", 0.01);
  texture_rows_[1] = new_value_control(tree_, this, true, false, 0, 0, "m", 0.01);
  texture_rows_[2] = new_value_control(tree_, this, true, false, 0, 0, "deg", 0.01);
  texture_rows_[2]->set_display_units("deg");
  texture_rows_[3] = new_value_control(tree_, this, true, false, 0, 0, nullptr, 0.01);
  texture_rows_[4] = new_value_control(tree_, this, false, false, 0, 0, nullptr, 0);
  texture_rows_[5] = new_value_control(tree_, this, true, true, 0, 1, nullptr, 0.01);
  for (int i = 0; i < 6; ++i) add_child_row(rows_[16], texture_labels[i], texture_rows_[i]);

  bumps_group_ = new AddItemButton(tree_, this, "Add Bump", CMD_ADD_BUMP);
  bumps_group_->set_text("Bumps");
  tree_->set_cell(17, 0, bumps_group_);
  bumps_group_->mark_expanded();
  edit(OceanShaderSettings());
}

OceanShaderPanel::~OceanShaderPanel() {
  bumps_.clear();  // the instance's; the new ones go with new_bumps_
}

void OceanShaderPanel::edit(const OceanShaderSettings &settings) {
  settings_ = settings;
  upwelling_ = static_cast<int>(pack_unit_colour(settings_.optics_params.upwelling_colour));
  floor_ = pack_bytes(settings_.floor_colour);
  sky_ = pack_bytes(settings_.sky_colour);
  texture_ = 0;
  // A picture the host no longer lists shows as none.
  for (size_t i = 0; i < images_.size(); ++i)
    if (settings_.picture && images_[i] == settings_.picture) texture_ = static_cast<int>(i + 1);
  rebind();
}

OceanShaderSettings OceanShaderPanel::settings() const {
  OceanShaderSettings out = settings_;
  osmira::OceanOpticsParams &o = out.optics_params;
  o.refractive_index[1] = o.refractive_index[2] = o.refractive_index[0];
  unpack_unit_colour(static_cast<uint32_t>(upwelling_), o.upwelling_colour);
  unpack_bytes(floor_, out.floor_colour);
  unpack_bytes(sky_, out.sky_colour);
  out.picture = selected_image();
  return out;
}

HostImageID OceanShaderPanel::selected_image() const {
  return texture_ > 0 && size_t(texture_) <= images_.size() ? images_[size_t(texture_) - 1]
                                                            : nullptr;
}

BumpRow *OceanShaderPanel::new_row(OceanBump *bump) {
  BumpRow *row = new BumpRow(tree_, this);
  row->set_text(bump->name ? bump->name : "");
  ParamValue *values[5] = {bump->reference_time.get(), bump->shortest_wave.get(),
                           bump->longest_wave.get(), bump->direction.get(), bump->scale.get()};
  row->fill(bump->params, values);
  row->bind_bump(bump);
  bumps_group_->add_child(row);
  return row;
}

void OceanShaderPanel::set_bumps(const std::vector<OceanBump *> &bumps) {
  for (OceanBump *bump : bumps) {
    if (!bump) continue;
    new_row(bump);
    bumps_.push_back(bump);
  }
}

std::vector<BumpRow *> OceanShaderPanel::bump_rows() const {
  std::vector<BumpRow *> out;
  for (TreeLabel *l = bumps_group_->first_outline_child(); l; l = l->next_outline_sibling())
    if (BumpRow *r = dynamic_cast<BumpRow *>(l)) out.push_back(r);
  return out;
}

bool OceanShaderPanel::name_taken(const char *name) const {
  for (OceanBump *b : bumps_)
    if (b->name && std::strcmp(b->name, name) == 0) return true;
  for (const std::unique_ptr<OceanBump> &b : new_bumps_)
    if (b->name && std::strcmp(b->name, name) == 0) return true;
  return false;
}

void OceanShaderPanel::rename(BumpRow *row) {
  if (!row || !row->bump()) return;
  const std::string wanted(row->text() ? row->text() : "");
  std::string name = wanted.substr(0, kMaxBumpNameLength);
  int counter = 0;
  for (bool clash = true; clash;) {
    clash = false;
    for (OceanBump *b : bumps_)
      if (b != row->bump() && b->name && name == b->name) {
        name = numbered_name(wanted, ++counter, kMaxBumpNameLength);
        clash = true;
        break;
      }
  }
  row->set_text(name.c_str());
  delete[] row->bump()->name;
  row->bump()->name = new_name(name);
}

BumpRow *OceanShaderPanel::add_bump(BumpRow *source) {
  std::unique_ptr<OceanBump> bump(new OceanBump);
  char name[16];
  for (int n = 1;; ++n) {
    std::snprintf(name, sizeof name, "Bump%02d", n);
    if (!name_taken(name)) break;
  }
  delete[] bump->name;
  bump->name = new_name(name);
  if (source) {
    source->read_back(&bump->params, nullptr);
    take_values(*source, *bump);
  }
  OceanBump *raw = bump.get();
  new_bumps_.push_back(std::move(bump));
  BumpRow *row = new_row(raw);
  invalidate();
  return row;
}

void OceanShaderPanel::remove_bump(BumpRow *row) {
  if (!row) return;
  if (row->is_expanded()) tree_->collapse(row);
  row->set_hidden(1);
  row->detach();
  OceanBump *bump = row->bump();
  auto given = std::find(bumps_.begin(), bumps_.end(), bump);
  if (given != bumps_.end()) {
    // The instance still lists it: it is freed only once OK has rebuilt the
    // instance's list without it (cancel keeps it).
    bumps_.erase(given);
  } else {
    for (auto it = new_bumps_.begin(); it != new_bumps_.end(); ++it)
      if (it->get() == bump) {
        new_bumps_.erase(it);
        break;
      }
  }
  for (int i = 9; i >= 0; --i) delete row->child(i);
  delete row;
  invalidate();
}

void OceanShaderPanel::on_ok() {
  for (BumpRow *row : bump_rows()) {
    OceanBump *bump = row->bump();
    if (!bump) continue;
    osmira::BumpParams params;
    row->read_back(&params, nullptr);
    take_values(*row, *bump);
    const osmira::BumpParams &old = bump->params;
    int flags = 0;
    if (params.lattice_size != old.lattice_size || params.random_seed != old.random_seed ||
        params.lattice_spacing != old.lattice_spacing)
      flags |= 1;
    if (params.min_wave != old.min_wave || params.max_wave != old.max_wave ||
        params.wave_direction != old.wave_direction ||
        params.linear_rescale != old.linear_rescale || params.reference_time != old.reference_time)
      flags |= 2;
    if (params.looping != old.looping || params.looping_period != old.looping_period) flags |= 4;
    bump->change_flags = flags;
    bump->params = params;
  }
  for (std::unique_ptr<OceanBump> &b : new_bumps_) {
    bumps_.push_back(b.get());
    accepted_.push_back(b.release());
  }
  new_bumps_.clear();
}

std::vector<OceanBump *> OceanShaderPanel::take_accepted() {
  std::vector<OceanBump *> out;
  out.swap(accepted_);
  return out;
}

void OceanShaderPanel::on_value_changed(const void *variable) {
  if (variable == &settings_.optics_params.water_type)
    water_row_->bind(&settings_.optics_params.water_type);
  if (variable == &settings_.colour_scaling) scaling_row_->bind(&settings_.colour_scaling);
  if (variable == &texture_) texture_row_->bind(&texture_);
}

int32_t OceanShaderPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  switch (type) {
    case CMD_RENAME_BUMP:
      rename(reinterpret_cast<BumpRow *>(a));
      return 1;
    case CMD_ADD_BUMP:
      add_bump(reinterpret_cast<BumpRow *>(a));
      return 1;
    case CMD_REMOVE_BUMP:
      if (b == 0) remove_bump(reinterpret_cast<BumpRow *>(a));
      return 1;
    case EV_NOTIFY:
      if (b == NOTIFY_CLICKED) {
        for (int i = 0; i < 4; ++i)
          if (reinterpret_cast<Control *>(a) == buttons_[i]) {
            if (Panel::on_event(type, a, b)) return 1;
            // A switch rather than a table of member pointers: GCC's bounds
            // check misreads an index into such a table.
            switch (i) {
              case 0:
                paste_clicked();
                break;
              case 1:
                copy_clicked();
                break;
              case 2:
                save_clicked();
                break;
              default:
                load_clicked();
                break;
            }
            return 1;
          }
      }
      return SheetPanel::on_event(type, a, b);
    case EV_VALUE_CHANGED: {
      int32_t handled = Panel::on_event(type, a, b);
      if (handled) return handled;
      on_value_changed(reinterpret_cast<const void *>(a));
      return 1;
    }
    default:
      return SheetPanel::on_event(type, a, b);
  }
}

// ---- presets and the clipboard file ----

namespace {

// Looked up on the first Load or Save of a module load.
bool g_preset_directory_known = false;
char g_preset_directory[250] = {0};

const char *host_directory(const char *kind) { return host_directory_path(kind, host_global_func); }

struct FileCloser {
  std::FILE *file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

void reset_shader_preset_directory() {
  g_preset_directory_known = false;
  g_preset_directory[0] = 0;
}

ShaderStreamFields OceanShaderPanel::stream_fields(unsigned char upwelling[3],
                                                   unsigned char floor[3], unsigned char sky[3]) {
  unpack_bytes(upwelling_, upwelling);
  unpack_bytes(floor_, floor);
  unpack_bytes(sky_, sky);
  ShaderStreamFields f = shader_stream_fields(settings_);
  f.upwelling_bytes = upwelling;
  f.floor_colour = floor;
  f.sky_colour = sky;
  return f;
}

void OceanShaderPanel::save_preset(const char *file_name) const {
  std::FILE *file = file_name ? std::fopen(file_name, "w") : nullptr;
  if (!file) return;
  FileCloser closer{file};
  unsigned char upwelling[3], floor[3], sky[3];
  // Writing only reads through the fields.
  ShaderStreamFields f = const_cast<OceanShaderPanel *>(this)->stream_fields(upwelling, floor, sky);
  // Every bump the panel shows, as its rows hold it now.
  std::vector<std::unique_ptr<OceanBump>> shown;
  for (BumpRow *row : bump_rows()) {
    std::unique_ptr<OceanBump> bump(new OceanBump);
    delete[] bump->name;
    bump->name = new_name(row->text() ? row->text() : "");
    row->read_back(&bump->params, nullptr);
    take_values(*row, *bump);
    f.bumps.push_back(bump.get());
    shown.push_back(std::move(bump));
  }
  write_shader_stream(file_save_state(file), ShaderStreamForm::preset, f);
}

void OceanShaderPanel::load_preset(const char *file_name) {
  std::FILE *file = file_name ? std::fopen(file_name, "r") : nullptr;
  if (!file) return;
  FileCloser closer{file};
  unsigned char upwelling[3], floor[3], sky[3];
  ShaderStreamFields f = stream_fields(upwelling, floor, sky);
  std::vector<std::unique_ptr<OceanBump>> loaded;
  if (!read_shader_stream(file_load_state(file), ShaderStreamForm::preset, f, loaded)) return;
  repack_bytes(upwelling_, upwelling);
  repack_bytes(floor_, floor);
  repack_bytes(sky_, sky);
  // The preset's bumps join the ones shown, each with its own row.
  for (std::unique_ptr<OceanBump> &bump : loaded) {
    OceanBump *raw = bump.get();
    new_bumps_.push_back(std::move(bump));
    new_row(raw);
  }
  rebind();
}

void OceanShaderPanel::rebind() {
  OceanShaderSettings &s = settings_;
  osmira::OceanOpticsParams &o = s.optics_params;
  numbers_[0]->bind(&o.wave_scale);
  numbers_[1]->bind(&o.wind_speed);
  numbers_[2]->bind(&o.glassiness);
  numbers_[3]->bind(&o.refractive_index[0]);
  numbers_[4]->bind(&o.glitter_width_scale);
  water_row_->bind(&o.water_type);
  upwelling_row_->bind(&upwelling_);
  const SettingValue *values[7] = {&s.glitter_switch,   &s.reflection_switch, &s.refraction_switch,
                                   &s.hidden_switch,    &s.visibility_range,  &s.murkiness,
                                   &s.glitter_intensity};
  for (int i = 0; i < 7; ++i) values_rows_[i]->attach(values[i]->get());
  // The rows show rotation before scale.
  const SettingValue *picture[6] = {&s.picture_x,     &s.picture_y,      &s.picture_rotation,
                                    &s.picture_scale, &s.picture_tiling, &s.picture_opacity};
  for (int i = 0; i < 6; ++i) texture_rows_[i]->attach(picture[i]->get());
  floor_row_->bind(&floor_);
  sky_row_->bind(&sky_);
  recursion_row_->bind(&s.ray_depth_limit);
  scaling_row_->bind(&s.colour_scaling);
  scaling_numbers_[0]->bind(&s.scale_value);
  scaling_numbers_[1]->bind(&s.min_rescale);
  scaling_numbers_[2]->bind(&s.max_rescale);
  texture_row_->bind(&texture_);
  invalidate();
}

bool OceanShaderPanel::request_preset(const char *title, char full[256]) {
  FileRequest request;
  request.title = title;
  request.pattern = "*.hcr";
  request.folder = g_preset_directory;
  request.folder_size = sizeof g_preset_directory;
  request.folder_known = &g_preset_directory_known;
  FileChoice choice;
  const bool chosen = request_panel_file(host_panel_, request, choice) == FileAnswer::chosen;
  copy_bounded(full, 256, choice.full);
  return chosen;
}

void OceanShaderPanel::load_clicked() {
  char full[256];
  if (request_preset("Load Halcyra Surface", full)) load_preset(full);
}

void OceanShaderPanel::save_clicked() {
  char full[256];
  if (request_preset("Save Halcyra Surface", full)) save_preset(full);
}

std::string OceanShaderPanel::clipboard_path() const {
  char path[256];
  const char *temp = host_directory("Temp");
  // No separator is added: the host's temp directory ends with its own.
  std::snprintf(path, sizeof path, "%s%s", temp ? temp : "", "surfacecopyfile.txt");
  return path;
}

void OceanShaderPanel::copy_clicked() { save_preset(clipboard_path().c_str()); }

void OceanShaderPanel::paste_clicked() { load_preset(clipboard_path().c_str()); }

void open_shader_panel(OceanShaderInstance &instance) {
  OceanShaderPanel panel(host_global_func);
  panel.edit(instance.settings);
  panel.set_bumps(instance.bumps);
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
  take_panel_bumps(panel, instance.bumps);
  instance.take_bump_changes();
}

void take_panel_bumps(OceanShaderPanel &panel, std::vector<OceanBump *> &bumps) {
  // The bumps the panel still lists, in its order; those removed in the
  // panel are freed now that OK is known.
  panel.take_accepted();  // listed in bumps() from here on, owned by the caller
  const std::vector<OceanBump *> &kept = panel.bumps();
  for (OceanBump *old : bumps)
    if (std::find(kept.begin(), kept.end(), old) == kept.end()) delete old;
  bumps = kept;
}
