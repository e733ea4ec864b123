// The row that edits an animatable value: a number (or an on/off toggle)
// and a "Type" choice of where the value comes from: a constant, a
// key-frame envelope (edited in the envelope dialog, which the listener
// opens on EV_EDIT_ENVELOPE) or a channel of a layout item.
#pragma once

#include "foundation/item_tracker.h"
#include "foundation/param_value.h"
#include "panels/number_range.h"
#include "panels/row_control.h"
#include "toolkit/label_button.h"
#include "toolkit/popup_choice.h"
#include "toolkit/spinner_field.h"

class ValueControl : public RowControl {
 public:
  explicit ValueControl(Control *parent);

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  void refresh() override;
  // The spinner; none in on/off mode.
  Control *get_control() override;
  virtual void commit();
  virtual void layout(const Size &size);

  // True: a number field with its arrow; false: an "On"/"Off" toggle.
  void set_numeric(bool numeric);
  void set_units(const char *text);
  void set_display_units(const char *text);
  // The ends in either order: the range of what the user types. A value is
  // shown as stored (within its own limits only), and its limits also bound
  // what is typed, clamping, where they are the narrower.
  void set_range(const Range &range);
  void set_drag_steps(double horizontal, double vertical);
  void attach(ParamValue *value);
  void get_param_value(ParamValue **out) const { *out = bound_; }
  ParamValue *param_value() const { return bound_; }

  void rebuild_for_type();
  void toggle_clicked();
  void type_chosen();
  void request_envelope_edit();
  void apply_item_choice();
  void item_chosen();
  void channel_chosen();
  void fill_item_choice();
  void fill_channel_choice();

  double last_shown() const { return last_shown_; }
  TrackedItem *tracked_item() const { return tracked_; }
  LabelButton *toggle() const { return toggle_; }
  SpinnerField *spinner() const { return spinner_; }
  UnitNumberField *field() const { return field_; }
  LabelButton *envelope_button() const { return envelope_button_; }
  PopupChoice *type_choice() const { return type_choice_; }
  PopupChoice *item_choice() const { return item_choice_; }
  PopupChoice *channel_choice() const { return channel_choice_; }

 private:
  void show_toggle(bool on);
  void show_stored_in_part();
  Size size() const { return Size{rect_.width(), rect_.height()}; }

  double last_shown_ = -1.0;
  // What the field showed for it (the stored value within its own limits).
  double field_shown_ = 0.0;
  // Set by attach: the next refresh shows the value whatever it is (a
  // value one more than which is itself, or NaN, would defeat a sentinel).
  bool show_pending_ = false;
  ParamValue *bound_ = nullptr;
  TrackedItem *tracked_ = nullptr;
  LabelButton *toggle_ = nullptr;
  SpinnerField *spinner_ = nullptr;
  UnitNumberField *field_ = nullptr;
  LabelButton *envelope_button_ = nullptr;
  PopupChoice *type_choice_ = nullptr;
  PopupChoice *item_choice_ = nullptr;
  PopupChoice *channel_choice_ = nullptr;
  double panel_low_ = -DBL_MAX;
  double panel_high_ = DBL_MAX;
  bool panel_clamp_low_ = false, panel_clamp_high_ = false;
};

// The text of a source type on the "Type" choice.
const char *param_source_type_name(int type);
// The channel entries of the channel choice: text and channel number.
struct ChannelChoiceEntry {
  const char *text;
  int channel;
};
extern const ChannelChoiceEntry kChannelChoices[27];
