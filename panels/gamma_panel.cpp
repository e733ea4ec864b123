#include "panels/gamma_panel.h"

#include "plugins/gamma/gamma_filter.h"

Rect GammaPanel::default_rect(0, 0, 368, 400);

GammaPanel::GammaPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Gamma", default_rect, 45) {
  handles_envelopes_ = false;
  using Spec = RowSpec<GammaPanel>;
  static const Spec rows[] = {
      {"Color scaling", slot<&GammaPanel::type_row_>()},
      {"Scale value", slot<&GammaPanel::gamma_row_>(), clamped(-100, 100), nullptr, 0.01},
      {"Min rescale", slot<&GammaPanel::minimum_row_>(), clamped(-100, 100), nullptr, 0.01},
      {"Max rescale", slot<&GammaPanel::maximum_row_>(), clamped(-100, 100), nullptr, 0.01},
  };
  build_rows(*this, rows, true);
  static const char *const types[] = {"None", "Gamma", "Log"};
  for (int i = 0; i < 3; ++i) {
    type_row_->popup()->add_item(types[i]);
    type_row_->popup()->set_item_data(i, i);
  }
  type_row_->set_listener(this);
}

void GammaPanel::set_values(int type, double gamma, double minimum, double maximum) {
  type_ = type;
  gamma_ = gamma;
  minimum_ = minimum;
  maximum_ = maximum;
  type_row_->bind(&type_);
  gamma_row_->bind(&gamma_);
  minimum_row_->bind(&minimum_);
  maximum_row_->bind(&maximum_);
}

void GammaPanel::get_values(int *type, double *gamma, double *minimum, double *maximum) const {
  *type = type_;
  *gamma = gamma_;
  *minimum = minimum_;
  *maximum = maximum_;
}

void open_gamma_panel(GammaFilterInstance &instance) {
  GammaPanel panel(host_global_func);
  panel.set_values(instance.scalingtype, instance.gammavalue, instance.minscale, instance.maxscale);
  if (!panel_accepted(panel.run())) return;
  panel.get_values(&instance.scalingtype, &instance.gammavalue, &instance.minscale,
                   &instance.maxscale);
}
