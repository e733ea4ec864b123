// A row that shows a packed colour as a swatch over a checkerboard (for its
// alpha) and edits it in the colour picker dialog.  It stores into its
// variable and tells nobody.
#pragma once

#include <cstdint>

#include "panels/row_control.h"
#include "toolkit/label_button.h"

class ColourRow : public RowControl {
 public:
  explicit ColourRow(Control *parent);
  ~ColourRow() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void paint_text() override;

  // Packed colour: byte 0 red, 1 green, 2 blue, 3 alpha (0 opaque).
  virtual void bind(int *variable);
  // Runs the colour dialog on the bound colour; OK stores its colour.
  virtual void edit_colour();

  LabelButton *button() const { return button_; }

 private:
  LabelButton *button_ = nullptr;
  int *bound_ = nullptr;
};
