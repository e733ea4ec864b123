#include "panels/air_panel.h"

#include <cstdint>

#include "foundation/host_globals.h"
#include "panels/item_data.h"
#include "sdk/host_services.h"

Rect AirPanel::default_rect(0, 0, 400, 400);

AirPanel::AirPanel(HostGlobalFunc lookup) : SheetPanel(lookup, "KV Halcyra Air", default_rect, 45) {
  using Spec = RowSpec<AirPanel>;
  // In caption order. Haze visibility and colour are made first and the
  // light choice last (that is the order the rows are reached by Tab).
  static const Spec rows[] = {
      {"Enable haze", on_off_slot<&AirPanel::value_rows_, AIR_HAZE_FLAG>()},
      Spec("Haze visibility", slot<&AirPanel::value_rows_, AIR_HAZE_VISIBILITY>(), clamped(0, 1e8),
           "m", 0.01)
          .made(RowOrder::early),
      Spec("Haze color", slot<&AirPanel::colour_row_>()).made(RowOrder::early),
      {"Haze height", slot<&AirPanel::value_rows_, AIR_HAZE_HEIGHT>(), clamped(0, 1e8), "m", 0.01},
      {"Haze diffusivity", slot<&AirPanel::value_rows_, AIR_HAZE_DIFFUSIVITY>(), clamped(0, 1),
       nullptr, 0.01},
      {"Enable mol scattering", on_off_slot<&AirPanel::value_rows_, AIR_MOL_SCATTERING_FLAG>()},
      {"Mol scattering bias", slot<&AirPanel::value_rows_, AIR_MOL_SCATTERING_BIAS>(),
       clamped(-4.1, 4.1), nullptr, 0.01},
      Spec("Sun light source", slot<&AirPanel::light_row_>()).made(RowOrder::late),
      {"Sun radiance limit", slot<&AirPanel::value_rows_, AIR_SUN_RADIANCE_LIMIT>(), clamped(0, 1),
       nullptr, 0.01},
      {"Sun diameter", slot<&AirPanel::value_rows_, AIR_SUN_DIAMETER>(), clamped(0, 1e8), "m",
       0.01},
      {"Surface height", slot<&AirPanel::value_rows_, AIR_SURFACE_HEIGHT>(), clamped(-10000, 1e8),
       "m", 0.01},
      {"Rainbow type", slot<&AirPanel::rainbow_row_>()},
      {"Rainbow angle", slot<&AirPanel::value_rows_, AIR_RAINBOW_RADIUS>(), clamped(0, 360), "deg",
       0.1},
      {"Rainbow strength", slot<&AirPanel::value_rows_, AIR_RAINBOW_STRENGTH>(), clamped(0, 10),
       nullptr, 0.01},
      {"Rainbow overlap", slot<&AirPanel::value_rows_, AIR_RAINBOW_OVERLAP>(), clamped(0, 5),
       nullptr, 0.01},
  };
  build_rows(*this, rows, false);

  static const char *const rainbows[] = {"None", "Haze", "Mol"};
  for (int i = 0; i < 3; ++i) {
    rainbow_row_->popup()->add_item(rainbows[i]);
    rainbow_row_->popup()->set_item_data(i, i);
  }
  PopupChoice *lights = light_row_->popup();
  lights->add_item("(none)");
  lights->set_item_data(0, 0);
  if (host_item_info && host_item_info->first) {
    for (HostItemID id = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE);
         id != HOST_ITEM_NONE; id = host_item_info->next(id)) {
      if (!host_light_info || !host_light_info->type || host_light_info->type(id) != 0) continue;
      const char *name = host_item_info->name ? host_item_info->name(id) : nullptr;
      const int32_t index = lights->add_item(name ? name : "");
      lights->set_item_data(index, item_id_data(id));
    }
  }
  light_row_->set_listener(this);
  light_row_->bind(&light_);
}

AirPanel::~AirPanel() {
  for (ParamValue *&v : values_) {
    delete v;
    v = nullptr;
  }
}

void AirPanel::set_atmosphere_params(const osmira::AtmosphereParams &record) {
  record_ = record;
  rainbow_row_->bind(&record_.rainbow_flag);
  haze_colour_.bind(record_.haze_color, colour_row_);
}

void AirPanel::get_atmosphere_params(osmira::AtmosphereParams *out) const {
  *out = record_;
  haze_colour_.read(out->haze_color);
}

void AirPanel::select_light(HostItemID light) {
  light_ = item_id_data(light);
  light_row_->bind(&light_);
}

HostItemID AirPanel::selected_light() const { return item_data_id(light_); }

void AirPanel::set_values(ParamValue *const values[AIR_VALUE_COUNT]) {
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) {
    copy_value(&values_[i], values[i]);
    value_rows_[i]->attach(values_[i]);
  }
}

void AirPanel::get_values(ParamValue *values[AIR_VALUE_COUNT]) const {
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) copy_value(&values[i], values_[i]);
}

void open_air_panel(AirFilterInstance &instance) {
  AirPanel panel(host_global_func);
  panel.set_atmosphere_params(instance.params);
  panel.select_light(instance.sun_light());
  ParamValue *current[AIR_VALUE_COUNT];
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) current[i] = instance.values[i].get();
  panel.set_values(current);
  if (!panel_accepted(panel.run())) return;
  osmira::AtmosphereParams record;
  panel.get_atmosphere_params(&record);
  ParamValue *values[AIR_VALUE_COUNT] = {};
  panel.get_values(values);
  instance.apply_options(record, panel.selected_light(), values);
}
