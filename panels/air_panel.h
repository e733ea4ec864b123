// The air filter's option panel: the haze, molecular scattering, sun and
// rainbow settings as fifteen captioned rows, twelve of them animatable.
#pragma once

#include "engine/atmosphere_optics.h"
#include "panels/choice_row.h"
#include "panels/colour_row.h"
#include "panels/sheet_panel.h"
#include "plugins/air/air_filter.h"

class AirPanel : public SheetPanel {
 public:
  explicit AirPanel(HostGlobalFunc lookup);
  ~AirPanel() override;

  // A copy of the record; the panel edits its haze colour and rainbow type.
  void set_atmosphere_params(const osmira::AtmosphereParams &record);
  void get_atmosphere_params(osmira::AtmosphereParams *out) const;
  // The sun light, by its host id (none: "(none)").
  void select_light(HostItemID light);
  HostItemID selected_light() const;
  // The twelve values in the order of AirValue; the panel keeps copies.
  void set_values(ParamValue *const values[AIR_VALUE_COUNT]);
  // Each slot's old value is deleted and replaced by a copy of the panel's.
  void get_values(ParamValue *values[AIR_VALUE_COUNT]) const;

  ValueControl *value_row(int value) const { return value_rows_[value]; }
  ColourRow *colour_row() const { return colour_row_; }
  ChoiceRow *rainbow_row() const { return rainbow_row_; }
  ChoiceRow *light_row() const { return light_row_; }

  static Rect default_rect;

 private:
  osmira::AtmosphereParams record_;
  ColourTriple haze_colour_;
  int light_ = 0;  // the light's id as the choice's item data
  ParamValue *values_[AIR_VALUE_COUNT] = {};
  ValueControl *value_rows_[AIR_VALUE_COUNT] = {};
  ColourRow *colour_row_ = nullptr;
  ChoiceRow *rainbow_row_ = nullptr;
  ChoiceRow *light_row_ = nullptr;
};

void open_air_panel(AirFilterInstance &instance);
