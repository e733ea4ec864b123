// The ocean shader's option panel: the water's optics and switches, its
// colours, colour scaling and picture, and one row per bump with its own
// rows. The panel edits a copy of the shader's settings, which the caller
// takes back whole on OK; OK reads the bump rows back into their bumps.
#pragma once

#include <memory>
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

class BumpRow : public GroupRow {
 public:
  BumpRow(Control *parent, Control *panel);
  ~BumpRow() override;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_menu_chosen() override;

  // Copies the parameters and the five values (reference time, shortest
  // and longest wave, direction, scale) and shows them.
  using GroupRow::fill;  // the label's own drawing
  void fill(const osmira::BumpParams &params, ParamValue *const values[5]);
  // The row's parameters, and copies of its values into the five slots.
  void read_back(osmira::BumpParams *params, ParamValue *values[5]) const;

  void bind_bump(OceanBump *bump) { bump_ = bump; }
  OceanBump *bump() const { return bump_; }
  GroupRow *child(int i) const { return children_[i]; }
  RowControl *control(int i) const { return controls_[i]; }
  TextRow *name_row() const { return name_row_; }
  PopupList *menu() const { return attached_popup(); }

 private:
  Control *panel_;
  OceanBump *bump_ = nullptr;
  osmira::BumpParams params_;
  TextString name_;
  ParamValue *values_[5] = {};  // reference time, shortest, longest, direction, scale
  TextRow *name_row_ = nullptr;
  RowControl *controls_[10] = {};
  GroupRow *children_[10] = {};
};

// The row's five values, copied into the bump's own.
void take_values(const BumpRow &row, OceanBump &bump);

class OceanShaderPanel : public SheetPanel {
 public:
  explicit OceanShaderPanel(HostGlobalFunc lookup);
  // Leaves the received bumps alone; destroys the new ones not taken.
  ~OceanShaderPanel() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_ok() override;
  virtual void on_value_changed(const void *variable);

  // The panel edits its own copy of the settings; the colours are shown by
  // colour rows of packed bytes and the picture by its place in the
  // "Texture" choice (none when the host no longer lists it).
  void edit(const OceanShaderSettings &settings);
  // The edited copy, whole: the colour rows' colours, the chosen picture,
  // and the one index of refraction for all three channels.
  OceanShaderSettings settings() const;
  HostImageID selected_image() const;
  void set_bumps(const std::vector<OceanBump *> &bumps);
  // The received bumps still listed, then (after OK) the new ones.
  const std::vector<OceanBump *> &bumps() const { return bumps_; }
  // Hands the new bumps accepted at OK to the caller.
  std::vector<OceanBump *> take_accepted();

  void rename(BumpRow *row);
  BumpRow *add_bump(BumpRow *source);
  void remove_bump(BumpRow *row);
  std::vector<BumpRow *> bump_rows() const;

  // Presets ("*.hcr") and the clipboard file: the shader's "v7" stream of
  // the panel's values, with the upwelling colour as bytes and no picture.
  // A file that does not open, or has no "v7" line, changes nothing.
  void save_preset(const char *file_name) const;
  void load_preset(const char *file_name);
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
  GroupRow *main_row(int i) const { return rows_[i]; }
  ValueControl *value_control(int which) const { return values_rows_[which]; }
  ChoiceRow *texture_row() const { return texture_row_; }

  static Rect default_rect;

 private:
  BumpRow *new_row(OceanBump *bump);
  // The edited settings as the settings stream sees them; the colours go
  // through the byte buffers, unpacked here and packed again by the caller.
  ShaderStreamFields stream_fields(unsigned char upwelling[3], unsigned char floor[3],
                                   unsigned char sky[3]);
  bool name_taken(const char *name) const;
  // Asks the host for a preset file; false when the user cancels.
  bool request_preset(const char *title, char full[256]);
  // Shows the panel's values again after a load.
  void rebind();
  GroupRow *add_main_row(int index, const char *label, RowControl *control);
  GroupRow *add_child_row(GroupRow *parent, const char *label, RowControl *control);

  OceanShaderSettings settings_;
  int texture_ = 0;
  int upwelling_ = 0, floor_ = 0, sky_ = 0;
  // The images the "Texture" choice offers: entry data i is images_[i - 1].
  std::vector<HostImageID> images_;

  LabelButton *buttons_[4] = {};
  TreeSheetGrid *tree_ = nullptr;
  AddItemButton *bumps_group_ = nullptr;
  GroupRow *rows_[17] = {};
  ValueControl *values_rows_[7] = {};
  ValueControl *texture_rows_[6] = {};
  BoundDoubleRow *numbers_[5] = {};  // wave scale, wind, glassiness, index, glitter width
  BoundDoubleRow *scaling_numbers_[3] = {};
  BoundIntRow *recursion_row_ = nullptr;
  ChoiceRow *water_row_ = nullptr, *scaling_row_ = nullptr, *texture_row_ = nullptr;
  ColourRow *upwelling_row_ = nullptr, *floor_row_ = nullptr, *sky_row_ = nullptr;
  std::vector<OceanBump *> bumps_;
  std::vector<std::unique_ptr<OceanBump>> new_bumps_;
  std::vector<OceanBump *> accepted_;
};

// After OK: the instance's list becomes the panel's (the new bumps now the
// instance's), and the bumps removed in the panel are freed.
void take_panel_bumps(OceanShaderPanel &panel, std::vector<OceanBump *> &bumps);

void open_shader_panel(OceanShaderInstance &instance);

// Forgets the preset directory looked up this module load (for tests).
void reset_shader_preset_directory();
