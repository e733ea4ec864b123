#include "panels/cloud_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/host_globals.h"
#include "panels/cloud_menu.h"
#include "panels/item_data.h"
#include "panels/light_selector_dialog.h"
#include "plugins/cloud/cloud_filter.h"
#include "toolkit/events.h"
#include "toolkit/popup_list.h"

namespace {

const double kDegreesPerRadian = 57.29577951471995;
const double kRadiansPerDegree = 0.017453292519444445;

}  // namespace

// ---- a cloud's page ----

CloudPage::CloudPage(Control *parent, Control *panel) : GroupRow(parent), panel_(panel) {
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
  build_group_rows(*this, this, parent, rows, &groups_);

  PopupChoice *objects = parent_row_->popup();
  objects->add_item("(none)");
  objects->set_item_data(0, 0);
  if (host_item_info && host_item_info->first) {
    for (HostItemID id = host_item_info->first(HOST_ITEM_OBJECT, HOST_ITEM_NONE);
         id != HOST_ITEM_NONE; id = host_item_info->next(id)) {
      const char *name = host_item_info->name ? host_item_info->name(id) : nullptr;
      objects->set_item_data(objects->add_item(name ? name : ""), item_id_data(id));
    }
  }
  parent_row_->set_listener(this);
  lwc_row_->set_filter("*.lwc");
  generate_row_->set_filter("*.lwc");
  generate_row_->set_listener(this);
  lights_row_->set_target(&lights_);
  lights_row_->set_listener(this);
  static const char *const items[] = {"Clone Cloud", "Remove Cloud"};
  attach_popup(cloud_menu(items, 2));
}

CloudPage::~CloudPage() = default;

RowControl *CloudPage::row(const char *caption) const {
  for (GroupRow *g : groups_)
    if (g->text() && std::strcmp(g->text(), caption) == 0) return g->caption_cell();
  return nullptr;
}

std::vector<Control *> CloudPage::owned_rows() const {
  return std::vector<Control *>(groups_.rbegin(), groups_.rend());
}

void CloudPage::renew_lights_text() {
  char text[48];
  if (lights_.size() == 1)
    std::snprintf(text, sizeof text, "1 active light");
  else
    std::snprintf(text, sizeof text, "%u active lights", static_cast<unsigned>(lights_.size()));
  lights_row_->button()->label1.assign(text);
  lights_row_->invalidate();
}

void CloudPage::fill(const CloudLayer &layer) {
  dims_ = layer.density_dims;
  optics_ = layer.optics_params;
  optics_.rainbow_radius *= kDegreesPerRadian;
  scattering_.bind(optics_.scattering, scattering_row_);
  self_illumination_.bind(optics_.self_illumination, self_illumination_row_);
  // The panel's x, y and z follow the host's axes (y up); the layer keeps
  // the engine's order.
  size_rows_[0]->bind(&dims_.ny);
  size_rows_[1]->bind(&dims_.nz);
  size_rows_[2]->bind(&dims_.nx);
  lattice_rows_[0]->bind(&dims_.ly);
  lattice_rows_[1]->bind(&dims_.lz);
  lattice_rows_[2]->bind(&dims_.lx);
  for (int c = 0; c < 3; ++c) visibility_rows_[c]->bind(&optics_.visibility[c]);
  diffusivity_row_->bind(&optics_.scattering_diffusivity);
  rainbow_row_->bind(&optics_.rainbow_flag);
  self_shadow_row_->bind(&optics_.self_shadow);
  cutoff_row_->bind(&optics_.threshold_density);
  integration_row_->bind(&optics_.integration_scale);
  transmission_row_->bind(&optics_.transmission_cut);
  small_scale_row_->bind(&optics_.small_scale_integration_threshold);
  rainbow_angle_row_->bind(&optics_.rainbow_radius);
  rainbow_strength_row_->bind(&optics_.rainbow_strength);
  rainbow_overlap_row_->bind(&optics_.rainbow_overlap);
  name_.assign(text());
  name_row_->bind(&name_);

  seed_ = layer.seed;
  length_scale_ = layer.length_scale;
  power_law_ = layer.power_law;
  average_density_ = layer.average_density;
  fluctuation_ = layer.fluctuation;
  taper_percent_ = layer.taperpercent * 100.0;
  taper_power_ = layer.taperpower;
  particles_ = layer.usevorteldata;
  evolution_ = layer.useevolution;
  const double evolve[5] = {layer.evolve_time, layer.evolve_dispersion_power,
                            layer.evolve_time_scale, layer.evolve_constant_stength,
                            layer.evolve_varying_strength};
  std::copy(evolve, evolve + 5, evolve_);
  length_scale_row_->bind(&length_scale_);
  power_law_row_->bind(&power_law_);
  average_density_row_->bind(&average_density_);
  fluctuation_row_->bind(&fluctuation_);
  seed_row_->bind(&seed_);
  taper_percent_row_->bind(&taper_percent_);
  taper_power_row_->bind(&taper_power_);

  lights_ = layer.light_ids;
  renew_lights_text();

  disabled_ = layer.disabled;
  parent_ = item_id_data(layer.parent);
  disabled_row_->bind(&disabled_);
  parent_row_->bind(&parent_);

  lwc_name_.assign(layer.lwc_file_name ? layer.lwc_file_name->c_str() : "");
  particle_name_.assign(layer.particle_file_name ? layer.particle_file_name->c_str() : "");
  lwc_row_->bind(&lwc_name_);
  generate_row_->bind(&generate_name_);
}

void CloudPage::read_back(CloudLayer &layer) const {
  layer.density_dims = dims_;
  // The density array belongs to the layer's own model.
  float *own_density = layer.optics_params.lwc_values;
  layer.optics_params = optics_;
  layer.optics_params.lwc_values = own_density;
  layer.optics_params.rainbow_radius = optics_.rainbow_radius * kRadiansPerDegree;
  layer.optics_params.nx = dims_.nx;
  layer.optics_params.ny = dims_.ny;
  layer.optics_params.nz = dims_.nz;
  layer.optics_params.lx = dims_.lx;
  layer.optics_params.ly = dims_.ly;
  layer.optics_params.lz = dims_.lz;
  scattering_.read(layer.optics_params.scattering);
  self_illumination_.read(layer.optics_params.self_illumination);
  layer.seed = seed_;
  layer.length_scale = length_scale_;
  layer.power_law = power_law_;
  layer.average_density = average_density_;
  layer.fluctuation = fluctuation_;
  layer.taperpercent = taper_percent_ / 100.0;
  layer.taperpower = taper_power_;
  layer.usevorteldata = particles_;
  layer.useevolution = evolution_;
  layer.evolve_time = evolve_[0];
  layer.evolve_dispersion_power = evolve_[1];
  layer.evolve_time_scale = evolve_[2];
  layer.evolve_constant_stength = evolve_[3];
  layer.evolve_varying_strength = evolve_[4];
  layer.light_ids = lights_;
  layer.disabled = disabled_;
  layer.parent = item_data_id(parent_);
  layer.lwc_file_name = std::string(lwc_name_.text() ? lwc_name_.text() : "");
  layer.particle_file_name = std::string(particle_name_.text() ? particle_name_.text() : "");
}

void CloudPage::generate_density_file(const char *file_name) const {
  CloudLayer temporary;
  read_back(temporary);
  temporary.create_density_model();
  temporary.fill_density();
  temporary.build_object_mask();
  temporary.write_density_file(file_name);
}

void CloudPage::edit_active_lights() {
  LightSelectorDialog dialog(host_global_func);
  dialog.set_active_lights(lights_);
  if (panel_accepted(dialog.run())) {
    dialog.get_active_lights(&lights_);
    invalidate();
  }
  renew_lights_text();
}

void CloudPage::on_value_changed(const void *variable) {
  if (variable == &parent_) {
    // The entry whose item data is the chosen id, never the id as an index.
    parent_row_->bind(&parent_);
  } else if (variable == &name_) {
    set_text(name_.text());
    if (panel_) panel_->send_event(CMD_RENAME_CLOUD, reinterpret_cast<EventArg>(this), 0);
    name_.assign(text());
    name_row_->bind(&name_);
    name_row_->invalidate();
    invalidate();
  } else if (variable == &generate_name_) {
    if (generate_name_.text() && *generate_name_.text())
      generate_density_file(generate_name_.text());
  } else if (variable == &lights_) {
    edit_active_lights();
  }
}

void CloudPage::on_menu_chosen() {
  PopupList *list = attached_popup();
  if (!list || !panel_) return;
  const int32_t item = list->selection();
  if (item == 0) panel_->post_event(CMD_ADD_CLOUD, reinterpret_cast<EventArg>(this), 0);
  if (item == 1) panel_->post_event(CMD_REMOVE_CLOUD, reinterpret_cast<EventArg>(this), 0);
}

int32_t CloudPage::on_event(uint32_t type, EventArg a, EventArg b) {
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
  add_button_ = new AddItemButton(tree_, this, "Add Cloud", CMD_ADD_CLOUD);
  add_button_->set_selectable(0);
  add_button_->set_text("Clouds");
  tree_->set_cell(0, 0, add_button_);
  add_button_->mark_expanded();
}

CloudPanel::~CloudPanel() {
  layers_.clear();
  // The pages go with the grid; the layers added and not accepted go here.
}

std::vector<CloudPage *> CloudPanel::pages() const {
  std::vector<CloudPage *> out;
  for (TreeLabel *l = add_button_->first_outline_child(); l; l = l->next_outline_sibling())
    if (CloudPage *p = dynamic_cast<CloudPage *>(l)) out.push_back(p);
  return out;
}

CloudPage *CloudPanel::new_page(CloudLayer *layer, const char *caption) {
  CloudPage *page = new CloudPage(tree_, this);
  page->set_text(caption);
  page->fill(*layer);
  page->bind_layer(layer);
  add_button_->add_child(page);
  return page;
}

void CloudPanel::set_clouds(const std::vector<CloudLayer *> &layers) {
  for (CloudLayer *layer : layers) {
    if (!layer) continue;
    new_page(layer, layer->name.c_str());
    layers_.push_back(layer);
  }
}

bool CloudPanel::name_taken(const std::string &name) const {
  for (CloudLayer *l : layers_)
    if (l->name == name) return true;
  for (const std::unique_ptr<CloudLayer> &l : added_)
    if (l->name == name) return true;
  return false;
}

void CloudPanel::rename(CloudPage *page) {
  if (!page) return;
  const std::string wanted(page->text() ? page->text() : "");
  std::string name = wanted.substr(0, kMaxCloudNameLength);
  int counter = 0;
  bool clash = true;
  while (clash) {
    clash = false;
    for (CloudLayer *l : layers_) {
      if (l != page->layer() && l->name == name) {
        name = numbered_name(wanted, ++counter, kMaxCloudNameLength);
        clash = true;
        break;
      }
    }
  }
  page->set_text(name.c_str());
  if (page->layer()) page->layer()->name = name;
}

CloudPage *CloudPanel::add_cloud(CloudPage *source) {
  std::unique_ptr<CloudLayer> layer(new CloudLayer);
  char name[16];
  for (int n = 1;; ++n) {
    std::snprintf(name, sizeof name, "Cloud%02d", n);
    if (!name_taken(name)) break;
  }
  layer->name = name;
  if (source) {
    source->read_back(*layer);
    layer->changed = 1;
  }
  CloudLayer *raw = layer.get();
  added_.push_back(std::move(layer));
  CloudPage *page = new_page(raw, name);
  invalidate();
  return page;
}

void CloudPanel::remove_cloud(CloudPage *page) {
  if (!page) return;
  if (page->is_expanded()) tree_->collapse(page);
  page->set_hidden(1);
  page->detach();
  CloudLayer *layer = page->layer();
  auto given = std::find(layers_.begin(), layers_.end(), layer);
  if (given != layers_.end()) {
    layers_.erase(given);  // the instance destroys it after OK
  } else {
    for (auto it = added_.begin(); it != added_.end(); ++it)
      if (it->get() == layer) {
        added_.erase(it);
        break;
      }
  }
  for (Control *row : page->owned_rows()) delete row;
  delete page;
  invalidate();
}

void CloudPanel::on_ok() {
  for (CloudPage *page : pages()) {
    if (!page->layer()) continue;
    page->read_back(*page->layer());
    page->layer()->changed = 1;
  }
  for (std::unique_ptr<CloudLayer> &l : added_) {
    layers_.push_back(l.get());
    accepted_.push_back(std::move(l));
  }
  added_.clear();
}

std::vector<std::unique_ptr<CloudLayer>> CloudPanel::take_accepted() {
  return std::move(accepted_);
}

int32_t CloudPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  switch (type) {
    case CMD_RENAME_CLOUD:
      rename(reinterpret_cast<CloudPage *>(a));
      return 1;
    case CMD_ADD_CLOUD:
      add_cloud(reinterpret_cast<CloudPage *>(a));
      return 1;
    case CMD_REMOVE_CLOUD:
      if (b == 0) remove_cloud(reinterpret_cast<CloudPage *>(a));
      return 1;
    default:
      return SheetPanel::on_event(type, a, b);
  }
}

void open_cloud_panel(CloudFilterInstance &instance) {
  CloudPanel panel(host_global_func);
  std::vector<CloudLayer *> given;
  for (const std::unique_ptr<CloudLayer> &l : instance.layers) given.push_back(l.get());
  panel.set_clouds(given);
  if (!panel_accepted(panel.run())) return;
  take_panel_clouds(panel, instance);
}

void take_panel_clouds(CloudPanel &panel, CloudFilterInstance &instance) {
  std::vector<std::unique_ptr<CloudLayer>> accepted = panel.take_accepted();
  std::vector<std::unique_ptr<CloudLayer>> result;
  for (CloudLayer *layer : panel.layers()) {
    bool found = false;
    for (std::unique_ptr<CloudLayer> &own : instance.layers)
      if (own.get() == layer) {
        result.push_back(std::move(own));
        found = true;
        break;
      }
    if (found) continue;
    for (std::unique_ptr<CloudLayer> &added : accepted)
      if (added.get() == layer) result.push_back(std::move(added));
  }
  // The layers removed in the panel leave with the instance's old list.
  instance.apply_options(std::move(result));
}
