// The cloud filter's option panel: an outline group "Clouds" whose menu
// adds clouds, and under it one page per cloud whose rows edit copies of
// the cloud's values. OK reads the pages back into their clouds; renames
// apply at once.
#pragma once

#include <memory>
#include <vector>

#include "foundation/text_string.h"
#include "panels/add_item_button.h"
#include "panels/button_row.h"
#include "panels/choice_row.h"
#include "panels/colour_row.h"
#include "panels/file_row.h"
#include "panels/group_row.h"
#include "panels/number_row.h"
#include "panels/sheet_panel.h"
#include "panels/text_row.h"
#include "panels/toggle_row.h"
#include "plugins/cloud/cloud_layer.h"
#include "toolkit/tree_sheet_grid.h"

class CloudFilterInstance;
class CloudPanel;

// The panel's commands; a = the sending page (or 0), b = 0.
enum CloudCommand : uint32_t {
  CMD_REMOVE_CLOUD = 41010,
  CMD_ADD_CLOUD = 41011,
  CMD_RENAME_CLOUD = 41012,
};

// The longest cloud name a rename makes, without its zero.
const size_t kMaxCloudNameLength = 99;

class CloudPage : public GroupRow {
 public:
  CloudPage(Control *parent, Control *panel);
  ~CloudPage() override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_menu_chosen() override;
  virtual void on_value_changed(const void *variable);

  using GroupRow::fill;  // the label's own drawing
  // Takes copies of the layer's values and binds the rows to them.
  void fill(const CloudLayer &layer);
  // Stores the copies into a layer (not the name).
  void read_back(CloudLayer &layer) const;
  void edit_active_lights();
  // Writes the density the page's values make into a file (the page's
  // layer is not changed); what the layer reports is not checked.
  void generate_density_file(const char *file_name) const;

  void bind_layer(CloudLayer *layer) { layer_ = layer; }
  CloudLayer *layer() const { return layer_; }
  // The rows: 0-25 as captioned, then the eight child rows.
  GroupRow *group(int i) const { return groups_[i]; }
  RowControl *row(int i) const { return controls_[i]; }
  TextRow *name_row() const { return name_row_; }
  const TextString &name() const { return name_; }
  PopupList *menu() const { return attached_popup(); }
  // Every row the page made, deepest first, for its removal.
  std::vector<Control *> owned_rows() const;

 private:
  void renew_lights_text();

  Control *panel_;
  CloudLayer *layer_ = nullptr;
  osmira::CloudGridDims dims_{};
  osmira::CloudOpticsParams optics_;
  TextString name_, lwc_name_, particle_name_, generate_name_;
  int parent_ = 0;
  int disabled_ = 0;
  int32_t particles_ = 0, evolution_ = 0;
  int scattering_ = 0, self_illumination_ = 0;
  int seed_ = 0;
  double length_scale_ = 0, power_law_ = 0, average_density_ = 0, fluctuation_ = 0;
  double taper_percent_ = 0, taper_power_ = 0;
  double evolve_[5] = {};
  std::vector<HostItemID> lights_;

  TextRow *name_row_ = nullptr;
  RowControl *controls_[34] = {};
  GroupRow *groups_[34] = {};
};

class CloudPanel : public SheetPanel {
 public:
  explicit CloudPanel(HostGlobalFunc lookup);
  // Leaves the given layers alone; destroys the ones added and not taken.
  ~CloudPanel() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_ok() override;

  void set_clouds(const std::vector<CloudLayer *> &layers);
  // The given layers still listed, then (after OK) the added ones.
  const std::vector<CloudLayer *> &layers() const { return layers_; }
  // Hands the layers added and accepted to the caller.
  std::vector<std::unique_ptr<CloudLayer>> take_accepted();

  void rename(CloudPage *page);
  CloudPage *add_cloud(CloudPage *source);
  void remove_cloud(CloudPage *page);

  AddItemButton *add_button() const { return add_button_; }
  TreeSheetGrid *tree() const { return tree_; }
  std::vector<CloudPage *> pages() const;

 private:
  CloudPage *new_page(CloudLayer *layer, const char *caption);
  bool name_taken(const std::string &name) const;

  TreeSheetGrid *tree_ = nullptr;
  AddItemButton *add_button_ = nullptr;
  std::vector<std::unique_ptr<CloudLayer>> added_;
  std::vector<std::unique_ptr<CloudLayer>> accepted_;
  std::vector<CloudLayer *> layers_;
};

// After OK: the instance takes the panel's list (the added clouds now its
// own); the clouds removed in the panel leave with its old list.
void take_panel_clouds(CloudPanel &panel, CloudFilterInstance &instance);

void open_cloud_panel(CloudFilterInstance &instance);
