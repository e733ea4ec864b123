// The Floatwise plug-in's option panel: the size of the floating base and
// whether the item's position and rotation follow the waves, and the
// button that records the motion into a motion file.
#pragma once

#include "panels/sheet_panel.h"

#include "plugins/floatwise/floatwise.h"

class FloatwisePanel : public SheetPanel {
 public:
  explicit FloatwisePanel(HostGlobalFunc lookup);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;

  // The panel edits its own copy of the settings (its values deep copies,
  // envelopes included); the caller takes it back whole after OK.
  void edit(const FloatwiseSettings &settings);
  const FloatwiseSettings &settings() const { return settings_; }

  // Asks the host for a file and records the current instance's motion
  // into it.
  void save_motion_file();

  ValueControl *basesize_row() const { return basesize_row_; }
  ValueControl *changeposition_row() const { return changeposition_row_; }
  ValueControl *changerotation_row() const { return changerotation_row_; }
  LabelButton *save_button() const { return save_; }

  static Rect default_rect;

 private:
  FloatwiseSettings settings_;
  ValueControl *basesize_row_ = nullptr;
  ValueControl *changeposition_row_ = nullptr;
  ValueControl *changerotation_row_ = nullptr;
  LabelButton *save_ = nullptr;
};

// The directory the first "Save motion file" request of this module load
// looked up (empty until then), and a reset for tests.
const char *floatwise_motion_directory();
void reset_floatwise_motion_directory();

void open_floatwise_panel(FloatwiseInstance &instance);
