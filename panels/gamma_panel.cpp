/*
 * Builds the gamma sheet from a row table and runs it on a copy of the filter's settings, which
 * goes back to the instance only when the panel is accepted. edit() has to come between
 * construction and run(), since it binds the rows to that copy.
 */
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
    // Index and item data agree, so None is 0, Gamma 1 and Log 2 whichever of the two is read.
    type_row_->popup()->set_item_data(i, i);
  }
  type_row_->set_listener(this);
}

void GammaPanel::edit(const GammaSettings &settings) {
  settings_ = settings;
  type_row_->bind(&settings_.scalingtype);
  gamma_row_->bind(&settings_.gammavalue);
  minimum_row_->bind(&settings_.minscale);
  maximum_row_->bind(&settings_.maxscale);
}

void open_gamma_panel(GammaFilterInstance &instance) {
  GammaPanel panel(host_global_func);
  panel.edit(instance.settings);
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
