// The exporter's "LayoutGeneric" entry: asks the user for the scene file's
// name and writes the engine's input files beside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/host_globals.h"
#include "plugins/export/export_entry.h"
#include "plugins/export/scene_export.h"
#include "sdk/host_image_list.h"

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

// The scene's own files: the scene file, every object's file and every
// image's (at the first frame exported). No file of the export may take
// the place of one of them.
void note_scene_files(ExportContext &context, HostGlobalFunc lookup,
                      const HostSceneInfo &scene_info) {
  context.add_input(scene_info.filename);
  const HostItemInfo *items =
      static_cast<const HostItemInfo *>(lookup(HOST_SERVICE_ITEM_INFO, HOST_GLOBAL_TRANSIENT));
  const HostObjectInfo *objects =
      static_cast<const HostObjectInfo *>(lookup(HOST_SERVICE_OBJECT_INFO, HOST_GLOBAL_TRANSIENT));
  if (items && objects && items->first && items->next && objects->filename)
    for (HostItemID item = items->first(HOST_ITEM_OBJECT, HOST_ITEM_NONE); item;
         item = items->next(item))
      context.add_input(objects->filename(item));
  const HostImageList *images =
      static_cast<const HostImageList *>(lookup(HOST_SERVICE_IMAGE_LIST, HOST_GLOBAL_TRANSIENT));
  if (images && images->first && images->next && images->filename)
    for (HostImageID image = images->first(); image; image = images->next(image))
      context.add_input(images->filename(image, context.first));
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

  note_scene_files(context, lookup, *scene_info);
  std::FILE *scene = context.open(full);
  if (!scene) {
    std::string why = "Halcyra export: unable to create the scene file: it " + context.failure;
    tell(messages, 1, why.c_str(), full);
    return 0;
  }
  std::string base(name);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  write_scene_file(context, scene, base.c_str(), gather_export_sources());
  context.close(scene, full);
  // A file that could not be written leaves none of the export behind;
  // one that could not be put in place after others were leaves the
  // export incomplete.
  if (context.finish()) {
    tell(messages, 0, "Halcyra data exported to", full);
  } else {
    std::string why =
        std::string(context.put_in_place > 0 ? "Halcyra export incomplete"
                                             : "Halcyra export failed, nothing was written") +
        ": this file " + context.failure;
    tell(messages, 1, why.c_str(), context.failed.front().c_str());
  }
  return 0;
}
