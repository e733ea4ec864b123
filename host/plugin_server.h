// One handler server of a loaded module, activated with a callback table,
// and the instances it creates.
#pragma once

#include <string>

#include "host/module_loader.h"
#include "sdk/host_handlers.h"

enum class HandlerKind { Displacement, Shader, PixelFilter, ImageFilter, ItemMotion };

// The handler kind of a host class name; false when it is none of the five.
bool handler_kind_of(const std::string &class_name, HandlerKind &kind);
// The interface version the stand-in asks for (the newest each class has).
int handler_version(HandlerKind kind);

class PluginServer {
 public:
  // Activates the server of the class and name. On failure returns false
  // with a one-line reason.
  bool activate(const LoadedModule &module, const std::string &class_name,
                const std::string &server_name, std::string &error);

  HandlerKind kind() const { return kind_; }
  const std::string &name() const { return name_; }

  // The table's shared slots.
  HostInstance create(HostItemID item, std::string &error) const;
  void destroy(HostInstance instance) const;
  const char *copy(HostInstance from, HostInstance to) const;
  const char *load(HostInstance instance, const LoadState &state) const;
  const char *save(HostInstance instance, const SaveState &state) const;

  // Opens the instance's options through the server's interface (version
  // 1), as the host does when the user asks for the panel. Returns the
  // activation's result, or -1 when the server has no interface.
  int open_options(const LoadedModule &module, HostInstance instance) const;

  union Tables {
    HostDisplacementHandler displacement;
    HostShaderHandler shader;
    HostPixelFilterHandler pixel_filter;
    HostImageFilterHandler image_filter;
    HostItemMotionHandler item_motion;
  };
  const Tables &tables() const { return tables_; }

 private:
  // The five slots every table starts with.
  struct SharedSlots {
    HostCreateFunc create;
    HostDestroyFunc destroy;
    HostCopyFunc copy;
    HostLoadFunc load;
    HostSaveFunc save;
  };
  SharedSlots shared() const;

  HandlerKind kind_ = HandlerKind::Displacement;
  std::string class_name_;
  std::string name_;
  Tables tables_ = {};
};
