// The property sheet: a grid of rows and columns whose cells hold labels.
// It sizes and places the cells, hides what does not fit, adds scroll bars
// when the content outgrows it, lets the user drag the separators, keeps a
// current row and a selection of highlighted cells, and draws its lines in
// one of five styles.  It is also a page of a sheet book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/item_lists.h"
#include "foundation/ptr_list.h"
#include "toolkit/control.h"

class ScrollBar;
class SheetGrid;

// Size modes of rows and columns.
enum GridSizeMode : int32_t {
  GRID_SIZE_FIXED = 0,     // set by a separator drag
  GRID_SIZE_SQUEEZED = 1,  // shown smaller than requested (0 while scrolled out)
  GRID_SIZE_NATURAL = 2,
};

struct GridRow {
  virtual ~GridRow() = default;
  // Sets the highlight of every cell; true when any changed.
  virtual bool set_highlight(uint8_t flag);
  // The request, or the tallest minimum height of the cells when that is
  // more; 0 for a request of 0 or less.
  int32_t natural_height() const;
  Control *cell(int32_t column) const {
    return column >= 0 && column < int32_t(cells.size()) ? cells[size_t(column)] : nullptr;
  }

  uint8_t auto_created = 0;
  std::vector<Control *> cells;
  int32_t request = 19;
  int32_t actual = 19;
  int32_t mode = GRID_SIZE_NATURAL;
};

struct GridColumn {
  int32_t request = 0;
  int32_t actual = 0;
  int32_t mode = GRID_SIZE_NATURAL;
};

// The page record of a grid in a book: its name and number.
struct GridPage : NamedItem {
  SheetGrid *grid = nullptr;
  int32_t number = 0;
};

class SheetGrid : public Control {
 public:
  explicit SheetGrid(Control *parent = nullptr);
  // Unlinks the cells' controls (they are deleted as child nodes) and
  // frees the rows, the columns and the scroll bars.
  ~SheetGrid() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_key(int32_t key) override;

  virtual bool is_cell_selectable(Control *cell);
  virtual bool set_cell_highlighted(Control *cell, uint8_t flag);
  virtual GridRow *add_row_with_height(int32_t height);
  virtual GridRow *add_row();
  virtual GridRow *insert_row(int32_t index);
  virtual bool highlight_all(uint8_t flag);
  virtual void clear_all_cells();
  virtual void refresh();
  virtual void layout_row_at(int32_t index);
  virtual void layout_row_object(GridRow *row);
  virtual void layout_from(int32_t index);
  // Places the control into a cell; without a control, returns the one
  // there.  A row one past the last is appended; a cell further out does
  // not exist, and nothing changes (none is returned).
  virtual Control *set_cell(int32_t row, int32_t column, Control *control);
  virtual Control *clear_cell(int32_t row, int32_t column);
  virtual void layout_row(int32_t index);
  virtual void layout_header();
  virtual void draw_empty_area(int32_t y);
  virtual void draw_column_drag_line();
  virtual void draw_row_drag_line();
  virtual void anchor(Control *cell);
  virtual void select(Control *cell);
  virtual void select_range(Control *cell);
  virtual void press(const Point &p);
  virtual void release(const Point &p);
  virtual void press_both(const Point &p);
  virtual void columns_scrolled();
  virtual void rows_scrolled();
  virtual void paint();
  virtual void drag(const Point &p);
  virtual void resized();

  void set_style(int32_t style);
  int32_t style() const { return style_; }
  GridColumn *add_column(int32_t width);
  void remove_row(int32_t index);
  Control *cell(int32_t row, int32_t column) const;
  Control *current_cell() const { return cell(current_row_, current_column_); }
  int32_t row_index(const GridRow *row) const;
  int32_t column_index(const GridColumn *column) const;
  GridRow *row(int32_t index) const;
  GridColumn *column(int32_t index) const;
  int32_t row_count() const { return int32_t(rows_.size()); }
  int32_t column_count() const { return int32_t(columns_.size()); }
  int32_t row_at(int32_t y) const;
  int32_t column_at(int32_t x) const;
  void set_current(int32_t row);
  int32_t current_row() const { return current_row_; }
  bool scroll_to_cell(Control *cell);
  const Rect &content() const { return content_; }
  ScrollBar *vertical_bar() const { return vbar_; }
  ScrollBar *horizontal_bar() const { return hbar_; }
  int32_t first_shown_row() const { return first_row_; }
  int32_t first_shown_column() const { return first_column_; }
  Control *selection_anchor() const { return anchor_; }
  void update_layout();
  // Called by a cell's control that is going away.
  void forget_control(Control *control);
  GridPage &page() { return page_; }

  uint8_t multi_select = 0;
  uint8_t clear_on_select = 1;
  uint8_t horizontal_bar_allowed = 1;
  uint8_t vertical_bar_allowed = 1;
  uint8_t has_title_row = 0;
  int32_t background_colour = PAL_BACKGROUND;
  int32_t text_colour = PAL_TEXT;
  int32_t highlight_colour = PAL_CELL_HIGHLIGHT;
  int32_t title_fill_colour = PAL_TITLE_FILL;
  int32_t title_text_colour = PAL_FOCUS_EDGE;
  int32_t default_row_height = 19;

 protected:
  void fit_sizes();
  void fit_columns();
  void fit_rows();
  bool update_scroll_bars();
  void place_scroll_bars();
  int32_t visible_rows_height() const;
  int32_t title_height() const;
  int32_t first_body_row() const { return has_title_row ? 1 : 0; }
  int32_t row_top(int32_t index) const;
  int32_t column_left(int32_t index) const;
  bool cell_visible(Control *cell) const;
  void unlink_cell(Control *control);
  void resize_column(int32_t from, int32_t to);
  void resize_row(int32_t from, int32_t to);
  void step_current(int32_t direction);

  GridPage page_;
  ScrollBar *vbar_ = nullptr;
  ScrollBar *hbar_ = nullptr;
  Rect content_;
  int32_t current_row_ = -1;
  int32_t current_column_ = -1;
  std::vector<GridRow *> rows_;
  std::vector<GridColumn *> columns_;
  uint8_t dragging_ = 0;
  int32_t drag_kind_ = 2;
  int32_t style_ = 0;
  int32_t first_row_ = 0;
  int32_t first_column_ = 0;
  uint8_t columns_resizable_ = 1;
  uint8_t rows_resizable_ = 1;
  uint8_t layout_pending_ = 0;
  uint8_t painting_ = 0;
  int32_t previous_first_column_ = 0;
  int32_t previous_first_row_ = 0;
  Control *anchor_ = nullptr;
  Control *end_ = nullptr;
  int32_t pressed_at_ = 0;
  Point drag_line_{0, 0};
  int32_t resized_column_ = -1;
  int32_t last_scroll_y_ = 0;
};
