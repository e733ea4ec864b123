// The gamma filter's option panel: the colour scaling type, its value and
// the rescale range.
#pragma once

#include "panels/choice_row.h"
#include "panels/number_row.h"
#include "panels/sheet_panel.h"

class GammaFilterInstance;

class GammaPanel : public SheetPanel {
 public:
  explicit GammaPanel(HostGlobalFunc lookup);

  void set_values(int type, double gamma, double minimum, double maximum);
  void get_values(int *type, double *gamma, double *minimum, double *maximum) const;

  ChoiceRow *type_row() const { return type_row_; }
  BoundDoubleRow *gamma_row() const { return gamma_row_; }
  BoundDoubleRow *minimum_row() const { return minimum_row_; }
  BoundDoubleRow *maximum_row() const { return maximum_row_; }

  static Rect default_rect;

 private:
  int type_ = 0;
  double gamma_ = 0, minimum_ = 0, maximum_ = 0;
  ChoiceRow *type_row_ = nullptr;
  BoundDoubleRow *gamma_row_ = nullptr;
  BoundDoubleRow *minimum_row_ = nullptr;
  BoundDoubleRow *maximum_row_ = nullptr;
};

void open_gamma_panel(GammaFilterInstance &instance);
