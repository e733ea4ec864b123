// The gamma filter's option panel: the colour scaling type, its value and
// the rescale range.
#pragma once

#include "panels/choice_row.h"
#include "panels/number_row.h"
#include "panels/sheet_panel.h"

#include "plugins/gamma/gamma_filter.h"

class GammaPanel : public SheetPanel {
 public:
  explicit GammaPanel(HostGlobalFunc lookup);

  // The panel edits its own copy of the settings; the caller takes it
  // back whole after OK.
  void edit(const GammaSettings &settings);
  const GammaSettings &settings() const { return settings_; }

  ChoiceRow *type_row() const { return type_row_; }
  BoundDoubleRow *gamma_row() const { return gamma_row_; }
  BoundDoubleRow *minimum_row() const { return minimum_row_; }
  BoundDoubleRow *maximum_row() const { return maximum_row_; }

  static Rect default_rect;

 private:
  GammaSettings settings_;
  ChoiceRow *type_row_ = nullptr;
  BoundDoubleRow *gamma_row_ = nullptr;
  BoundDoubleRow *minimum_row_ = nullptr;
  BoundDoubleRow *maximum_row_ = nullptr;
};

void open_gamma_panel(GammaFilterInstance &instance);
