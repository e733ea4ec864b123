/*
 * Negotiates an interface version with one handler server of a loaded module, then forwards
 * instance calls through the callback table that server filled. activate() has to succeed first:
 * the other calls use the table, class name and version it stores, and create, destroy, load and
 * save don't test their slots again. The accepted version also decides which signature create and
 * copy are called with. Options panels go through a separate server record, looked up under the
 * same server name.
 */
#include "host/module/plugin_server.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "host/module/standin_host.h"

// On an unknown name kind is left as it was, so callers must test the result before using it.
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

int handler_version(HandlerKind) { return 3; }

// The size is the slot count times the pointer size: with 8-byte pointers, 5 slots give 40 bytes.
// No slots gives 0, which activate() replaces with the newest size.
size_t handler_table_size(HandlerKind kind, int version) {
  int slots = 0;
  switch (kind) {
    case HandlerKind::Displacement:
      slots = host_displacement_slots(version);
      break;
    case HandlerKind::Shader:
      slots = host_shader_slots(version);
      break;
    case HandlerKind::PixelFilter:
      slots = host_pixel_filter_slots(version);
      break;
    case HandlerKind::ImageFilter:
      slots = host_image_filter_slots(version);
      break;
    case HandlerKind::ItemMotion:
      slots = host_item_motion_slots(version);
      break;
  }
  // Every slot is one pointer to a function.
  return static_cast<size_t>(slots) * sizeof(HostDestroyFunc);
}

bool PluginServer::activate(const LoadedModule &module, const std::string &class_name,
                            const std::string &server_name, std::string &error,
                            int newest_version) {
  name_ = server_name;
  class_name_ = class_name;
  version_ = 0;
  if (!handler_kind_of(class_name, kind_)) {
    error = "'" + class_name + "' is not a handler class";
    return false;
  }
  const HostServerRecord *record = module.find_server(class_name, server_name);
  if (!record) {
    error = "unknown server " + class_name + " '" + server_name + "'";
    return false;
  }
  // Clears what an earlier activation left, so slots past the accepted version's size read as
  // null.
  std::memset(&tables_, 0, sizeof tables_);
  int result = HOST_AFUNC_BAD_VERSION;
  int version = newest_version > 0 ? newest_version : handler_version(kind_);
  // Only a bad-version answer moves on to the next lower version; any other result ends the loop.
  // A server that refuses 3 and accepts 2 leaves version at 2, and one that refuses them all
  // leaves the bad-version result for the check below.
  for (; version >= 1; --version) {
    // A table of exactly the version's size, as the host allocates it (a
    // version the class lacks still gets a table, of the newest size: the
    // server is to refuse it unread).
    size_t size = handler_table_size(kind_, version);
    if (size == 0) size = handler_table_size(kind_, handler_version(kind_));
    // Zeroed and fresh for each offer, so a slot the server skips stays null and nothing written
    // during a refused offer carries over.
    std::unique_ptr<unsigned char[]> table(new unsigned char[size]());
    result =
        record->activate(version, StandinHost::global_func(), table.get(), module.server_data());
    if (result == HOST_AFUNC_BAD_VERSION) continue;
    if (result == HOST_AFUNC_OK) std::memcpy(&tables_, table.get(), std::min(size, sizeof tables_));
    break;
  }
  if (result != HOST_AFUNC_OK) {
    error =
        "server '" + server_name + "' refused activation (result " + std::to_string(result) + ")";
    return false;
  }
  version_ = version;
  const HostShaderHandler &t = itemless();
  // copy isn't required here, which is why copy() tests its slot before calling.
  if (!t.create || !t.destroy || !t.load || !t.save) {
    error = "server '" + server_name + "' left its callback table incomplete";
    return false;
  }
  return true;
}

// At version 1 these two classes still use the signatures without an item.
bool PluginServer::takes_item() const {
  return (kind_ == HandlerKind::Displacement || kind_ == HandlerKind::ItemMotion) && version_ >= 2;
}

HostInstance PluginServer::create(HostItemID item, std::string &error) const {
  const char *text = nullptr;
  // A null instance means failure; text stays null unless the server sets a reason, and then the
  // general message is used.
  HostInstance instance = takes_item() ? with_item().create(&text, item) : itemless().create(&text);
  if (!instance) error = name_ + ": " + (text ? text : "the server created no instance");
  return instance;
}

void PluginServer::destroy(HostInstance instance) const { itemless().destroy(instance); }

const char *PluginServer::copy(HostInstance from, HostInstance to, HostItemID item) const {
  if (takes_item()) return with_item().copy ? with_item().copy(from, to, item) : nullptr;
  return itemless().copy ? itemless().copy(from, to) : nullptr;
}

const char *PluginServer::load(HostInstance instance, const LoadState &state) const {
  return itemless().load(instance, &state);
}

const char *PluginServer::save(HostInstance instance, const SaveState &state) const {
  return itemless().save(instance, &state);
}

// The interface's class name is the handler's with its last "Handler" (7 characters) swapped for
// "Interface". The instance is passed where activate() passes a table.
int PluginServer::open_options(const LoadedModule &module, HostInstance instance) const {
  std::string interface_class = class_name_;
  size_t handler = interface_class.rfind("Handler");
  if (handler == std::string::npos) return -1;
  interface_class.replace(handler, 7, "Interface");
  const HostServerRecord *record = module.find_server(interface_class, name_);
  if (!record) return -1;
  // A 5.x host passes the handler class's version.
  return record->activate(version_, StandinHost::global_func(), instance, module.server_data());
}
