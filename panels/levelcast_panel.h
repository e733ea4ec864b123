// The Levelcast plug-in's option panel: the far clip distance and the
// percentage beyond the viewing volume, each an animatable value.
#pragma once

#include "panels/sheet_panel.h"

class LevelcastInstance;

class LevelcastPanel : public SheetPanel {
 public:
  explicit LevelcastPanel(HostGlobalFunc lookup);
  ~LevelcastPanel() override;

  // The panel keeps copies and shows them.
  void set_values(const ParamValue *farclip, const ParamValue *beyondrange);
  // Each slot's old value is deleted and replaced by a copy of the panel's.
  void get_values(ParamValue **farclip, ParamValue **beyondrange) const;

  ValueControl *farclip_row() const { return farclip_row_; }
  ValueControl *beyondrange_row() const { return beyondrange_row_; }

  static Rect default_rect;

 private:
  ParamValue *values_[2] = {};
  ValueControl *farclip_row_ = nullptr;
  ValueControl *beyondrange_row_ = nullptr;
};

// The options operation: the panel on the instance's values; OK hands the
// edited copies to the instance.
void open_levelcast_panel(LevelcastInstance &instance);
