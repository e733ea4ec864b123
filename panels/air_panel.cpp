/*
 * Runs the air filter's option dialog on a copy of the settings. The constructor builds the rows
 * from a table and fills the two popup lists; edit then copies the settings in and points the rows
 * at the panel's own members, which the user changes in place. settings() puts the edited copy
 * together again, and open_air_panel applies it only when the dialog was accepted.
 */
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
  // Sets the row pointers that the table's slots name. They are null until now, so the popups can
  // be filled only after this call.
  build_rows(*this, rows, false);

  static const char *const rainbows[] = {"None", "Haze", "Mol"};
  for (int i = 0; i < 3; ++i) {
    rainbow_row_->popup()->add_item(rainbows[i]);
    // A choice row stores the entry's item data, not its position, so the data is what reaches the
    // rainbow flag: 0, 1 or 2.
    rainbow_row_->popup()->set_item_data(i, i);
  }
  PopupChoice *lights = light_row_->popup();
  lights->add_item("(none)");
  lights->set_item_data(0, 0);
  if (host_item_info && host_item_info->first) {
    for (HostItemID id = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE);
         id != HOST_ITEM_NONE; id = host_item_info->next(id)) {
      // Only lights of type 0 are listed. When the host gives no way to ask for the type, none is,
      // and "(none)" remains the one entry.
      if (!host_light_info || !host_light_info->type || host_light_info->type(id) != 0) continue;
      const char *name = host_item_info->name ? host_item_info->name(id) : nullptr;
      // The index comes from the list, because skipped lights make it differ from a count of the
      // loop.
      const int32_t index = lights->add_item(name ? name : "");
      lights->set_item_data(index, item_id_data(id));
    }
  }
  light_row_->set_listener(this);
  // Binding looks for the entry that matches the variable, so the list must be filled first.
  light_row_->bind(&light_);
}

void AirPanel::edit(const AirSettings &settings) {
  // Copied before any binding, since the rows below are given addresses inside this copy.
  settings_ = settings;
  rainbow_row_->bind(&settings_.params.rainbow_flag);
  haze_colour_.bind(settings_.params.haze_color, colour_row_);
  light_ = item_id_data(settings_.sun_light);
  // Bound again because a choice row picks its entry at binding and does not notice a later change
  // of the int.
  light_row_->bind(&light_);
  for (int i = 0; i < AIR_VALUE_COUNT; ++i) value_rows_[i]->attach(settings_.values[i].get());
}

AirSettings AirPanel::settings() const {
  // The other fields were edited in place; the colour and the light are kept apart and are written
  // over the copy here.
  AirSettings edited = settings_;
  haze_colour_.read(edited.params.haze_color);
  edited.sun_light = item_data_id(light_);
  return edited;
}

void open_air_panel(AirFilterInstance &instance) {
  AirPanel panel(host_global_func);
  panel.edit(instance.settings);
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
