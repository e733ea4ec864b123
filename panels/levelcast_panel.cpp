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

LevelcastPanel::~LevelcastPanel() {
  for (ParamValue *&v : values_) {
    delete v;
    v = nullptr;
  }
}

void LevelcastPanel::set_values(const ParamValue *farclip, const ParamValue *beyondrange) {
  const ParamValue *in[2] = {farclip, beyondrange};
  ValueControl *rows[2] = {farclip_row_, beyondrange_row_};
  for (int i = 0; i < 2; ++i) {
    copy_value(&values_[i], in[i]);
    rows[i]->attach(values_[i]);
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
