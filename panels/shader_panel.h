// The ocean shader's option panel: the water's optics and switches, its
// colours, colour scaling and picture, and one row per bump with its own
// rows. The panel edits a copy of the shader's settings, its bumps among
// them, which the caller takes back whole on OK; Cancel drops the copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ocean_params.h"
#include "engine/water_optics.h"
#include "foundation/text_string.h"
#include "panels/add_item_button.h"
#include "panels/choice_row.h"
#include "panels/colour_row.h"
#include "panels/group_row.h"
#include "panels/number_row.h"
#include "panels/row_spec.h"
#include "panels/sheet_panel.h"
#include "panels/text_row.h"
#include "panels/toggle_row.h"
#include "panels/value_control.h"
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/ocean_shader/shader_stream.h"
#include "toolkit/tree_sheet_grid.h"

class OceanShaderPanel;

// The panel's commands; a = the sending bump row (or 0), b = 0.
enum BumpCommand : uint32_t {
  CMD_REMOVE_BUMP = 41000,
  CMD_ADD_BUMP = 41001,
  CMD_RENAME_BUMP = 41002,
};

// The longest bump name a rename makes, without its zero.
const size_t kMaxBumpNameLength = 99;

// The rows of one bump of the panel's copy, which they edit in place.
class BumpRow : public GroupRow {
 public:
  BumpRow(Control *parent, Control *panel);
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_menu_chosen() override;

  // Binds the rows to the bump (the panel's own) and shows its name (the
  // label's own fill stays in reach).
  using GroupRow::fill;
  void fill(OceanBump *bump);

  OceanBump *bump() const { return bump_; }
  // The control of the row of that caption.
  RowControl *row(const char *caption) const { return row_with_caption(groups_, caption); }
  TextRow *name_row() const { return name_row_; }
  PopupList *menu() const { return attached_popup(); }
  // Every row the bump made, deepest first, for its removal.
  std::vector<Control *> owned_rows() const;

 private:
  Control *panel_;
  OceanBump *bump_ = nullptr;
  TextString name_;
  TextRow *name_row_ = nullptr;
  BoundIntRow *size_row_ = nullptr;
  BoundDoubleRow *spacing_row_ = nullptr;
  ValueControl *shortest_row_ = nullptr, *longest_row_ = nullptr, *direction_row_ = nullptr;
  ValueControl *scale_row_ = nullptr, *reference_time_row_ = nullptr;
  ToggleRow *looping_row_ = nullptr;
  BoundDoubleRow *period_row_ = nullptr;
  BoundIntRow *seed_row_ = nullptr;
  std::vector<GroupRow *> groups_;  // in table order
};

class OceanShaderPanel : public SheetPanel {
 public:
  explicit OceanShaderPanel(HostGlobalFunc lookup);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  virtual void on_value_changed(const void *variable);

  // The panel edits its own copy of the settings, with a row for each of
  // its bumps; the colours are shown by colour rows of packed bytes and
  // the picture by its place in the "Texture" choice (none when the host
  // no longer lists it).
  void edit(const OceanShaderSettings &settings);
  // The edited copy, whole: the colour rows' colours, the chosen picture,
  // the one index of refraction for all three channels, and the bumps
  // listed, in their rows' order.
  OceanShaderSettings settings() const;
  HostImageID selected_image() const;

  void rename(BumpRow *row);
  BumpRow *add_bump(BumpRow *source);
  void remove_bump(BumpRow *row);
  std::vector<BumpRow *> bump_rows() const;

  // Presets ("*.hcr") and the clipboard file: the shader's "v7" stream of
  // the panel's values, with the upwelling colour as bytes and no picture.
  // A file that does not open, has no "v7" line or ends before its stream
  // does changes nothing; a save that fails keeps the old file. Either
  // says so through the host's messages: false.
  bool save_preset(const char *file_name) const;
  bool load_preset(const char *file_name);
  // The clipboard file: the host's "Temp" directory, then
  // "surfacecopyfile.txt".
  std::string clipboard_path() const;
  void load_clicked();
  void save_clicked();
  void copy_clicked();
  void paste_clicked();
  LabelButton *button(int i) const { return buttons_[i]; }  // Paste, Copy, Save, Load

  TreeSheetGrid *tree() const { return tree_; }
  AddItemButton *bumps_group() const { return bumps_group_; }
  // The control of the row of that caption (the bumps' rows aside).
  RowControl *row(const char *caption) const { return row_with_caption(groups_, caption); }
  ChoiceRow *texture_row() const { return texture_row_; }

  static Rect default_rect;

 private:
  BumpRow *new_row(OceanBump *bump);
  void delete_row(BumpRow *row);
  bool received(const OceanBump &bump) const;
  // Asks the host for a preset file; false when the user cancels.
  bool request_preset(const char *title, char full[256]);
  // Binds the rows (the colour rows and the bumps' aside) to the copy, so
  // that they show what it holds.
  void rebind();

  OceanShaderSettings settings_;
  // The bumps the panel was given: a rename keeps clear of their names.
  std::vector<uint32_t> received_;
  int texture_ = 0;
  ColourTriple upwelling_, floor_, sky_;
  // The images the "Texture" choice offers: entry data i is images_[i - 1].
  std::vector<HostImageID> images_;

  LabelButton *buttons_[4] = {};
  TreeSheetGrid *tree_ = nullptr;
  AddItemButton *bumps_group_ = nullptr;
  BoundDoubleRow *wave_scale_row_ = nullptr, *wind_speed_row_ = nullptr;
  BoundDoubleRow *glassiness_row_ = nullptr, *index_row_ = nullptr;
  BoundDoubleRow *glitter_width_row_ = nullptr;
  ChoiceRow *water_row_ = nullptr, *scaling_row_ = nullptr, *texture_row_ = nullptr;
  ColourRow *upwelling_row_ = nullptr, *floor_row_ = nullptr, *sky_row_ = nullptr;
  ValueControl *glitter_row_ = nullptr, *reflections_row_ = nullptr, *refractions_row_ = nullptr;
  ValueControl *hidden_switch_row_ = nullptr;
  BoundIntRow *recursion_row_ = nullptr;
  ValueControl *visibility_row_ = nullptr, *murkiness_row_ = nullptr;
  ValueControl *glitter_intensity_row_ = nullptr;
  BoundDoubleRow *scale_value_row_ = nullptr, *min_rescale_row_ = nullptr;
  BoundDoubleRow *max_rescale_row_ = nullptr;
  ValueControl *texture_x_row_ = nullptr, *texture_y_row_ = nullptr;
  ValueControl *texture_rotation_row_ = nullptr, *texture_scale_row_ = nullptr;
  ValueControl *texture_tiling_row_ = nullptr, *texture_opacity_row_ = nullptr;
  // The rows' group rows in table order; rows sit under these three.
  std::vector<GroupRow *> groups_;
  GroupRow *water_group_ = nullptr, *scaling_group_ = nullptr, *texture_group_ = nullptr;
};

void open_shader_panel(OceanShaderInstance &instance);

// Forgets the preset directory looked up this module load (for tests).
void reset_shader_preset_directory();
