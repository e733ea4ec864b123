/*
 * Shows a colour picker in a modal dialog and converts between the picker's separate channels and
 * one packed colour, with the top byte passed apart as alpha.
 */
#include "panels/colour_picker_dialog.h"

#include "toolkit/packed_colour.h"

ColourPickerDialog::ColourPickerDialog(HostGlobalFunc lookup)
    : Panel(lookup), picker_(this, false) {
  set_title("Color Picker");
  set_rect(Rect(0, 0, 299, 149));
  picker_.set_rect(Rect(10, 10, 280, 110));
}

void ColourPickerDialog::set_colour(uint32_t packed) {
  picker_.set_colour(packed & 0xffffffu);
  picker_.set_alpha(packed >> 24);
}

uint32_t ColourPickerDialog::get_colour() const {
  return (picker_.alpha & 255u) << 24 |
         rgb_colour(int(picker_.red), int(picker_.green), int(picker_.blue));
}
