// The envelope editor driven through the panel's modal loop: keys added,
// selected, dragged in time and value and deleted; tension, continuity and
// bias; typed frames and values; fit, pan and zoom; the modifier keys;
// Load, Save with its question, and Clear; and pictures of the editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/host_globals.h"
#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/envelope_editor.h"

using namespace standin_input;

namespace {

// A 400 x 300 editor filling its panel: the graph is {57, 395} x {45, 250}.
class EnvelopeEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    host_global_func = test_global_lookup;
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 399, 299));
    editor = new EnvelopeEditor(panel, 30.0f);
    editor->set_rect(Rect(0, 0, 399, 299));
    envelope = new Envelope(1, -1000.0, 1000.0, 1.0);
    add(0.0, 0.0);
    add(1.0, 10.0);
    add(2.0, 0.0);
    editor->set_envelope(envelope);
  }
  void TearDown() override {
    delete panel;
    delete envelope;
    host_global_func = nullptr;
    for (const std::string &f : files) std::remove(f.c_str());
    reset_panel_world();
  }
  void add(double time, double value) {
    EnvelopeKey *k = new EnvelopeKey(1);
    k->time = time;
    k->values[0] = value;
    envelope->insert_key(k);
  }
  void run(std::vector<StandinInput> script) {
    script.push_back(host_ok());
    standin_set_script(script);
    panel->run();
    pump_events(0);
  }
  // The panel point of a key (the editor is at the panel's origin).
  Point at(int index) {
    const EnvelopeKey *k = envelope->key_at(index);
    return editor->pixel_of(k->time * 30.0, k->values[0]);
  }
  Point at_frame(double frame, double value) { return editor->pixel_of(frame, value); }
  double time(int i) { return envelope->key_at(i)->time; }
  double value(int i) { return envelope->key_at(i)->values[0]; }
  std::string temp_file(const char *name) {
    std::string path = ::testing::TempDir() + "envelope_" + std::to_string(::getpid()) + "_" + name;
    std::remove(path.c_str());
    files.push_back(path);
    return path;
  }
  StandinPanel &picture() { return *standin_panel(panel->host_panel()); }

  TestPanel *panel = nullptr;
  EnvelopeEditor *editor = nullptr;
  Envelope *envelope = nullptr;
  std::vector<std::string> files;
};

std::vector<StandinInput> drag_by(Point from, int dx, int dy) {
  return {down(from.x, from.y), move(from.x + dx / 2, from.y + dy / 2),
          move(from.x + dx, from.y + dy), up(from.x + dx, from.y + dy)};
}

// The same in one movement.
std::vector<StandinInput> jump_by(Point from, int dx, int dy) {
  return {down(from.x, from.y), move(from.x + dx, from.y + dy), up(from.x + dx, from.y + dy)};
}

std::vector<StandinInput> type(const std::string &text) {
  std::vector<StandinInput> s;
  for (char c : text) s = s + key(c);
  return s;
}

TEST_F(EnvelopeEditorTest, FitsTheKeysWithATenthToSpare) {
  // Frames 0 to 60 widen to -3 (kept at 0) to 63, values 0 to 10 to -0.5 to 10.5.
  EXPECT_FLOAT_EQ(editor->frame_scale(), 339.0f / 63.0f);
  EXPECT_FLOAT_EQ(editor->frame_offset(), 0.0f);
  EXPECT_FLOAT_EQ(editor->value_scale(), float(206.0 / 11.0));
  EXPECT_FLOAT_EQ(editor->value_offset(), 0.5f);
  EXPECT_EQ(editor->end_choice()->selection(), 1) << "Stop";

  // Equal values get 10 above and below; one key keeps the horizontal scale
  // and starts the view at its frame.
  envelope->clear_keys();
  add(1.0, 5.0);
  editor->fit();
  EXPECT_FLOAT_EQ(editor->frame_scale(), 339.0f / 63.0f);
  EXPECT_FLOAT_EQ(editor->frame_offset(), -30.0f);
  EXPECT_FLOAT_EQ(editor->value_scale(), 206.0f / 20.0f);
  EXPECT_FLOAT_EQ(editor->value_offset(), -(5.0f - 10.0f));
}

TEST_F(EnvelopeEditorTest, ClicksAddAndSelectKeysAndDragsMoveThem) {
  // A click on empty space at frame 12.4 adds a key at 12/30 s; a second
  // click there selects it.
  const Point p = at_frame(12.4, 3.0);
  run(click(p.x, p.y));
  ASSERT_EQ(envelope->key_count(), 4);
  EXPECT_DOUBLE_EQ(time(1), 12.0 / 30.0);
  EXPECT_NEAR(value(1), 3.0, 0.1);
  EXPECT_EQ(editor->current_key(), envelope->key_at(1));
  run(click(p.x, p.y));
  EXPECT_EQ(envelope->key_count(), 4);
  EXPECT_EQ(editor->selected_count(), 1);

  // Three pixels change nothing; ten to the right move by round(10 / sx)
  // = 2 frames.
  run(drag_by(at(2), 3, -3));
  EXPECT_DOUBLE_EQ(time(2), 1.0);
  EXPECT_DOUBLE_EQ(value(2), 10.0);
  run(drag_by(at(2), 10, 0));
  EXPECT_DOUBLE_EQ(time(2), 32.0 / 30.0);
  EXPECT_DOUBLE_EQ(value(2), 10.0);
  EXPECT_EQ(editor->drag_mode(), EnvelopeEditor::DRAG_NONE);
  // Thirty pixels up raise the value by 30 / sy.
  run(drag_by(at(2), 0, -30));
  EXPECT_NEAR(value(2), 10.0 + 30.0 / editor->value_scale(), 1e-5);
  EXPECT_DOUBLE_EQ(time(2), 32.0 / 30.0);

  // A drag that would land on another key's frame leaves the key alone;
  // none goes before time 0.
  const double before = time(1);
  run(jump_by(at(1), at(2).x - at(1).x, 0));
  EXPECT_DOUBLE_EQ(time(1), before);
  run(jump_by(at(1), -200, 0));
  EXPECT_DOUBLE_EQ(time(1), before) << "frame 0 is taken";
  EXPECT_EQ(envelope->key_count(), 4);
  // Delete takes the selected key out.
  run(click(at(1).x, at(1).y) + key(KEY_DELETE));
  ASSERT_EQ(envelope->key_count(), 3);
  EXPECT_DOUBLE_EQ(time(1), 32.0 / 30.0);
  EXPECT_EQ(editor->current_key(), nullptr);
  EXPECT_EQ(editor->selected_count(), 0);
}

TEST_F(EnvelopeEditorTest, TensionContinuityAndBiasFollowTheDragWithoutLimit) {
  struct Case {
    int key;
    double EnvelopeKey::*field;
  };
  const Case cases[] = {
      {'T', &EnvelopeKey::tension}, {'c', &EnvelopeKey::continuity}, {'B', &EnvelopeKey::bias}};
  const Point empty = at_frame(45, 8);
  for (const Case &c : cases) {
    // Select the middle key, switch the mode on, drag on empty space.
    run(click(at(1).x, at(1).y) + key(c.key) + drag_by(empty, 50, 7) + drag_by(empty, 300, 0));
    EXPECT_NEAR(envelope->key_at(1)->*c.field, 3.5, 1e-9) << char(c.key);
    EXPECT_EQ(envelope->key_count(), 3) << "no key added while a mode is on";
    // The same key again switches the mode off.
    run(key(c.key));
    EXPECT_FALSE(editor->tension_mode() || editor->continuity_mode() || editor->bias_mode());
  }
  EXPECT_DOUBLE_EQ(envelope->key_at(0)->tension, 0.0);
  // The curve through the middle key is flattened by its tension of 3.5.
  EXPECT_LT(envelope->evaluate(0.9), 10.0);
}

TEST_F(EnvelopeEditorTest, ShapeModesNeedACurrentKeyAndDeleteEndsADrag) {
  // A mode switched on with no key chosen: a drag on empty space neither
  // adds a key nor shapes one.
  run(key('t') + drag_by(at_frame(45, 8), 60, 0));
  EXPECT_TRUE(editor->tension_mode());
  EXPECT_EQ(envelope->key_count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(envelope->key_at(i)->tension, 0.0);
  run(key('t'));

  // Delete while a key is being dragged: the key goes, the drag ends, and
  // the rest of the movement changes nothing.
  const Point p = at(1);
  run({down(p.x, p.y), move(p.x + 12, p.y)});
  EXPECT_EQ(editor->drag_mode(), EnvelopeEditor::DRAG_TIME);
  run(key(KEY_DELETE) + std::vector<StandinInput>{move(p.x + 40, p.y - 20), up(p.x + 40, p.y)});
  ASSERT_EQ(envelope->key_count(), 2);
  EXPECT_DOUBLE_EQ(time(0), 0.0);
  EXPECT_DOUBLE_EQ(time(1), 2.0);
  EXPECT_EQ(editor->drag_mode(), EnvelopeEditor::DRAG_NONE);
  EXPECT_EQ(capture_control(), nullptr);

  // The same during a tension drag on a key.
  const Point q = at(1);
  run(click(q.x, q.y) + key('T') + std::vector<StandinInput>{down(q.x, q.y), move(q.x + 20, q.y)});
  EXPECT_NEAR(envelope->key_at(1)->tension, 0.2, 1e-9);
  run(key(KEY_DELETE) + std::vector<StandinInput>{move(q.x + 90, q.y), up(q.x + 90, q.y)});
  EXPECT_EQ(envelope->key_count(), 1);
  EXPECT_DOUBLE_EQ(envelope->key_at(0)->tension, 0.0);
}

TEST_F(EnvelopeEditorTest, LoadFromTheKeyboardDuringADragLeavesNoKeyToShape) {
  // Save the envelope, then hold the mouse on a key and press Load with the
  // space bar: the loaded keys replace the held one, and a tension drag
  // that follows has no key to change.
  const std::string path = temp_file("during_drag.env");
  test_host().file_answers = {path, path, path};
  const Rect &save = editor->save_button()->rect();
  const Rect &load = editor->load_button()->rect();
  const Point p = at(1);
  run(click(save.left + 5, save.top + 5) + click(load.left + 5, load.top + 5) +
      std::vector<StandinInput>{down(p.x, p.y)} + key(' ') + key('T') +
      std::vector<StandinInput>{move(p.x + 50, p.y), move(p.x + 90, p.y), up(p.x + 90, p.y)});
  EXPECT_EQ(test_host().file_requests.size(), 3u);
  ASSERT_EQ(envelope->key_count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(envelope->key_at(i)->tension, 0.0);
  EXPECT_DOUBLE_EQ(time(1), 1.0);
  EXPECT_EQ(editor->drag_mode(), EnvelopeEditor::DRAG_NONE);
  EXPECT_EQ(capture_control(), nullptr);
}

TEST_F(EnvelopeEditorTest, ModifierKeysExtendAndToggleTheSelection) {
  add(3.0, 5.0);
  editor->fit();
  // A key-up whose key-down never came leaves the modifiers at rest.
  run(std::vector<StandinInput>{key_up(KEY_EXTEND), key_up(KEY_TOGGLE)});
  EXPECT_EQ(editor->modifier_state(), 0);
  // Extend: from the current key to the clicked one.
  run(click(at(0).x, at(0).y) + std::vector<StandinInput>{key_down(KEY_EXTEND)} +
      click(at(2).x, at(2).y) + std::vector<StandinInput>{key_up(KEY_EXTEND)});
  ASSERT_EQ(editor->selected_count(), 3);
  EXPECT_EQ(editor->current_key(), envelope->key_at(2));
  // Toggle: a selected key leaves the selection, another joins it.
  run(std::vector<StandinInput>{key_down(KEY_TOGGLE)} + click(at(1).x, at(1).y) +
      click(at(3).x, at(3).y) + std::vector<StandinInput>{key_up(KEY_TOGGLE)});
  EXPECT_EQ(editor->modifier_state(), 0);
  ASSERT_EQ(editor->selected_count(), 3);
  EXPECT_FALSE(editor->is_selected(envelope->key_at(1)));
  EXPECT_TRUE(editor->is_selected(envelope->key_at(3)));
  // The selected keys move together, and "Linear" straightens them.
  run(drag_by(at(3), 0, -40));
  const double raised = 40.0 / editor->value_scale();
  EXPECT_NEAR(value(0), raised, 1e-5);
  EXPECT_DOUBLE_EQ(value(1), 10.0);
  EXPECT_NEAR(value(2), raised, 1e-5);
  EXPECT_NEAR(value(3), 5.0 + raised, 1e-5);
  const Rect &lin = editor->linear_button()->rect();
  run(click(lin.left + 5, lin.top + 5));
  EXPECT_EQ(envelope->key_at(0)->spline, 0);
  EXPECT_EQ(envelope->key_at(1)->spline, 1);
  EXPECT_EQ(envelope->key_at(3)->spline, 0);
}

TEST_F(EnvelopeEditorTest, TypedFrameAndValueMoveTheCurrentKeyOrAddOne) {
  const Rect &cur = editor->current_field()->rect();
  const Rect &val = editor->value_field()->rect();
  run(click(at(1).x, at(1).y));
  // The fields show the key; typing replaces their text after Backspaces.
  const std::vector<StandinInput> clear_text =
      key(KEY_BACKSPACE) + key(KEY_BACKSPACE) + key(KEY_BACKSPACE);
  run(click(val.right - 2, val.top + 5) + clear_text + type("7.5") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(value(1), 7.5);
  run(click(cur.right - 2, cur.top + 5) + clear_text + type("40") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(time(1), 40.0 / 30.0);
  // A typed frame that another key holds is refused.
  run(click(cur.right - 2, cur.top + 5) + clear_text + type("60") + key(KEY_ENTER));
  EXPECT_DOUBLE_EQ(time(1), 40.0 / 30.0);
  EXPECT_EQ(envelope->key_count(), 3);
  // With nothing selected a typed frame adds a key with the shown value.
  run(click(5, 200) + click(cur.right - 2, cur.top + 5) + clear_text + type("90") + key(KEY_ENTER));
  ASSERT_EQ(envelope->key_count(), 4);
  EXPECT_DOUBLE_EQ(time(3), 3.0);
  EXPECT_EQ(editor->current_key(), envelope->key_at(3));
}

TEST_F(EnvelopeEditorTest, PanAndZoomKeepTheirLimits) {
  const Rect &pan = editor->pan_button()->rect();
  const Rect &zoom = editor->zoom_button()->rect();
  const float sx = editor->frame_scale(), sy = editor->value_scale();
  const float oy = editor->value_offset();
  // Pan right by 20 pixels: the view cannot start before frame 0.
  run(drag_by(Point{pan.left + 8, pan.top + 8}, 20, 0));
  EXPECT_FLOAT_EQ(editor->frame_offset(), 0.0f);
  run(drag_by(Point{pan.left + 8, pan.top + 8}, -40, 10));
  EXPECT_NEAR(editor->frame_offset(), -40.0f / sx, 1e-4);
  EXPECT_NEAR(editor->value_offset(), oy - 10.0f / sy, 1e-4);
  // Zoom: 100 pixels divide the scale by e^(100 k), and the middle value stays.
  const float oy2 = editor->value_offset();
  run(drag_by(Point{zoom.left + 8, zoom.top + 8}, 100, -100));
  EXPECT_NEAR(editor->frame_scale(), sx / std::exp(0.46051702), 1e-4);
  const double sy2 = sy * std::exp(0.46051702);
  EXPECT_NEAR(editor->value_scale(), sy2, 1e-3);
  EXPECT_NEAR(editor->value_offset(), oy2 - (206.0 / sy - 206.0 / sy2) * 0.5, 1e-3);
  // Far in and far out: a frame is at most W - 2 pixels wide, the height
  // shows at least a tenth of a value, and at most 10000 times the graph.
  run(drag_by(Point{zoom.left + 8, zoom.top + 8}, -3000, -3000));
  EXPECT_FLOAT_EQ(editor->frame_scale(), 337.0f);
  EXPECT_FLOAT_EQ(editor->value_scale(), 2060.0f);
  run(drag_by(Point{zoom.left + 8, zoom.top + 8}, 6000, 6000));
  EXPECT_FLOAT_EQ(editor->frame_scale(), float(339 * 0.0001));
  EXPECT_FLOAT_EQ(editor->value_scale(), float(206 * 0.0001));
  // Fit brings the keys back.
  const Rect &fit = editor->fit_button()->rect();
  run(click(fit.left + 8, fit.top + 8));
  EXPECT_FLOAT_EQ(editor->frame_scale(), sx);
  EXPECT_FLOAT_EQ(editor->value_scale(), sy);
}

TEST_F(EnvelopeEditorTest, SaveThenLoadReproducesTheEnvelope) {
  EnvelopeKey *mid = envelope->key_at(1);
  mid->tension = 0.25;
  mid->continuity = -0.5;
  mid->bias = 0.75;
  envelope->key_at(2)->spline = 0;
  envelope->end_behavior = ENV_PINGPONG;
  const std::string path = temp_file("editor_saved.env");
  test_host().file_answers = {path};
  const Rect &save = editor->save_button()->rect();
  run(click(save.left + 5, save.top + 5));
  ASSERT_EQ(test_host().file_requests, std::vector<std::string>{"Save Envelope"});
  EXPECT_EQ(picture().attribute_23, 0);

  Envelope copy(*envelope);
  const Rect &clear = editor->clear_button()->rect();
  run(click(clear.left + 5, clear.top + 5));
  ASSERT_EQ(envelope->key_count(), 1);
  EXPECT_DOUBLE_EQ(time(0), 0.0);
  EXPECT_DOUBLE_EQ(value(0), 0.0);
  EXPECT_EQ(envelope->end_behavior, ENV_STOP);
  EXPECT_EQ(editor->end_choice()->selection(), 1);

  test_host().file_answers = {path};
  const Rect &load = editor->load_button()->rect();
  run(click(load.left + 5, load.top + 5));
  ASSERT_EQ(envelope->key_count(), 3);
  for (int i = 0; i < 3; ++i) {
    const EnvelopeKey *a = envelope->key_at(i), *b = copy.key_at(i);
    EXPECT_NEAR(a->time, b->time, 1e-6);
    EXPECT_NEAR(a->values[0], b->values[0], 1e-6);
    EXPECT_EQ(a->spline, b->spline);
    EXPECT_NEAR(a->tension, b->tension, 1e-6);
    EXPECT_NEAR(a->continuity, b->continuity, 1e-6);
    EXPECT_NEAR(a->bias, b->bias, 1e-6);
  }
  EXPECT_EQ(envelope->end_behavior, ENV_PINGPONG);
  EXPECT_EQ(editor->end_choice()->selection(), 3);
  for (double t : {0.3, 1.5, 4.7}) EXPECT_NEAR(envelope->evaluate(t), copy.evaluate(t), 1e-5);

  // The host's envelope files carry no limits: the envelope keeps its own.
  const std::string host_file = temp_file("host.env");
  std::FILE *f = std::fopen(host_file.c_str(), "w");
  std::fputs("LWEN\n2\n1\n2\n0 0 0 0 0 0\n5 1 0 0 0 0\n", f);
  std::fclose(f);
  test_host().file_answers = {host_file};
  run(click(load.left + 5, load.top + 5));
  ASSERT_EQ(envelope->key_count(), 2);
  EXPECT_EQ(envelope->minimum, -1000.0);
  EXPECT_EQ(envelope->maximum, 1000.0);
  EXPECT_DOUBLE_EQ(envelope->evaluate(1.0), 5.0);
  EXPECT_EQ(editor->end_choice()->selection(), 1);
  test_host().file_answers = {path};
  run(click(load.left + 5, load.top + 5));

  // A cancelled request and a file that is not there change nothing.
  test_host().file_answers = {};
  run(click(load.left + 5, load.top + 5));
  test_host().file_answers = {temp_file("missing.env")};
  run(click(load.left + 5, load.top + 5));
  EXPECT_EQ(envelope->key_count(), 3);
}

std::string contents(const std::string &path) {
  std::string s;
  if (std::FILE *f = std::fopen(path.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

TEST_F(EnvelopeEditorTest, SaveOverAnExistingFileOnlyAfterAYes) {
  const std::string taken = temp_file("taken.env"), other = temp_file("other.env");
  auto write_taken = [&] {
    std::FILE *f = std::fopen(taken.c_str(), "w");
    std::fputs("keep me\n", f);
    std::fclose(f);
  };
  const Rect &save = editor->save_button()->rect();
  const std::vector<StandinInput> press_save = click(save.left + 5, save.top + 5);

  // No: the request comes back, and the second name is written.
  write_taken();
  test_host().file_answers = {taken, other};
  run(press_save + key(KEY_ESCAPE));
  EXPECT_EQ(contents(taken), "keep me\n");
  EXPECT_EQ(contents(other).compare(0, 5, "KVEN\n"), 0);
  EXPECT_EQ(test_host().file_requests.size(), 2u);

  // No, then cancel: nothing is written.
  test_host().file_answers = {taken};
  run(press_save + key(KEY_ESCAPE));
  EXPECT_EQ(contents(taken), "keep me\n");

  // Yes: replaced.
  test_host().file_answers = {taken};
  run(press_save + key(KEY_ENTER));
  EXPECT_EQ(contents(taken).compare(0, 5, "KVEN\n"), 0);

  // A question the host cannot show is a no.
  write_taken();
  test_host().file_answers = {taken};
  standin_refuse_open(true);
  editor->save_envelope();
  standin_refuse_open(false);
  EXPECT_EQ(contents(taken), "keep me\n");
}

TEST_F(EnvelopeEditorTest, PicturesOfTheEditor) {
  // A key added, one dragged up, the middle one chosen with its tension shown.
  const Point p = at_frame(40, 2.0);
  run(click(p.x, p.y));
  ASSERT_EQ(envelope->key_count(), 4);
  run(drag_by(at(2), 0, -25));
  run(click(at(1).x, at(1).y) + key('T') + drag_by(at_frame(55, 8), -30, 0));
  EXPECT_NEAR(envelope->key_at(1)->tension, -0.3, 1e-9);
  EXPECT_EQ(compare_with_golden(picture(), "envelope_editor_edited"), "");

  // Zoomed in on the middle and panned.
  const Rect &zoom = editor->zoom_button()->rect();
  const Rect &pan = editor->pan_button()->rect();
  run(key('T') + drag_by(Point{zoom.left + 8, zoom.top + 8}, -150, -80) +
      drag_by(Point{pan.left + 8, pan.top + 8}, -120, 30));
  EXPECT_EQ(compare_with_golden(picture(), "envelope_editor_zoomed"), "");

  // Fitted again, the added key deleted and the segment into the last key
  // made straight.
  const Rect &fit = editor->fit_button()->rect();
  run(click(fit.left + 8, fit.top + 8));
  run(click(at(2).x, at(2).y) + key(KEY_DELETE));
  ASSERT_EQ(envelope->key_count(), 3);
  const Rect &lin = editor->linear_button()->rect();
  run(click(at(2).x, at(2).y) + click(lin.left + 5, lin.top + 5));
  EXPECT_EQ(envelope->key_at(2)->spline, 0);
  EXPECT_DOUBLE_EQ(envelope->evaluate(1.5), 5.0) << "straight from 10 to 0";
  EXPECT_EQ(compare_with_golden(picture(), "envelope_editor_linear"), "");
}

}  // namespace

namespace {

TEST_F(EnvelopeEditorTest, ArrowKeysStepThroughTheKeysAndScrollToThem) {
  run(key(KEY_RIGHT));
  EXPECT_EQ(editor->current_key(), envelope->key_at(0));
  run(key(KEY_RIGHT) + key(KEY_RIGHT) + key(KEY_RIGHT));
  EXPECT_EQ(editor->current_key(), envelope->key_at(2)) << "the last key stays";
  run(key(KEY_LEFT));
  EXPECT_EQ(editor->current_key(), envelope->key_at(1));
  EXPECT_EQ(editor->selected_count(), 1);
  // A key far beyond the view: stepping to it scrolls until it shows 3
  // pixels inside the right edge.
  add(20.0, 10.0);
  run(key(KEY_RIGHT) + key(KEY_RIGHT));
  EXPECT_EQ(editor->current_key(), envelope->key_at(3));
  const Point p = at(3);
  EXPECT_GE(p.x, editor->graph_rect().right - 4);
  EXPECT_LE(p.x, editor->graph_rect().right - 3);
}

// Keys as scene files may hold them: far beyond any int of frames, and
// not a number. Each keeps a frame of its own, the view fits them, and
// stepping, drawing and typing go on.
TEST_F(EnvelopeEditorTest, KeysFarOutOrNotANumberKeepTheirOwnFrames) {
  envelope->clear_keys();
  add(0.0, 0.0);
  add(1e8, 5.0);
  add(1e8 + 1.0, 5.0);
  add(1e12, 1e300);
  editor->fit();
  run(key(KEY_RIGHT) + key(KEY_RIGHT));
  ASSERT_EQ(editor->current_key(), envelope->key_at(1));
  EXPECT_DOUBLE_EQ(editor->current_field()->value(), 3e9);
  run(key(KEY_RIGHT));
  EXPECT_EQ(editor->current_key(), envelope->key_at(2)) << "a frame of its own";
  EXPECT_DOUBLE_EQ(editor->current_field()->value(), 3e9 + 30.0);
  run(key(KEY_RIGHT) + key(KEY_LEFT) + click(200, 150) + key(KEY_DELETE));
  EXPECT_GE(envelope->key_count(), 3);
  // A time that is not a number is no frame that another key holds.
  envelope->key_at(2)->time = std::nan("");
  editor->fit();
  run(key(KEY_LEFT) + key(KEY_RIGHT) + key(KEY_RIGHT) + click(100, 100));
  EXPECT_GE(envelope->key_count(), 3);
}

TEST_F(EnvelopeEditorTest, WithoutAnEnvelopeNothingIsEditedAndClearStillChoosesStop) {
  editor->set_envelope(nullptr);
  editor->end_choice()->select(3);
  const float sx = editor->frame_scale();
  const Rect &clear = editor->clear_button()->rect();
  const Rect &fit = editor->fit_button()->rect();
  run(click(200, 150) + drag_by(Point{200, 150}, 30, 30) + key(KEY_RIGHT) + key(KEY_DELETE) +
      click(fit.left + 8, fit.top + 8) + click(clear.left + 5, clear.top + 5));
  EXPECT_EQ(editor->current_key(), nullptr);
  EXPECT_EQ(editor->frame_scale(), sx);
  EXPECT_EQ(editor->end_choice()->selection(), 1);
  EXPECT_EQ(envelope->key_count(), 3) << "the envelope let go is untouched";
}

}  // namespace

namespace {

TEST_F(EnvelopeEditorTest, EndChoiceEntriesMapToEndBehaviours) {
  // Entries Reset, Stop, Repeat, PingPong.
  const int behaviours[4] = {ENV_RESET, ENV_STOP, ENV_REPEAT, ENV_PINGPONG};
  PopupChoice *choice = editor->end_choice();
  for (int entry = 0; entry < 4; ++entry) {
    choice->select(entry);
    editor->send_event(EV_NOTIFY, reinterpret_cast<EventArg>(choice), NOTIFY_POPUP_CHOSEN);
    EXPECT_EQ(envelope->end_behavior, behaviours[entry]) << entry;
    envelope->end_behavior = ENV_STOP;
    choice->select(1);
    envelope->end_behavior = behaviours[entry];
    editor->set_envelope(envelope);
    EXPECT_EQ(choice->selection(), entry);
  }
}

TEST_F(EnvelopeEditorTest, HidingTheEditorSwitchesTheShapeModesOff) {
  run(click(at(1).x, at(1).y) + key('b'));
  EXPECT_TRUE(editor->bias_mode());
  editor->set_hidden(1);
  EXPECT_FALSE(editor->bias_mode());
  editor->set_hidden(0);
  EXPECT_EQ(editor->current_key(), envelope->key_at(1));
}

}  // namespace
