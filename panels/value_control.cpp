/*
 * Edits a bound ParamValue through parts that come and go with its source type. attach binds the
 * value and calls rebuild_for_type, which creates or deletes the extra parts and sets the height,
 * and then refresh, which fills the number field or toggle. on_event passes the parts'
 * notifications to handlers that write to the value and, for number, toggle, item and channel
 * changes, call send_value_changed. last_shown_ and field_shown_ remember what was displayed, so
 * refresh can skip an unchanged value and commit can tell typing from a field left alone.
 */
#include "panels/value_control.h"

#include <climits>
#include <cmath>
#include <utility>

#include "foundation/module_entry.h"
#include "panels/number_row.h"

// The order is that of the popup, not of the channel numbers: entry 9 is channel 28. Code
// therefore translates between the two, by item data when an entry is chosen and by a search when
// one is to be selected. The loops over this table use a literal 27, which must follow its size.
const ChannelChoiceEntry kChannelChoices[27] = {
    {"X Position", 0},
    {"Y Position", 1},
    {"Z Position", 2},
    {"Heading Rotation", 3},
    {"Pitch Rotation", 4},
    {"Bank Rotation", 5},
    {"X Scale", 6},
    {"Y Scale", 7},
    {"Z Scale", 8},
    {"X Pivot Point", 28},
    {"Y Pivot Point", 29},
    {"Z Pivot Point", 30},
    {"X World Position", 19},
    {"Y World Position", 20},
    {"Z World Position", 21},
    {"Heading World Rotation", 22},
    {"Pitch World Rotation", 23},
    {"Bank World Rotation", 24},
    {"X World Scale", 25},
    {"Y World Scale", 26},
    {"Z World Scale", 27},
    {"X World Velocity", 9},
    {"Y World Velocity", 10},
    {"Z World Velocity", 11},
    {"X World Angular Velocity", 12},
    {"Y World Angular Velocity", 13},
    {"Z World Angular Velocity", 14},
};

const char *param_source_type_name(int type) {
  switch (type) {
    case PARAM_CONSTANT:
      return "Constant";
    case PARAM_LAYOUT_ITEM:
      return "Layout Item";
    case PARAM_HOST_ENVELOPE:
      return "LW Envelope";
    case PARAM_EQUATION:
      return "Equation";
    case PARAM_ENVELOPE:
      return "Envelope";
    default:
      return "(none)";
  }
}

namespace {

struct TypeEntry {
  const char *text;
  int type;
};
const TypeEntry kTypeChoices[3] = {
    {"Constant", PARAM_CONSTANT}, {"Envelope", PARAM_ENVELOPE}, {"Layout Item", PARAM_LAYOUT_ITEM}};

// Equal, or both not a number.
bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Bit 0 of a value truncated to an integer; a value no int holds counts
// as off.
bool low_bit(double v) {
  // The limits lie one beyond the int range because the cast drops the fraction: 2147483647.5
  // still becomes INT_MAX, while 2147483648.0 is refused. A NaN fails the comparison and is
  // refused too. The test must come before the cast, which is undefined for a value out of range.
  if (!(v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0)) return false;
  return (int(v) & 1) != 0;
}

template <class T>
void delete_part(T *&part) {
  // The member is null before the destructor runs, so anything that looks at it meanwhile finds no
  // part rather than a dying one. A null part is fine, as deleting null does nothing.
  T *p = part;
  part = nullptr;
  delete p;
}

PopupChoice *new_choice(Control *parent, int16_t style) {
  PopupChoice *c = new PopupChoice(parent);
  c->style = style;
  c->set_focusable(1);
  return c;
}

}  // namespace

ValueControl::ValueControl(Control *parent) : RowControl(parent) {
  // The type choice comes first because set_numeric ends in layout, which uses it without a null
  // test.
  type_choice_ = new_choice(this, 4);
  for (int i = 0; i < 3; ++i) {
    type_choice_->add_item(kTypeChoices[i].text);
    type_choice_->set_item_data(i, kTypeChoices[i].type);
  }
  type_choice_->label1.assign("Type");
  set_numeric(true);
  minimum_width = 80;
  minimum_height = 18;
}

// Leaves just one of spinner_ and toggle_ in place, and does not recreate the part if the mode is
// unchanged. field_ comes from the spinner and is set only in numeric mode, which lets refresh and
// commit tell the modes apart.
void ValueControl::set_numeric(bool numeric) {
  if (numeric) {
    delete_part(toggle_);
    if (!spinner_) {
      spinner_ = new SpinnerField(this, "");
      spinner_->set_focusable(0);
      field_ = spinner_->number_field();
      field_->set_focusable(1);
      spinner_->set_rect(Rect(0, 0, 0, 0));
    }
  } else {
    field_ = nullptr;
    delete_part(spinner_);
    if (!toggle_) {
      toggle_ = new LabelButton(this);
      toggle_->set_push_mode(false);
      toggle_->style = 1;
      toggle_->set_focusable(1);
      toggle_->label1.assign("On/Off");
    }
  }
  layout(size());
}

void ValueControl::set_units(const char *text) {
  if (field_) field_->set_units(text);
}

void ValueControl::set_display_units(const char *text) {
  if (field_) field_->set_display_units(text);
}

void ValueControl::set_range(const Range &range) {
  if (!field_) return;
  field_->set_range(range.low, range.high);
  // The ends are read back from the field, so these hold the range as the field took it. refresh
  // needs them later to narrow the value's own limits, since it overwrites the field's range.
  panel_low_ = field_->minimum();
  panel_high_ = field_->maximum();
  panel_clamp_low_ = range.clamp_low;
  panel_clamp_high_ = range.clamp_high;
  uint32_t flags = field_->number_flags() & ~uint32_t(NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX);
  if (range.clamp_low) flags |= NUMBER_CLAMP_MIN;
  if (range.clamp_high) flags |= NUMBER_CLAMP_MAX;
  field_->set_number_flags(flags);
}

void ValueControl::set_drag_steps(double horizontal, double vertical) {
  if (!spinner_) return;
  spinner_->horizontal_step = horizontal;
  spinner_->vertical_step = vertical;
}

Control *ValueControl::get_control() { return spinner_; }

int32_t ValueControl::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = LabelBox::on_event(type, a, b);
  if (type == EV_RESIZED) {
    layout(*reinterpret_cast<const Size *>(a));
    return result + 1;
  }
  if (type != EV_NOTIFY) return result;
  auto from = [a](const Control *c) { return c && a == reinterpret_cast<EventArg>(c); };
  if (from(toggle_) && b == EV_FOCUS_LOST) {
    commit();
    ++result;
  }
  if (from(toggle_) && b == NOTIFY_CLICKED) {
    toggle_clicked();
    ++result;
  }
  if ((from(field_) || from(spinner_)) && b == NOTIFY_NUMBER_CHANGED) {
    commit();
    ++result;
  }
  if (from(field_) && b == NOTIFY_TEXT_ENTER) {
    post_enter();
    ++result;
  }
  if (from(envelope_button_) && b == NOTIFY_CLICKED) {
    request_envelope_edit();
    ++result;
  }
  if (b == NOTIFY_POPUP_CHOSEN) {
    if (from(type_choice_)) {
      type_chosen();
      ++result;
    } else if (from(item_choice_)) {
      item_chosen();
      ++result;
    } else if (from(channel_choice_)) {
      channel_chosen();
      ++result;
    }
  }
  return result;
}

void ValueControl::attach(ParamValue *value) {
  bound_ = value;
  last_shown_ = -1.0;
  show_pending_ = false;
  int32_t index = -1;
  if (bound_) {
    last_shown_ = bound_->value + 1.0;
    show_pending_ = true;
    for (int i = 0; i < 3; ++i)
      if (kTypeChoices[i].type == bound_->source_type()) {
        index = i;
        break;
      }
  }
  type_choice_->select(index);
  rebuild_for_type();
  refresh();
}

// Disables the parts and stops when nothing is bound. Otherwise the three types of the popup each
// delete the parts of the others, create their own where missing, and make the number or toggle
// editable just for a constant. The type is read from the value, so type_chosen has to set it
// before calling.
void ValueControl::rebuild_for_type() {
  const int32_t old_height = minimum_height;
  if (!bound_) {
    type_choice_->set_enabled(0);
    if (toggle_) toggle_->set_enabled(0);
    if (spinner_) spinner_->set_enabled(0);
    return;
  }
  type_choice_->set_enabled(1);
  if (toggle_) toggle_->set_enabled(1);
  if (spinner_) spinner_->set_enabled(1);
  const int type = bound_->source_type();
  type_choice_->label1.assign(param_source_type_name(type));
  if (type == PARAM_CONSTANT) {
    minimum_height = 18;
    delete_part(envelope_button_);
    delete_part(item_choice_);
    delete_part(channel_choice_);
    if (spinner_) spinner_->set_read_only(false);
    if (toggle_) toggle_->set_enabled(1);
    bound_->set_source_type(PARAM_CONSTANT);
  } else if (type == PARAM_ENVELOPE) {
    minimum_height = 36;
    delete_part(item_choice_);
    delete_part(channel_choice_);
    if (!envelope_button_) {
      envelope_button_ = new LabelButton(this);
      envelope_button_->label1.assign("Edit Envelope");
      envelope_button_->style = 2;
      envelope_button_->set_focusable(1);
    }
    if (spinner_) spinner_->set_read_only(true);
    if (toggle_) toggle_->set_enabled(0);
    bound_->set_source_type(PARAM_ENVELOPE);
    if (Envelope *env = bound_->envelope()) {
      EnvelopeKey *key = new EnvelopeKey(env->channel_count > 0 ? env->channel_count : 1);
      key->time = 0.0;
      key->spline = 1;
      key->tension = key->continuity = key->bias = 0.0;
      // The key at time 0 takes the toggle's state as 1 or 0, or without a toggle the bound
      // number.
      key->values[0] = toggle_ ? (toggle_->is_on() ? 1.0 : 0.0) : bound_->value;
      // The envelope owns the key once it accepts it; a refused one is still ours to delete.
      if (!env->insert_key(key)) delete key;
    }
  } else if (type == PARAM_LAYOUT_ITEM) {
    minimum_height = 36;
    delete_part(envelope_button_);
    if (!item_choice_) {
      item_choice_ = new_choice(this, 4);
      fill_item_choice();
    }
    if (!channel_choice_) {
      channel_choice_ = new_choice(this, 4);
      fill_channel_choice();
    }
    bound_->set_source_type(PARAM_LAYOUT_ITEM);
    if (ItemChannelSource *source = bound_->item_source()) {
      // Entry 0 is "(none)", so the name at index 2 is entry 3. A tracked item whose name is not
      // listed stays at 0, and apply_item_choice then clears it from the source. If two items
      // share a name, the first one is selected.
      int32_t position = 0;
      if (source->tracked) {
        for (int32_t i = 0; i < scene_item_names.count(); ++i) {
          ItemNameEntry *entry = static_cast<ItemNameEntry *>(scene_item_names.at(i));
          if (entry && entry->name.compare(source->tracked->name.text()) == 0) {
            position = i + 1;
            break;
          }
        }
      }
      item_choice_->select(position);
      apply_item_choice();
      // A channel missing from the table shows as entry 0, but the source keeps its own number.
      int32_t channel_entry = 0;
      for (int32_t i = 0; i < 27; ++i)
        if (kChannelChoices[i].channel == source->channel) {
          channel_entry = i;
          break;
        }
      channel_choice_->select(channel_entry);
    }
    if (spinner_) spinner_->set_read_only(true);
    if (toggle_) toggle_->set_enabled(0);
  } else {
    return;
  }
  layout(size());
  mark_for_redraw();
  if (minimum_height != old_height && parent()) parent()->mark_for_redraw();
  invalidate();
}

void ValueControl::refresh() {
  if (field_) {
    if (!bound_) {
      field_->set_value(0.0);
      last_shown_ = 0.0;
    } else if (show_pending_ || !same_value(bound_->value, last_shown_)) {
      // What the user types is held to the panel's range and the value's
      // own limits (a bound of these clamps; one of the panel's as the
      // panel asked); the stored value is shown as it is, within its own
      // limits only.
      double low = bound_->minimum, high = bound_->maximum;
      if (low > high) std::swap(low, high);
      uint32_t typing = field_->number_flags() & ~uint32_t(NUMBER_CLAMP_MIN | NUMBER_CLAMP_MAX);
      // With own limits 0 to 1 and a panel range of 0.2 to 5, typing is held to 0.2 to 1: the
      // upper end clamps because it is the value's own, the lower only if the panel asked. A panel
      // range wholly outside, such as 5 to 9, is ignored and leaves 0 to 1.
      double typed_low = low, typed_high = high;
      if (panel_low_ > low && panel_low_ <= high) typed_low = panel_low_;
      if (panel_high_ < high && panel_high_ >= typed_low) typed_high = panel_high_;
      if (typed_low == low || panel_clamp_low_) typing |= NUMBER_CLAMP_MIN;
      if (typed_high == high || panel_clamp_high_) typing |= NUMBER_CLAMP_MAX;
      field_->set_range(typed_low, typed_high);
      field_->set_number_flags(typing);
      double shown = bound_->value;
      if (shown < low) shown = low;
      if (shown > high) shown = high;
      show_stored_number(field_, shown);
      // Read back from the field, because commit compares with what the field reports. For a
      // stored 3 with an upper limit of 1, field_shown_ is 1 and last_shown_ is 3.
      field_shown_ = field_->value();
      last_shown_ = bound_->value;
      show_pending_ = false;
      field_->invalidate();
    }
  } else if (toggle_ && bound_ && (show_pending_ || !same_value(bound_->value, last_shown_))) {
    show_toggle(bound_->value > 0.0);
    last_shown_ = bound_->value;
    show_pending_ = false;
  }
  set_enabled(bound_ ? 1 : 0);
}

void ValueControl::show_toggle(bool on) {
  toggle_->set_on(on);
  toggle_->label1.assign(on ? "On" : "Off");
  toggle_->mark_for_redraw();
  toggle_->invalidate();
}

void ValueControl::commit() {
  if (!bound_) return;
  if (field_) {
    const double shown = field_->value();
    // A field the user left as it was shown stores nothing: a stored value
    // beyond its own limits shows as the limit it takes effect as, and
    // stays as it was stored.
    if (same_value(shown, last_shown_) || same_value(shown, field_shown_)) return;
    bound_->value = shown;
    last_shown_ = field_shown_ = shown;
  } else if (toggle_) {
    bound_->value = toggle_->is_on() ? 1.0 : 0.0;
  } else {
    return;
  }
  send_value_changed(bound_);
}

void ValueControl::toggle_clicked() {
  if (!bound_ || !toggle_) return;
  const bool on = toggle_->is_on();
  bound_->value = on ? 1.0 : 0.0;
  toggle_->label1.assign(on ? "On" : "Off");
  toggle_->mark_for_redraw();
  toggle_->invalidate();
  send_value_changed(bound_);
}

void ValueControl::type_chosen() {
  if (!bound_) return;
  const int32_t chosen = type_choice_->selection();
  if (chosen < 0 || chosen >= type_choice_->item_count()) return;
  const int type = type_choice_->item_data(chosen);
  // Choosing the present type again must not reach rebuild_for_type, which would try to insert
  // another key into an envelope.
  if (type == bound_->source_type()) return;
  bound_->set_source_type(type);
  rebuild_for_type();
}

void ValueControl::request_envelope_edit() {
  if (listener_) listener_->post_event(EV_EDIT_ENVELOPE, 1, reinterpret_cast<EventArg>(this));
}

void ValueControl::apply_item_choice() {
  if (!item_choice_ || !bound_) return;
  ItemChannelSource *source = bound_->item_source();
  const int32_t p = item_choice_->selection();
  if (p <= 0) {
    tracked_ = nullptr;
    if (source) source->tracked = nullptr;
    return;
  }
  // Entry numbers are one above list indexes. If the entry is null or no registry exists, the
  // previous tracking stays as it is.
  ItemNameEntry *entry = static_cast<ItemNameEntry *>(scene_item_names.at(p - 1));
  if (entry && item_tracker_registry) {
    tracked_ = item_tracker_registry->acquire_by_name(entry->name.text());
    if (source) source->tracked = tracked_;
  }
}

// Writes straight to the part, without the test against last_shown_ that lets refresh skip an
// unchanged value. bound_ must be set; both callers check it.
void ValueControl::show_stored_in_part() {
  if (toggle_) {
    show_toggle(low_bit(bound_->value));
  } else if (field_) {
    field_->set_value(bound_->value);
    spinner_->mark_for_redraw();
    spinner_->invalidate();
  }
}

void ValueControl::item_chosen() {
  if (!bound_) return;
  apply_item_choice();
  send_value_changed(bound_);
  show_stored_in_part();
}

void ValueControl::channel_chosen() {
  if (!bound_ || !channel_choice_) return;
  const int32_t chosen = channel_choice_->selection();
  ItemChannelSource *source = bound_->item_source();
  // The item data is the channel number, so choosing entry 9 stores 28. A selection of -1 stores
  // nothing.
  if (source && chosen >= 0 && chosen < channel_choice_->item_count())
    source->channel = channel_choice_->item_data(chosen);
  send_value_changed(bound_);
  show_stored_in_part();
}

void ValueControl::fill_item_choice() {
  item_choice_->add_item("(none)");
  for (int32_t i = 0; i < scene_item_names.count(); ++i) {
    ItemNameEntry *entry = static_cast<ItemNameEntry *>(scene_item_names.at(i));
    // A null entry still gets a blank line, since skipping it would shift the later ones and break
    // the rule that an entry is its list index plus 1.
    item_choice_->add_item(entry && entry->name.text() ? entry->name.text() : "");
  }
}

void ValueControl::fill_channel_choice() {
  for (int32_t i = 0; i < 27; ++i) {
    channel_choice_->add_item(kChannelChoices[i].text);
    channel_choice_->set_item_data(i, kChannelChoices[i].channel);
  }
}

void ValueControl::layout(const Size &s) {
  const int32_t w = s.width, h = s.height;
  // The parts meet at these middle coordinates. A row of 101 by 37 gives hx 50 and hy 18, so the
  // type choice spans 50 to 100 and the second line of parts 18 to 36.
  const int32_t hx = w >= 1 ? (w - 1) / 2 : 0, hy = h >= 1 ? (h - 1) / 2 : 0;
  const int type = bound_ ? bound_->source_type() : PARAM_CONSTANT;
  Control *main = toggle_ ? static_cast<Control *>(toggle_) : spinner_;
  if (type == PARAM_CONSTANT) {
    if (main) main->set_rect(Rect(0, 0, hx, h - 1));
    type_choice_->set_rect(Rect(hx, 0, w - 1, h - 1));
  } else if (type == PARAM_ENVELOPE) {
    if (main) main->set_rect(Rect(0, 0, hx, hy));
    type_choice_->set_rect(Rect(hx, 0, w - 1, hy));
    if (envelope_button_) envelope_button_->set_rect(Rect(0, hy, w - 1, h - 1));
  } else if (type == PARAM_LAYOUT_ITEM) {
    if (main) main->set_rect(Rect(0, 0, hx, hy));
    type_choice_->set_rect(Rect(hx, 0, w - 1, hy));
    if (item_choice_) item_choice_->set_rect(Rect(0, hy, hx, h - 1));
    if (channel_choice_) channel_choice_->set_rect(Rect(hx, hy, w - 1, h - 1));
  }
}
