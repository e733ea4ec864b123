// Loading a plug-in module: dlopen (LoadLibrary on Windows), the
// descriptor check, start-up at load and shutdown at unload.
#pragma once

#include <string>

#include "sdk/host_module.h"

class LoadedModule {
 public:
  LoadedModule() = default;
  LoadedModule(const LoadedModule &) = delete;
  LoadedModule &operator=(const LoadedModule &) = delete;
  ~LoadedModule() { unload(); }

  // Loads the module at path, checks its descriptor and calls its start-up.
  // On failure returns false with a one-line reason in error.
  bool load(const std::string &path, std::string &error);
  // Calls the shutdown (with what start-up returned) and unloads the module.
  void unload();

  bool loaded() const { return handle_ != nullptr; }
  const HostModuleDescriptor *descriptor() const { return descriptor_; }
  // What start-up returned: handed to every activation and to shutdown.
  void *server_data() const { return server_data_; }
  // The server of the given class and name, or none.
  const HostServerRecord *find_server(const std::string &class_name,
                                      const std::string &server_name) const;

 private:
  void *handle_ = nullptr;
  const HostModuleDescriptor *descriptor_ = nullptr;
  void *server_data_ = nullptr;
  bool started_ = false;
};

// The module beside the running program.
std::string default_module_path();
