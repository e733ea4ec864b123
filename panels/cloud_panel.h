// The cloud filter's option panel: an outline group "Clouds" whose menu
// adds clouds, and under it one page per cloud whose rows edit the page's
// copy of the cloud's settings. OK hands the edited copies back whole;
// renames apply at once.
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
#include "panels/row_spec.h"
#include "panels/sheet_panel.h"
#include "panels/text_row.h"
#include "panels/toggle_row.h"
#include "plugins/cloud/cloud_filter.h"
#include "toolkit/text_label.h"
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

// A grid count row: the count, and beside it a short note while the
// procedural density runs on another count ("runs as 66").
class GridCountRow : public BoundIntRow {
 public:
  explicit GridCountRow(Control *parent);

  void refresh() override;
  void commit() override;
  void layout(const Size &size) override;
  void bind(int *variable) override;
  // Whether the cloud's density is procedural (else the count runs as it
  // is, and no note shows).
  void set_procedural(bool procedural);
  // The note shown, empty for none.
  const char *note() const { return note_->text(); }

 private:
  void renew_note();

  const int *count_ = nullptr;
  bool procedural_ = true;
  Size size_{0, 0};
  TextLabel *note_;
};

// The row family the row tables make for a grid count row.
template <>
constexpr RowKind row_kind_of<GridCountRow>() {
  return RowKind::integer;
}

class CloudPage : public GroupRow {
 public:
  CloudPage(Control *parent, Control *panel);
  ~CloudPage() override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_menu_chosen() override;
  virtual void on_value_changed(const void *variable);

  // Takes a copy of a cloud's settings and binds the rows to it (the
  // label's own fill stays in reach); `layer` is the cloud's place in the
  // instance, -1 for a cloud added in the panel.
  using GroupRow::fill;
  void fill(const CloudSettings &cloud, int32_t layer);
  // The page's edited copy, whole (with the cloud's name as last renamed).
  CloudSettings settings() const;
  void edit_active_lights();
  // Writes the density the page's values make into a file (the cloud's
  // own settings are not changed). A write that fails keeps the old file
  // and says so through the host's messages: false.
  bool generate_density_file(const char *file_name) const;

  // The cloud's place in the instance, -1 for a cloud added in the panel.
  int32_t layer() const { return layer_; }
  // The cloud's name, as the last rename left it.
  const std::string &cloud_name() const { return cloud_.name; }
  void set_cloud_name(const std::string &name) { cloud_.name = name; }
  // The control of the row of that caption (none for none, and for a
  // group without one).
  RowControl *row(const char *caption) const;
  TextRow *name_row() const { return name_row_; }
  const TextString &name() const { return name_; }
  PopupList *menu() const { return attached_popup(); }
  // Every row the page made, deepest first, for its removal.
  std::vector<Control *> owned_rows() const;

 private:
  void renew_lights_text();
  // Shows beside each grid count the count its procedural density runs on.
  void renew_count_notes();

  Control *panel_;
  int32_t layer_ = -1;
  // The copy the rows edit; the name, the file names, the parent, the
  // colours, the rainbow angle and the taper are edited in the forms below
  // and join it in settings().
  CloudSettings cloud_;
  TextString name_, lwc_name_, generate_name_;
  int parent_ = 0;
  double rainbow_degrees_ = 0;
  double taper_percent_ = 0;
  ColourTriple scattering_, self_illumination_;

  TextRow *name_row_ = nullptr;
  ToggleRow *disabled_row_ = nullptr;
  ChoiceRow *parent_row_ = nullptr;
  GridCountRow *size_rows_[3] = {};          // x, y, z
  BoundDoubleRow *lattice_rows_[3] = {};     // x, y, z
  BoundDoubleRow *visibility_rows_[3] = {};  // red, green, blue
  ColourRow *scattering_row_ = nullptr;
  ColourRow *self_illumination_row_ = nullptr;
  BoundDoubleRow *diffusivity_row_ = nullptr;
  ToggleRow *rainbow_row_ = nullptr;
  ToggleRow *self_shadow_row_ = nullptr;
  BoundDoubleRow *cutoff_row_ = nullptr;
  BoundDoubleRow *integration_row_ = nullptr;
  BoundDoubleRow *transmission_row_ = nullptr;
  BoundDoubleRow *small_scale_row_ = nullptr;
  FileRow *lwc_row_ = nullptr;
  BoundDoubleRow *taper_percent_row_ = nullptr;
  BoundDoubleRow *taper_power_row_ = nullptr;
  FileRow *generate_row_ = nullptr;
  ButtonRow *lights_row_ = nullptr;
  BoundDoubleRow *rainbow_angle_row_ = nullptr;
  BoundDoubleRow *rainbow_strength_row_ = nullptr;
  BoundDoubleRow *rainbow_overlap_row_ = nullptr;
  BoundDoubleRow *length_scale_row_ = nullptr;
  BoundDoubleRow *power_law_row_ = nullptr;
  BoundDoubleRow *average_density_row_ = nullptr;
  BoundDoubleRow *fluctuation_row_ = nullptr;
  BoundIntRow *seed_row_ = nullptr;
  // The group rows in table order; rows sit under these two.
  std::vector<GroupRow *> groups_;
  GroupRow *rainbow_group_ = nullptr;
  GroupRow *randomization_group_ = nullptr;
};

class CloudPanel : public SheetPanel {
 public:
  explicit CloudPanel(HostGlobalFunc lookup);
  ~CloudPanel() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;

  // One page per cloud of the copy, in order.
  void edit(const CloudFilterSettings &settings);
  // The pages' edited copies in outline order: the given clouds still
  // listed, then the added ones.
  CloudFilterSettings settings() const;
  // A rename changes the page's copy only, as every other edit does.
  void rename(CloudPage *page);
  CloudPage *add_cloud(CloudPage *source);
  void remove_cloud(CloudPage *page);

  AddItemButton *add_button() const { return add_button_; }
  TreeSheetGrid *tree() const { return tree_; }
  std::vector<CloudPage *> pages() const;

 private:
  CloudPage *new_page(const CloudSettings &cloud, int32_t layer);
  bool name_taken(const std::string &name) const;

  TreeSheetGrid *tree_ = nullptr;
  AddItemButton *add_button_ = nullptr;
};

void open_cloud_panel(CloudFilterInstance &instance);
