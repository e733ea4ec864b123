// The option panel of the ocean displacement: a property sheet of the
// surface settings with the swells, ripples, wakes and reflecting lines as
// record rows under their group headers; presets ("*.hcr"), a clipboard
// file for copying settings between oceans, the About box and help.
//
// The panel works on copies of the settings and on the instance's record
// lists. Records the panel makes are its own until OK hands them over; a
// record of the instance that the user removes (or that a preset load or a
// paste clears) goes to the removed list of its kind, so that a cancel
// leaves the instance exactly as it was.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/ocean_params.h"
#include "foundation/param_value.h"
#include "panels/choice_row.h"
#include "panels/group_row.h"
#include "panels/number_row.h"
#include "panels/ocean_record_rows.h"
#include "panels/toggle_row.h"
#include "panels/value_control.h"
#include "plugins/ocean/ocean_block.h"
#include "plugins/ocean/ocean_displacement.h"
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

  // Called by the instance before the run, in this order.
  void set_primary_wave_params(const osmira::PrimaryWaveParams &params);
  void set_surface_values(const osmira::PGOceanEnvironment &environment,
                          const ParamValue *wind_speed, const ParamValue *wind_direction,
                          const ParamValue *glassiness, const ParamValue *linear_rescale,
                          const ParamValue *reference_time);
  void set_world_coordinates(int flag);
  void set_disabled(int flag);
  void set_distance_cutoff(const ParamValue *value);

  // After OK.
  void get_primary_wave_params(osmira::PrimaryWaveParams *out);
  void get_surface_values(osmira::PGOceanEnvironment *environment, ParamValue **wind_speed,
                          ParamValue **wind_direction, ParamValue **glassiness,
                          ParamValue **linear_rescale, ParamValue **reference_time) const;
  int get_world_coordinates() const { return world_coordinates_; }
  int get_disabled() const { return disabled_; }
  void get_distance_cutoff(ParamValue **out) const;

  // Every setter with the instance's settings, and the instance's lists
  // (the panel keeps the records as given, with their names, and gives each
  // its row).
  void fill_from(const OceanDisplacementInstance &instance);
  // After the run: OK applies the panel to the instance, a cancel discards
  // what the panel made.
  void finish(OceanDisplacementInstance &instance, bool accepted);

  // Hands the settings and lists to a result for the instance's apply
  // step (after OK): the result owns every record and value it names.
  void take_result(OceanOptionsResult *result);
  // After a cancel: deletes the records the panel made and gives the
  // instance's records their names back.
  void discard_changes();

  // The record commands (what the rows and headers send).
  void add_record(uint32_t command, OceanRecordRow *source);
  void remove_record(OceanRecordRow *row);
  void rename_record(OceanRecordRow *row);
  void clear_all_rows();
  void forget_records();

  // Presets and the clipboard file.
  void save_preset(const char *path);
  void load_preset(const char *path);
  void load_clicked();
  void save_clicked();
  void copy_clicked();
  void paste_clicked();
  // The clipboard file's path ("Temp" directory + "oceancopyfile.txt");
  // false when the host gives no path that fits.
  bool clipboard_path(char *out, size_t size) const;

  // Views for the tests.
  const std::vector<OceanWake *> &wakes() const { return records_.wakes; }
  const std::vector<OceanRipple *> &ripples() const { return records_.ripples; }
  const std::vector<OceanSwell *> &swells() const { return records_.swells; }
  const std::vector<OceanReflector *> &reflectors() const { return records_.reflectors; }
  const std::vector<OceanWake *> &removed_wakes() const { return records_.removed_wakes; }
  const std::vector<OceanRipple *> &removed_ripples() const { return records_.removed_ripples; }
  const std::vector<OceanSwell *> &removed_swells() const { return records_.removed_swells; }
  const std::vector<OceanReflector *> &removed_reflectors() const {
    return records_.removed_reflectors;
  }
  TreeSheetGrid *grid() const { return grid_; }
  OceanGroupHeader *header(int kind) const { return headers_[kind]; }
  // The control in column 1 of a settings row (0 to 14).
  RowControl *setting(int row) const { return settings_[row]; }
  LabelButton *button(const char *label) const;
  // The record rows under a header, in outline order.
  std::vector<OceanRecordRow *> rows_of(int kind) const;
  const ParamValue *value(int index) const { return values_[index].get(); }
  const osmira::PrimaryWaveParams &primary() const { return primary_; }
  const osmira::PGOceanEnvironment &environment() const { return environment_; }

  // The group headers, by the kinds' panel ranks.
  enum {
    KIND_WAKE = OceanWakeKind::panel_rank,
    KIND_RIPPLE = OceanRippleKind::panel_rank,
    KIND_SWELL = OceanSwellKind::panel_rank,
    KIND_REFLECTOR = OceanReflectorKind::panel_rank
  };
  enum {
    VALUE_WIND_SPEED,
    VALUE_WIND_DIRECTION,
    VALUE_GLASSINESS,
    VALUE_LINEAR_RESCALE,
    VALUE_REFERENCE_TIME,
    VALUE_DISTANCE_CUTOFF
  };

 private:
  template <class Kind>
  void add_row_for(typename Kind::Record *record);
  // Takes the caller's records of one kind: keeps them as given, with their
  // names, and gives each its row.
  template <class Kind>
  void add_given(const std::vector<typename Kind::Record *> &records);
  // Where the settings block's header fields live in the panel.
  OceanBlockFields block_fields();
  void rebind_settings();
  void edit_envelope(ValueControl *control);
  void attach_value(int index, const ParamValue *value);
  bool owned_by_instance(const void *record) const;
  void set_host_attribute_23();

  osmira::PGOceanEnvironment environment_;
  osmira::PrimaryWaveParams primary_;
  OwnedValue values_[OCEAN_VALUE_COUNT];
  int world_coordinates_ = 1;
  int disabled_ = 0;

  ToggleRow *disabled_row_, *world_row_, *round_row_, *loop_row_;
  ChoiceRow *complexity_;
  BoundDoubleRow *small_spacing_, *large_spacing_, *radius_row_, *period_row_;
  BoundIntRow *small_seed_, *large_seed_;
  ValueControl *value_controls_[6] = {};
  RowControl *settings_[15] = {};
  OceanGroupHeader *headers_[kOceanKindCount] = {};
  SheetBook *book_;
  TreeSheetGrid *grid_;
  LabelButton *load_, *save_, *copy_, *paste_, *about_, *help_;

  OceanRecordChanges records_;
  // The records the instance handed in, and their names then.
  std::vector<const void *> given_;
  std::vector<std::pair<OceanRecord *, TextString>> given_names_;
};

// The ocean's options (installed as its opener): builds the panel from the
// instance, runs it, and on OK applies it to the instance.
void run_ocean_options_panel(OceanDisplacementInstance &instance);
