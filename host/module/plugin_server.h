// One handler server of a loaded module, activated with a callback table,
// and the instances it creates.
#pragma once

#include <cstddef>
#include <string>

#include "host/module/module_loader.h"
#include "sdk/host_handlers.h"

enum class HandlerKind { Displacement, Shader, PixelFilter, ImageFilter, ItemMotion };

// The handler kind of a host class name; false when it is none of the five.
bool handler_kind_of(const std::string &class_name, HandlerKind &kind);
// The newest interface version the stand-in offers (a 5.x host's: 3 for
// every class).
int handler_version(HandlerKind kind);
// The bytes of the class's table at a version (0 for a version it does not
// have).
size_t handler_table_size(HandlerKind kind, int version);

class PluginServer {
 public:
  // Activates the server of the class and name as the host does: offers
  // its versions from the newest (or from newest_version when given) down
  // to 1, each with a table of that version's size, until the server
  // accepts one. On failure returns false with a one-line reason.
  bool activate(const LoadedModule &module, const std::string &class_name,
                const std::string &server_name, std::string &error, int newest_version = 0);

  HandlerKind kind() const { return kind_; }
  const std::string &name() const { return name_; }
  // The version the server accepted.
  int version() const { return version_; }

  // The table's shared slots, called with the arguments of the accepted
  // version (create and copy hand over the item from version 2 on for
  // displacement and item motion; never for the other classes).
  HostInstance create(HostItemID item, std::string &error) const;
  void destroy(HostInstance instance) const;
  const char *copy(HostInstance from, HostInstance to, HostItemID item = HOST_ITEM_NONE) const;
  const char *load(HostInstance instance, const LoadState &state) const;
  const char *save(HostInstance instance, const SaveState &state) const;

  // Opens the instance's options through the server's interface, at the
  // handler's version, as the host does when the user asks for the panel.
  // Returns the activation's result, or -1 when the server has no
  // interface.
  int open_options(const LoadedModule &module, HostInstance instance) const;

  // The table as the server filled it; slots beyond the accepted
  // version's are none. The version-1 displacement and item-motion tables
  // have their slots where the later ones have them; only create and copy
  // take other arguments, and those are called through create() and
  // copy().
  union Tables {
    HostDisplacementHandler displacement;
    HostDisplacementHandlerV1 displacement_v1;
    HostItemMotionHandlerV1 item_motion_v1;
    HostShaderHandler shader;
    HostPixelFilterHandler pixel_filter;
    HostImageFilterHandler image_filter;
    HostItemMotionHandler item_motion;
  };
  const Tables &tables() const { return tables_; }

 private:
  // Whether the accepted table's create and copy hand over the item.
  bool takes_item() const;
  // Every table starts with create, destroy, copy, load and save: as the
  // shader table has them, or as the current displacement table has them
  // where takes_item().
  const HostShaderHandler &itemless() const { return tables_.shader; }
  const HostDisplacementHandler &with_item() const { return tables_.displacement; }

  HandlerKind kind_ = HandlerKind::Displacement;
  std::string class_name_;
  std::string name_;
  int version_ = 0;
  Tables tables_ = {};
};
