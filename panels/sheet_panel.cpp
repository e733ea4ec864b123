/*
 * Lays out a titled panel with a sheet book above two buttons and answers the events its option
 * sheets have in common. The base Panel sees each event first, and what it leaves is matched
 * against painting, the two buttons and envelope requests. The grid helpers need the grid page,
 * which exists only if the constructor was asked for it.
 */
#include "panels/sheet_panel.h"

#include <cstdint>

#include "foundation/help.h"
#include "panels/about_dialog.h"
#include "panels/envelope_editor_dialog.h"
#include "toolkit/events.h"

namespace {

LabelButton *new_button(Control *parent, const char *text, const Rect &r) {
  LabelButton *b = new LabelButton(parent);
  b->label1.assign(text);
  b->style = 3;
  b->set_rect(r);
  return b;
}

}  // namespace

SheetPanel::SheetPanel(HostGlobalFunc lookup, const char *title, const Rect &rect,
                       int32_t book_margin, bool grid_page)
    : Panel(lookup) {
  set_title(title);
  set_rect(rect);
  const int32_t w = rect.width(), h = rect.height();
  // The buttons mirror each other: at a width of 400, About spans 103 to 178 and Help 222 to 297.
  about_ = new_button(this, "About", Rect(103, h - 24, 178, h - 8));
  help_ = new_button(this, "Help", Rect(w - 178, h - 24, w - 103, h - 8));
  book_ = new SheetBook(this);
  book_->set_rect(Rect(10, 10, w - 20, h - book_margin));
  if (!grid_page) return;
  grid_ = book_->add_grid_page();
  book_->select_page(grid_);
  grid_->add_column(200);
  grid_->add_column(50);
}

SheetPanel::~SheetPanel() = default;

// Needs the grid page, since grid_ is null without it.
void SheetPanel::place(int32_t row, Control *control) {
  // Rows may be filled out of order: the ones above come first.
  while (grid_->row_count() < row) grid_->add_row();
  grid_->set_cell(row, 1, control);
}

void SheetPanel::add_captions(const char *const *texts, int32_t count, bool selectable) {
  for (int32_t i = 0; i < count; ++i) {
    LabelBox *label = new LabelBox(grid_);
    label->set_text(texts[i]);
    if (!selectable) label->set_selectable(0);
    grid_->set_cell(i, 0, label);
    captions_.push_back(label);
  }
  grid_->set_style(2);
}

void SheetPanel::clear_attribute_23() { bring_panel_to_front(host_panel_); }

void SheetPanel::about() {
  show_about_dialog();
  clear_attribute_23();
}

void SheetPanel::help() {
  open_help(nullptr);
  clear_attribute_23();
}

// A null control, a value without an envelope or a cancelled dialog changes nothing. The attribute
// is cleared in those cases too if the flag asks for it.
void SheetPanel::edit_envelope(ValueControl *control) {
  ParamValue *value = control ? control->param_value() : nullptr;
  Envelope *envelope = value ? value->envelope() : nullptr;
  if (envelope && edit_envelope_in_dialog(envelope)) {
    control->refresh();
    invalidate();
  }
  if (envelope_clears_23_) clear_attribute_23();
}

int32_t SheetPanel::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t handled = Panel::on_event(type, a, b);
  if (handled) return handled;
  if (type == EV_PAINT) {
    paint_hook();
    return 1;
  }
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED) {
    Control *sender = reinterpret_cast<Control *>(a);
    if (sender == about_) {
      about();
      return 1;
    }
    if (sender == help_) {
      help();
      return 1;
    }
  }
  // With handles_envelopes_ off the request is reported as unhandled.
  if (type == EV_EDIT_ENVELOPE && a == 1 && handles_envelopes_) {
    edit_envelope(reinterpret_cast<ValueControl *>(b));
    return 1;
  }
  return 0;
}
