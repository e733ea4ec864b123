/*
 * Connects the host to one server of a loaded module. activate finds the server's record by class
 * and name and has it fill a callback table, and the instance calls then go through that table.
 * activate must have succeeded before create, destroy, load or save is used, since they call their
 * slots unchecked. open_options instead looks up a second record, under the matching interface
 * class, and activates that on an existing instance.
 */
#include "host/plugin_server.h"

#include <cstddef>
#include <cstring>

#include "host/standin_host.h"

// An unknown class returns false and leaves kind as it was.
bool handler_kind_of(const std::string &class_name, HandlerKind &kind) {
  if (class_name == HOST_CLASS_DISPLACEMENT_HANDLER)
    kind = HandlerKind::Displacement;
  else if (class_name == HOST_CLASS_SHADER_HANDLER)
    kind = HandlerKind::Shader;
  else if (class_name == HOST_CLASS_PIXEL_FILTER_HANDLER)
    kind = HandlerKind::PixelFilter;
  else if (class_name == HOST_CLASS_IMAGE_FILTER_HANDLER)
    kind = HandlerKind::ImageFilter;
  else if (class_name == HOST_CLASS_ITEM_MOTION_HANDLER)
    kind = HandlerKind::ItemMotion;
  else
    return false;
  return true;
}

// The version number activate hands to the server: 4 for the two filter kinds, 3 for the rest.
int handler_version(HandlerKind kind) {
  return kind == HandlerKind::PixelFilter || kind == HandlerKind::ImageFilter ? 4 : 3;
}

bool PluginServer::activate(const LoadedModule &module, const std::string &class_name,
                            const std::string &server_name, std::string &error) {
  name_ = server_name;
  class_name_ = class_name;
  if (!handler_kind_of(class_name, kind_)) {
    error = "'" + class_name + "' is not a handler class";
    return false;
  }
  const HostServerRecord *record = module.find_server(class_name, server_name);
  if (!record) {
    error = "unknown server " + class_name + " '" + server_name + "'";
    return false;
  }
  // Zeroed so that a slot the server does not fill reads as null, which the completeness check
  // below depends on.
  std::memset(&tables_, 0, sizeof tables_);
  int result =
      record->activate(handler_version(kind_), StandinHost::global_func(), &tables_, nullptr);
  if (result != HOST_AFUNC_OK) {
    error =
        "server '" + server_name + "' refused activation (result " + std::to_string(result) + ")";
    return false;
  }
  SharedSlots slots = shared();
  // copy is not required here, because PluginServer::copy tests for it and returns null when it is
  // absent.
  if (!slots.create || !slots.destroy || !slots.load || !slots.save) {
    error = "server '" + server_name + "' left its callback table incomplete";
    return false;
  }
  return true;
}

// Reads the slots through the displacement layout whatever the kind. The asserts compare the
// offset of save, the last of the five, so a table whose save slot moves stops the build.
PluginServer::SharedSlots PluginServer::shared() const {
  // Every table starts with the same five slots.
  static_assert(offsetof(HostShaderHandler, save) == offsetof(HostDisplacementHandler, save), "");
  static_assert(offsetof(HostPixelFilterHandler, save) == offsetof(HostDisplacementHandler, save),
                "");
  static_assert(offsetof(HostImageFilterHandler, save) == offsetof(HostDisplacementHandler, save),
                "");
  static_assert(offsetof(HostItemMotionHandler, save) == offsetof(HostDisplacementHandler, save),
                "");
  const HostDisplacementHandler &t = tables_.displacement;
  return SharedSlots{t.create, t.destroy, t.copy, t.load, t.save};
}

HostInstance PluginServer::create(HostItemID item, std::string &error) const {
  // Starts as null so that a server which returns no instance and sets no message still gets the
  // default text. The text is ignored when an instance comes back.
  const char *text = nullptr;
  HostInstance instance = shared().create(&text, item);
  if (!instance) error = name_ + ": " + (text ? text : "the server created no instance");
  return instance;
}

void PluginServer::destroy(HostInstance instance) const { shared().destroy(instance); }

const char *PluginServer::copy(HostInstance from, HostInstance to) const {
  return shared().copy ? shared().copy(from, to) : nullptr;
}

const char *PluginServer::load(HostInstance instance, const LoadState &state) const {
  return shared().load(instance, &state);
}

const char *PluginServer::save(HostInstance instance, const SaveState &state) const {
  return shared().save(instance, &state);
}

int PluginServer::open_options(const LoadedModule &module, HostInstance instance) const {
  std::string interface_class = class_name_;
  // The last "Handler" in the class name is swapped, 7 being its length: "ShaderHandler" would
  // become "ShaderInterface". A result of -1 covers both a name without it and a server with no
  // such record.
  size_t handler = interface_class.rfind("Handler");
  if (handler == std::string::npos) return -1;
  interface_class.replace(handler, 7, "Interface");
  const HostServerRecord *record = module.find_server(interface_class, name_);
  if (!record) return -1;
  // The instance goes in the argument where activate passes the callback table.
  return record->activate(1, StandinHost::global_func(), instance, nullptr);
}
