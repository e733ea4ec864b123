// The layout the plug-ins' small option panels share: one property sheet
// of captioned rows in a sheet book above "About" and "Help" buttons. The
// panel answers the buttons and the value rows' envelope requests; the
// caller reads the edited copies back after OK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "panels/row_spec.h"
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
  // Builds the sheet from a table of rows, one row a spec: each control
  // into column 1 of its row (made in the spec's order), then the captions
  // into column 0. The panel listens to the value rows.
  template <class Owner, size_t N>
  void build_rows(Owner &owner, const RowSpec<Owner> (&specs)[N], bool selectable_captions) {
    size_t order[N];
    row_build_order(specs, order);
    for (size_t k = 0; k < N; ++k) {
      const RowSpec<Owner> &s = specs[order[k]];
      if (!s.control.make) continue;
      RowControl *row = s.control.make(owner, grid_);
      configure_row(row, s.control.kind, s.range, s.units, s.display_units, s.drag);
      if (s.control.kind == RowKind::value || s.control.kind == RowKind::on_off)
        row->set_listener(this);
      place(static_cast<int32_t>(order[k]), row);
    }
    const char *captions[N];
    for (size_t i = 0; i < N; ++i) captions[i] = specs[i].caption;
    add_captions(captions, static_cast<int32_t>(N), selectable_captions);
  }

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
