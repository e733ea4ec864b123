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

  // The panel edits its own copy of the settings: of the record only the
  // haze colour and the rainbow type, the sun light (by its host id; none
  // is "(none)") and deep copies of the twelve values.
  void edit(const AirSettings &settings);
  // The edited copy, whole, with the colour row's bytes as the haze colour
  // and the chosen light as the sun.
  AirSettings settings() const;

  ValueControl *value_row(int value) const { return value_rows_[value]; }
  ColourRow *colour_row() const { return colour_row_; }
  ChoiceRow *rainbow_row() const { return rainbow_row_; }
  ChoiceRow *light_row() const { return light_row_; }

  static Rect default_rect;

 private:
  AirSettings settings_;
  ColourTriple haze_colour_;
  int light_ = 0;  // the light's id as the choice's item data
  ValueControl *value_rows_[AIR_VALUE_COUNT] = {};
  ColourRow *colour_row_ = nullptr;
  ChoiceRow *rainbow_row_ = nullptr;
  ChoiceRow *light_row_ = nullptr;
};

void open_air_panel(AirFilterInstance &instance);
