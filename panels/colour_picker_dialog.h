// The modal "Color Picker" dialog of the colour rows.
#pragma once

#include <cstdint>

#include "toolkit/colour_picker.h"
#include "toolkit/panel.h"

class ColourPickerDialog : public Panel {
 public:
  explicit ColourPickerDialog(HostGlobalFunc lookup);

  // Packed colour: byte 0 red, 1 green, 2 blue, 3 alpha (0 opaque).
  void set_colour(uint32_t packed);
  uint32_t get_colour() const;

  ColourPicker *picker() { return &picker_; }

 private:
  ColourPicker picker_;
};
