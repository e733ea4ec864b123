// A boxed, optionally highlighted text cell of a property-sheet grid: it
// knows the row, column and grid that hold it, and may own a popup menu.
#pragma once

#include <cstdint>

#include "foundation/item_lists.h"
#include "foundation/text_string.h"
#include "toolkit/control.h"

class SheetGrid;
struct GridRow;
struct GridColumn;
class PopupList;

class LabelBox : public Control {
 public:
  explicit LabelBox(Control *parent = nullptr);
  // Deletes the attached popup with its items.
  ~LabelBox() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;

  virtual void draw();
  virtual void refresh();
  virtual bool set_highlighted(uint8_t highlighted);
  virtual bool is_highlighted() const;
  virtual bool is_selectable() const;
  virtual void set_selectable(uint8_t selectable);
  virtual void on_menu_chosen();
  virtual void paint_text();
  virtual void draw_frame();
  virtual void fill();
  virtual void draw_focus_dots();

  void set_text(const char *text);
  void get_text(TextString *out) const;
  const char *text() const { return text_.text(); }

  // Index of the label's row or column in its grid, -1 outside a grid.
  int32_t grid_row() const;
  int32_t grid_column() const;
  SheetGrid *owning_grid() const { return grid_; }
  bool in_grid_cell() const { return row_ && column_; }

  // Takes ownership of a menu of MenuItems shown by a popup list that the
  // grid opens on a press of both buttons.
  PopupList *attach_popup(NamedItemList *items);
  PopupList *attached_popup() const { return popup_; }

  int32_t text_colour = PAL_TEXT;
  int32_t fill_colour = PAL_LABEL_FILL;
  int32_t highlight_colour = PAL_HIGHLIGHT;
  int32_t second_text_colour = PAL_TEXT;
  int32_t text_x_offset = 10;
  int32_t frame_style = 5;
  int32_t frame_mode = 0;
  uint8_t focus_dots = 0;
  int32_t minimum_height = 16;
  int32_t minimum_width = 6;

 protected:
  friend class SheetGrid;
  PopupList *popup_ = nullptr;
  NamedItemList *popup_items_ = nullptr;
  TextString text_;
  GridRow *row_ = nullptr;
  GridColumn *column_ = nullptr;
  uint8_t selectable_ = 1;
  uint8_t highlighted_ = 0;
  SheetGrid *grid_ = nullptr;
};

// A new copy of the text that fits between a and b: when it is wider, it
// is cut from its end until the rest with "..." appended fits.
TextString fit_text_with_ellipsis(Control *control, const char *text, int32_t a, int32_t b);
