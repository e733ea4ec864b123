/*
 * Edits a copy of the floatwise settings in three rows and hands it to the instance only when the
 * panel is accepted. The save button works apart from that copy: it records a motion file through
 * current_floatwise_instance, so that global must be set before the panel runs. The folder offered
 * for motion files sits in file-level variables and so outlives each panel.
 */
#include "panels/floatwise_panel.h"

#include <cstdio>
#include <cstring>

#include "panels/copy_bounded.h"
#include "plugins/floatwise/floatwise.h"
#include "sdk/host_services.h"
#include "toolkit/events.h"
#include "toolkit/file_dialog.h"

namespace {

// Looked up once a module load, then offered to every request.
bool g_directory_known = false;
char g_directory[250] = {0};

}  // namespace

const char *floatwise_motion_directory() { return g_directory; }

// Dropping the flag along with the text marks the folder as not yet looked up for the next
// request.
void reset_floatwise_motion_directory() {
  g_directory_known = false;
  g_directory[0] = 0;
}

Rect FloatwisePanel::default_rect(0, 0, 368, 400);

FloatwisePanel::FloatwisePanel(HostGlobalFunc lookup)
    : SheetPanel(lookup, "KV Halcyra Floatwise", default_rect, 75) {
  envelope_clears_23_ = true;
  const int32_t w = default_rect.width(), h = default_rect.height();
  save_ = new LabelButton(this);
  save_->label1.assign("Save motion file");
  save_->style = 3;
  save_->set_rect(Rect(15, h - 61, w - 15, h - 45));
  using Spec = RowSpec<FloatwisePanel>;
  static const Spec rows[] = {
      {"Size of base", slot<&FloatwisePanel::basesize_row_>(), at_least(0, 100000), "m", 0.1},
      {"Change rotation", on_off_slot<&FloatwisePanel::changerotation_row_>()},
      {"Change position", on_off_slot<&FloatwisePanel::changeposition_row_>()},
  };
  build_rows(*this, rows, false);
}

void FloatwisePanel::edit(const FloatwiseSettings &settings) {
  // The copy comes first because the rows attach to objects held by settings_; attached earlier,
  // they would still point at those of the previous settings.
  settings_ = settings;
  basesize_row_->attach(settings_.basesize.get());
  changeposition_row_->attach(settings_.changeposition.get());
  changerotation_row_->attach(settings_.changerotation.get());
}

int32_t FloatwisePanel::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED && reinterpret_cast<Control *>(a) == save_) {
    // The base panel sees the click first, and a nonzero result from it means no file is saved.
    if (Panel::on_event(type, a, b)) return 1;
    save_motion_file();
    return 1;
  }
  return SheetPanel::on_event(type, a, b);
}

void FloatwisePanel::save_motion_file() {
  if (!current_floatwise_instance || !host_global_func) {
    clear_attribute_23();
    return;
  }
  FileRequest request;
  request.title = "Save motion file";
  request.pattern = "*.mot";
  request.folder = g_directory;
  request.folder_size = sizeof g_directory;
  request.folder_known = &g_directory_known;
  request.seed_kinds[1] = "Motions";
  FileChoice choice;
  // The callback captures nothing and reaches the instance through the global, which the check at
  // the top has found to be set.
  request_panel_file(host_panel_, request, choice, host_global_func, [](const FileChoice &chosen) {
    current_floatwise_instance->record_motion_file(chosen.full);
  });
}

void open_floatwise_panel(FloatwiseInstance &instance) {
  FloatwisePanel panel(host_global_func);
  current_floatwise_instance = &instance;
  panel.edit(instance.settings);
  // On cancel the edited copy goes away with the panel and apply_options() is not called.
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
