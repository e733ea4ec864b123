// The layout the plug-ins' small option panels share: one property sheet
// of captioned rows in a sheet book above "About" and "Help" buttons. The
// panel answers the buttons and the value rows' envelope requests; the
// caller reads the edited copies back after OK.
#pragma once

#include <cstdint>
#include <vector>

#include "panels/value_control.h"
#include "toolkit/label_box.h"
#include "toolkit/label_button.h"
#include "toolkit/panel.h"
#include "toolkit/sheet_book.h"
#include "toolkit/sheet_grid.h"

class SheetPanel : public Panel {
 public:
  // A panel of the given title and rectangle; the book ends book_margin
  // pixels above the panel's bottom. Without a grid page the panel adds
  // its own page.
  SheetPanel(HostGlobalFunc lookup, const char *title, const Rect &rect, int32_t book_margin,
             bool grid_page = true);
  ~SheetPanel() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void update_values(int16_t *) override {}
  // The caller reads the values back.
  void on_ok() override {}
  virtual void paint_hook() {}

  virtual void about();
  virtual void help();
  // Edits the value's envelope in the envelope dialog; OK copies it back.
  virtual void edit_envelope(ValueControl *control);

  LabelButton *about_button() const { return about_; }
  LabelButton *help_button() const { return help_; }
  SheetBook *book() const { return book_; }
  SheetGrid *grid() const { return grid_; }
  LabelBox *caption(int32_t row) const {
    return row >= 0 && row < int32_t(captions_.size()) ? captions_[row] : nullptr;
  }

 protected:
  // Puts a control into column 1 of a row.
  void place(int32_t row, Control *control);
  // The captions in column 0, row by row; then the grid's style 2.
  void add_captions(const char *const *texts, int32_t count, bool selectable);
  // Sets the host panel's attribute 23 to 0, as after every host dialog.
  void clear_attribute_23();
  // A value control with a range and drag steps; the panel listens to it.
  ValueControl *value_row(int32_t row, bool numeric, double low, double high, bool clamp_low,
                          bool clamp_high, const char *units, double drag);
  // Deletes *slot and stores a copy of value (none for none).
  static void copy_value(ParamValue **slot, const ParamValue *value);

  // Whether envelope edits also clear attribute 23, and whether they are
  // answered at all.
  bool handles_envelopes_ = true;
  bool envelope_clears_23_ = false;

 private:
  LabelButton *about_ = nullptr;
  LabelButton *help_ = nullptr;
  SheetBook *book_ = nullptr;
  SheetGrid *grid_ = nullptr;
  std::vector<LabelBox *> captions_;
};
