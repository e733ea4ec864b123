// A panel with a two-column tree sheet grid for the rows under test, a
// listener that records what the rows send, and scripted runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "panels/option_panels_install.h"
#include "tests/toolkit/harness/panel_harness.h"
#include "toolkit/label_box.h"
#include "toolkit/tree_sheet_grid.h"

using namespace standin_input;

// The panel point at the middle of a control (or at dx, dy inside it).
inline Point centre(Control *c, int dx = -1, int dy = -1) {
  Point p{dx >= 0 ? dx : c->rect().width() / 2, dy >= 0 ? dy : c->rect().height() / 2};
  c->to_global_point(&p);
  return p;
}
inline std::vector<StandinInput> click_on(Control *c) {
  const Point p = centre(c);
  return click(p.x, p.y);
}
// Opens a popup choice and picks entry i of its list.
inline std::vector<StandinInput> choose_entry(Control *choice, int i) {
  const Point p = centre(choice);
  Point bottom{0, choice->rect().height() - 1};
  choice->to_global_point(&bottom);
  const int th = choice->text_height();
  const int y = bottom.y + 1 + 2 + th * i + th / 2;
  return click(p.x, p.y) + std::vector<StandinInput>{move(p.x, y), down(p.x, y), up(p.x, y)};
}
inline std::vector<StandinInput> type(const std::string &text) {
  std::vector<StandinInput> s;
  for (char c : text) s = s + key(c);
  return s;
}

// A grid that records EV_ROW_ENTER.
class RecordingGrid : public TreeSheetGrid {
 public:
  explicit RecordingGrid(Control *parent) : TreeSheetGrid(parent) {}
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override {
    if (type == EV_ROW_ENTER) entered.push_back(a);
    return TreeSheetGrid::on_event(type, a, b);
  }
  std::vector<EventArg> entered;
};

class PanelRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    host_global_func = test_global_lookup;
    global_lookup = test_global_lookup;
    panel = new TestPanel(test_global_lookup);
    panel->set_rect(Rect(0, 0, 299, 199));
    listener = new Probe(panel, Rect(0, 0, 0, 0), "listener");
    grid = new RecordingGrid(panel);
    grid->set_style(2);  // as in every option panel
    grid->add_column(90);
    grid->add_column(200);
    grid->set_rect(Rect(0, 0, 299, 199));
  }
  void TearDown() override {
    delete panel;
    host_global_func = nullptr;
    global_lookup = nullptr;
    reset_panel_world();
  }
  // Puts a caption and the row into the next grid row and lays them out.
  template <class R>
  R *place(R *row, const char *caption = "Setting") {
    const int32_t r = grid->row_count();
    LabelBox *label = new LabelBox(grid);
    label->set_text(caption);
    grid->set_cell(r, 0, label);
    grid->set_cell(r, 1, row);
    row->set_listener(listener);
    layout();
    return row;
  }
  void layout() {
    grid->update_layout();
    grid->layout_from(0);
  }
  int32_t run(std::vector<StandinInput> script) {
    script.push_back(host_ok());
    standin_set_script(script);
    const int32_t result = panel->run();
    pump_events(0);
    return result;
  }
  // The EV_VALUE_CHANGED arguments the listener received, and forgets them.
  std::vector<EventArg> changes() {
    std::vector<EventArg> out;
    for (const SeenEvent &e : listener->seen)
      if (e.type == EV_VALUE_CHANGED) out.push_back(e.a);
    listener->seen.clear();
    return out;
  }
  StandinPanel &picture() { return *standin_panel(panel->host_panel()); }

  TestPanel *panel = nullptr;
  Probe *listener = nullptr;
  RecordingGrid *grid = nullptr;
};

template <class T>
EventArg arg(T *p) {
  return reinterpret_cast<EventArg>(p);
}

// Golden pictures of the panels live in tests/panels/golden/.
inline std::string compare_panel_golden(const StandinPanel &picture, const std::string &name) {
  return compare_with_golden(picture, "../../panels/golden/" + name);
}

// A test of a plug-in's option panel: a fresh panel world and host
// globals, with the option panels installed as the module installs them.
class OptionPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_panel_world();
    reset_host_globals();
    acquire_host_globals(test_global_lookup);
    host_global_func = test_global_lookup;
    global_lookup = test_global_lookup;
    install_option_panels();
  }
  void TearDown() override {
    reset_host_globals();
    host_global_func = nullptr;
    global_lookup = nullptr;
    reset_panel_world();
  }
};
