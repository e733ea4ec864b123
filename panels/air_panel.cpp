#include "panels/air_panel.h"

#include <cstdint>

#include "foundation/host_globals.h"
#include "panels/item_data.h"
#include "sdk/host_services.h"

Rect AirPanel::default_rect(0, 0, 400, 400);

AirPanel::AirPanel(HostGlobalFunc lookup) : SheetPanel(lookup, "KV Halcyra Air", default_rect, 45) {
  // Created in this order, placed by row.
  value_rows_[AIR_HAZE_VISIBILITY] = SheetPanel::value_row(1, true, 0, 1e8, true, true, "m", 0.01);
  colour_row_ = new ColourRow(grid());
  place(2, colour_row_);
  value_rows_[AIR_HAZE_FLAG] = SheetPanel::value_row(0, false, 0, 0, false, false, nullptr, 0);
  value_rows_[AIR_HAZE_HEIGHT] = SheetPanel::value_row(3, true, 0, 1e8, true, true, "m", 0.01);
  value_rows_[AIR_HAZE_DIFFUSIVITY] =
      SheetPanel::value_row(4, true, 0, 1, true, true, nullptr, 0.01);
  value_rows_[AIR_MOL_SCATTERING_FLAG] =
      SheetPanel::value_row(5, false, 0, 0, false, false, nullptr, 0);
  value_rows_[AIR_MOL_SCATTERING_BIAS] =
      SheetPanel::value_row(6, true, -4.1, 4.1, true, true, nullptr, 0.01);
  value_rows_[AIR_SUN_RADIANCE_LIMIT] =
      SheetPanel::value_row(8, true, 0, 1, true, true, nullptr, 0.01);
  value_rows_[AIR_SUN_DIAMETER] = SheetPanel::value_row(9, true, 0, 1e8, true, true, "m", 0.01);
  value_rows_[AIR_SURFACE_HEIGHT] =
      SheetPanel::value_row(10, true, -10000, 1e8, true, true, "m", 0.01);
  rainbow_row_ = new ChoiceRow(grid());
  static const char *const rainbows[] = {"None", "Haze", "Mol"};
  for (int i = 0; i < 3; ++i) {
    rainbow_row_->popup()->add_item(rainbows[i]);
    rainbow_row_->popup()->set_item_data(i, i);
  }
  place(11, rainbow_row_);
  value_rows_[AIR_RAINBOW_RADIUS] = SheetPanel::value_row(12, true, 0, 360, true, true, "deg", 0.1);
  value_rows_[AIR_RAINBOW_STRENGTH] =
      SheetPanel::value_row(13, true, 0, 10, true, true, nullptr, 0.01);
  value_rows_[AIR_RAINBOW_OVERLAP] =
      SheetPanel::value_row(14, true, 0, 5, true, true, nullptr, 0.01);

  light_row_ = new ChoiceRow(grid());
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
  place(7, light_row_);

  static const char *const captions[] = {
      "Enable haze",        "Haze visibility",       "Haze color",          "Haze height",
      "Haze diffusivity",   "Enable mol scattering", "Mol scattering bias", "Sun light source",
      "Sun radiance limit", "Sun diameter",          "Surface height",      "Rainbow type",
      "Rainbow angle",      "Rainbow strength",      "Rainbow overlap"};
  add_captions(captions, 15, false);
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
  uint32_t packed = 0;
  for (int c = 0; c < 3; ++c) {
    double byte = record_.haze_color[c] * 255.0;
    byte = byte < 0 ? 0 : (byte > 255 ? 255 : byte);  // a stored colour beyond 0-1 stays a byte
    packed |= static_cast<uint32_t>(byte) << (8 * c);
  }
  haze_colour_ = static_cast<int>(packed);
  colour_row_->bind(&haze_colour_);
}

void AirPanel::get_atmosphere_params(osmira::AtmosphereParams *out) const {
  *out = record_;
  const uint32_t packed = static_cast<uint32_t>(haze_colour_);
  for (int c = 0; c < 3; ++c) out->haze_color[c] = ((packed >> (8 * c)) & 0xFF) / 255.0;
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
