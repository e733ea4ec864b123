// The record rows of the ocean displacement panel: one group row per
// swell, ripple, wake and reflecting line, labelled with the record's name,
// with an editable name beside it and one child row per field. A row holds
// its own copies of the record's values while the panel is open; the panel
// fills it from the record and reads the copies back at OK.
#pragma once

#include <vector>

#include "engine/ocean_params.h"
#include "foundation/param_value.h"
#include "foundation/text_string.h"
#include "panels/choice_row.h"
#include "panels/group_row.h"
#include "panels/number_row.h"
#include "panels/row_spec.h"
#include "panels/text_row.h"
#include "panels/value_control.h"
#include "plugins/ocean/ocean_kinds.h"
#include "plugins/ocean/ocean_records.h"
#include "plugins/plugin_values.h"

// The commands the record rows and group headers send to the panel.
enum OceanPanelCommand : uint32_t {
  CMD_ADD_RIPPLE = 40961,
  CMD_ADD_WAKE = 40962,
  CMD_ADD_SWELL = 40963,
  CMD_ADD_REFLECTOR = 40964,
  CMD_REMOVE_WAKE = 40965,
  CMD_REMOVE_RIPPLE = 40966,
  CMD_REMOVE_SWELL = 40967,
  CMD_REMOVE_REFLECTOR = 40968,
  CMD_RENAME_WAKE = 40969,
  CMD_RENAME_RIPPLE = 40970,
  CMD_RENAME_SWELL = 40971,
  CMD_RENAME_REFLECTOR = 40972,
};

// The longest record name the panel gives or keeps (a settings line holds
// 79 characters).
const int kOceanNameLimit = 79;

// What the four families share: the name field, the Clone/Remove menu and
// the child rows, one per field, declared by each family as a table.
class OceanRecordRow : public GroupRow {
 public:
  OceanRecordRow(Control *grid, const char *clone_text, const char *remove_text,
                 uint32_t add_command, uint32_t remove_command, uint32_t rename_command);
  ~OceanRecordRow() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void on_menu_chosen() override;
  virtual void on_value_changed(const void *variable);

  // The panel: the row's third ancestor (grid, book, panel).
  Control *panel_node() const;
  const char *name() const { return name_.text() ? name_.text() : ""; }
  TextRow *name_row() const { return name_row_; }
  const std::vector<RowControl *> &controls() const { return controls_; }
  const std::vector<GroupRow *> &field_rows() const { return fields_; }
  // The field row with the label, none when there is none.
  RowControl *control(const char *label) const;
  // From now on the row gives the lattice size its choice shows (a picked
  // size, or a record the panel made).
  void lattice_size_chosen() { lattice_kept_ = false; }

 protected:
  // The child rows from the family's table, under this row.
  template <class Family, size_t N>
  void add_fields(Family &family, const RowSpec<Family> (&specs)[N]) {
    build_field_rows(family, this, parent(), specs, this, &fields_, &controls_);
  }
  // The "Lattice size" choice's entries, with item data 0 up.
  void fill_lattice_choice(ChoiceRow *choice, const char *const *sizes, int count);
  // The row's label and name field show the name.
  void show_name(const char *name);
  // The row's copy of a value, attached to the control (the older copy
  // goes), and a copy of the row's copy into a record's slot.
  static void take_copy(OwnedValue &mine, const OwnedValue &source, ValueControl *control);
  static void give_copy(OwnedValue &slot, const OwnedValue &mine);
  // A stored lattice size the choice cannot show (a wake's default 1536, a
  // ripple's 401) is shown as the choice's first entry. It goes back as it
  // was unless the user picks a size, so OK without an edit never changes
  // the sea.
  void keep_lattice_size(int32_t stored, int32_t shown);
  int32_t lattice_size_out(int32_t chosen) const {
    return lattice_kept_ ? lattice_stored_ : chosen;
  }

  uint32_t add_command_, remove_command_, rename_command_;
  TextString name_;
  TextRow *name_row_;
  std::vector<GroupRow *> fields_;
  std::vector<RowControl *> controls_;

 private:
  NamedItemList *menu_;
  int32_t lattice_stored_ = 0;
  bool lattice_kept_ = false;
};

// Each family fills its row from a record (after the panel set the row's
// label to the record's name) and reads it back into one: the parameter
// record and copies of the row's values.
class WakeRow : public OceanRecordRow {
 public:
  explicit WakeRow(Control *grid);
  ~WakeRow() override;
  void on_value_changed(const void *variable) override;

  using OceanRecordRow::fill;  // the label's own drawing
  void fill(const OceanWake &record);
  void read_back(OceanWake &out) const;

  OceanWake *record = nullptr;
  osmira::WakeParams params;

 private:
  OwnedValue x_start_, y_start_, t_start_, depth_, direction_;
  ChoiceRow *lattice_ = nullptr;
  BoundDoubleRow *spacing_ = nullptr, *length_ = nullptr, *width_ = nullptr, *speed_ = nullptr,
                 *damping_ = nullptr;
  ValueControl *x_ = nullptr, *y_ = nullptr, *t_ = nullptr, *depth_control_ = nullptr,
               *direction_control_ = nullptr;
};

class RippleRow : public OceanRecordRow {
 public:
  explicit RippleRow(Control *grid);
  ~RippleRow() override;
  void on_value_changed(const void *variable) override;

  using OceanRecordRow::fill;  // the label's own drawing
  void fill(const OceanRipple &record);
  void read_back(OceanRipple &out) const;

  OceanRipple *record = nullptr;
  osmira::RippleParams params;

 private:
  OwnedValue x_, y_, time_, rate_, rescale_;
  ChoiceRow *lattice_ = nullptr;
  BoundDoubleRow *spacing_ = nullptr, *radius_ = nullptr, *velocity_ = nullptr;
  ValueControl *x_control_ = nullptr, *y_control_ = nullptr, *time_control_ = nullptr,
               *rate_control_ = nullptr, *rescale_control_ = nullptr;
};

class SwellRow : public OceanRecordRow {
 public:
  explicit SwellRow(Control *grid);
  ~SwellRow() override;
  void on_value_changed(const void *variable) override;

  using OceanRecordRow::fill;  // the label's own drawing
  void fill(const OceanSwell &record);
  void read_back(OceanSwell &out) const;

  OceanSwell *record = nullptr;
  osmira::SwellParams params;

 private:
  OwnedValue height_, length_, direction_, long_, trans_, time_;
  ChoiceRow *lattice_ = nullptr;
  BoundDoubleRow *spacing_ = nullptr;
  BoundIntRow *seed_ = nullptr;
  ValueControl *height_control_ = nullptr, *length_control_ = nullptr,
               *direction_control_ = nullptr, *long_control_ = nullptr, *trans_control_ = nullptr,
               *time_control_ = nullptr;
};

class ReflectorRow : public OceanRecordRow {
 public:
  explicit ReflectorRow(Control *grid);
  ~ReflectorRow() override;

  using OceanRecordRow::fill;  // the label's own drawing
  void fill(const OceanReflector &record);
  void read_back(OceanReflector &out) const;

  OceanReflector *record = nullptr;

 private:
  OwnedValue x_, y_, angle_;
  ValueControl *x_control_ = nullptr, *y_control_ = nullptr, *angle_control_ = nullptr;
};

// Reading back at OK: the row's copies go into its record, with the change
// flags (rebuild when a field of the kind's rebuild list changed; reset
// always; a reflector is always rebuilt).
void read_back_into_record(WakeRow *row);
void read_back_into_record(RippleRow *row);
void read_back_into_record(SwellRow *row);
void read_back_into_record(ReflectorRow *row);

// The panel's side of the table of disturbance kinds (plugins/ocean/
// ocean_kinds.h): per kind its row type, its group header, the name a new
// record takes, its commands, and how a row is filled from a record and
// read back into one.
template <class Kind>
struct OceanRowKind;

template <>
struct OceanRowKind<OceanWakeKind> {
  using Row = WakeRow;
  static constexpr const char *header = "Wakes";
  static constexpr const char *add_entry = "Add Wake";
  static constexpr const char *name_format = "Wake%02d";
  static constexpr uint32_t add_command = CMD_ADD_WAKE;
  static constexpr uint32_t remove_command = CMD_REMOVE_WAKE;
  static constexpr uint32_t rename_command = CMD_RENAME_WAKE;
  static void fill(WakeRow *row, const OceanWake *r) { row->fill(*r); }
  static void read(const WakeRow *row, OceanWake *r) { row->read_back(*r); }
};

template <>
struct OceanRowKind<OceanRippleKind> {
  using Row = RippleRow;
  static constexpr const char *header = "Ripples";
  static constexpr const char *add_entry = "Add Ripple";
  static constexpr const char *name_format = "Ripple%02d";
  static constexpr uint32_t add_command = CMD_ADD_RIPPLE;
  static constexpr uint32_t remove_command = CMD_REMOVE_RIPPLE;
  static constexpr uint32_t rename_command = CMD_RENAME_RIPPLE;
  static void fill(RippleRow *row, const OceanRipple *r) { row->fill(*r); }
  static void read(const RippleRow *row, OceanRipple *r) { row->read_back(*r); }
};

template <>
struct OceanRowKind<OceanSwellKind> {
  using Row = SwellRow;
  static constexpr const char *header = "Swells";
  static constexpr const char *add_entry = "Add Swell";
  static constexpr const char *name_format = "Swell%02d";
  static constexpr uint32_t add_command = CMD_ADD_SWELL;
  static constexpr uint32_t remove_command = CMD_REMOVE_SWELL;
  static constexpr uint32_t rename_command = CMD_RENAME_SWELL;
  static void fill(SwellRow *row, const OceanSwell *r) { row->fill(*r); }
  static void read(const SwellRow *row, OceanSwell *r) { row->read_back(*r); }
};

template <>
struct OceanRowKind<OceanReflectorKind> {
  using Row = ReflectorRow;
  static constexpr const char *header = "Reflecting lines";
  static constexpr const char *add_entry = "Add Reflecting Line";
  static constexpr const char *name_format = "Reflector%02d";
  static constexpr uint32_t add_command = CMD_ADD_REFLECTOR;
  static constexpr uint32_t remove_command = CMD_REMOVE_REFLECTOR;
  static constexpr uint32_t rename_command = CMD_RENAME_REFLECTOR;
  static void fill(ReflectorRow *row, const OceanReflector *r) { row->fill(*r); }
  static void read(const ReflectorRow *row, OceanReflector *r) { row->read_back(*r); }
};
