/*
 * Builds two rows for animatable values and runs the sheet on a copy of the instance's settings,
 * which is handed back only on acceptance. edit() must run before the panel is shown, because it
 * is what connects the rows to values.
 */
#include "panels/levelcast_panel.h"

#include "plugins/levelcast/levelcast.h"

Rect LevelcastPanel::default_rect(0, 0, 368, 400);

LevelcastPanel::LevelcastPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Levelcast", default_rect, 45) {
  using Spec = RowSpec<LevelcastPanel>;
  static const Spec rows[] = {
      {"Far clip distance", slot<&LevelcastPanel::farclip_row_>(), at_least(0, 100000), "m", 0.01},
      {"Percentage beyond viewing volume", slot<&LevelcastPanel::beyondrange_row_>(),
       at_least(0, 1000000), "%", 1.0},
  };
  build_rows(*this, rows, false);
  farclip_row_->set_display_units("m");
}

void LevelcastPanel::edit(const LevelcastSettings &settings) {
  settings_ = settings;
  // Attached after the assignment, which may replace the value objects the rows point to.
  farclip_row_->attach(settings_.farclip.get());
  beyondrange_row_->attach(settings_.beyondrange.get());
}

void open_levelcast_panel(LevelcastInstance &instance) {
  LevelcastPanel panel(host_global_func);
  panel.edit(instance.settings);
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
