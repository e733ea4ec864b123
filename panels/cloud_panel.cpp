/*
 * Runs the cloud filter's option dialog, with one expandable page per cloud under a "Clouds"
 * label. Every page edits its own copy of a cloud's settings through rows bound to that copy's
 * fields, and turns the panel's units and axes into the engine's. Pages ask the panel by command
 * to rename, clone or remove a cloud, since those concern the whole list. The outline itself is
 * the list of clouds: settings() walks it to collect the result, which open_cloud_panel applies
 * only on acceptance.
 */
#include "panels/cloud_panel.h"

#include "foundation/beside_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/host_globals.h"
#include "panels/cloud_menu.h"
#include "panels/item_data.h"
#include "panels/light_selector_dialog.h"
#include "panels/panel_files.h"
#include "plugins/cloud/cloud_filter.h"
#include "toolkit/events.h"
#include "toolkit/popup_list.h"

namespace {

// The engine's copy keeps the rainbow angle in radians while the row shows degrees: 180 degrees
// are stored as 3.14159.
const double kDegreesPerRadian = 57.29577951471995;
const double kRadiansPerDegree = 0.017453292519444445;

}  // namespace

// ---- a grid count ----

GridCountRow::GridCountRow(Control *parent) : BoundIntRow(parent) {
  note_ = new TextLabel(this, "", PAL_TEXT);
  note_->set_hidden(1);
}

// The pointer is kept here as well, because the note compares the count's current value with the
// one that will run.
void GridCountRow::bind(int *variable) {
  count_ = variable;
  BoundIntRow::bind(variable);
  renew_note();
}

void GridCountRow::refresh() {
  BoundIntRow::refresh();
  renew_note();
}

void GridCountRow::commit() {
  BoundIntRow::commit();
  renew_note();
}

void GridCountRow::set_procedural(bool procedural) {
  procedural_ = procedural;
  renew_note();
}

// Shares the row between the count and its note. The size is remembered so that renew_note can lay
// the row out again without a resize event.
void GridCountRow::layout(const Size &size) {
  size_ = size;
  const Rect whole = whole_row_rect(size);
  if (note_->is_hidden()) {
    spinner_->set_rect(whole);
    return;
  }
  // The note takes its text's width at the right end; the count keeps the
  // rest, at least the row's minimum width.
  int32_t split = whole.right - (text_width(note_->text()) + 4);
  // With a row from 0 to 199 and a text 60 wide, the split falls at 199 - 64 = 135: the count ends
  // there and the note starts at 139. In a narrow row the minimum width pushes the split right,
  // but the next line never lets it pass the row's end.
  if (split < whole.left + minimum_width) split = whole.left + minimum_width;
  if (split > whole.right) split = whole.right;
  Rect count = whole;
  count.right = split;
  spinner_->set_rect(count);
  Rect note = whole;
  note.left = std::min(split + 4, whole.right);
  note_->set_rect(note);
}

// Shows "runs as N" when the procedural density would use another count than the one entered, and
// hides the note otherwise. An unbound row or a density from a file gives an empty text.
void GridCountRow::renew_note() {
  char text[32] = "";
  if (count_ && procedural_) {
    const int32_t runs = cloud_turbulence_count(*count_);
    if (runs != *count_) std::snprintf(text, sizeof text, "runs as %d", static_cast<int>(runs));
  }
  const int32_t hidden = text[0] == '\0' ? 1 : 0;
  // Stops here when nothing changed, so that a refresh does not cause another layout and redraw
  // each time.
  if (std::strcmp(note_->text(), text) == 0 && note_->is_hidden() == hidden) return;
  note_->set_text(text);
  note_->set_hidden(hidden);
  // Showing or hiding the note moves the split, but there is nothing to lay out until a width has
  // been recorded.
  if (size_.width > 0) layout(size_);
  mark_for_redraw();
  invalidate();
}

// ---- a cloud's page ----

CloudPage::CloudPage(Control *parent, Control *panel) : GroupRow(parent), panel_(panel) {
  // The name row is a child of the same parent as the page, not of the page, and serves as the
  // page's own caption cell.
  name_row_ = new TextRow(parent);
  name_row_->set_listener(this);
  using P = CloudPage;
  using Spec = RowSpec<CloudPage>;
  // The panel's x, y and z follow the host's axes (y up); fill binds them
  // to the engine's y, z and x.
  static const Spec rows[] = {
      {"Disabled", slot<&P::disabled_row_>()},
      {"Parent LW Object", slot<&P::parent_row_>()},
      {"Array size x", slot<&P::size_rows_, 0>(), at_least(0, 1e8), nullptr, 1},
      {"Array size y", slot<&P::size_rows_, 1>(), at_least(0, 1e8), nullptr, 1},
      {"Array size z", slot<&P::size_rows_, 2>(), at_least(0, 1e8), nullptr, 1},
      {"Lattice size x", slot<&P::lattice_rows_, 0>(), at_least(0, 1e8), "m", 0.01},
      {"Lattice size y", slot<&P::lattice_rows_, 1>(), at_least(0, 1e8), "m", 0.01},
      {"Lattice size z", slot<&P::lattice_rows_, 2>(), at_least(0, 1e8), "m", 0.01},
      {"Scattering color", slot<&P::scattering_row_>()},
      {"Visibility in the Red", slot<&P::visibility_rows_, 0>(), at_least(0, 1e8), "m", 0.1},
      {"Visibility in the Green", slot<&P::visibility_rows_, 1>(), at_least(0, 1e8), "m", 0.1},
      {"Visibility in the Blue", slot<&P::visibility_rows_, 2>(), at_least(0, 1e8), "m", 0.1},
      {"Self illumination color", slot<&P::self_illumination_row_>()},
      {"Scattering diffusivity", slot<&P::diffusivity_row_>(), clamped(0, 1), nullptr, 0.01},
      Spec("Enable rainbow", slot<&P::rainbow_row_>()).keeps(&P::rainbow_group_),
      {"Enable self shadowing", slot<&P::self_shadow_row_>()},
      {"Density cutoff", slot<&P::cutoff_row_>(), at_least(0, 1000), nullptr, 0.01},
      {"Integration scale", slot<&P::integration_row_>(), clamped(0, 2), nullptr, 0.01},
      {"Transmission cut", slot<&P::transmission_row_>(), clamped(0, 2), nullptr, 0.01},
      {"Small scale integration threshold", slot<&P::small_scale_row_>(), clamped(0, 2), nullptr,
       0.01},
      {"Load LWC Filename", slot<&P::lwc_row_>()},
      Spec("Density randomization").keeps(&P::randomization_group_),
      {"Edge taper percent", slot<&P::taper_percent_row_>(), clamped(0, 100), "%", 0.1},
      {"Edge taper power", slot<&P::taper_power_row_>(), at_least(0, 1000), nullptr, 0.01},
      {"Generate LWC file", slot<&P::generate_row_>()},
      {"Edit active lights", slot<&P::lights_row_>()},
      Spec("Rainbow angle", slot<&P::rainbow_angle_row_>(), clamped(0, 360), "deg", 0.1)
          .under(&P::rainbow_group_),
      Spec("Rainbow strength", slot<&P::rainbow_strength_row_>(), clamped(0, 10), nullptr, 0.01)
          .under(&P::rainbow_group_),
      Spec("Rainbow overlap", slot<&P::rainbow_overlap_row_>(), clamped(0, 5), nullptr, 0.01)
          .under(&P::rainbow_group_),
      Spec("Length scale", slot<&P::length_scale_row_>(), clamped(0, 10000), "m", 0.01)
          .under(&P::randomization_group_),
      Spec("Power law", slot<&P::power_law_row_>(), clamped(0, 100), nullptr, 0.01)
          .under(&P::randomization_group_),
      Spec("Average density", slot<&P::average_density_row_>(), clamped(0, 100), nullptr, 0.01)
          .under(&P::randomization_group_),
      Spec("Fluctuation", slot<&P::fluctuation_row_>(), clamped(0, 5), nullptr, 0.01)
          .under(&P::randomization_group_),
      Spec("Random seed", slot<&P::seed_row_>(), clamped(0, 65535), nullptr, 1)
          .under(&P::randomization_group_),
  };
  set_caption_cell(name_row_);
  // Creates the rows, sets the members that the slots name and collects the groups in groups_. The
  // popups, filters and listeners below need those pointers.
  build_group_rows(*this, this, parent, rows, &groups_);

  PopupChoice *objects = parent_row_->popup();
  objects->add_item("(none)");
  objects->set_item_data(0, 0);
  // Without the host's item service the list holds "(none)" alone.
  if (host_item_info && host_item_info->first) {
    for (HostItemID id = host_item_info->first(HOST_ITEM_OBJECT, HOST_ITEM_NONE);
         id != HOST_ITEM_NONE; id = host_item_info->next(id)) {
      const char *name = host_item_info->name ? host_item_info->name(id) : nullptr;
      objects->set_item_data(objects->add_item(name ? name : ""), item_id_data(id));
    }
  }
  parent_row_->set_listener(this);
  lwc_row_->set_filter("*.lwc");
  // A density file replaces the procedural density: the count notes follow.
  lwc_row_->set_listener(this);
  generate_row_->set_filter("*.lwc");
  generate_row_->set_listener(this);
  // The address of the light list is the mark by which on_value_changed knows this button. It
  // stays the same when fill assigns a new cloud, because cloud_ is a member.
  lights_row_->set_target(&cloud_.light_ids);
  lights_row_->set_listener(this);
  static const char *const items[] = {"Clone Cloud", "Remove Cloud"};
  // on_menu_chosen goes by position: 0 clones and 1 removes, so the two must keep the same order.
  attach_popup(cloud_menu(items, 2));
}

CloudPage::~CloudPage() = default;

// Finds a row by the exact text of its caption and gives null when there is none.
RowControl *CloudPage::row(const char *caption) const {
  for (GroupRow *g : groups_)
    if (g->text() && std::strcmp(g->text(), caption) == 0) return g->caption_cell();
  return nullptr;
}

std::vector<Control *> CloudPage::owned_rows() const {
  // Last group first; remove_cloud deletes them in this order.
  return std::vector<Control *>(groups_.rbegin(), groups_.rend());
}

void CloudPage::renew_lights_text() {
  char text[48];
  if (cloud_.light_ids.size() == 1)
    std::snprintf(text, sizeof text, "1 active light");
  else
    std::snprintf(text, sizeof text, "%u active lights",
                  static_cast<unsigned>(cloud_.light_ids.size()));
  lights_row_->button()->label1.assign(text);
  lights_row_->mark_for_redraw();
  lights_row_->invalidate();
}

void CloudPage::renew_count_notes() {
  // The density is procedural unless a density file or the particles fill
  // it (as the layer decides).
  const bool file = lwc_name_.text() && *lwc_name_.text();
  // The flag alone is not enough: particles count only when a file name for them is present and
  // not empty.
  const bool particles =
      cloud_.usevorteldata && cloud_.particle_file_name && !cloud_.particle_file_name->empty();
  for (GridCountRow *row : size_rows_) row->set_procedural(!file && !particles);
}

// Loads a cloud into the page and binds the rows to it. `layer` is the cloud's place in the
// instance, or -1 for one added in the panel.
void CloudPage::fill(const CloudSettings &cloud, int32_t layer) {
  layer_ = layer;
  // Copied first, because the rows are bound to fields inside cloud_, never to the caller's
  // record.
  cloud_ = cloud;
  osmira::CloudGridDims &dims = cloud_.density_dims;
  osmira::CloudOpticsParams &optics = cloud_.optics_params;
  rainbow_degrees_ = optics.rainbow_radius * kDegreesPerRadian;
  scattering_.bind(optics.scattering, scattering_row_);
  self_illumination_.bind(optics.self_illumination, self_illumination_row_);
  // The panel's x, y and z follow the host's axes (y up); the cloud keeps
  // the engine's order.
  size_rows_[0]->bind(&dims.ny);
  size_rows_[1]->bind(&dims.nz);
  size_rows_[2]->bind(&dims.nx);
  // The lattice sizes must take the same turn of axes as the counts above; otherwise a cell size
  // would be paired with the count of another axis.
  lattice_rows_[0]->bind(&dims.ly);
  lattice_rows_[1]->bind(&dims.lz);
  lattice_rows_[2]->bind(&dims.lx);
  for (int c = 0; c < 3; ++c) visibility_rows_[c]->bind(&optics.visibility[c]);
  diffusivity_row_->bind(&optics.scattering_diffusivity);
  rainbow_row_->bind(&optics.rainbow_flag);
  self_shadow_row_->bind(&optics.self_shadow);
  cutoff_row_->bind(&optics.threshold_density);
  integration_row_->bind(&optics.integration_scale);
  transmission_row_->bind(&optics.transmission_cut);
  small_scale_row_->bind(&optics.small_scale_integration_threshold);
  rainbow_angle_row_->bind(&rainbow_degrees_);
  rainbow_strength_row_->bind(&optics.rainbow_strength);
  rainbow_overlap_row_->bind(&optics.rainbow_overlap);
  // The name comes from the page's label, not from the cloud record, so the label must be set
  // before fill is called.
  name_.assign(text());
  name_row_->bind(&name_);

  // Stored as a fraction and shown as a percentage: 0.25 appears as 25. settings() divides it
  // again.
  taper_percent_ = cloud_.taperpercent * 100.0;
  length_scale_row_->bind(&cloud_.length_scale);
  power_law_row_->bind(&cloud_.power_law);
  average_density_row_->bind(&cloud_.average_density);
  fluctuation_row_->bind(&cloud_.fluctuation);
  seed_row_->bind(&cloud_.seed);
  taper_percent_row_->bind(&taper_percent_);
  taper_power_row_->bind(&cloud_.taperpower);

  renew_lights_text();

  parent_ = item_id_data(cloud_.parent);
  disabled_row_->bind(&cloud_.disabled);
  parent_row_->bind(&parent_);

  lwc_name_.assign(cloud_.lwc_file_name ? cloud_.lwc_file_name->c_str() : "");
  lwc_row_->bind(&lwc_name_);
  // This name is not loaded from the cloud and does not go back to it: entering one starts the
  // writing of a file.
  generate_row_->bind(&generate_name_);
  // Comes after lwc_name_ is set and the counts are bound, since the notes depend on both.
  renew_count_notes();
}

CloudSettings CloudPage::settings() const {
  // Fields bound directly already hold the edits. What follows adds the values kept outside
  // cloud_: the angle, the colours, the percentage, the parent and the file name.
  CloudSettings cloud = cloud_;
  osmira::CloudOpticsParams &optics = cloud.optics_params;
  optics.rainbow_radius = rainbow_degrees_ * kRadiansPerDegree;
  // The lighting's grid is the edited one.
  optics.nx = cloud.density_dims.nx;
  optics.ny = cloud.density_dims.ny;
  optics.nz = cloud.density_dims.nz;
  optics.lx = cloud.density_dims.lx;
  optics.ly = cloud.density_dims.ly;
  optics.lz = cloud.density_dims.lz;
  scattering_.read(optics.scattering);
  self_illumination_.read(optics.self_illumination);
  cloud.taperpercent = taper_percent_ / 100.0;
  cloud.parent = item_data_id(parent_);
  // An empty text stays an empty name, not none.
  cloud.lwc_file_name = std::string(lwc_name_.text() ? lwc_name_.text() : "");
  // A missing particle file name becomes an empty one, while an existing name is kept.
  if (!cloud.particle_file_name) cloud.particle_file_name = std::string();
  return cloud;
}

// Works on a temporary layer made from the page's current values, so edits not yet accepted are
// included and the instance is left alone. Returns true only when the finished file has taken the
// target's place.
bool CloudPage::generate_density_file(const char *file_name) const {
  CloudLayer temporary(settings());
  temporary.create_density_model();
  temporary.fill_density();
  temporary.build_object_mask();
  // Written beside the chosen file, which it replaces only once whole: a
  // write that fails keeps an older density file as it was.
  // The density writer opens the file itself: a free name beside is taken
  // and given back to it.
  const std::string target(file_name);
  std::string beside;
  std::FILE *reserved = open_beside(target, &beside);
  // Closed at once: the open handle served only to claim the name, and the writer opens the file
  // by that name itself.
  if (reserved) std::fclose(reserved);
  // The order of the tests matters: the older file is replaced only after the writing has
  // succeeded.
  if (reserved && temporary.write_density_file(beside.c_str()) && take_place(beside, target))
    return true;
  // Without a reservation the name beside was never claimed, so there is nothing of ours to
  // remove.
  if (reserved) std::remove(beside.c_str());
  tell_panel_error(host_global_func, "Could not write the density file", file_name);
  return false;
}

void CloudPage::edit_active_lights() {
  LightSelectorDialog dialog(host_global_func);
  // The dialog starts from the page's current lights and writes the list back only on acceptance;
  // a cancel leaves it as it was.
  dialog.set_active_lights(cloud_.light_ids);
  if (panel_accepted(dialog.run())) {
    dialog.get_active_lights(&cloud_.light_ids);
    mark_for_redraw();
    invalidate();
  }
  renew_lights_text();
}

// The address of the changed variable tells which row reported. Rows whose variable is not named
// here need no further step, as their value is already in the copy.
void CloudPage::on_value_changed(const void *variable) {
  if (variable == &parent_) {
    // The entry whose item data is the chosen id, never the id as an index.
    parent_row_->bind(&parent_);
  } else if (variable == &name_) {
    // The label carries the wanted name to the panel, whose rename reads it from there and may
    // replace it.
    set_text(name_.text());
    if (panel_) panel_->send_event(CMD_RENAME_CLOUD, reinterpret_cast<EventArg>(this), 0);
    // The command was sent, not posted, so the final name can be read back here. If "Cloud01" was
    // taken by another cloud, the row now shows the numbered name.
    name_.assign(text());
    name_row_->bind(&name_);
    name_row_->mark_for_redraw();
    name_row_->invalidate();
    mark_for_redraw();
    invalidate();
  } else if (variable == &generate_name_) {
    // Clearing the field reports a change too, but no file is written for an empty name. The
    // result is not needed, as a failure has already been shown.
    if (generate_name_.text() && *generate_name_.text())
      generate_density_file(generate_name_.text());
  } else if (variable == &cloud_.light_ids) {
    edit_active_lights();
  } else if (variable == &lwc_name_) {
    renew_count_notes();
  }
}

void CloudPage::on_menu_chosen() {
  PopupList *list = attached_popup();
  if (!list || !panel_) return;
  const int32_t item = list->selection();
  // Posted rather than sent: the remove command ends in deleting this page, which must not happen
  // while its own method is still running.
  if (item == 0) panel_->post_event(CMD_ADD_CLOUD, reinterpret_cast<EventArg>(this), 0);
  if (item == 1) panel_->post_event(CMD_REMOVE_CLOUD, reinterpret_cast<EventArg>(this), 0);
}

int32_t CloudPage::on_event(uint32_t type, EventArg a, EventArg b) {
  // The base class goes first, and a value change it has handled does not come to the page again.
  int32_t handled = GroupRow::on_event(type, a, b);
  if (handled) return handled;
  if (type == EV_VALUE_CHANGED) {
    on_value_changed(reinterpret_cast<const void *>(a));
    return 1;
  }
  return 0;
}

// ---- the panel ----

CloudPanel::CloudPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Cloud", Rect(0, 0, 400, 400), 45, false) {
  handles_envelopes_ = false;
  tree_ = new TreeSheetGrid(book());
  book()->add_page(tree_);
  book()->select_page(tree_);
  tree_->add_column(200);
  tree_->add_column(50);
  tree_->set_style(2);
  // This label is the root of the outline. Cloud pages become its children, and its own menu adds
  // a cloud.
  add_button_ = new AddItemButton(tree_, this, "Add Cloud", CMD_ADD_CLOUD);
  add_button_->set_selectable(0);
  add_button_->set_text("Clouds");
  tree_->set_cell(0, 0, add_button_);
  add_button_->mark_expanded();
}

// The pages and their copies go with the grid.
CloudPanel::~CloudPanel() = default;

// Gathers the pages in outline order. A detached page is no longer found, so it drops out of the
// result and of the name checks at once.
std::vector<CloudPage *> CloudPanel::pages() const {
  std::vector<CloudPage *> out;
  for (TreeLabel *l = add_button_->first_outline_child(); l; l = l->next_outline_sibling())
    if (CloudPage *p = dynamic_cast<CloudPage *>(l)) out.push_back(p);
  return out;
}

CloudPage *CloudPanel::new_page(const CloudSettings &cloud, int32_t layer) {
  CloudPage *page = new CloudPage(tree_, this);
  // The label must come before fill, which takes the cloud's name from it.
  page->set_text(cloud.name.c_str());
  page->fill(cloud, layer);
  add_button_->add_child(page);
  return page;
}

void CloudPanel::edit(const CloudFilterSettings &settings) {
  for (const CloudFilterSettings::Cloud &cloud : settings.clouds)
    new_page(cloud.settings, cloud.layer);
}

CloudFilterSettings CloudPanel::settings() const {
  CloudFilterSettings edited;
  // Each cloud goes out with its layer number, so one that was given can be told from an added
  // one, which has -1.
  for (CloudPage *page : pages()) edited.clouds.push_back({page->settings(), page->layer()});
  return edited;
}

bool CloudPanel::name_taken(const std::string &name) const {
  for (CloudPage *page : pages())
    if (page->cloud_name() == name) return true;
  return false;
}

// Limits the page's name to the permitted length and numbers it until it no longer clashes. A null
// page is ignored.
void CloudPanel::rename(CloudPage *page) {
  if (!page) return;
  const std::string wanted(page->text() ? page->text() : "");
  std::string name = wanted.substr(0, kMaxCloudNameLength);
  // Only the given clouds still listed are compared, not the added ones.
  const std::vector<CloudPage *> listed = pages();
  int counter = 0;
  bool clash = true;
  // Every new name is compared with the whole list from the start, since it may match a page
  // already passed. If "Cu" and "Cu1" are taken, "Cu" becomes "Cu1" and then "Cu2".
  while (clash) {
    clash = false;
    for (CloudPage *other : listed) {
      if (other != page && other->layer() >= 0 && other->cloud_name() == name) {
        // The number is always added to the wanted name, not to the last attempt, so digits do not
        // pile up.
        name = numbered_name(wanted, ++counter, kMaxCloudNameLength);
        clash = true;
        break;
      }
    }
  }
  // The name is part of the page's copy: OK hands it over, a cancel drops
  // it with every other edit.
  page->set_text(name.c_str());
  // The label and the page's copy must agree: the label is what the user sees, and the copy is
  // what settings() returns and what later name checks read.
  page->set_cloud_name(name);
}

CloudPage *CloudPanel::add_cloud(CloudPage *source) {
  // Room for "Cloud", the ten digits of the largest 32-bit int and the closing zero.
  char name[16];
  for (int n = 1;; ++n) {
    std::snprintf(name, sizeof name, "Cloud%02d", n);
    // Takes the lowest free number, so a gap left by a removed cloud is filled: with Cloud01 and
    // Cloud03 listed, the new one is Cloud02. Unlike rename, this compares added clouds as well.
    if (!name_taken(name)) break;
  }
  // A clone takes the page's current (unapplied) values.
  CloudSettings cloud = source ? source->settings() : CloudSettings();
  cloud.name = name;
  // The -1 marks a cloud that has no layer in the instance, even when it is a clone of one that
  // has.
  CloudPage *page = new_page(cloud, -1);
  mark_for_redraw();
  invalidate();
  return page;
}

void CloudPanel::remove_cloud(CloudPage *page) {
  if (!page) return;
  // Collapsed while the page is still part of the outline, before it is hidden and detached.
  if (page->is_expanded()) tree_->collapse(page);
  page->set_hidden(1);
  page->detach();
  // Its copy goes with it: a given cloud leaves the instance at OK (a
  // cancel keeps it), an added one is gone.
  for (Control *row : page->owned_rows()) delete row;
  // Deleted after its rows, because owned_rows reads them from the page.
  delete page;
  mark_for_redraw();
  invalidate();
}

int32_t CloudPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  switch (type) {
    case CMD_RENAME_CLOUD:
      rename(reinterpret_cast<CloudPage *>(a));
      return 1;
    case CMD_ADD_CLOUD:
      // A null page adds a cloud with default settings, as the "Add Cloud" label asks by sending
      // 0; a page that sends itself is cloned.
      add_cloud(reinterpret_cast<CloudPage *>(a));
      return 1;
    case CMD_REMOVE_CLOUD:
      // Only a zero second argument removes the page; with another value the command counts as
      // handled and nothing changes.
      if (b == 0) remove_cloud(reinterpret_cast<CloudPage *>(a));
      return 1;
    default:
      return SheetPanel::on_event(type, a, b);
  }
}

void open_cloud_panel(CloudFilterInstance &instance) {
  CloudPanel panel(host_global_func);
  panel.edit(instance.settings());
  // A cancel returns before the instance is touched, and the page copies go with the panel.
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
