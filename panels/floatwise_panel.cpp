#include "panels/floatwise_panel.h"

#include <cstdio>
#include <cstring>

#include "panels/copy_bounded.h"
#include "plugins/floatwise/floatwise.h"
#include "sdk/host_file_request.h"
#include "sdk/host_services.h"
#include "toolkit/events.h"

namespace {

// Looked up once a module load, then offered to every request.
bool g_directory_known = false;
char g_directory[250] = {0};

}  // namespace

const char *floatwise_motion_directory() { return g_directory; }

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
  settings_ = settings;
  basesize_row_->attach(settings_.basesize.get());
  changeposition_row_->attach(settings_.changeposition.get());
  changerotation_row_->attach(settings_.changerotation.get());
}

int32_t FloatwisePanel::on_event(uint32_t type, EventArg a, EventArg b) {
  if (type == EV_NOTIFY && b == NOTIFY_CLICKED && reinterpret_cast<Control *>(a) == save_) {
    if (Panel::on_event(type, a, b)) return 1;
    save_motion_file();
    return 1;
  }
  return SheetPanel::on_event(type, a, b);
}

void FloatwisePanel::save_motion_file() {
  if (current_floatwise_instance && host_global_func) {
    HostFileRequestFunc request = host_file_request(host_global_func);
    if (!g_directory_known) {
      g_directory_known = true;
      HostDirectoryInfoFunc directory = host_directory_info(host_global_func);
      const char *dir = directory ? directory("Content") : nullptr;
      if (!dir && directory) dir = directory("Motions");
      copy_bounded(g_directory, sizeof g_directory, dir);
    }
    if (request) {
      char name[256], path[256], full[256] = {0};
      copy_bounded(name, sizeof name, "*.mot");
      copy_bounded(path, sizeof path, g_directory);
      // The host writes at most length characters and the zero into each.
      const int chosen = request("Save motion file", name, path, full, 255);
      // The host's directory buffer is the larger: what it leaves there is
      // kept, cut to the module's, for the next request.
      path[sizeof path - 1] = 0;
      copy_bounded(g_directory, sizeof g_directory, path);
      if (chosen) {
        full[sizeof full - 1] = 0;
        current_floatwise_instance->record_motion_file(full);
      }
    }
  }
  clear_attribute_23();
}

void open_floatwise_panel(FloatwiseInstance &instance) {
  FloatwisePanel panel(host_global_func);
  current_floatwise_instance = &instance;
  panel.edit(instance.settings);
  if (!panel_accepted(panel.run())) return;
  instance.apply_options(panel.settings());
}
