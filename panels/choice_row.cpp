/*
 * Ties a popup list to an int. Binding selects the entry whose item data equals the int, and a new
 * choice writes that entry's data back and tells the listener. The remembered index separates a
 * real change from a repeated choice.
 */
#include "panels/choice_row.h"

ChoiceRow::ChoiceRow(Control *parent) : RowControl(parent) {
  minimum_height = 18;
  minimum_width = 80;
  popup_choice_ = new PopupChoice(this);
  popup_choice_->style = 4;
  popup_choice_->set_focusable(1);
}

int32_t ChoiceRow::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_NOTIFY && b == NOTIFY_POPUP_CHOSEN &&
      a == reinterpret_cast<EventArg>(popup_choice_)) {
    on_chosen();
    ++result;
  } else if (type == EV_RESIZED) {
    layout(*reinterpret_cast<const Size *>(a));
    ++result;
  }
  return result;
}

void ChoiceRow::refresh() {
  set_enabled(bound_ ? 1 : 0);
  LabelBox::refresh();
}

void ChoiceRow::layout(const Size &size) { popup_choice_->set_rect(whole_row_rect(size)); }

PopupChoice *ChoiceRow::popup() { return popup_choice_; }

void ChoiceRow::bind(int *variable) {
  bound_ = variable;
  if (!bound_) {
    select_index(-1);
  } else {
    index_ = -1;
    const int32_t count = popup_choice_->item_count();
    int32_t i = 0;
    while (i < count && popup_choice_->item_data(i) != *bound_) ++i;
    // Without a match this is the entry count, which is no valid index, so whichever entry the
    // user then picks counts as a change.
    select_index(i);
  }
  refresh();
}

void ChoiceRow::select_index(int32_t index) {
  popup_choice_->select(index);
  index_ = index;
}

void ChoiceRow::on_chosen() {
  if (!bound_) return;
  const int32_t chosen = popup_choice_->selection();
  if (chosen >= 0 && chosen < popup_choice_->item_count() && chosen != index_) {
    *bound_ = popup_choice_->item_data(chosen);
    index_ = chosen;
    send_value_changed(bound_);
    return;
  }
  // An invalid or repeated choice writes nothing; the popup goes back to the remembered entry.
  popup_choice_->select(index_);
}
