#include "panels/gamma_panel.h"

#include "plugins/gamma/gamma_filter.h"

Rect GammaPanel::default_rect(0, 0, 368, 400);

GammaPanel::GammaPanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Gamma", default_rect, 45) {
  handles_envelopes_ = false;
  type_row_ = new ChoiceRow(grid());
  static const char *const types[] = {"None", "Gamma", "Log"};
  for (int i = 0; i < 3; ++i) {
    type_row_->popup()->add_item(types[i]);
    type_row_->popup()->set_item_data(i, i);
  }
  type_row_->set_listener(this);
  place(0, type_row_);
  for (int i = 0; i < 3; ++i) {
    numbers_[i] = new BoundDoubleRow(grid());
    numbers_[i]->set_range(-100, 100, true, true);
    numbers_[i]->set_drag_steps(0, 0.01);
    place(i + 1, numbers_[i]);
  }
  static const char *const captions[] = {"Color scaling", "Scale value", "Min rescale",
                                         "Max rescale"};
  add_captions(captions, 4, true);
}

void GammaPanel::set_values(int type, double gamma, double minimum, double maximum) {
  type_ = type;
  gamma_ = gamma;
  minimum_ = minimum;
  maximum_ = maximum;
  type_row_->bind(&type_);
  numbers_[0]->bind(&gamma_);
  numbers_[1]->bind(&minimum_);
  numbers_[2]->bind(&maximum_);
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
