/*
 * Draws the header's triangle and keeps a caption control in the grid column to its right. Cell
 * events drive the caption: placing the header puts it into the neighbouring cell, clearing the
 * header empties that cell. The caption is told where the header keeps its pointer, so that slot
 * has to be withdrawn before the caption is deleted or replaced.
 */
#include "panels/group_row.h"

#include <cstring>

#include "toolkit/sheet_grid.h"

namespace {

// A red triangle shaded from a bright edge to a dark one, pointing right
// (collapsed) or down (expanded), on black.
struct GroupIcons {
  uint8_t pixels[2][16 * 16 * 3];
  GroupIcons() {
    std::memset(pixels, 0, sizeof pixels);
    for (int k = 0; k < 2; ++k) {
      // Seven steps lead from the base to the tip, each a pixel shorter at both ends: 13 pixels at
      // step 0, one at step 6. The shade runs from 255 at across 0 down to 87 at across 12, so it
      // fits a byte.
      for (int along = 0; along < 7; ++along) {                     // towards the point
        for (int across = along; across <= 12 - along; ++across) {  // the base's width
          const int shade = 255 - 14 * across;
          const int col = k ? across + 2 : along + 5;
          const int row = k ? along + 5 : across + 2;
          uint8_t *px = pixels[k] + (row * 16 + col) * 3;
          px[0] = uint8_t(shade);
          px[1] = uint8_t(shade / 6);
          px[2] = uint8_t(shade / 8);
        }
      }
    }
  }
};

}  // namespace

const uint8_t *group_icon(bool expanded) {
  static const GroupIcons icons;
  return icons.pixels[expanded ? 1 : 0];
}

GroupRow::GroupRow(Control *parent) : TreeLabel(parent) {
  indent = 16;
  minimum_height = 18;
  minimum_width = 20;
  selectable_ = 0;
}

GroupRow::~GroupRow() {
  RowControl *cell = caption_;
  caption_ = nullptr;
  if (cell) {
    cell->set_owner_slot(nullptr);
    delete cell;
  }
}

void GroupRow::set_caption_cell(RowControl *cell) {
  // The cell that is replaced loses its slot but is not deleted here. Passing the current cell
  // again changes nothing.
  if (caption_ && caption_ != cell) caption_->set_owner_slot(nullptr);
  caption_ = cell;
  if (cell) cell->set_owner_slot(&caption_);
}

int32_t GroupRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_CELL_PLACED) {
    place_caption();
    ++result;
  } else if (type == EV_CELL_CLEARED) {
    remove_caption();
    ++result;
  }
  return result;
}

void GroupRow::draw_triangle(bool expanded) {
  // The icon is centred in the row, one pixel lower when expanded: in a row 18 high its top is at
  // 1 or at 2.
  draw_rgb_image(group_icon(expanded), 16, 16, text_x_offset,
                 (rect_.height() - 16) / 2 + (expanded ? 1 : 0));
}

// The label redraws (its name, its current-row mark) and so does the
// caption beside it.
void GroupRow::refresh() {
  TreeLabel::refresh();
  refresh_caption();
}

void GroupRow::refresh_caption() {
  if (caption_) caption_->refresh();
}

void GroupRow::make_caption_cell() {
  if (caption_) return;
  CaptionCell *cell = new CaptionCell(parent());
  cell->text_colour = PAL_FOCUS_EDGE;
  cell->set_focusable(0);
  cell->set_selectable(0);
  set_caption_cell(cell);
}

void GroupRow::place_caption() {
  SheetGrid *grid = owning_grid();
  if (!grid || !caption_) return;
  grid->set_cell(grid_row(), grid_column() + 1, caption_);
  refresh_caption();
}

void GroupRow::remove_caption() {
  SheetGrid *grid = owning_grid();
  if (!grid) return;
  grid->clear_cell(grid_row(), grid_column() + 1);
}
