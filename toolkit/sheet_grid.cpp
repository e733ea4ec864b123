/*
 * Lays out, scrolls, selects and resizes a table of child controls held in rows and columns. A row
 * or column has a requested size and an actual one; fit_sizes() derives the actual size from the
 * request and the scroll position, and drawing, hit testing and visibility tests read the result.
 * update_layout() settles sizes and scroll bars together, and layout_from() then places the cells,
 * both during a paint and outside one. Mouse and key handlers change the shared anchor, end cell,
 * current row and sizes, and the listener gets a notice when a selection is finished.
 */
#include "toolkit/sheet_grid.h"

#include <initializer_list>
#include <utility>

#include "toolkit/label_box.h"
#include "toolkit/popup_list.h"
#include "toolkit/scroll_bar.h"

namespace {

LabelBox *as_label(Control *c) { return dynamic_cast<LabelBox *>(c); }

// A control that is not a LabelBox has no minimum, so a row of any height above 0 is tall enough
// for it.
int32_t min_height_of(Control *c) {
  LabelBox *l = as_label(c);
  return l ? l->minimum_height : 0;
}

int32_t min_width_of(Control *c) {
  LabelBox *l = as_label(c);
  return l ? l->minimum_width : 0;
}

const int32_t kBarSize = 17;

}  // namespace

// ---- rows ----

bool GridRow::set_highlight(uint8_t flag) {
  // The flag must reach every label even after one has changed, hence |= and not a test that stops
  // early.
  bool changed = false;
  for (Control *c : cells)
    if (LabelBox *l = as_label(c)) changed |= l->set_highlighted(flag);
  return changed;
}

// A request of 0 or less hides the row whatever it holds. Otherwise a label can raise the height:
// a request of 20 with minimums of 17 and 30 gives 30.
int32_t GridRow::natural_height() const {
  if (request <= 0) return 0;
  int32_t h = request;
  for (Control *c : cells)
    if (c && min_height_of(c) > h) h = min_height_of(c);
  return h;
}

// ---- construction ----

SheetGrid::SheetGrid(Control *parent) : Control(parent) {
  focusable_ = 1;
  // The record points back to its grid, so that a book that looks up the record can reach the
  // page.
  page_.grid = this;
  set_style(0);
}

SheetGrid::~SheetGrid() {
  // Labels may outlive the rows, so their back pointers are cleared before the rows and columns
  // go. The loop does not delete the cell controls themselves.
  for (GridRow *r : rows_) {
    for (Control *c : r->cells)
      if (LabelBox *l = as_label(c)) {
        l->row_ = nullptr;
        l->column_ = nullptr;
        l->grid_ = nullptr;
      }
    delete r;
  }
  rows_.clear();
  for (GridColumn *c : columns_) delete c;
  columns_.clear();
  delete vbar_;
  delete hbar_;
}

void SheetGrid::set_style(int32_t s) {
  style_ = s;
  // Style 4 allows no resizing, style 2 only columns and style 3 only rows; other values allow
  // both.
  columns_resizable_ = s == 0 || s == 1 || s == 2 || s > 4 || s < 0;
  rows_resizable_ = s == 0 || s == 1 || s == 3 || s > 4 || s < 0;
}

GridColumn *SheetGrid::add_column(int32_t width) {
  GridColumn *c = new GridColumn;
  c->request = c->actual = width;
  columns_.push_back(c);
  return c;
}

GridRow *SheetGrid::add_row() {
  GridRow *r = new GridRow;
  r->request = r->actual = default_row_height;
  rows_.push_back(r);
  return r;
}

GridRow *SheetGrid::add_row_with_height(int32_t h) {
  GridRow *r = add_row();
  r->request = r->actual = h;
  return r;
}

GridRow *SheetGrid::insert_row(int32_t index) {
  // An index outside the rows, including one equal to the count, appends instead.
  if (index < 0 || index >= row_count()) return add_row();
  GridRow *r = new GridRow;
  r->request = r->actual = default_row_height;
  rows_.insert(rows_.begin() + index, r);
  // Keeps the current row on the same row object: with row 3 current, an insert at 2 makes it 4.
  if (current_row_ >= index) ++current_row_;
  return r;
}

void SheetGrid::remove_row(int32_t index) {
  GridRow *r = row(index);
  if (!r) return;
  // The cells are detached while the row still exists, because unlink_cell() follows the label's
  // row pointer. It writes nulls into this same vector but does not resize it, so the loop stays
  // valid.
  for (Control *c : r->cells)
    if (c) {
      c->set_hidden(1);
      unlink_cell(c);
    }
  rows_.erase(rows_.begin() + index);
  delete r;
  // The current row follows its row; a removed current row leaves none.
  if (current_row_ == index) {
    current_row_ = -1;
    current_column_ = -1;
  } else if (current_row_ > index) {
    --current_row_;
  }
  // Removing rows can leave the scroll position past the last row.
  if (first_row_ >= row_count()) first_row_ = first_body_row();
}

// Callers pass on the -1 of a failed search and rely on getting null back.
GridRow *SheetGrid::row(int32_t i) const {
  return i >= 0 && i < row_count() ? rows_[size_t(i)] : nullptr;
}

GridColumn *SheetGrid::column(int32_t i) const {
  return i >= 0 && i < column_count() ? columns_[size_t(i)] : nullptr;
}

Control *SheetGrid::cell(int32_t r, int32_t c) const {
  GridRow *gr = row(r);
  return gr && column(c) ? gr->cell(c) : nullptr;
}

int32_t SheetGrid::row_index(const GridRow *r) const {
  for (int32_t i = 0; i < row_count(); ++i)
    if (rows_[size_t(i)] == r) return i;
  return -1;
}

int32_t SheetGrid::column_index(const GridColumn *c) const {
  for (int32_t i = 0; i < column_count(); ++i)
    if (columns_[size_t(i)] == c) return i;
  return -1;
}

// ---- cells ----

void SheetGrid::unlink_cell(Control *control) {
  // A control that leaves must not remain an end of the selection range, since later calls follow
  // both pointers.
  if (anchor_ == control) anchor_ = nullptr;
  if (end_ == control) end_ = nullptr;
  // A label knows its row, so only that row is searched; another kind of control has no such link,
  // so the search covers all rows.
  if (LabelBox *l = as_label(control)) {
    if (GridRow *r = l->row_) {
      for (Control *&c : r->cells)
        if (c == control) c = nullptr;
    }
    l->row_ = nullptr;
    l->column_ = nullptr;
    l->grid_ = nullptr;
  } else {
    for (GridRow *r : rows_)
      for (Control *&c : r->cells)
        if (c == control) c = nullptr;
  }
}

void SheetGrid::forget_control(Control *control) { unlink_cell(control); }

Control *SheetGrid::set_cell(int32_t r, int32_t c, Control *control) {
  // Placing a control just below the last row appends a row, flagged so that clear_all_cells()
  // takes it away again. An index further down creates nothing.
  if (r == row_count() && r >= 0 && control) add_row()->auto_created = 1;
  GridRow *gr = row(r);
  GridColumn *gc = column(c);
  if (!gr || !gc) return nullptr;
  // A null control turns the call into a query for the present occupant.
  if (!control) return gr->cell(c);
  Control *old = gr->cell(c);
  if (old == control) return control;
  // A label that moves must leave its old slot first, or two slots would point at it.
  if (LabelBox *l = as_label(control))
    if (l->grid_) l->grid_->unlink_cell(control);
  // The newcomer takes over the old control's rectangle. The old one is hidden and unlinked but
  // not deleted, so its owner still has to deal with it.
  if (old) {
    old->set_hidden(1);
    control->set_rect(old->rect());
    unlink_cell(old);
  }
  // Grows with two spare slots: column 4 in a shorter row makes 7 slots, so columns 5 and 6 need
  // no further growth.
  if (int32_t(gr->cells.size()) <= c) gr->cells.resize(size_t(c) + 3, nullptr);
  gr->cells[size_t(c)] = control;
  if (LabelBox *l = as_label(control)) {
    l->row_ = gr;
    l->column_ = gc;
    l->grid_ = this;
  }
  if (control->parent() != this) control->set_parent(this);
  // Sent last, so that a label handling it finds its row, column, grid and parent already set.
  control->send_event(EV_CELL_PLACED, 0, 0);
  return control;
}

Control *SheetGrid::clear_cell(int32_t r, int32_t c) {
  Control *control = cell(r, c);
  if (!control) return nullptr;
  // Sent before the unlinking, so that a label can still tell which cell it is leaving.
  control->send_event(EV_CELL_CLEARED, 0, 0);
  control->set_hidden(1);
  unlink_cell(control);
  return control;
}

void SheetGrid::clear_all_cells() {
  for (int32_t r = first_body_row(); r < row_count(); ++r)
    for (int32_t c = 0; c < column_count(); ++c) clear_cell(r, c);
  // Runs from the bottom up because remove_row() shifts the later rows down by one index.
  for (int32_t r = row_count() - 1; r >= first_body_row(); --r)
    if (rows_[size_t(r)]->auto_created) remove_row(r);
  refresh();
}

bool SheetGrid::is_cell_selectable(Control *cell) {
  LabelBox *l = as_label(cell);
  return l && l->is_selectable();
}

bool SheetGrid::set_cell_highlighted(Control *cell, uint8_t flag) {
  LabelBox *l = as_label(cell);
  return l ? l->set_highlighted(flag) : false;
}

bool SheetGrid::highlight_all(uint8_t flag) {
  bool changed = false;
  for (GridRow *r : rows_) changed |= r->set_highlight(flag);
  return changed;
}

void SheetGrid::refresh() {
  // Makes a later partial layout_from() start at row 0, since sizes above its starting row may
  // have changed.
  layout_pending_ = 1;
  mark_for_redraw();
  invalidate();
}

// ---- sizes ----

int32_t SheetGrid::title_height() const {
  return has_title_row && row_count() > 0 ? rows_[0]->natural_height() : 0;
}

// Works in two passes. The loops here limit each row and column on its own to the content area;
// fit_columns() and fit_rows() then share that area out, starting from the scroll position.
void SheetGrid::fit_sizes() {
  const int32_t cw = content_.width(), ch = content_.height();
  // Scrolling back uncovers a column or row that was squeezed to 0, so its mode starts again as
  // natural.
  if (first_column_ < previous_first_column_)
    if (GridColumn *c = column(first_column_)) c->mode = GRID_SIZE_NATURAL;
  if (first_row_ < previous_first_row_)
    if (GridRow *r = row(first_row_)) r->mode = GRID_SIZE_NATURAL;
  previous_first_column_ = first_column_;
  previous_first_row_ = first_row_;
  for (int32_t i = 0; i < column_count(); ++i) {
    GridColumn *c = columns_[size_t(i)];
    if (i < first_column_) {
      c->actual = 0;
      c->mode = GRID_SIZE_SQUEEZED;
    } else if (c->mode == GRID_SIZE_SQUEEZED || c->request > cw) {
      // Tries the full request again. With content 200 wide, a request of 260 gives 200 and stays
      // squeezed, while one of 80 gives 80 and becomes natural.
      c->actual = c->request < cw ? c->request : cw;
      c->mode = c->actual < c->request ? GRID_SIZE_SQUEEZED : GRID_SIZE_NATURAL;
    } else {
      c->actual = c->request;
      if (c->mode != GRID_SIZE_FIXED) c->mode = GRID_SIZE_NATURAL;
    }
  }
  for (int32_t i = 0; i < row_count(); ++i) {
    GridRow *r = rows_[size_t(i)];
    const int32_t natural = r->natural_height();
    // A body row raised above its request by a label drops a fixed mode here and takes the
    // squeezed branch below.
    if (natural > r->request && r->request > 0) r->mode = GRID_SIZE_SQUEEZED;
    // Tested before first_row_, so the title row keeps its height at any scroll position.
    if (i == 0 && has_title_row) {
      r->actual = natural;
    } else if (i < first_row_) {
      r->actual = 0;
      r->mode = GRID_SIZE_SQUEEZED;
    } else if (r->mode == GRID_SIZE_SQUEEZED || natural > ch) {
      r->actual = natural < ch ? natural : ch;
      r->mode = r->actual < natural ? GRID_SIZE_SQUEEZED : GRID_SIZE_NATURAL;
    } else {
      r->actual = natural;
      if (r->mode != GRID_SIZE_FIXED) r->mode = GRID_SIZE_NATURAL;
    }
  }
  fit_columns();
  fit_rows();
}

// Hands out width from left to right. With content 200 wide, three columns of 80 get 80, 80 and
// 40; with only two, the last is stretched to 120.
void SheetGrid::fit_columns() {
  const int32_t cw = content_.width();
  int32_t x = 0;
  GridColumn *last = nullptr;
  for (int32_t i = first_column_; i < column_count(); ++i) {
    GridColumn *c = columns_[size_t(i)];
    last = c;
    // The column being resized keeps the width just chosen for it, even where that runs past the
    // right edge.
    if (i == resized_column_) {
      x += c->actual;
      continue;
    }
    if (x >= cw) {
      c->actual = 0;
      c->mode = GRID_SIZE_SQUEEZED;
      continue;
    }
    if (c->mode == GRID_SIZE_SQUEEZED && x + c->request <= cw) {
      c->actual = c->request;
      c->mode = GRID_SIZE_NATURAL;
    }
    if (x + c->actual > cw) {
      c->actual = cw - x;
      c->mode = GRID_SIZE_SQUEEZED;
    }
    x += c->actual;
  }
  // Spare width goes to the last column through actual alone. Its request is untouched, so the
  // next fit starts from the requested width again.
  if (last && x < cw && last->actual > 0) {
    last->actual += cw - x;
    last->mode = GRID_SIZE_SQUEEZED;
  }
}

void SheetGrid::fit_rows() {
  const int32_t bottom = content_.height();
  // The title takes its share first. With content 100 high, a title of 20 and body rows of 30, the
  // rows get 30, 30, 20 and then 0.
  int32_t y = title_height();
  for (int32_t i = first_row_ > first_body_row() ? first_row_ : first_body_row(); i < row_count();
       ++i) {
    GridRow *r = rows_[size_t(i)];
    if (y >= bottom) {
      r->actual = 0;
      r->mode = GRID_SIZE_SQUEEZED;
      continue;
    }
    const int32_t natural = r->natural_height();
    if (r->mode == GRID_SIZE_SQUEEZED && y + natural <= bottom) {
      r->actual = natural;
      r->mode = GRID_SIZE_NATURAL;
    }
    if (y + r->actual > bottom) {
      r->actual = bottom - y;
      r->mode = GRID_SIZE_SQUEEZED;
    }
    y += r->actual;
  }
}

// ---- scroll bars ----

int32_t SheetGrid::visible_rows_height() const {
  int32_t h = 0;
  for (GridRow *r : rows_) {
    // A row too low for one of its labels counts as 0, in step with layout_row(), which hides such
    // a label.
    bool fits = r->actual > 0;
    for (Control *c : r->cells)
      if (c && min_height_of(c) > r->actual) fits = false;
    if (fits) h += r->actual;
  }
  return h;
}

bool SheetGrid::update_scroll_bars() {
  const int32_t w = rect_.width(), h = rect_.height();
  int32_t total_h = 0, total_w = 0;
  for (int32_t i = first_body_row(); i < row_count(); ++i)
    total_h += rows_[size_t(i)]->natural_height();
  for (GridColumn *c : columns_) total_w += c->request;
  // Both tests measure against the whole control and not content_, so the arrival of one bar does
  // not change the answer for the other.
  const bool need_v = vertical_bar_allowed && total_h > h - title_height();
  const bool need_h = horizontal_bar_allowed && total_w > w;
  bool changed = false;
  if (need_v && !vbar_) {
    vbar_ = new ScrollBar(this);
    vbar_->set_vertical(true);
    changed = true;
  } else if (!need_v && vbar_) {
    delete vbar_;
    vbar_ = nullptr;
    // With the bar gone there is no way to scroll back by it, so the position returns to the first
    // body row.
    first_row_ = first_body_row();
    changed = true;
  }
  if (need_h && !hbar_) {
    hbar_ = new ScrollBar(this);
    changed = true;
  } else if (!need_h && hbar_) {
    delete hbar_;
    hbar_ = nullptr;
    first_column_ = 0;
    changed = true;
  }
  // Bars that were just created need a place, and content_ must match the bars that now exist.
  place_scroll_bars();
  if (vbar_) {
    vbar_->set_range(0, total_h);
    vbar_->set_page(visible_rows_height() - title_height());
    int32_t offset = 0;
    for (int32_t i = first_body_row(); i < first_row_ && i < row_count(); ++i)
      offset += rows_[size_t(i)]->natural_height();
    GridRow *fr = row(first_row_);
    const int32_t pos = vbar_->position();
    // The bar may rest anywhere inside the first visible row. If that row spans 40 to 59, position
    // 47 is left alone, while 60 is set back to 40.
    if (pos < offset || (fr && pos >= offset + fr->natural_height())) vbar_->set_position(offset);
  }
  if (hbar_) {
    int32_t page = 0;
    for (GridColumn *c : columns_) page += c->actual;
    hbar_->set_range(0, total_w);
    hbar_->set_page(page);
    int32_t offset = 0;
    for (int32_t i = 0; i < first_column_ && i < column_count(); ++i)
      offset += columns_[size_t(i)]->request;
    GridColumn *fc = column(first_column_);
    const int32_t pos = hbar_->position();
    if (pos < offset || (fc && pos >= offset + fc->request)) hbar_->set_position(offset);
  }
  return changed;
}

void SheetGrid::place_scroll_bars() {
  const int32_t w = rect_.width(), h = rect_.height();
  content_ = Rect(0, 0, w - 1, h - 1);
  if (vbar_) {
    // Right and bottom edges are inclusive: at a width of 200 the bar covers 183 to 199 and the
    // content ends at 182. The bar also stops short of the corner when there is a horizontal bar.
    vbar_->set_rect(Rect(w - kBarSize, 0, w - 1, hbar_ ? h - 1 - kBarSize : h - 1));
    content_.right = w - kBarSize - 1;
    GridRow *fr = row(first_row_);
    vbar_->step = fr && fr->actual > 0 ? fr->actual : default_row_height;
  }
  if (hbar_) {
    hbar_->set_rect(Rect(0, h - kBarSize, vbar_ ? w - kBarSize - 1 : w - 1, h - 1));
    content_.bottom = h - kBarSize - 1;
    GridColumn *fc = column(first_column_);
    hbar_->step = fc && fc->actual > 0 ? fc->actual : 100;
  }
}

// Sizes depend on the area the bars leave, and the bars depend on the fitted sizes. So sizes are
// fitted once with the present bars, and again only if a bar came or went; the pending flag then
// makes layout_from() cover every row.
void SheetGrid::update_layout() {
  place_scroll_bars();
  fit_sizes();
  if (update_scroll_bars()) {
    fit_sizes();
    layout_pending_ = 1;
  }
}

// ---- layout ----

int32_t SheetGrid::row_top(int32_t index) const {
  int32_t y = 0;
  for (int32_t i = 0; i < index && i < row_count(); ++i) y += rows_[size_t(i)]->actual;
  return y;
}

int32_t SheetGrid::column_left(int32_t index) const {
  int32_t x = 0;
  for (int32_t i = 0; i < index && i < column_count(); ++i) x += columns_[size_t(i)]->actual;
  return x;
}

void SheetGrid::layout_row_at(int32_t index) { layout_row(index); }
void SheetGrid::layout_row_object(GridRow *r) { layout_row(row_index(r)); }
void SheetGrid::layout_header() {}

void SheetGrid::layout_row(int32_t index) {
  GridRow *r = row(index);
  if (!r) return;
  const int32_t y = row_top(index), h = r->actual;
  const bool title = has_title_row && index == 0;
  int32_t x = 0;
  for (int32_t c = 0; c < column_count(); ++c) {
    const int32_t w = columns_[size_t(c)]->actual;
    Control *control = r->cell(c);
    // Boxes and borders are drawn only during a paint; the placing and hiding of controls below
    // happens outside one as well.
    if (painting_ && w > 0 && h > 0) {
      if (title) draw_box(Rect(x, y, x + w - 1, y + h - 1), title_fill_colour);
      if (style_ == 0) draw_border(Rect(x, y, x + w - 1, y + h - 1), 1);
    }
    if (control) {
      if (LabelBox *l = as_label(control)) {
        l->fill_colour = title ? title_fill_colour : background_colour;
        l->highlight_colour = title ? title_fill_colour : highlight_colour;
        l->second_text_colour = text_colour;
        if (title) l->text_colour = title_text_colour;
        l->frame_style = style_;
      }
      // A control whose cell is smaller than its minimum is hidden whole instead of being cut off.
      // During a paint the background then fills the body cell it leaves empty.
      if (w <= 0 || h <= 0 || w < min_width_of(control) || h < min_height_of(control)) {
        if (!control->is_hidden()) control->set_hidden(1);
        if (painting_ && w > 0 && h > 0 && !title)
          draw_box(Rect(x, y, x + w - 1, y + h - 1), background_colour);
      } else {
        Rect cr;
        // The style decides how much room is left for lines. In style 0, a cell at x 10 with width
        // 50 places its control from 11 to 58; in style 3, one at y 20 with height 17 gives 22 to
        // 34.
        switch (style_) {
          case 0:
            cr = Rect(x + 1, y + 1, x + w - 2, y + h - 2);
            break;
          case 2:
            cr = Rect(x + 1, y, x + w - 2, y + h - 1);
            break;
          case 3:
            cr = Rect(x, y + 2, x + w - 1, y + h - 3);
            break;
          default:
            cr = Rect(x, y, x + w - 1, y + h - 1);
            break;
        }
        if (!(cr == control->rect())) control->set_rect(cr);
        if (control->is_hidden()) control->set_hidden(0);
        control->mark_for_redraw();
      }
    }
    x += w;
  }
}

void SheetGrid::draw_empty_area(int32_t y) {
  if (!painting_) return;
  const int32_t bottom = content_.bottom;
  if (y > bottom) return;
  if (style_ == 0) {
    // Continues the grid below the last row in strips of the default height, the last one cut at
    // the bottom. From 60 to 99 with a height of 17, the strips are 60 to 76, 77 to 93 and 94 to
    // 99.
    for (int32_t top = y; top <= bottom; top += default_row_height) {
      int32_t x = 0;
      const int32_t b =
          top + default_row_height - 1 < bottom ? top + default_row_height - 1 : bottom;
      for (GridColumn *c : columns_) {
        if (c->actual > 0) {
          draw_box(Rect(x, top, x + c->actual - 1, b), background_colour);
          draw_border(Rect(x, top, x + c->actual - 1, b), 1);
        }
        x += c->actual;
      }
    }
  } else if (style_ == 2) {
    // Style 2 gets one tall box per column down to the bottom, without row strips.
    int32_t x = 0;
    for (GridColumn *c : columns_) {
      if (c->actual > 0) {
        draw_box(Rect(x, y, x + c->actual - 1, bottom), background_colour);
        draw_border(Rect(x, y, x + c->actual - 1, bottom), 1);
      }
      x += c->actual;
    }
  } else if (style_ == 4) {
    draw_box(Rect(0, y, content_.right, bottom), background_colour);
  }
}

void SheetGrid::draw_column_drag_line() {
  const int32_t x = drag_line_.x;
  if (x <= content_.left || x >= content_.right) return;
  // Setting every second pixel gives a dotted line.
  for (int32_t y = 0; y < rect_.height(); y += 2) draw_rgb_pixel(Point{x, y}, 0);
}

void SheetGrid::draw_row_drag_line() {
  const int32_t y = drag_line_.y;
  if (y <= content_.top || y >= content_.bottom) return;
  const int32_t width = column_left(column_count());
  for (int32_t x = 0; x < width; x += 2) draw_rgb_pixel(Point{x, y}, 0);
}

void SheetGrid::layout_from(int32_t index) {
  update_layout();
  // Starting further down is valid only while the rows above are unchanged; a pending layout or a
  // paint needs all rows.
  if (layout_pending_ || painting_) index = 0;
  for (ScrollBar *bar : {vbar_, hbar_})
    if (bar) {
      bar->mark_for_redraw();
      // Within a paint this is skipped, as it would only ask for another one.
      if (!painting_) bar->invalidate();
    }
  // Read after update_layout(), which may have changed the heights above index.
  int32_t y = row_top(index);
  for (int32_t i = index; i < row_count(); ++i) {
    layout_row(i);
    y += rows_[size_t(i)]->actual;
  }
  draw_empty_area(y);
  // Drag lines come after the cell boxes, which would otherwise be drawn over them.
  if (painting_ && dragging_ && drag_kind_ == 0) draw_column_drag_line();
  if (painting_ && dragging_ && drag_kind_ == 1) draw_row_drag_line();
  layout_pending_ = 0;
  if (!painting_) {
    mark_for_redraw();
    invalidate();
  }
}

void SheetGrid::paint() {
  painting_ = 1;
  draw_box(Rect(0, 0, rect_.width() - 1, rect_.height() - 1), background_colour);
  layout_pending_ = 0;
  layout_from(0);
  painting_ = 0;
}

void SheetGrid::resized() {
  update_layout();
  refresh();
}

// ---- scrolling ----

void SheetGrid::rows_scrolled() {
  if (!vbar_) return;
  const int32_t pos = vbar_->position();
  int32_t first = first_body_row(), sum = 0;
  // Finds the row that contains the bar's position: with body rows of 20 and position 45, the sums
  // 20, 40 and 60 pick the third one.
  for (int32_t i = first_body_row(); i < row_count(); ++i) {
    sum += rows_[size_t(i)]->natural_height();
    if (sum > pos) {
      first = i;
      break;
    }
  }
  if (first == first_row_) return;
  const int32_t old = first_row_;
  first_row_ = first;
  // Body rows above the smaller index have height 0 both before and after the scroll, so the
  // layout can start there.
  layout_from(old < first ? old : first);
}

void SheetGrid::columns_scrolled() {
  if (!hbar_) return;
  const int32_t pos = hbar_->position();
  int32_t first = 0, sum = 0;
  for (int32_t i = 0; i < column_count(); ++i) {
    sum += columns_[size_t(i)]->request;
    if (sum > pos) {
      first = i;
      break;
    }
  }
  if (first == first_column_) return;
  first_column_ = first;
  // A new first column shifts the cells of every row, so no row can be skipped.
  layout_from(0);
}

bool SheetGrid::cell_visible(Control *c) const {
  LabelBox *l = as_label(c);
  if (!l || !l->row_ || !l->column_) return false;
  // Judges by the fitted sizes, which are 0 for columns and body rows scrolled away. After a
  // change of scroll position, update_layout() must run before this is asked.
  return l->row_->actual > 0 && l->row_->actual >= l->minimum_height && l->column_->actual > 0 &&
         l->column_->actual >= l->minimum_width;
}

bool SheetGrid::scroll_to_cell(Control *c) {
  LabelBox *l = as_label(c);
  if (!l || l->grid_ != this) return false;
  if (cell_visible(c)) return true;
  const int32_t saved_row = first_row_, saved_column = first_column_;
  const int32_t r = row_index(l->row_), col = column_index(l->column_);
  const bool row_short = l->row_->actual < l->minimum_height || l->row_->actual <= 0;
  // Moves one row or column at a time towards the cell and refits after each step, since only the
  // fitted sizes tell whether it shows. The guard bounds the number of steps.
  for (int32_t guard = row_count() + column_count(); guard > 0 && !cell_visible(c); --guard) {
    if (vbar_ && row_short) {
      const int32_t next = first_row_ < r ? first_row_ + 1 : first_row_ - 1;
      if (next < first_body_row() || next >= row_count() || first_row_ == r) break;
      first_row_ = next;
    } else if (hbar_) {
      const int32_t next = first_column_ < col ? first_column_ + 1 : first_column_ - 1;
      if (next < 0 || next >= column_count() || first_column_ == col) break;
      first_column_ = next;
    } else {
      break;
    }
    update_layout();
  }
  if (cell_visible(c)) {
    layout_from(0);
    return true;
  }
  // The cell could not be brought into view, so the old position is restored and the sizes are
  // fitted to it again.
  first_row_ = saved_row;
  first_column_ = saved_column;
  update_layout();
  return false;
}

// ---- selection ----

void SheetGrid::anchor(Control *c) {
  int32_t q = 0;
  if (multi_select) qualifiers(&q);
  // With QUALIFIER_2 the anchor stays and only the far end of the range moves; otherwise c becomes
  // both ends.
  if (multi_select && (q & QUALIFIER_2) && anchor_) {
    end_ = c;
  } else {
    // In a multi-select grid QUALIFIER_1 keeps the other highlights, so single cells can be added.
    if (clear_on_select && !(multi_select && (q & QUALIFIER_1))) highlight_all(0);
    anchor_ = end_ = c;
  }
  LabelBox *a = as_label(anchor_);
  // When c is the new anchor this toggles it. After the clearing above it comes on; with the
  // highlights kept, pressing a highlighted cell turns it off.
  if (c && is_cell_selectable(c)) set_cell_highlighted(c, a && a->is_highlighted() ? 0 : 1);
}

void SheetGrid::select(Control *c) {
  end_ = c;
  if (c && is_cell_selectable(c)) set_cell_highlighted(c, 1);
}

// Gives column 0 of each row between the anchor and end_ the anchor's own state, so a range begun
// on a cell just switched off switches the others off too. An anchor in row 5 and an end in row 2
// are swapped to cover rows 2 to 5. The argument is not read: end_ must be set beforehand.
void SheetGrid::select_range(Control *) {
  LabelBox *a = as_label(anchor_), *e = as_label(end_);
  if (!a || !e || !a->row_ || !e->row_) return;
  int32_t from = row_index(a->row_), to = row_index(e->row_);
  if (from == to) return;
  if (from > to) std::swap(from, to);
  const uint8_t flag = a->is_highlighted() ? 1 : 0;
  for (int32_t r = from; r <= to; ++r) {
    Control *c = cell(r, 0);
    if (c && is_cell_selectable(c)) set_cell_highlighted(c, flag);
  }
}

void SheetGrid::set_current(int32_t r) {
  if ((has_title_row && r == 0) || r == current_row_ || !row(r)) return;
  // The dots mark the row through its cell in column 0, whichever column was hit. With no current
  // row, cell() gets -1 and returns null.
  if (LabelBox *old = as_label(cell(current_row_, 0))) {
    old->focus_dots = 0;
    old->refresh();
  }
  if (LabelBox *now = as_label(cell(r, 0))) {
    now->focus_dots = 1;
    now->refresh();
  }
  current_row_ = r;
  current_column_ = 0;
}

// ---- mouse ----

int32_t SheetGrid::row_at(int32_t y) const {
  int32_t top = 0;
  for (int32_t i = 0; i < row_count(); ++i) {
    const int32_t h = rows_[size_t(i)]->actual;
    // Rows fitted to 0 cannot be hit, nor can a point below the content area, such as one on the
    // horizontal bar.
    if (h > 0 && y >= top && y < top + h && y <= content_.bottom) return i;
    top += h;
  }
  return -1;
}

int32_t SheetGrid::column_at(int32_t x) const {
  int32_t left = 0;
  for (int32_t i = 0; i < column_count(); ++i) {
    const int32_t w = columns_[size_t(i)]->actual;
    if (w > 0 && x >= left && x < left + w && x <= content_.right) return i;
    left += w;
  }
  return -1;
}

void SheetGrid::press(const Point &p) {
  dragging_ = 1;
  // The drag kind is 0 for a column separator, 1 for a row separator and 2 for selecting cells,
  // which is the default until a separator is hit.
  drag_kind_ = 2;
  resized_column_ = -1;
  bool on_separator = false;
  if (columns_resizable_) {
    int32_t x = 0;
    for (GridColumn *c : columns_) {
      x += c->actual;
      // A separator reacts from two pixels before the column's end to one after it: with columns
      // of 50 and 30, the second answers to 78 through 81.
      if (c->actual > 0 && p.x >= x - 2 && p.x <= x + 1 && x <= content_.right) {
        drag_kind_ = 0;
        pressed_at_ = p.x;
        drag_line_ = p;
        on_separator = true;
        break;
      }
    }
  }
  // Where a column and a row separator cross, the column one wins.
  if (!on_separator && rows_resizable_) {
    int32_t y = 0;
    for (GridRow *r : rows_) {
      y += r->actual;
      if (r->actual > 0 && p.y >= y - 1 && p.y <= y + 1 && y <= content_.bottom) {
        drag_kind_ = 1;
        pressed_at_ = p.y;
        drag_line_ = p;
        on_separator = true;
        break;
      }
    }
  }
  if (!on_separator) {
    const int32_t r = row_at(p.y), c = column_at(p.x);
    // A press outside the cells gives an index of -1, which cell() answers with null.
    Control *hit = cell(r, c);
    if (hit) {
      anchor(hit);
      set_current(r);
    }
  }
  last_scroll_y_ = p.y;
  set_capture(this);
}

void SheetGrid::drag(const Point &p) {
  if (!dragging_) return;
  if (drag_kind_ == 0 || drag_kind_ == 1) {
    // Only the line follows the pointer here; the size itself changes in release().
    drag_line_ = p;
    mark_for_redraw();
    invalidate();
    return;
  }
  if (!multi_select) return;
  const int32_t r = row_at(p.y), c = column_at(p.x);
  if (Control *hit = cell(r, c)) {
    set_current(r);
    scroll_to_cell(hit);
    // Must precede select_range(), which takes the far end from end_.
    select(hit);
    select_range(hit);
    return;
  }
  // Below or above the grid, one step is scrolled each time the pointer gets more than 10 pixels
  // past the last mark. With the mark at 200, a y of 211 scrolls and becomes the new mark.
  if (vbar_ && p.y > content_.bottom && p.y > last_scroll_y_ + 10) {
    vbar_->scroll_by(vbar_->step);
    last_scroll_y_ = p.y;
  } else if (vbar_ && p.y < 0 && p.y < last_scroll_y_ - 10) {
    vbar_->scroll_by(-vbar_->step);
    last_scroll_y_ = p.y;
  }
}

void SheetGrid::resize_column(int32_t from, int32_t to) {
  // Looks 2 pixels back, so that a press on either side of the line finds the column to its left:
  // for a line at 80, presses at 78 and 81 look up 76 and 79.
  const int32_t i = column_at(from - 2);
  GridColumn *c = column(i);
  if (!c) return;
  int32_t w = c->actual + (to - from);
  if (w > content_.width() - 1) w = content_.width() - 1;
  // Applied last, so the minimum wins over the maximum. A column of 60 dragged from 100 to 50
  // comes to 10 and is raised to 14.
  if (w < 14) w = 14;
  c->request = c->actual = w;
  c->mode = GRID_SIZE_FIXED;
  // Set only around this call, so that fit_columns() leaves the new width alone.
  resized_column_ = i;
  fit_columns();
  resized_column_ = -1;
}

void SheetGrid::resize_row(int32_t from, int32_t to) {
  GridRow *r = row(row_at(from - 2));
  if (!r) return;
  int32_t h = r->actual + (to - from);
  if (h > content_.height()) h = content_.height();
  if (h < 17) h = 17;
  // The request takes the new height as well, because fit_sizes() starts from it and would
  // otherwise undo the change.
  r->request = r->actual = h;
  r->mode = GRID_SIZE_FIXED;
  fit_rows();
}

void SheetGrid::release(const Point &p) {
  // Comes before the test, so capture is given up even when no drag is under way.
  release_capture(this);
  if (!dragging_) return;
  if (drag_kind_ == 0) {
    // A press and release at the same place is not a resize, so the column keeps its width and
    // mode.
    if (p.x != pressed_at_) {
      resize_column(pressed_at_, p.x);
      refresh();
      if (Control *parent_control = parent()) {
        parent_control->mark_for_redraw();
        parent_control->invalidate();
      }
    }
  } else if (drag_kind_ == 1) {
    if (p.y != pressed_at_) {
      resize_row(pressed_at_, p.y);
      refresh();
    }
  } else {
    // Completes the range from the ends set by press() and drag(). The notice goes out even if the
    // button came up outside the cells.
    if (Control *hit = cell(row_at(p.y), column_at(p.x))) select_range(hit);
    if (listener_)
      listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this), NOTIFY_SELECTION_CHANGED);
  }
  dragging_ = 0;
  drag_kind_ = 2;
}

void SheetGrid::press_both(const Point &p) {
  const int32_t r = row_at(p.y);
  // Covers both a miss, where row_at() gives -1, and rows above the body.
  if (r < first_body_row() || r < 0) return;
  set_current(r);
  LabelBox *l = as_label(cell(r, column_at(p.x)));
  PopupList *popup = l ? l->attached_popup() : nullptr;
  if (!popup) return;
  popup->set_parent(this);
  popup->set_rect(Rect(p.x, p.y, p.x, p.y));
  clear_focus();
  popup->set_hidden(0);
  popup->set_focus();
  // The popup takes focus and capture from the grid, so mouse input goes to it while it is open.
  set_capture(popup);
}

// ---- keys ----

void SheetGrid::step_current(int32_t direction) {
  int32_t q = 0;
  qualifiers(&q);
  // Without a current row (none chosen yet, or its row was removed) the
  // walk starts outside the rows.
  int32_t from = current_row_;
  // With 5 rows of which the first is not a body row, a walk down starts at 0 and lands on 1, and
  // a walk up starts at 5 and lands on 4.
  if (from < first_body_row() || from >= row_count())
    from = direction > 0 ? first_body_row() - 1 : row_count();
  const int32_t column = current_column_ >= 0 ? current_column_ : 0;
  // Empty cells are passed over. If no filled cell is left in that direction, the current row
  // stays as it is.
  for (int32_t r = from + direction; r >= first_body_row() && r < row_count(); r += direction) {
    Control *c = cell(r, column);
    if (!c) continue;
    set_current(r);
    scroll_to_cell(c);
    if (q & QUALIFIER_2) select(c);
    return;
  }
}

int32_t SheetGrid::on_key(int32_t key) {
  if (row_count() <= first_body_row()) return Control::on_key(key);
  switch (key) {
    case ' ': {
      Control *c = current_cell();
      if (!c) return 1;
      int32_t q = 0;
      qualifiers(&q);
      // anchor() toggles the cell and starts a new range. With QUALIFIER_2 the earlier anchor is
      // kept, and select_range() spreads its state as far as this cell.
      if (!(q & QUALIFIER_2)) anchor(c);
      end_ = c;
      select_range(c);
      set_current(current_row_);
      if (listener_)
        listener_->post_event(EV_NOTIFY, reinterpret_cast<EventArg>(this),
                              NOTIFY_SELECTION_CHANGED);
      return 1;
    }
    case KEY_UP:
      step_current(-1);
      return 1;
    case KEY_DOWN:
      step_current(1);
      return 1;
    default:
      return Control::on_key(key);
  }
}

// ---- events ----

int32_t SheetGrid::on_event(uint32_t type, EventArg a, EventArg b) {
  // The base class sees each event first, and a nonzero result from it ends the handling here.
  int32_t result = Control::on_event(type, a, b);
  if (result) return result;
  // Only the mouse cases read through p; for EV_NOTIFY, b is a code and not an address.
  const Point *p = reinterpret_cast<const Point *>(b);
  switch (type) {
    case EV_PAINT:
      paint();
      return 1;
    case EV_RESIZED:
      resized();
      return 1;
    case EV_PRESS_A:
      press(*p);
      return 1;
    case EV_MOUSE_MOVE:
      drag(*p);
      return 1;
    case EV_RELEASE_A:
      release(*p);
      return 1;
    case EV_PRESS_AB:
      press_both(*p);
      return 1;
    case EV_NOTIFY: {
      Control *from = reinterpret_cast<Control *>(a);
      // Either bar may be null, so from is tested first; a null sender would otherwise match a
      // missing bar.
      if (from && (from == vbar_ || from == hbar_)) {
        if (b == NOTIFY_SCROLLED) {
          if (from == vbar_)
            rows_scrolled();
          else
            columns_scrolled();
        }
        // Other notices from the grid's own bars count as handled too.
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}
