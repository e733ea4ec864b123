#include "panels/levelcast_panel.h"

#include "plugins/levelcast/levelcast.h"

Rect LevelcastPanel::default_rect(0, 0, 368, 400);

LevelcastPanel::LevelcastPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Levelcast", default_rect, 45) {
  rows_[0] = value_row(0, true, 0, 100000, true, false, "m", 0.01);
  rows_[0]->set_display_units("m");
  rows_[1] = value_row(1, true, 0, 1000000, true, false, "%", 1.0);
  static const char *const captions[] = {"Far clip distance", "Percentage beyond viewing volume"};
  add_captions(captions, 2, false);
}

LevelcastPanel::~LevelcastPanel() {
  for (ParamValue *&v : values_) {
    delete v;
    v = nullptr;
  }
}

void LevelcastPanel::set_values(const ParamValue *farclip, const ParamValue *beyondrange) {
  const ParamValue *in[2] = {farclip, beyondrange};
  for (int i = 0; i < 2; ++i) {
    copy_value(&values_[i], in[i]);
    rows_[i]->attach(values_[i]);
  }
}

void LevelcastPanel::get_values(ParamValue **farclip, ParamValue **beyondrange) const {
  copy_value(farclip, values_[0]);
  copy_value(beyondrange, values_[1]);
}

void open_levelcast_panel(LevelcastInstance &instance) {
  LevelcastPanel panel(host_global_func);
  panel.set_values(instance.farclip.get(), instance.beyondrange.get());
  if (!panel_accepted(panel.run())) return;
  ParamValue *farclip = nullptr, *beyondrange = nullptr;
  panel.get_values(&farclip, &beyondrange);
  instance.apply_options(farclip, beyondrange);
}
