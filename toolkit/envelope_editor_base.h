// The button bar of the envelope editor (Clear, Load, Save, the End choice
// and the fit, pan and zoom buttons) and the routing of their events, the
// modifier keys and the layout of the bar.  The editing itself is the
// derived editor's.
#pragma once

#include <cstdint>

#include "toolkit/control.h"
#include "toolkit/image_button.h"
#include "toolkit/label_button.h"
#include "toolkit/popup_choice.h"
#include "toolkit/text_label.h"

// Modifier state bits: the extend key in the low nibble, the toggle key in
// the high one.
enum EnvelopeModifier : int32_t { MODIFIER_EXTEND = 1, MODIFIER_TOGGLE = 16 };

class EnvelopeEditorBase : public Control {
 public:
  explicit EnvelopeEditorBase(Control *parent);
  ~EnvelopeEditorBase() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  // The editor's key handling has its own operations: the control base's
  // key hooks are not used, so no key is handled twice.
  virtual int32_t on_editor_key(int32_t key);
  virtual int32_t on_editor_key_up(int32_t key);
  virtual void layout(const Size &size);
  virtual void fit() = 0;
  virtual void pan(const Point &delta) = 0;
  virtual void zoom(const Point &delta) = 0;
  virtual void load_envelope() = 0;
  virtual void save_envelope() = 0;
  virtual void clear_envelope() = 0;
  virtual void end_behaviour_chosen() {}

  int32_t modifier_state() const { return modifier_state_; }
  LabelButton *clear_button() const { return clear_; }
  LabelButton *load_button() const { return load_; }
  LabelButton *save_button() const { return save_; }
  PopupChoice *end_choice() const { return end_choice_; }
  ImageButton *fit_button() const { return fit_; }
  DragButton *pan_button() const { return pan_; }
  DragButton *zoom_button() const { return zoom_; }

 protected:
  int32_t modifier_state_ = 0;
  LabelButton *clear_ = nullptr;
  LabelButton *load_ = nullptr;
  LabelButton *save_ = nullptr;
  PopupChoice *end_choice_ = nullptr;
  TextLabel *end_label_ = nullptr;
  ImageButton *fit_ = nullptr;
  DragButton *pan_ = nullptr;
  DragButton *zoom_ = nullptr;
};
