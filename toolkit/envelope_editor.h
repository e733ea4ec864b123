// The envelope editor: the curve of a key-frame envelope over a grid of
// frames and values, with its keys as small boxes that the user adds,
// selects, drags and deletes; typed frames and values, spline or linear
// keys, tension, continuity and bias, the end behaviour, pan, zoom and fit,
// and Load, Save and Clear of "*.env" files.  It edits the envelope it is
// given in place and never deletes it.
#pragma once

#include <cstdint>

#include "foundation/envelope.h"
#include "foundation/ptr_list.h"
#include "toolkit/envelope_editor_base.h"
#include "toolkit/unit_number_field.h"

// One selected key and its time and channel-0 value at the last snapshot.
struct SelectedKey {
  EnvelopeKey *key;
  double time;
  double value;
};

class EnvelopeEditor : public EnvelopeEditorBase {
 public:
  enum DragMode : int32_t {
    DRAG_NONE = 0,
    DRAG_VALUE = 1,
    DRAG_TIME = 2,
    DRAG_PRESSED = 3,  // pressed on a key, not yet moved
    DRAG_SHAPE = 4,    // tension, continuity or bias
  };

  EnvelopeEditor(Control *parent, float frames_per_second);
  ~EnvelopeEditor() override;

  int32_t on_event(uint32_t type, EventArg a, EventArg b) override;
  int32_t on_editor_key(int32_t key) override;
  void layout(const Size &size) override;
  void fit() override;
  void pan(const Point &delta) override;
  void zoom(const Point &delta) override;
  void load_envelope() override;
  void save_envelope() override;
  void clear_envelope() override;
  void end_behaviour_chosen() override;
  virtual void press(const Point &p);
  virtual void release(const Point &p);
  virtual void drag(const Point &p);
  virtual void paint();
  virtual void hidden_changed(int32_t hidden);

  void set_envelope(Envelope *envelope);
  Envelope *envelope() const { return envelope_; }

  void redraw_graph();
  EnvelopeKey *hit_key(double time, double value);
  EnvelopeKey *add_key(double time, double value);
  void select_key(EnvelopeKey *key);
  void add_to_selection(EnvelopeKey *key);
  void remove_from_selection(EnvelopeKey *key);
  void clear_selection();
  void snapshot_selection();
  bool is_selected(const EnvelopeKey *key);
  void set_selected_values(double target);
  void move_selected_keys(double target_time);
  void delete_selected_keys();
  void scroll_to_key(EnvelopeKey *key);
  void next_key();
  void previous_key();
  void value_typed();
  void frame_typed();
  void linear_toggled();

  EnvelopeKey *current_key() const { return current_key_; }
  int selected_count() const { return selection_.count(); }
  SelectedKey *selected(int i) { return static_cast<SelectedKey *>(selection_.at(i)); }
  int32_t drag_mode() const { return drag_mode_; }
  bool tension_mode() const { return tension_mode_ != 0; }
  bool continuity_mode() const { return continuity_mode_ != 0; }
  bool bias_mode() const { return bias_mode_ != 0; }
  const Rect &graph_rect() const { return graph_; }
  float frame_offset() const { return ox_; }
  float value_offset() const { return oy_; }
  float frame_scale() const { return sx_; }
  float value_scale() const { return sy_; }
  float frames_per_second() const { return fps_; }
  // The pixel of a frame and a displayed value.
  Point pixel_of(double frame, double value) const;
  UnitNumberField *current_field() const { return current_field_; }
  UnitNumberField *value_field() const { return value_field_; }
  LabelButton *linear_button() const { return linear_; }
  ImageButton *previous_button() const { return previous_; }
  ImageButton *next_button() const { return next_; }

 private:
  void draw_grid();
  void draw_curve();
  void draw_key(const EnvelopeKey *key, int32_t inner, int32_t border);
  double key_frame(double time) const;
  double clamp_value(double v) const;
  void show_end_behaviour();
  void blank_fields(bool blank);
  void end_drag();
  bool ask_for_file(const char *title, char *full_name);

  TextLabel *current_label_ = nullptr;
  TextLabel *value_label_ = nullptr;
  ImageButton *previous_ = nullptr;
  ImageButton *next_ = nullptr;
  LabelButton *linear_ = nullptr;
  UnitNumberField *current_field_ = nullptr;
  UnitNumberField *value_field_ = nullptr;

  float fps_;
  Envelope *envelope_ = nullptr;
  EnvelopeKey *current_key_ = nullptr;
  PtrList selection_;  // owned SelectedKey records

  float ox_ = 0.0f, oy_ = 0.0f, sx_ = 4.0f, sy_ = 4.0f;
  float last_ox_ = 0.0f, last_oy_ = 0.0f, last_sx_ = 4.0f, last_sy_ = 4.0f;
  float visible_frames_ = 0.0f, visible_values_ = 0.0f;
  int32_t labels_dirty_ = 1;
  Rect graph_;
  Rect label_area_;

  int32_t drag_mode_ = DRAG_NONE;
  Point press_point_{0, 0};
  Point last_point_{0, 0};
  double press_time_ = 0.0;
  double press_value_ = 0.0;
  int32_t tension_mode_ = 0, continuity_mode_ = 0, bias_mode_ = 0;
};
