// The option panel of the ocean displacement: a property sheet of the
// surface settings with the swells, ripples, wakes and reflecting lines as
// record rows under their group headers; presets ("*.hcr"), a clipboard
// file for copying settings between oceans, the About box and help.
//
// The panel works on a copy of the instance's settings, records included:
// what the user adds, removes or renames changes the copy only, so that a
// cancel leaves the instance exactly as it was.
#pragma once

#include <cstdio>
#include <vector>

#include "panels/choice_row.h"
#include "panels/group_row.h"
#include "panels/number_row.h"
#include "panels/ocean_record_rows.h"
#include "panels/row_spec.h"
#include "panels/toggle_row.h"
#include "panels/value_control.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/ocean/ocean_settings.h"
#include "toolkit/label_button.h"
#include "toolkit/panel.h"
#include "toolkit/sheet_book.h"
#include "toolkit/tree_sheet_grid.h"

// A group header: a label whose one-entry menu asks the panel for a new
// record of its kind.
class OceanGroupHeader : public TreeLabel {
 public:
  OceanGroupHeader(Control *grid, const char *label, const char *entry, uint32_t command);
  void on_menu_chosen() override;

 private:
  uint32_t command_;
};

class OceanDisplacementPanel : public Panel {
 public:
  explicit OceanDisplacementPanel(HostGlobalFunc lookup = nullptr);
  ~OceanDisplacementPanel() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void update_values(int16_t *) override {}
  void on_ok() override;
  virtual void on_paint() {}
  virtual void on_value_changed(const void *variable);

  // The panel edits its own copy of the settings, records included: the
  // lattice size as the "Wave complexity" index, the wind direction of the
  // primary-wave record in degrees, and one row per record under its
  // header.
  void edit(const OceanSettings &settings);
  // The edited copy, whole, as the instance takes it (after on_ok has read
  // the rows back): the lattice size from the index, the wind direction in
  // radians.
  OceanSettings settings() const;
  // The copy as the panel holds it while it is open.
  const OceanSettings &edited() const { return settings_; }

  // The record commands (what the rows and headers send).
  void add_record(uint32_t command, OceanRecordRow *source);
  void remove_record(OceanRecordRow *row);
  void rename_record(OceanRecordRow *row);
  void clear_all_rows();

  // Presets and the clipboard file. A save that fails, or a file that is
  // missing or holds no whole block, changes nothing (the old file, the
  // panel's copy) and says so through the host's messages: false.
  bool save_preset(const char *path);
  bool load_preset(const char *path);
  void load_clicked();
  void save_clicked();
  void copy_clicked();
  void paste_clicked();
  // The clipboard file's path ("Temp" directory + "oceancopyfile.txt");
  // false when the host gives no path that fits.
  bool clipboard_path(char *out, size_t size) const;

  // Views for the tests.
  TreeSheetGrid *grid() const { return grid_; }
  OceanGroupHeader *header(int kind) const { return headers_[kind]; }
  // The control in column 1 of the settings row with the caption; none
  // when there is none.
  RowControl *setting(const char *caption) const;
  LabelButton *button(const char *label) const;
  // The record rows under a header, in outline order.
  std::vector<OceanRecordRow *> rows_of(int kind) const;

  // The group headers, by the kinds' panel ranks.
  enum {
    KIND_WAKE = OceanWakeKind::panel_rank,
    KIND_RIPPLE = OceanRippleKind::panel_rank,
    KIND_SWELL = OceanSwellKind::panel_rank,
    KIND_REFLECTOR = OceanReflectorKind::panel_rank
  };

 private:
  template <class Kind>
  void add_row_for(typename Kind::Record *record);
  void rebind_settings();
  void edit_envelope(ValueControl *control);
  void set_host_attribute_23();

  OceanSettings settings_;

  ToggleRow *disabled_row_ = nullptr, *world_row_ = nullptr, *round_row_ = nullptr,
            *loop_row_ = nullptr;
  ChoiceRow *complexity_ = nullptr;
  BoundDoubleRow *small_spacing_ = nullptr, *large_spacing_ = nullptr, *radius_row_ = nullptr,
                 *period_row_ = nullptr;
  BoundIntRow *small_seed_ = nullptr, *large_seed_ = nullptr;
  ValueControl *cutoff_row_ = nullptr, *wind_speed_row_ = nullptr, *wind_direction_row_ = nullptr,
               *glassiness_row_ = nullptr, *rescale_row_ = nullptr, *reference_time_row_ = nullptr;
  // The settings rows' captions and controls, row by row.
  std::vector<TreeLabel *> captions_;
  std::vector<RowControl *> controls_;
  OceanGroupHeader *headers_[kOceanKindCount] = {};
  SheetBook *book_;
  TreeSheetGrid *grid_;
  LabelButton *load_, *save_, *copy_, *paste_, *about_, *help_;
};

// The ocean's options (installed as its opener): the panel edits a copy of
// the instance's settings; OK hands the copy to the instance.
void run_ocean_options_panel(OceanDisplacementInstance &instance);
