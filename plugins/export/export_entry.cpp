// The exporter's "LayoutGeneric" entry: asks the user for the scene file's
// name and writes the engine's input files beside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/host_globals.h"
#include "plugins/export/export_entry.h"
#include "plugins/export/scene_export.h"

namespace {

// The requester's directory, kept from one export to the next; filled on
// the first from the host's content (else install) directory.
const int kRequestLength = 250;  // the requester's buffers hold this and their zero
char export_directory[kRequestLength + 1] = "";
bool export_directory_set = false;

const HostMessageFuncs *messages_of(HostGlobalFunc lookup) {
  return host_service<const HostMessageFuncs>(lookup, HOST_SERVICE_MESSAGES);
}

void tell(const HostMessageFuncs *messages, int kind, const char *text, const char *second) {
  if (!messages) return;
  void (*show)(const char *, const char *) = kind == 0   ? messages->info
                                             : kind == 1 ? messages->error
                                                         : messages->warning;
  if (show) show(text, second);
}

}  // namespace

int scene_export_activate(int32_t, HostGlobalFunc global, void *, void *) {
  if (!host_global_func) {
    tell(messages_of(global), 2, "No Halcyra data to export", nullptr);
    return 0;
  }
  HostGlobalFunc lookup = host_global_func;
  const HostMessageFuncs *messages = messages_of(lookup);
  const HostSceneInfo *scene_info =
      static_cast<const HostSceneInfo *>(lookup(HOST_SERVICE_SCENE_INFO, HOST_GLOBAL_TRANSIENT));
  ExportContext context;
  std::string reason;
  if (!scene_info) {
    tell(messages, 1, "Halcyra export: the host gives no scene information.", nullptr);
    return 0;
  }
  if (!context.set_frames(*scene_info, reason)) {
    tell(messages, 1, reason.c_str(), "Nothing was exported.");
    return 0;
  }
  FileRequest request;
  request.title = "Save Halcyra Surface";
  request.pattern = "*.dat";
  request.length = kRequestLength;
  request.folder = export_directory;
  request.folder_size = sizeof export_directory;
  request.folder_known = &export_directory_set;
  FileChoice choice;
  const FileAnswer answer = request_host_file(request, choice, lookup);
  if (answer == FileAnswer::no_requester) {
    tell(messages, 1, "Halcyra export: the host has no file requester.", nullptr);
    return 0;
  }
  if (answer != FileAnswer::chosen) return 0;
  const char *name = choice.name, *full = choice.full;

  // The side files must not take the scene file's place.
  context.directory = export_directory;
  reserve_engine_names(context);
  if (context.taken(name)) {
    tell(messages, 1, "Halcyra export: that name belongs to one of the engine's input files.",
         "Choose another name for the scene file.");
    return 0;
  }
  context.reserve(name);

  std::FILE *scene = std::fopen(full, "w");
  if (!scene) {
    tell(messages, 1, "Halcyra export: unable to create the scene file", full);
    return 0;
  }
  std::string base(name);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  write_scene_file(context, scene, base.c_str(), gather_export_sources());
  bool closed = !std::ferror(scene);
  if (std::fclose(scene) != 0) closed = false;
  if (!closed) context.failed.push_back(full);
  if (context.failed.empty()) {
    tell(messages, 0, "Halcyra data exported to", full);
  } else {
    char text[96];
    std::snprintf(text, sizeof text, "Halcyra export incomplete: %d file(s) could not be written",
                  static_cast<int>(context.failed.size()));
    tell(messages, 1, text, context.failed.front().c_str());
  }
  return 0;
}
