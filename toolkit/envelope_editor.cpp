/*
 * Turns mouse, keyboard and field input into edits of an envelope's keys and draws the result.
 * Events arrive in on_event or on_editor_key and change the envelope through the selection;
 * handlers then end in redraw_graph, directly or through fit, which also brings the two number
 * fields and the Linear button into line with the current key. The selection holds records with a
 * snapshot of each key's time and value, and moves are worked out from these snapshots, so they
 * must be refreshed when an edit is complete. The records point at keys the envelope holds, so a
 * drag has to end before keys are deleted or the envelope is replaced. The view is an offset and a
 * scale for each axis, shared by drawing, hit testing and scrolling.
 */
#include "toolkit/envelope_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/host_globals.h"
#include "toolkit/file_dialog.h"
#include "toolkit/message_dialog.h"
#include "toolkit/panel.h"

namespace {

// Takes both x edges first and then both y edges, unlike Rect, whose order is left, top, right,
// bottom.
Rect span(int32_t x0, int32_t x1, int32_t y0, int32_t y1) { return Rect(x0, y0, x1, y1); }

// The 4 x 7 arrows of the previous-key and next-key buttons.
struct KeyArrows {
  uint8_t pixels[2][4 * 7 * 4] = {};
  ImageRecord records[2];
  KeyArrows() {
    // Column c is lit from row 3 - c to row 3 + c, so column 0 has one pixel and column 3 has all
    // seven; the second image mirrors the column with 3 - c. Just the first of the four bytes of a
    // lit pixel is set.
    for (int c = 0; c < 4; ++c)
      for (int r = 3 - c; r <= 3 + c; ++r) {
        pixels[0][(r * 4 + c) * 4] = 255;        // pointing left
        pixels[1][(r * 4 + (3 - c)) * 4] = 255;  // pointing right
      }
    // The records are built from the address of this object's own pixels, so the object must stay
    // where it was constructed.
    for (int i = 0; i < 2; ++i) records[i] = ImageRecord{4, 7, pixels[i]};
  }
};

// Built on the first call and kept until the program ends, so the image pointers given to the
// buttons stay valid for every editor.
const KeyArrows &key_arrows() {
  static const KeyArrows arrows;
  return arrows;
}

// End entries in the popup's order: Reset, Stop, Repeat, PingPong.
const int kEntryBehaviour[4] = {ENV_RESET, ENV_STOP, ENV_REPEAT, ENV_PINGPONG};

// Gives -1 for a behaviour that has no popup entry; end_behaviour_chosen ignores such an entry and
// leaves the envelope's behaviour as it was.
int entry_of_behaviour(int behaviour) {
  for (int i = 0; i < 4; ++i)
    if (kEntryBehaviour[i] == behaviour) return i;
  return -1;
}

// The editor works on channel 0 alone; a key without channels counts as 0.
double key_value(const EnvelopeKey *k) { return k->channel_count ? k->values[0] : 0.0; }

// A double to a pixel coordinate, kept within what an int can hold.
int32_t to_pixel(double v) {
  // The negated test also catches a value that is not a number, which would otherwise reach the
  // int conversion. The limit of 1e8 leaves room to add a few pixels without overflow.
  if (!(v > -1e8)) return -100000000;
  if (v > 1e8) return 100000000;
  return int32_t(v);
}

bool file_exists(const char *name) {
  std::FILE *f = std::fopen(name, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

// The frame rate is fixed here and is a divisor in the conversions between pixels, frames and
// seconds, so it must not be zero.
EnvelopeEditor::EnvelopeEditor(Control *parent, float frames_per_second)
    : EnvelopeEditorBase(parent), fps_(frames_per_second) {
  opaque_ = 1;
  current_label_ = new TextLabel(this, "Current", PAL_TEXT);
  value_label_ = new TextLabel(this, "Value", PAL_TEXT);
  const KeyArrows &arrows = key_arrows();
  previous_ = new ImageButton(this);
  next_ = new ImageButton(this);
  ImageButton *arrow_buttons[2] = {previous_, next_};
  for (int i = 0; i < 2; ++i) {
    ImageButton *b = arrow_buttons[i];
    b->style = 3;
    b->set_focusable(1);
    b->image_align_x = ALIGN_CENTRE;
    b->image_align_y = ALIGN_CENTRE;
    const ImageRecord *r = &arrows.records[i];
    b->set_images(r, r, r, r);
  }
  linear_ = new LabelButton(this);
  linear_->label1.assign("Linear");
  linear_->set_push_mode(false);
  linear_->style = 1;
  linear_->set_focusable(1);
  current_field_ = new UnitNumberField(this, "");
  value_field_ = new UnitNumberField(this, "");
  current_field_->set_value(0.0);
  value_field_->set_value(0.0);
}

// Ending a drag takes a snapshot through the selected keys, so this comes before the records are
// deleted, and with a drag in progress the envelope's keys must still exist.
EnvelopeEditor::~EnvelopeEditor() {
  end_drag();
  // The list has one cursor of its own: next(1) starts again at the first record and next(0) steps
  // on. A loop over selection_ must therefore not call a method that walks selection_ too, such as
  // is_selected.
  for (void *item = selection_.next(1); item; item = selection_.next(0))
    delete static_cast<SelectedKey *>(item);
  selection_.clear();
}

// The base class sees every event first, and each event handled here adds one to its result. Mouse
// events carry a Point in b and a resize carries a Size in a; a notification names its sender by
// address in a and its kind in b.
int32_t EnvelopeEditor::on_event(uint32_t type, EventArg a, EventArg b) {
  int32_t result = EnvelopeEditorBase::on_event(type, a, b);
  switch (type) {
    case EV_PAINT:
      paint();
      return result + 1;
    case EV_PRESS_A:
      press(*reinterpret_cast<const Point *>(b));
      return result + 1;
    case EV_RELEASE_A:
      release(*reinterpret_cast<const Point *>(b));
      return result + 1;
    case EV_MOUSE_MOVE:
      drag(*reinterpret_cast<const Point *>(b));
      return result + 1;
    case EV_RESIZED:
      layout(*reinterpret_cast<const Size *>(a));
      return result + 1;
    case EV_HIDDEN_CHANGED:
      hidden_changed(int32_t(a));
      return result + 1;
    case EV_NOTIFY:
      if (b == NOTIFY_CLICKED) {
        if (a == reinterpret_cast<EventArg>(next_)) {
          next_key();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(previous_)) {
          previous_key();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(linear_)) {
          linear_toggled();
          return result + 1;
        }
      } else if (b == NOTIFY_NUMBER_CHANGED) {
        if (a == reinterpret_cast<EventArg>(value_field_)) {
          value_typed();
          return result + 1;
        }
        if (a == reinterpret_cast<EventArg>(current_field_)) {
          frame_typed();
          return result + 1;
        }
      }
      return result;
    default:
      return result;
  }
}

int32_t EnvelopeEditor::on_editor_key(int32_t key) {
  int32_t *mode = nullptr;
  if (key == 'T' || key == 't') mode = &tension_mode_;
  if (key == 'C' || key == 'c') mode = &continuity_mode_;
  if (key == 'B' || key == 'b') mode = &bias_mode_;
  if (mode) {
    // Read before the three modes are cleared, so that the same key switches its mode off again
    // while at most one mode is on. With tension on, C gives continuity alone, and a second C
    // gives none.
    const int32_t on = *mode ? 0 : 1;
    tension_mode_ = continuity_mode_ = bias_mode_ = 0;
    *mode = on;
    redraw_graph();
    return 1;
  }
  switch (key) {
    case KEY_LEFT:
      previous_key();
      return 1;
    case KEY_RIGHT:
      next_key();
      return 1;
    case KEY_DELETE:
      // A drag in progress holds the keys it moves: it ends first.
      end_drag();
      delete_selected_keys();
      redraw_graph();
      return 1;
    default:
      return EnvelopeEditorBase::on_editor_key(key);
  }
}

void EnvelopeEditor::layout(const Size &size) {
  EnvelopeEditorBase::layout(size);
  const int32_t w = size.width, h = size.height;
  label_area_ = span(0, w, 40, h);
  graph_ = span((w + 1) / 7, w - 5, 45, h - 50);
  const int32_t y0 = h - 22, y1 = h - 5;
  const int32_t tc = text_width("Current"), tv = text_width("Value"), tl = text_width("Linear");
  // Half of the width left for the two fields once the labels and fixed gaps are taken off. With w
  // = 473 and label texts of 100 in total, g is 150 and the Linear button ends at 100 + 300 + 71 =
  // 471, two pixels inside the edge. The value field is 80 pixels wider than the frame field.
  const int32_t g = (w - tc - tv - tl - 73) / 2;
  current_label_->set_rect(span(0, tc + 3, h - 21, y1));
  previous_->set_rect(span(tc + 4, tc + 20, y0, y1));
  next_->set_rect(span(tc + 20, tc + 36, y0, y1));
  current_field_->set_rect(span(tc + 42, tc + g + 1, y0, y1));
  const int32_t m = tc + g + 7;
  value_label_->set_rect(span(m, m + tv + 3, h - 21, y1));
  value_field_->set_rect(span(m + tv + 4, m + tv + g + 43, y0, y1));
  const int32_t n = m + tv + g + 49;
  linear_->set_rect(span(n, n + tl + 15, y0, y1));
  // The scales are derived from the size of graph_, so the fit has to follow the new rectangles.
  fit();
}

// ---- coordinates ----

// A key's frame, the half frames rounded away from the start, as a whole
// number in a double: a time a file holds (1e8 s, or not a number) has a
// frame too, where an int would overflow.
double EnvelopeEditor::key_frame(double time) const { return std::trunc(time * fps_ + 0.5); }

// The limits apply to key values before the envelope's scale is applied. Without an envelope the
// value passes unchanged.
double EnvelopeEditor::clamp_value(double v) const {
  if (!envelope_) return v;
  if (v < envelope_->minimum) v = envelope_->minimum;
  if (v > envelope_->maximum) v = envelope_->maximum;
  return v;
}

// ox_ is minus the frame at the left edge and oy_ is minus the displayed value at the bottom edge.
// With left = 100, ox_ = -10 and sx_ = 4, frame 15 lands on 100 + 5 * 4 = 120. Values grow
// upwards, hence the subtraction from the bottom.
Point EnvelopeEditor::pixel_of(double frame, double value) const {
  return Point{to_pixel(graph_.left + (frame + ox_) * sx_),
               to_pixel(graph_.bottom - (value + oy_) * sy_)};
}

// ---- drawing ----

void EnvelopeEditor::redraw_graph() {
  if (!is_shown()) return;
  const int32_t w = graph_.width(), h = graph_.height();
  // The grid, the curve and the test for visible keys all read these two spans, so they are set
  // before anything is drawn.
  visible_frames_ = float(w) / sx_;
  visible_values_ = float(h) / sy_;
  // The margins with the labels are wiped and written again when the view has moved or something
  // else set the flag; a plain key edit redraws the graph area alone.
  if (ox_ != last_ox_ || oy_ != last_oy_ || sx_ != last_sx_ || sy_ != last_sy_) labels_dirty_ = 1;
  draw_box(span(graph_.left + 1, graph_.right - 1, graph_.top + 1, graph_.bottom - 1),
           PAL_BACKGROUND);
  if (labels_dirty_) {
    draw_box(span(label_area_.left + 1, label_area_.right - 1, graph_.bottom, graph_.bottom + 20),
             PAL_BACKGROUND);
    draw_box(span(label_area_.left + 1, graph_.left - 1, graph_.top - 5, graph_.bottom + 6),
             PAL_BACKGROUND);
  }
  draw_grid();
  draw_border(graph_, 1);
  if (envelope_) {
    draw_curve();
    for (int i = 0; i < envelope_->key_count(); ++i) {
      const EnvelopeKey *k = envelope_->key_at(i);
      draw_key(k, PAL_TITLE_FILL, k == current_key_ ? PAL_HIGHLIGHT : PAL_TEXT);
    }
    // A second pass, so that selected keys lie on top of unselected ones they overlap.
    for (void *item = selection_.next(1); item; item = selection_.next(0)) {
      const EnvelopeKey *k = static_cast<SelectedKey *>(item)->key;
      draw_key(k, PAL_HIGHLIGHT, k == current_key_ ? PAL_HIGHLIGHT : PAL_TEXT);
    }
  }
  if (current_key_ && (tension_mode_ || continuity_mode_ || bias_mode_)) {
    char text[96];
    if (tension_mode_)
      std::snprintf(text, sizeof text, "Tension = %f", current_key_->tension);
    else if (continuity_mode_)
      std::snprintf(text, sizeof text, "Continuity = %f", current_key_->continuity);
    else
      std::snprintf(text, sizeof text, "Bias = %f", current_key_->bias);
    draw_text(graph_.left + 10, graph_.top + 10, PAL_TEXT, text);
  }
  if (current_key_) {
    const double frame = key_frame(current_key_->time);
    // A field is touched when it is blank or shows something else, which spares it a redraw at
    // each step of a drag. Without a current key the fields keep what they hold.
    if (current_field_->value() != frame || (current_field_->number_flags() & NUMBER_BLANK)) {
      current_field_->set_number_flags(current_field_->number_flags() & ~uint32_t(NUMBER_BLANK));
      current_field_->set_value(frame);
      current_field_->mark_for_redraw();
      current_field_->invalidate();
    }
    const double value = key_value(current_key_);
    if (value_field_->value() != value || (value_field_->number_flags() & NUMBER_BLANK)) {
      value_field_->set_number_flags(value_field_->number_flags() & ~uint32_t(NUMBER_BLANK));
      value_field_->set_value(value);
      value_field_->mark_for_redraw();
      value_field_->invalidate();
    }
    const bool linear = current_key_->spline == 0;
    if (linear_->is_on() != linear) {
      linear_->set_on(linear);
      linear_->mark_for_redraw();
      linear_->invalidate();
    }
  }
  last_ox_ = ox_;
  last_oy_ = oy_;
  last_sx_ = sx_;
  last_sy_ = sy_;
}

void EnvelopeEditor::draw_grid() {
  const int32_t x0 = graph_.left, x1 = graph_.right, y0 = graph_.top, y1 = graph_.bottom;
  const int32_t w = graph_.width(), h = graph_.height();
  char text[64];
  // Values: steps of 10 x 2.1666...^c rounded to one significant digit.
  const double ratio = 2.1666666666666665;
  // Aims at a step of about a tenth of the visible values. For 100 visible values c is 0 and the
  // step is 10; for 300, c is 1, s0 is 21.67 and rounding to one digit gives 20.
  const double c = std::floor(std::log(visible_values_ * 0.01) / std::log(ratio) + 0.5);
  const double s0 = 10.0 * std::pow(ratio, c);
  const double e = std::pow(10.0, std::floor(std::log10(s0)));
  const double step = std::floor(s0 / e + 0.5) * e;
  // A step of zero would never advance the loop below, and an empty or broken view can yield one
  // that is not finite.
  if (step > 0.0 && std::isfinite(step)) {
    // The remainder takes the sign of oy_, so the first line may fall below the graph and is
    // skipped, while its label is still a multiple of the step. With oy_ = -35 and a step of 20, r
    // is -15 for label 20, and the next line, 40, sits 5 values above the bottom.
    const double r = std::fmod(double(oy_), step);
    double label = r - oy_;
    for (double p = r * sy_; p < h; p += step * sy_, label += step) {
      if (p < 0.0) continue;
      const int32_t y = to_pixel(y1 - p);
      draw_line(x0 + 1, y, x1 - 1, y, PAL_LABEL_FILL);
      if (labels_dirty_) {
        std::snprintf(text, sizeof text, step >= 1.0 ? "%0.0f" : "%0.2f", label);
        const int32_t x = x0 - 4 - text_width(text);
        if (x >= label_area_.left && y - 6 >= label_area_.top && y - 6 <= label_area_.bottom)
          draw_text(x, y - 6, PAL_TEXT, text);
      }
    }
  }
  // Frames: 15 x a power of two, at least one.
  const double fc = std::floor(std::log2(visible_frames_ / 60.0) + 0.5);
  double q = std::floor(std::max(std::pow(2.0, fc) * 15.0, 1.0) + 0.5);
  if (q > 0.0 && std::isfinite(q)) {
    const double r = std::fmod(double(ox_), q);
    double label = r - ox_;
    for (double f = r; f * sx_ < w; f += q, label += q) {
      if (f < 0.0) continue;
      const int32_t x = to_pixel(x0 + f * sx_);
      draw_line(x, y0 + 1, x, y1 - 1, PAL_LABEL_FILL);
      draw_line(x, y1 - 11, x, y1 - 1, PAL_TEXT);
      if (labels_dirty_) {
        std::snprintf(text, sizeof text, "%0.0f", label);
        const int32_t tw = text_width(text);
        const int32_t left = x - tw / 2;
        if (left + tw <= label_area_.right) draw_text(left, y1 + 5, PAL_TEXT, text);
      }
    }
    // The short ticks divide each labelled interval by four where possible, so 60 becomes 15; a
    // spacing of 1 is not divided further.
    if (q > 1.0) q /= 2.0;
    if (q > 1.0) q /= 2.0;
    for (double f = std::fmod(double(ox_), q); f * sx_ < w; f += q) {
      if (f < 0.0) continue;
      const int32_t x = to_pixel(x0 + f * sx_);
      draw_line(x, y1 - 7, x, y1 - 1, PAL_TEXT);
    }
  }
  // Value 0 lies oy_ values above the bottom, so its axis is drawn just when that falls strictly
  // inside the graph.
  if (oy_ > 0.0f && oy_ < visible_values_) {
    const int32_t y = to_pixel(y1 - double(oy_) * sy_);
    draw_line(x0 + 1, y, x1 - 1, y, PAL_TEXT);
  }
  // Cleared before the keys are drawn, because draw_key may set it again for the next redraw.
  labels_dirty_ = 0;
}

void EnvelopeEditor::draw_curve() {
  const int32_t x0 = graph_.left, y0 = graph_.top, y1 = graph_.bottom;
  const int32_t w = graph_.width();
  const uint32_t yellow = rgb_colour(255, 255, 0);
  int32_t previous = 0;
  for (int32_t i = 0; i < w; ++i) {
    // The inverse of pixel_of for column i, turned into seconds, so the curve is sampled once for
    // each pixel column.
    const double t = (-double(ox_) + i * double(visible_frames_) / w) / fps_;
    const double v = envelope_->evaluate(t);
    int32_t y = to_pixel(y1 - sy_ * (envelope_->scale * v + oy_));
    y = std::min(std::max(y, y0), y1);
    // When both ends are clamped to the same edge the curve is outside the graph, and a line would
    // run along the border. A segment that enters or leaves is still drawn.
    if (i > 0 && !(previous == y && (y == y0 || y == y1)))
      draw_rgb_line(x0 + i - 1, previous, x0 + i, y, yellow);
    previous = y;
  }
}

void EnvelopeEditor::draw_key(const EnvelopeKey *key, int32_t inner, int32_t border) {
  const double f = key->time * fps_;
  const double v = key_value(key) * envelope_->scale;
  // The key is tested in frames and displayed values, before any conversion to pixels.
  if (f < -ox_ || f > -ox_ + visible_frames_) return;
  if (v < -oy_ || v > -oy_ + visible_values_) return;
  const Point p = pixel_of(f, v);
  if (p.y - 2 < graph_.top || p.x + 2 > graph_.right) return;
  // A box at the left or bottom edge spills into the label margin. Marking the labels makes the
  // next redraw wipe that margin; otherwise the spilled part would remain after the key moves.
  if (p.x - 2 <= graph_.left || p.y + 2 >= graph_.bottom) labels_dirty_ = 1;
  draw_box(span(p.x - 2, p.x + 2, p.y - 2, p.y + 2), border);
  draw_box(span(p.x - 1, p.x + 1, p.y - 1, p.y + 1), inner);
}

void EnvelopeEditor::paint() {
  labels_dirty_ = 1;
  // The display factor of the value field becomes the envelope's scale. Displayed values are key
  // values times this scale, so a new factor changes their extent and the view is fitted again.
  if (envelope_ && envelope_->scale != value_field_->display_factor()) {
    envelope_->scale = value_field_->display_factor();
    fit();
  } else {
    redraw_graph();
  }
}

void EnvelopeEditor::hidden_changed(int32_t hidden) {
  if (hidden) tension_mode_ = continuity_mode_ = bias_mode_ = 0;
}

// ---- the envelope ----

void EnvelopeEditor::set_envelope(Envelope *envelope) {
  // Comes before the switch because it reads the keys of the old envelope, which must still exist
  // if a drag is in progress. A null envelope is accepted and leaves the editor empty.
  end_drag();
  envelope_ = envelope;
  clear_selection();
  current_key_ = nullptr;
  if (envelope_) {
    // The popup has to take over the new envelope's behaviour first, since the next call writes
    // the popup's entry into the envelope.
    show_end_behaviour();
    end_behaviour_chosen();
    fit();
  }
}

void EnvelopeEditor::show_end_behaviour() {
  end_choice_->select(entry_of_behaviour(envelope_->end_behavior));
  end_choice_->mark_for_redraw();
  end_choice_->invalidate();
}

void EnvelopeEditor::end_behaviour_chosen() {
  const int entry = end_choice_->selection();
  if (envelope_ && entry >= 0 && entry < 4) envelope_->end_behavior = kEntryBehaviour[entry];
  redraw_graph();
}

EnvelopeKey *EnvelopeEditor::hit_key(double time, double value) {
  if (!envelope_) return nullptr;
  // The reach is 10 pixels on each axis, expressed in seconds and in key values. At 30 frames per
  // second and 4 pixels a frame it is 10 / 120 = 0.083 s, or 2.5 frames.
  const double dt = 10.0 / (fps_ * sx_);
  const double du = 10.0 / (sy_ * envelope_->scale);
  EnvelopeKey *best = nullptr;
  double best_sum = 0.0;
  for (int i = 0; i < envelope_->key_count(); ++i) {
    EnvelopeKey *k = envelope_->key_at(i);
    const double a = std::fabs(time - k->time), b = std::fabs(value - key_value(k));
    // The scale may be negative, which makes du negative too, so its size is compared.
    if (!(a < dt && b < std::fabs(du))) continue;
    // Candidates are ranked by the sum of their distance in seconds and in key values; on a tie
    // the earlier key wins.
    if (!best || a + b < best_sum) {
      best = k;
      best_sum = a + b;
    }
  }
  return best;
}

// Returns null and leaves the envelope unchanged when there is no envelope, when the frame already
// has a key or when the insertion is refused. In the last case the new key still belongs to this
// method, which deletes it.
EnvelopeKey *EnvelopeEditor::add_key(double time, double value) {
  if (!envelope_) return nullptr;
  const double frame = key_frame(time);
  for (int i = 0; i < envelope_->key_count(); ++i)
    if (key_frame(envelope_->key_at(i)->time) == frame) return nullptr;
  // Every channel the envelope evaluates must exist on the key.
  EnvelopeKey *key = new EnvelopeKey(std::max(1, envelope_->channel_count));
  key->time = time;
  key->values[0] = value;
  if (!envelope_->insert_key(key)) {
    delete key;
    return nullptr;
  }
  return key;
}

bool EnvelopeEditor::is_selected(const EnvelopeKey *key) {
  for (void *item = selection_.next(1); item; item = selection_.next(0))
    if (static_cast<SelectedKey *>(item)->key == key) return true;
  return false;
}

// Both fields are also set to 0. When there is a current key, the next redraw_graph removes the
// blank flag and fills in that key's numbers.
void EnvelopeEditor::blank_fields(bool blank) {
  for (UnitNumberField *f : {current_field_, value_field_}) {
    const uint32_t flags = f->number_flags();
    f->set_number_flags(blank ? (flags | NUMBER_BLANK) : (flags & ~uint32_t(NUMBER_BLANK)));
    f->set_value(0.0);
    f->mark_for_redraw();
    f->invalidate();
  }
}

// Does not look for an existing record: select_key either clears the selection or asks is_selected
// first, which keeps one record for each key.
void EnvelopeEditor::add_to_selection(EnvelopeKey *key) {
  if (selection_.empty()) blank_fields(false);
  selection_.append(new SelectedKey{key, key->time, key_value(key)});
}

void EnvelopeEditor::remove_from_selection(EnvelopeKey *key) {
  for (void *item = selection_.next(1); item; item = selection_.next(0)) {
    SelectedKey *s = static_cast<SelectedKey *>(item);
    if (s->key != key) continue;
    selection_.remove_current();
    delete s;
    break;
  }
  if (selection_.empty()) blank_fields(true);
}

// Deletes the records and not the keys, and leaves current_key_ alone. select_key relies on that
// when it extends from the current key; callers that drop the keys reset the pointer themselves.
void EnvelopeEditor::clear_selection() {
  for (void *item = selection_.next(1); item; item = selection_.next(0))
    delete static_cast<SelectedKey *>(item);
  selection_.clear();
  tension_mode_ = continuity_mode_ = bias_mode_ = 0;
  blank_fields(true);
}

// Makes the present positions the base for the next move. It reads through every record, so all
// selected keys must still exist.
void EnvelopeEditor::snapshot_selection() {
  for (void *item = selection_.next(1); item; item = selection_.next(0)) {
    SelectedKey *s = static_cast<SelectedKey *>(item);
    s->time = s->key->time;
    s->value = key_value(s->key);
  }
}

void EnvelopeEditor::select_key(EnvelopeKey *key) {
  if (!key || !envelope_) return;
  const int32_t state = modifier_state_;
  if (state == MODIFIER_EXTEND || state == (MODIFIER_EXTEND | MODIFIER_TOGGLE)) {
    clear_selection();
    // Extending selects every key between the current one and the given one, in either direction.
    // From key 2 to key 5 it takes 2, 3, 4 and 5, and key 5 becomes current, so the next extension
    // starts there.
    const int from = current_key_ ? envelope_->keys.index_of(current_key_) : -1;
    const int to = envelope_->keys.index_of(key);
    if (from >= 0 && to >= 0) {
      const int dir = to >= from ? 1 : -1;
      for (int i = from;; i += dir) {
        add_to_selection(envelope_->key_at(i));
        if (i == to) break;
      }
    } else {
      add_to_selection(key);
    }
    current_key_ = key;
  } else if (state == MODIFIER_TOGGLE) {
    // The key becomes current even if this click takes it out of the selection.
    current_key_ = key;
    if (is_selected(key))
      remove_from_selection(key);
    else
      add_to_selection(key);
  } else {
    current_key_ = key;
    // A plain click on a key that is already selected keeps the whole group, so that the group can
    // be dragged together.
    if (!is_selected(key)) {
      clear_selection();
      add_to_selection(key);
    }
  }
}

void EnvelopeEditor::set_selected_values(double target) {
  if (!current_key_) return;
  target = clamp_value(target);
  // The change is measured from press_value_ and added to each snapshot rather than to the present
  // value, so clamping does not build up. With limits 0 to 100 and keys at 50 and 90, dragging the
  // first to 70 gives 70 and 100, and dragging back to 50 restores 90.
  const double delta = target - press_value_;
  for (void *item = selection_.next(1); item; item = selection_.next(0)) {
    SelectedKey *s = static_cast<SelectedKey *>(item);
    if (s->key->channel_count) s->key->values[0] = clamp_value(s->value + delta);
  }
}

void EnvelopeEditor::move_selected_keys(double target_time) {
  if (!envelope_) return;
  const double delta = std::max(target_time, 0.0) - press_time_;
  for (void *item = selection_.next(1); item; item = selection_.next(0)) {
    SelectedKey *s = static_cast<SelectedKey *>(item);
    const double t = std::max(s->time + delta, 0.0);
    const double frame = key_frame(t);
    // Frame numbers rise with time, so if any key occupies the target frame, one of these two
    // neighbours does. The moved key itself counts as well, so a shift that stays within its own
    // frame changes nothing.
    EnvelopeKey *after = envelope_->first_key_at_or_after(t);
    EnvelopeKey *before = envelope_->last_key_at_or_before(t);
    if ((after && key_frame(after->time) == frame) || (before && key_frame(before->time) == frame))
      continue;
    // index_of also places the list's cursor on the key for remove_current, so no other lookup in
    // keys may come between them.
    const int index = envelope_->keys.index_of(s->key);
    if (index < 0) continue;
    envelope_->keys.remove_current();
    const double old_time = s->key->time;
    // The time changes while the key is out of the list, and insert_key then puts it at its new
    // place. If that is refused, the old time is restored and the key goes back.
    s->key->time = t;
    if (!envelope_->insert_key(s->key)) {
      s->key->time = old_time;
      envelope_->insert_key(s->key);
    }
  }
}

void EnvelopeEditor::delete_selected_keys() {
  for (void *item = selection_.next(1); item; item = selection_.next(0)) {
    SelectedKey *s = static_cast<SelectedKey *>(item);
    // A key is deleted after it has been found in the envelope and taken out of it; a record whose
    // key is no longer there is merely dropped.
    if (envelope_ && envelope_->keys.index_of(s->key) >= 0) {
      envelope_->keys.remove_current();
      if (s->key == current_key_) current_key_ = nullptr;
      delete s->key;
    }
    delete s;
  }
  selection_.clear();
  blank_fields(true);
}

void EnvelopeEditor::end_drag() {
  if (drag_mode_ == DRAG_NONE) return;
  // Reset before the capture is released, so a nested call would return at the first line. The
  // snapshot comes last and makes the dragged positions the base for the next edit.
  drag_mode_ = DRAG_NONE;
  release_capture(this);
  snapshot_selection();
}

// ---- the mouse ----

void EnvelopeEditor::press(const Point &p) {
  // The inverse of pixel_of, rounded to a whole frame. With left = 100, sx_ = 4 and ox_ = -10, x =
  // 121 gives 5.25 + 10 + 0.5 = 15.75, so frame 15. The value is not rounded, but divided by the
  // scale to get back to key units.
  const double frame = std::trunc((p.x - graph_.left) / double(sx_) - ox_ + 0.5);
  const double time = frame / fps_;
  const double scale = envelope_ ? envelope_->scale : 1.0;
  double value = ((graph_.bottom - p.y) / double(sy_) - oy_) / scale;
  if (p.x < graph_.left || p.x > graph_.right || p.y < graph_.top || p.y > graph_.bottom) {
    clear_selection();
    current_key_ = nullptr;
    redraw_graph();
    return;
  }
  value = clamp_value(value);
  last_point_ = p;
  if (EnvelopeKey *hit = hit_key(time, value)) {
    select_key(hit);
    redraw_graph();
    if (current_key_) {
      set_capture(this);
      drag_mode_ = DRAG_PRESSED;
      // The current key's position at the press is the origin from which the whole drag is
      // measured.
      press_time_ = current_key_->time;
      press_value_ = key_value(current_key_);
      press_point_ = p;
    }
    return;
  }
  // While a shape mode is on, a press on empty graph adds no key: it starts a drag that changes
  // the current key, if there is one.
  if (tension_mode_ || continuity_mode_ || bias_mode_) {
    if (current_key_) {
      set_capture(this);
      drag_mode_ = DRAG_SHAPE;
    }
    return;
  }
  // add_key may return null, which select_key ignores, so the selection then stays as it was. A
  // newly added key does not start a drag.
  select_key(add_key(time, value));
  redraw_graph();
}

void EnvelopeEditor::drag(const Point &p) {
  if (drag_mode_ == DRAG_NONE) return;
  if (tension_mode_ || continuity_mode_ || bias_mode_) {
    // A mode switched on from the keyboard during a time or value drag has no effect on that drag.
    if (drag_mode_ != DRAG_PRESSED && drag_mode_ != DRAG_SHAPE) return;
    // The key the drag shapes may be gone (deleted or replaced under the
    // held button): then there is nothing to change.
    if (!current_key_) return;
    // Counted from the last mouse position, so the changes add up: 25 pixels to the right add
    // 0.25.
    const double change = 0.01 * (p.x - last_point_.x);
    if (tension_mode_)
      current_key_->tension += change;
    else if (continuity_mode_)
      current_key_->continuity += change;
    else
      current_key_->bias += change;
    last_point_ = p;
    redraw_graph();
    return;
  }
  if (drag_mode_ == DRAG_PRESSED) {
    const int32_t dx = p.x - press_point_.x, dy = p.y - press_point_.y;
    // Movement below 4 pixels on both axes counts as a click. The larger axis then decides the
    // kind of drag until release: 5 across and 2 down moves in time, while equal distances change
    // the value.
    if (std::abs(dx) < 4 && std::abs(dy) < 4) return;
    drag_mode_ = std::abs(dy) < std::abs(dx) ? DRAG_TIME : DRAG_VALUE;
  }
  const double scale = envelope_ ? envelope_->scale : 1.0;
  if (drag_mode_ == DRAG_VALUE) {
    const double target = clamp_value((press_point_.y - p.y) / double(sy_) / scale + press_value_);
    set_selected_values(target);
  } else if (drag_mode_ == DRAG_TIME) {
    // Keys shift by whole frames, counted from the press point: 10 pixels at 4 pixels a frame are
    // 2.5 frames and give 3.
    const double frames = std::trunc((p.x - press_point_.x) / double(sx_) + 0.5);
    move_selected_keys(frames / fps_ + press_time_);
  } else {
    // A shape drag arrives here once its mode has been switched off under the held button.
    return;
  }
  scroll_to_key(current_key_);
  redraw_graph();
}

void EnvelopeEditor::release(const Point &) { end_drag(); }

// ---- navigation and typing ----

void EnvelopeEditor::next_key() {
  if (!envelope_) return;
  EnvelopeKey *k = nullptr;
  const int i = current_key_ ? envelope_->keys.index_of(current_key_) : -1;
  // Starts at the first key when there is no current one. After the last key this relies on key_at
  // giving null for an index past the end, and the selection stays.
  k = envelope_->key_at(i < 0 ? 0 : i + 1);
  if (!k) return;
  select_key(k);
  scroll_to_key(k);
  redraw_graph();
}

void EnvelopeEditor::previous_key() {
  if (!envelope_) return;
  const int i = current_key_ ? envelope_->keys.index_of(current_key_) : -1;
  // Starts at the last key when there is no current one. Before the first key, or in an empty
  // envelope, the index is -1 and key_at must give null for it.
  EnvelopeKey *k = envelope_->key_at(i < 0 ? envelope_->key_count() - 1 : i - 1);
  if (!k) return;
  select_key(k);
  scroll_to_key(k);
  redraw_graph();
}

void EnvelopeEditor::value_typed() {
  if (!envelope_) return;
  // Taken over even without a current key, since the field's display factor can change on its own.
  envelope_->scale = value_field_->display_factor();
  if (!current_key_) return;
  // The current value becomes the origin, so the whole selection shifts by the difference: with
  // keys at 10, the current one, and 30, typing 15 gives 15 and 35.
  press_value_ = key_value(current_key_);
  set_selected_values(value_field_->value());
  scroll_to_key(current_key_);
  snapshot_selection();
  redraw_graph();
}

void EnvelopeEditor::frame_typed() {
  const double t = current_field_->value() / fps_;
  // With a selection and a current key, the typed frame moves the selected keys by the current
  // key's shift. Otherwise it adds a key at that frame with the value shown in the value field.
  if (!selection_.empty() && current_key_) {
    press_time_ = current_key_->time;
    move_selected_keys(t);
    scroll_to_key(current_key_);
    snapshot_selection();
    redraw_graph();
    return;
  }
  EnvelopeKey *k = add_key(t, value_field_->value());
  select_key(k);
  scroll_to_key(k);
  redraw_graph();
}

void EnvelopeEditor::linear_toggled() {
  // The button shows the opposite of the stored flag: spline is 0 for a linear key.
  const int spline = linear_->is_on() ? 0 : 1;
  for (void *item = selection_.next(1); item; item = selection_.next(0))
    static_cast<SelectedKey *>(item)->key->spline = spline;
  redraw_graph();
}

// ---- the view ----

void EnvelopeEditor::fit() {
  // With no keys there is no extent to fit, so the view stays as it is and nothing is redrawn.
  if (!envelope_ || envelope_->key_count() == 0) return;
  double fmin = 0.0, fmax = 0.0, vmin = 0.0, vmax = 0.0;
  for (int i = 0; i < envelope_->key_count(); ++i) {
    const EnvelopeKey *k = envelope_->key_at(i);
    const double f = k->time * fps_, v = key_value(k) * envelope_->scale;
    if (i == 0 || f < fmin) fmin = f;
    if (i == 0 || f > fmax) fmax = f;
    if (i == 0 || v < vmin) vmin = v;
    if (i == 0 || v > vmax) vmax = v;
  }
  const double fm = (fmin + fmax) / 2.0, vm = (vmin + vmax) / 2.0;
  // Leaves a margin of a tenth of the half span on each side, cut off at frame 0. Keys from 0 to
  // 100 give -5 to 105, which becomes 0 to 105, and a graph 420 pixels wide then gets 4 pixels a
  // frame.
  double f_lower = fm - 1.1 * (fm - fmin), f_upper = fm + 1.1 * (fmax - fm);
  double v_lower = vm - 1.1 * (vm - vmin), v_upper = vm + 1.1 * (vmax - vm);
  if (f_lower < 0.0) f_lower = 0.0;
  // A single key has no span in time; the horizontal scale is kept and the key is placed at the
  // left edge.
  if (f_upper > f_lower) sx_ = float(graph_.width() / (f_upper - f_lower));
  ox_ = float(-f_lower);
  // Equal values would make the height zero and the division below fail, so the view is widened by
  // 10 each way: keys all at 5 are shown from -5 to 15.
  if (!(v_upper > v_lower)) {
    v_lower -= 10.0;
    v_upper += 10.0;
  }
  sy_ = float(graph_.height() / (v_upper - v_lower));
  oy_ = float(-v_lower);
  redraw_graph();
}

void EnvelopeEditor::pan(const Point &delta) {
  ox_ += float(delta.x) / sx_;
  // A positive offset would bring frames before 0 into view.
  if (ox_ > 0.0f) ox_ = 0.0f;
  oy_ -= float(delta.y) / sy_;
  redraw_graph();
}

void EnvelopeEditor::zoom(const Point &delta) {
  const double k = 0.0046051702;
  const double w = graph_.width(), h = graph_.height();
  // The scale changes exponentially with distance, so equal movements zoom by equal factors: 500
  // pixels divide it by about 10.
  double sx = sx_ / std::exp(k * delta.x);
  // Limits the view to between just over 1 frame and 10000 frames. The vertical limits below allow
  // 0.1 to 10000 values.
  sx = std::max(std::min(sx, w - 2.0), w * 0.0001);
  double sy = sy_ / std::exp(k * delta.y);
  sy = std::max(std::min(sy, h * 10.0), h * 0.0001);
  // Keeps the value at mid-height in place, and must run while sy_ is still the old scale. With h
  // = 400 and the scale going from 4 to 8, oy_ falls from 0 to -25, so 0 to 100 becomes 25 to 75.
  // ox_ is not changed, so the frame at the left edge stays.
  oy_ = float(oy_ - (h / sy_ - h / sy) * 0.5);
  sx_ = float(sx);
  sy_ = float(sy);
  redraw_graph();
}

void EnvelopeEditor::scroll_to_key(EnvelopeKey *key) {
  if (!key || !envelope_) return;
  const double f = key->time * fps_, v = key_value(key) * envelope_->scale;
  const double right = (graph_.right - 3 - graph_.left) / double(sx_);  // frames to 3 px inside
  // Moves the view just far enough to bring the key to the nearest edge, and not at all if it is
  // visible. If 100 frames fit and ox_ is 0, a key at frame 130 sets ox_ to -30.
  if (f + ox_ > right)
    ox_ = float(right - f);
  else if (f < -ox_)
    ox_ = float(-f);
  if (ox_ > 0.0f) ox_ = 0.0f;
  const double top = (graph_.bottom - (graph_.top + 4)) / double(sy_);  // values to 4 px below
  if (v + oy_ > top)
    oy_ = float(top - v);
  else if (v < -oy_)
    oy_ = float(-v);
}

// ---- files ----

bool EnvelopeEditor::ask_for_file(const char *title, char *full_name) {
  FileRequest request;
  request.title = title;
  request.pattern = "*.env";
  FileChoice choice;
  const bool chosen = request_panel_file(host_panel_, request, choice) == FileAnswer::chosen;
  // Copies 256 bytes whether or not a file was chosen, so full_name must have room for that many.
  std::memcpy(full_name, choice.full, 256);
  return chosen;
}

void EnvelopeEditor::load_envelope() {
  char full[256];
  if (!ask_for_file("Load Envelope", full)) return;
  // The file is opened before the envelope is touched, so a cancelled dialog or a file that cannot
  // be opened leaves the keys as they were.
  std::FILE *file = std::fopen(full, "r");
  if (!file) return;
  if (!envelope_) {
    std::fclose(file);
    return;
  }
  // A drag in progress (the keyboard can reach Load while the mouse is
  // held) loses its keys: it ends here.
  end_drag();
  clear_selection();
  current_key_ = nullptr;
  // The host's envelope and motion files carry no limits: such a file keeps
  // the limits the envelope had.
  const double minimum = envelope_->minimum, maximum = envelope_->maximum;
  envelope_->clear_keys();
  envelope_->read_file(file);
  std::fclose(file);
  // Two zero limits are taken to mean that the file had none.
  if (envelope_->minimum == 0.0 && envelope_->maximum == 0.0) {
    envelope_->minimum = minimum;
    envelope_->maximum = maximum;
  }
  fit();
  show_end_behaviour();
}

void EnvelopeEditor::save_envelope() {
  char full[256];
  if (!ask_for_file("Save Envelope", full)) return;
  // Asks again until the name is free or the user agrees to replace the file; cancelling the file
  // dialog leaves without writing.
  while (file_exists(full)) {
    MessageDialog question("A file by this name already exists.", "Do you want to replace it?",
                           host_global_func, "File already exists");
    // Only a yes replaces the file: a dialog that could not open is a no.
    if (panel_accepted(question.run())) break;
    if (!ask_for_file("Save Envelope", full)) return;
  }
  if (!envelope_) return;
  // Opening for writing empties an existing file, so it waits until the question is answered and
  // an envelope is known to exist.
  std::FILE *file = std::fopen(full, "w");
  if (!file) return;
  envelope_->write_file(file);
  std::fclose(file);
}

void EnvelopeEditor::clear_envelope() {
  if (envelope_) {
    end_drag();
    envelope_->clear_keys();
    EnvelopeKey *key = new EnvelopeKey(std::max(1, envelope_->channel_count));
    // The list has just been emptied, so the key can be appended without looking for its place in
    // time.
    envelope_->keys.append(key);
    clear_selection();
    // Set after clear_selection; the new key is current without being selected.
    current_key_ = key;
    current_field_->set_value(0.0);
    value_field_->set_value(0.0);
    redraw_graph();
  }
  // Entry 1 is Stop. The next call stores it in the envelope if there is one; without an envelope
  // just the popup changes.
  end_choice_->select(1);
  end_behaviour_chosen();
  end_choice_->mark_for_redraw();
  end_choice_->invalidate();
}
