/*
 * Edits a private copy of a shader instance's settings in a tree of option rows and hands the copy
 * back if the panel is accepted. Most rows hold pointers into that copy, so their edits land in it
 * directly, while the colours and the picture choice live in separate members that settings()
 * folds in. Each bump gets its own subtree, and its menu and name edits reach the panel as
 * commands carrying the row pointer. Rows must be deleted before the bumps they point to, and
 * rebind() must follow a replacement of the settings. Presets and the clipboard file share the
 * same load and save routines.
 */
#include "panels/shader_panel.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "panels/cloud_menu.h"
#include "panels/copy_bounded.h"
#include "panels/panel_files.h"
#include "plugins/plugin_values.h"
#include "sdk/host_image_list.h"
#include "sdk/host_services.h"
#include "toolkit/events.h"
#include "toolkit/file_dialog.h"
#include "toolkit/popup_list.h"

// ---- one bump ----

BumpRow::BumpRow(Control *parent, Control *panel) : GroupRow(parent), panel_(panel) {
  // The name field stands apart from the table rows: it becomes the caption cell, and its changes
  // come to this row as listener, where on_event knows them by the address of name_.
  name_row_ = new TextRow(parent);
  name_row_->set_listener(this);
  using B = BumpRow;
  using Spec = RowSpec<BumpRow>;
  static const Spec rows[] = {
      {"Array size", slot<&B::size_row_>(), {}, nullptr, 1.0},
      {"Lattice spacing", slot<&B::spacing_row_>(), {}, nullptr, 0.01},
      {"Min wave", slot<&B::shortest_row_>(), {}, "m", 0.01},
      {"Max wave", slot<&B::longest_row_>(), {}, "m", 0.01},
      Spec("Wave direction", slot<&B::direction_row_>(), {}, "deg", 0.01).shown_in("deg"),
      {"Linear rescale", slot<&B::scale_row_>(), {}, "m", 0.01},
      {"Reference time", slot<&B::reference_time_row_>(), {}, "s", 0.01},
      {"Looping", slot<&B::looping_row_>()},
      {"Looping period", slot<&B::period_row_>(), {}, "s", 0.01},
      {"Random seed", slot<&B::seed_row_>(), {}, nullptr, 1.0},
  };
  set_caption_cell(name_row_);
  build_group_rows(*this, this, parent, rows, &groups_, this);
  // on_menu_chosen goes by position, 0 to clone and 1 to remove, so the order here and the tests
  // there must change together.
  static const char *const items[] = {"Clone Bump", "Remove Bump"};
  attach_popup(cloud_menu(items, 2));
}

// The label text must be set before this call, because name_ is copied from it and not from
// bump->name. The rows keep pointers into the bump, so the bump has to outlive them.
void BumpRow::fill(OceanBump *bump) {
  bump_ = bump;
  osmira::BumpParams &p = bump->params;
  size_row_->bind(&p.lattice_size);
  spacing_row_->bind(&p.lattice_spacing);
  looping_row_->bind(&p.looping);
  period_row_->bind(&p.looping_period);
  seed_row_->bind(&p.random_seed);
  name_.assign(text());
  name_row_->bind(&name_);
  // Unlike the plain numbers bound above, these values are objects of their own, so the row
  // attaches to the object rather than to a variable.
  shortest_row_->attach(bump->shortest_wave.get());
  longest_row_->attach(bump->longest_wave.get());
  direction_row_->attach(bump->direction.get());
  scale_row_->attach(bump->scale.get());
  reference_time_row_->attach(bump->reference_time.get());
}

// Walks groups_ backwards, so that a row made later, which may sit under an earlier one, is
// deleted first.
std::vector<Control *> BumpRow::owned_rows() const {
  return std::vector<Control *>(groups_.rbegin(), groups_.rend());
}

void BumpRow::on_menu_chosen() {
  PopupList *list = attached_popup();
  if (!list || !panel_) return;
  const int32_t item = list->selection();
  // The row passes itself as the source, which makes the panel clone this bump; a null source
  // gives a default bump instead.
  if (item == 0) panel_->post_event(CMD_ADD_BUMP, reinterpret_cast<EventArg>(this), 0);
  // Posted, not sent: this row is deleted when the panel serves it, never
  // inside the row's own handler.
  if (item == 1) panel_->post_event(CMD_REMOVE_BUMP, reinterpret_cast<EventArg>(this), 0);
}

// The base class sees the event first, and a nonzero answer from it ends the handling here.
int32_t BumpRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t handled = GroupRow::on_event(type, a, b);
  if (handled) return handled;
  if (type == EV_VALUE_CHANGED && reinterpret_cast<const void *>(a) == &name_) {
    set_text(name_.text());
    // Sent rather than posted, because the next lines need the result: rename() may shorten or
    // number the name and writes it back as this row's text. name_ is then refilled from that
    // text, so the field shows the name actually kept.
    if (panel_) panel_->send_event(CMD_RENAME_BUMP, reinterpret_cast<EventArg>(this), 0);
    name_.assign(text());
    name_row_->bind(&name_);
    mark_for_redraw();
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

// The final false turns off the base's grid page, so grid() stays null here and the base's place()
// and add_captions() cannot be used. The margin of 75 ends the book at 325 in a panel 400 high,
// clear of the buttons that start at 339.
OceanShaderPanel::OceanShaderPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Ocean Shader", default_rect, 75, false) {
  const int32_t w = default_rect.width(), h = default_rect.height();
  static const char *const names[4] = {"Paste", "Copy", "Save", "Load"};
  static const int shifts[4] = {0, 99, 199, 298};
  // The shifts count from the right edge, so the buttons run right to left. At a width of 400,
  // Paste spans 310 to 385 and Load 12 to 87. The index in buttons_ also selects the action in
  // on_event.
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

  using P = OceanShaderPanel;
  using Spec = RowSpec<OceanShaderPanel>;
  // The page's rows in order, then the rows under three of them.
  static const Spec rows[] = {
      {"Wave scale", slot<&P::wave_scale_row_>(), clamped(1e-6, 1.0), nullptr, 0.01},
      {"Wind speed", slot<&P::wind_speed_row_>(), {}, "m/s", 0.01},
      {"Glassiness (same as displacement map)", slot<&P::glassiness_row_>(), clamped(0, 1000), "m",
       0.01},
      Spec("Jerlov water type", slot<&P::water_row_>()).keeps(&P::water_group_),
      {"Index of refraction", slot<&P::index_row_>(), {}, nullptr, 0.01},
      {"Enable glitter", on_off_slot<&P::glitter_row_>()},
      {"Enable reflections", on_off_slot<&P::reflections_row_>()},
      {"Enable refractions", on_off_slot<&P::refractions_row_>()},
      {"Ray recursion", slot<&P::recursion_row_>(), clamped(0, 1000), nullptr, 1.0},
      {"Visibility range", slot<&P::visibility_row_>(), clamped(-1.0, 99999999.0), "m", 0.01},
      {"Murkyness", slot<&P::murkiness_row_>(), clamped(0, 100), "%", 0.5},
      {"Ocean floor color", slot<&P::floor_row_>()},
      {"Sky color", slot<&P::sky_row_>()},
      {"Glitter width scale", slot<&P::glitter_width_row_>(), clamped(0, 10), nullptr, 0.01},
      {"Glitter intensity", slot<&P::glitter_intensity_row_>(), clamped(0, 1000), "%", 0.5},
      Spec("Color scaling", slot<&P::scaling_row_>()).keeps(&P::scaling_group_),
      Spec("Texture", slot<&P::texture_row_>()).keeps(&P::texture_group_),
      Spec("Upwelling color (when Jerlov=0)", slot<&P::upwelling_row_>()).under(&P::water_group_),
      Spec("Scale value", slot<&P::scale_value_row_>(), clamped(-100, 100), nullptr, 0.01)
          .under(&P::scaling_group_),
      Spec("Min rescale", slot<&P::min_rescale_row_>(), clamped(-100, 100), nullptr, 0.01)
          .under(&P::scaling_group_),
      Spec("Max rescale", slot<&P::max_rescale_row_>(), clamped(-100, 100), nullptr, 0.01)
          .under(&P::scaling_group_),
      Spec("Texture x position", slot<&P::texture_x_row_>(), {}, "m", 0.01)
          .under(&P::texture_group_),
      Spec("Texture y position", slot<&P::texture_y_row_>(), {}, "m", 0.01)
          .under(&P::texture_group_),
      Spec("Texture rotation", slot<&P::texture_rotation_row_>(), {}, "deg", 0.01)
          .shown_in("deg")
          .under(&P::texture_group_),
      Spec("Texture scale", slot<&P::texture_scale_row_>(), {}, nullptr, 0.01)
          .under(&P::texture_group_),
      Spec("Texture tiling", on_off_slot<&P::texture_tiling_row_>()).under(&P::texture_group_),
      Spec("Texture opacity", slot<&P::texture_opacity_row_>(), clamped(0, 1), nullptr, 0.01)
          .under(&P::texture_group_),
  };
  // The result is the row index at which the bumps group is placed below, after the page's own
  // rows.
  const int32_t page_rows = build_tree_rows(*this, tree_, rows, &groups_, this);

  static const char *const types[6] = {"user defined", "1", "2", "3", "4", "5"};
  // The item data repeats the index, so "user defined" carries 0, the value the upwelling colour's
  // caption refers to.
  for (int i = 0; i < 6; ++i) {
    water_row_->popup()->add_item(types[i]);
    water_row_->popup()->set_item_data(i, i);
  }
  static const char *const scalings[3] = {"(none)", "Gamma", "Log"};
  for (int i = 0; i < 3; ++i) {
    scaling_row_->popup()->add_item(scalings[i]);
    scaling_row_->popup()->set_item_data(i, i);
  }
  // Data 0 is kept for no picture, which is why the images below count from 1.
  texture_row_->popup()->add_item("(none)");
  texture_row_->popup()->set_item_data(0, 0);
  const HostImageList *list = host_global_func
                                  ? static_cast<const HostImageList *>(host_global_func(
                                        HOST_SERVICE_IMAGE_LIST, HOST_GLOBAL_TRANSIENT))
                                  : nullptr;
  // The list is walked only if the host offers both first and next. Without them the choice holds
  // just "(none)"; a missing name gives an entry with empty text instead of dropping the image.
  if (list && list->first && list->next) {
    for (HostImageID id = list->first(); id; id = list->next(id)) {
      const char *name = list->name ? list->name(id) : nullptr;
      // The push must come before the entry is added, because the entry's data is the new size:
      // the first image gets 1, and selected_image() subtracts that 1 again.
      images_.push_back(id);
      texture_row_->popup()->set_item_data(texture_row_->popup()->add_item(name ? name : ""),
                                           static_cast<int32_t>(images_.size()));
    }
  }
  for (ChoiceRow *choice : {water_row_, scaling_row_, texture_row_}) choice->set_listener(this);
  // The hidden switch has no row.
  hidden_switch_row_ = new ValueControl(this);
  hidden_switch_row_->set_numeric(false);
  hidden_switch_row_->set_listener(this);
  hidden_switch_row_->set_hidden(1);

  // The button sits in the tree but sends its command to the panel. It is also the outline parent
  // under which new_row() hangs the bump rows.
  bumps_group_ = new AddItemButton(tree_, this, "Add Bump", CMD_ADD_BUMP);
  bumps_group_->set_text("Bumps");
  tree_->set_cell(page_rows, 0, bumps_group_);
  bumps_group_->mark_expanded();
  // Binds the rows to default settings, so they have something to show before a caller's edit().
  // This comes last because edit() walks bumps_group_ and uses the rows made above.
  edit(OceanShaderSettings());
}

void OceanShaderPanel::edit(const OceanShaderSettings &settings) {
  // The rows of the bumps shown go before the bumps they edit.
  for (BumpRow *row : bump_rows()) delete_row(row);
  settings_ = settings;
  // The serials are read from the panel's own copies, after the assignment, because received() is
  // later asked about those same objects.
  received_.clear();
  for (const std::unique_ptr<OceanBump> &bump : settings_.bumps)
    received_.push_back(bump->serial());
  upwelling_.bind(settings_.optics_params.upwelling_colour, upwelling_row_);
  floor_.bind(settings_.floor_colour, floor_row_);
  sky_.bind(settings_.sky_colour, sky_row_);
  // Stores the image's place plus one: a picture found at images_[2] gives 3. A null picture, or
  // one not in the list, leaves 0.
  texture_ = 0;
  // A picture the host no longer lists shows as none.
  for (size_t i = 0; i < images_.size(); ++i)
    if (settings_.picture && images_[i] == settings_.picture) texture_ = static_cast<int>(i + 1);
  // The assignment above may have replaced the value objects that rows were attached to, so their
  // pointers are fetched again.
  rebind();
  for (const std::unique_ptr<OceanBump> &bump : settings_.bumps) new_row(bump.get());
}

// Works on a copy, so it can be called at any time, as save_preset() does, without touching the
// settings being edited.
OceanShaderSettings OceanShaderPanel::settings() const {
  OceanShaderSettings out = settings_;
  osmira::OceanOpticsParams &o = out.optics_params;
  // Just the first index has a row, so the other two are stale until they are overwritten here.
  o.refractive_index[1] = o.refractive_index[2] = o.refractive_index[0];
  upwelling_.read(o.upwelling_colour);
  floor_.read(out.floor_colour);
  sky_.read(out.sky_colour);
  // texture_ is the authority on the picture while the panel is up; settings_.picture keeps the
  // value given to edit().
  out.picture = selected_image();
  return out;
}

// With three images, a texture_ of 3 gives images_[2], while 0 or 4 gives null.
HostImageID OceanShaderPanel::selected_image() const {
  return texture_ > 0 && size_t(texture_) <= images_.size() ? images_[size_t(texture_) - 1]
                                                            : nullptr;
}

BumpRow *OceanShaderPanel::new_row(OceanBump *bump) {
  BumpRow *row = new BumpRow(tree_, this);
  // The text goes first because fill() takes the editable name from it.
  row->set_text(bump->name.c_str());
  row->fill(bump);
  bumps_group_->add_child(row);
  return row;
}

// Removes the row from the outline before freeing anything: it is collapsed, hidden and detached,
// then its inner rows are deleted, and the row itself last, since it holds the list of them. The
// bump is left alone, so its removal is up to the caller.
void OceanShaderPanel::delete_row(BumpRow *row) {
  if (row->is_expanded()) tree_->collapse(row);
  row->set_hidden(1);
  row->detach();
  for (Control *owned : row->owned_rows()) delete owned;
  delete row;
}

std::vector<BumpRow *> OceanShaderPanel::bump_rows() const {
  std::vector<BumpRow *> out;
  for (TreeLabel *l = bumps_group_->first_outline_child(); l; l = l->next_outline_sibling())
    if (BumpRow *r = dynamic_cast<BumpRow *>(l)) out.push_back(r);
  return out;
}

bool OceanShaderPanel::received(const OceanBump &bump) const {
  return std::find(received_.begin(), received_.end(), bump.serial()) != received_.end();
}

// Cuts the name to 99 characters, then scans for a clash with another bump that came in through
// edit(). Bumps added or loaded later are not compared. Each clash makes a new candidate from the
// full wanted text and restarts the scan, since the numbered name may itself be in use.
void OceanShaderPanel::rename(BumpRow *row) {
  if (!row || !row->bump()) return;
  const std::string wanted(row->text() ? row->text() : "");
  std::string name = wanted.substr(0, kMaxBumpNameLength);
  int counter = 0;
  for (bool clash = true; clash;) {
    clash = false;
    for (const std::unique_ptr<OceanBump> &b : settings_.bumps)
      if (b.get() != row->bump() && received(*b) && name == b->name) {
        name = numbered_name(wanted, ++counter, kMaxBumpNameLength);
        clash = true;
        break;
      }
  }
  row->set_text(name.c_str());
  // Label and bump get the same final text; the sending row copies the label back into its edit
  // field.
  row->bump()->name = name;
}

// Takes the lowest free number among all the bumps listed: with Bump01 and Bump03 present, the new
// one is Bump02. The buffer holds the largest int too, as 4 letters, 10 digits and the closing
// zero make 15.
BumpRow *OceanShaderPanel::add_bump(BumpRow *source) {
  char name[16];
  for (int n = 1;; ++n) {
    std::snprintf(name, sizeof name, "Bump%02d", n);
    bool taken = false;
    for (const std::unique_ptr<OceanBump> &b : settings_.bumps) taken = taken || b->name == name;
    if (!taken) break;
  }
  std::unique_ptr<OceanBump> bump = source && source->bump()
                                        ? source->bump()->clone()
                                        : std::unique_ptr<OceanBump>(new OceanBump);
  // Replaces whatever name the bump came with, so a clone does not share its source's name.
  bump->name = name;
  // The list takes ownership, and the row is built on the pointer that append() returns.
  BumpRow *row = new_row(settings_.bumps.append(std::move(bump)));
  mark_for_redraw();
  invalidate();
  return row;
}

void OceanShaderPanel::remove_bump(BumpRow *row) {
  if (!row) return;
  // Read before the row is deleted. The row goes first because its controls still point into the
  // bump that remove() takes out.
  OceanBump *bump = row->bump();
  delete_row(row);
  settings_.bumps.remove(bump);
  mark_for_redraw();
  invalidate();
}

// The variable is known by its address. The three choice rows are bound again so that they show
// the value just stored; other variables need nothing here.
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
      // The command counts as handled even when b is not 0, but then no row is removed.
      if (b == 0) remove_bump(reinterpret_cast<BumpRow *>(a));
      return 1;
    case EV_NOTIFY:
      if (b == NOTIFY_CLICKED) {
        for (int i = 0; i < 4; ++i)
          if (reinterpret_cast<Control *>(a) == buttons_[i]) {
            // The base Panel gets the click first and can stop the action by answering nonzero.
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
      // Clicks on other controls end up here, which is how About and Help reach the base class.
      return SheetPanel::on_event(type, a, b);
    case EV_VALUE_CHANGED: {
      // Calls Panel directly and so passes over SheetPanel's handler.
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
// Load and Save share this folder and its flag, so a directory found for one serves the other as
// well.
char g_preset_directory[250] = {0};

const char *host_directory(const char *kind) { return host_directory_path(kind, host_global_func); }

// Closes the file on each way out of load_preset(), including the early returns.
struct FileCloser {
  std::FILE *file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

// Clears the flag together with the text, so the next request does not take an empty folder for a
// known one.
void reset_shader_preset_directory() {
  g_preset_directory_known = false;
  g_preset_directory[0] = 0;
}

bool OceanShaderPanel::save_preset(const char *file_name) const {
  // Written beside the old file, which it replaces only once whole: a
  // write that fails keeps the old file.
  FileReplacement out(file_name);
  if (!out.file()) {
    tell_panel_error(host_global_func, "Could not write the surface settings file", file_name);
    return false;
  }
  // The edited copy as OK would hand it back, the bumps as their rows
  // hold them; the upwelling colour goes as the colour row's bytes.
  OceanShaderSettings shown = settings();
  // The stream fields keep a pointer to these bytes, so the array must live until the write is
  // done.
  unsigned char upwelling[3];
  upwelling_.read(upwelling);
  ShaderStreamFields f = shader_stream_fields(shown);
  f.upwelling_bytes = upwelling;
  write_shader_stream(file_save_state(out.file()), ShaderStreamForm::preset, f);
  if (out.commit()) return true;
  tell_panel_error(host_global_func,
                   "Could not write the surface settings file (the old file is kept)", file_name);
  return false;
}

bool OceanShaderPanel::load_preset(const char *file_name) {
  // A null or empty name is treated like a file that cannot be opened.
  std::FILE *file = file_name && *file_name ? std::fopen(file_name, "r") : nullptr;
  if (!file) {
    tell_panel_error(host_global_func, "Nothing loaded: could not open the surface settings file",
                     file_name);
    return false;
  }
  FileCloser closer{file};
  // A first reading into settings of its own finds whether the file holds
  // a whole stream: an empty, cut or foreign file changes nothing.
  {
    OceanShaderSettings probe;
    unsigned char bytes[3] = {0, 0, 0};
    ShaderStreamFields f = shader_stream_fields(probe);
    f.upwelling_bytes = bytes;
    if (!read_shader_stream(file_load_state(file), ShaderStreamForm::preset, f)) {
      tell_panel_error(host_global_func,
                       "Nothing loaded: the file is not a whole Halcyra surface settings file",
                       file_name);
      return false;
    }
  }
  // The trial reading has moved the file position, so the real one must start again from the
  // beginning.
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  // The colours are read as the bytes the colour rows show.
  unsigned char upwelling[3];
  upwelling_.read(upwelling);
  // Edits made in the colour rows are not yet in settings_, so they are brought over before the
  // stream is read on top of them.
  floor_.read(settings_.floor_colour);
  sky_.read(settings_.sky_colour);
  ShaderStreamFields f = shader_stream_fields(settings_);
  f.upwelling_bytes = upwelling;
  // Marks where the loaded bumps begin: with 2 shown and 3 in the file, rows are made for indexes
  // 2, 3 and 4.
  const size_t shown = settings_.bumps.size();
  read_shader_stream(file_load_state(file), ShaderStreamForm::preset, f);
  // Hands the loaded colours back to the colour rows, which settings() reads; without this the old
  // colours would win. texture_ is not touched, so the chosen picture stays.
  upwelling_.take_bytes(upwelling);
  floor_.take_bytes(settings_.floor_colour);
  sky_.take_bytes(settings_.sky_colour);
  // The preset's bumps join the ones shown, each with its own row.
  for (size_t i = shown; i < settings_.bumps.size(); ++i) new_row(&settings_.bumps[i]);
  rebind();
  return true;
}

// Plain variables are bound by address and value objects attached by pointer, so this must run
// again whenever those objects may have been replaced. It makes no bump rows and leaves the colour
// rows alone.
void OceanShaderPanel::rebind() {
  OceanShaderSettings &s = settings_;
  osmira::OceanOpticsParams &o = s.optics_params;
  wave_scale_row_->bind(&o.wave_scale);
  wind_speed_row_->bind(&o.wind_speed);
  glassiness_row_->bind(&o.glassiness);
  index_row_->bind(&o.refractive_index[0]);
  glitter_width_row_->bind(&o.glitter_width_scale);
  water_row_->bind(&o.water_type);
  glitter_row_->attach(s.glitter_switch.get());
  reflections_row_->attach(s.reflection_switch.get());
  refractions_row_->attach(s.refraction_switch.get());
  hidden_switch_row_->attach(s.hidden_switch.get());
  visibility_row_->attach(s.visibility_range.get());
  murkiness_row_->attach(s.murkiness.get());
  glitter_intensity_row_->attach(s.glitter_intensity.get());
  texture_x_row_->attach(s.picture_x.get());
  texture_y_row_->attach(s.picture_y.get());
  texture_rotation_row_->attach(s.picture_rotation.get());
  texture_scale_row_->attach(s.picture_scale.get());
  texture_tiling_row_->attach(s.picture_tiling.get());
  texture_opacity_row_->attach(s.picture_opacity.get());
  recursion_row_->bind(&s.ray_depth_limit);
  scaling_row_->bind(&s.colour_scaling);
  scale_value_row_->bind(&s.scale_value);
  min_rescale_row_->bind(&s.min_rescale);
  max_rescale_row_->bind(&s.max_rescale);
  // Bound to the choice's number rather than to the picture itself; selected_image() turns it back
  // into an image.
  texture_row_->bind(&texture_);
  mark_for_redraw();
  invalidate();
}

// The buffer must really hold 256 characters, as the array size in the parameter is not enforced.
// It is filled even when nothing was chosen, so callers go by the result and not by the text.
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

// Copy is a preset save under a fixed name, so it reports failures in the same way.
void OceanShaderPanel::copy_clicked() { save_preset(clipboard_path().c_str()); }

// As with a loaded preset, pasted bumps are added to those shown and replace none of them.
void OceanShaderPanel::paste_clicked() { load_preset(clipboard_path().c_str()); }

// The instance is written to only after acceptance, through apply_options(); on any other result
// the panel's copy dies with the local panel.
void open_shader_panel(OceanShaderInstance &instance) {
  OceanShaderPanel panel(host_global_func);
  panel.edit(instance.settings);
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
