// The Levelcast plug-in's option panel: the far clip distance and the
// percentage beyond the viewing volume, each an animatable value.
#pragma once

#include "panels/sheet_panel.h"

#include "plugins/levelcast/levelcast.h"

class LevelcastPanel : public SheetPanel {
 public:
  explicit LevelcastPanel(HostGlobalFunc lookup);

  // The panel edits its own copy of the settings (its values deep copies,
  // envelopes included); the caller takes it back whole after OK.
  void edit(const LevelcastSettings &settings);
  const LevelcastSettings &settings() const { return settings_; }

  ValueControl *farclip_row() const { return farclip_row_; }
  ValueControl *beyondrange_row() const { return beyondrange_row_; }

  static Rect default_rect;

 private:
  LevelcastSettings settings_;
  ValueControl *farclip_row_ = nullptr;
  ValueControl *beyondrange_row_ = nullptr;
};

// The options operation: the panel on a copy of the instance's settings;
// OK hands the edited copy to the instance.
void open_levelcast_panel(LevelcastInstance &instance);
