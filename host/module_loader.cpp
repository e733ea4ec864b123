/*
 * Opens a module as a shared library, accepts it only after its descriptor passes a chain of
 * checks and its startup succeeds, and then looks up servers in its table. The handle, descriptor
 * and started flag change together, so a failed load leaves the object empty.
 */
#include "host/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

bool LoadedModule::load(const std::string &path, std::string &error) {
  // The previous module goes first, so it is gone even when the new load fails.
  unload();
  // A name without a folder is a file in the current folder, never a
  // library looked up on the system's search path.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char *reason = dlerror();
    error = "cannot load module " + path + ": " + (reason ? reason : "unknown error");
    return false;
  }
  descriptor_ =
      static_cast<const HostModuleDescriptor *>(dlsym(handle_, HOST_MODULE_DESCRIPTOR_SYMBOL));
  // Startup comes last in the chain, so a module with a mismatched descriptor is never started.
  if (!descriptor_) {
    error = "module " + path + " has no " HOST_MODULE_DESCRIPTOR_SYMBOL;
  } else if (descriptor_->sync_word != HOST_MODULE_SYNC_WORD) {
    error = "module " + path + " has a wrong sync word";
  } else if (descriptor_->version != HOST_MODULE_VERSION) {
    error = "module " + path + " has descriptor version " + std::to_string(descriptor_->version) +
            ", not 2";
  } else if (descriptor_->machine != HOST_MODULE_MACHINE) {
    error = "module " + path + " is built for another machine";
  } else if (!descriptor_->servers) {
    error = "module " + path + " has no server table";
  } else if (descriptor_->startup && descriptor_->startup() == 0) {
    error = "module " + path + " failed to start";
  } else {
    started_ = true;
    return true;
  }
  // No shutdown call here, since startup either never ran or reported failure.
  dlclose(handle_);
  handle_ = nullptr;
  descriptor_ = nullptr;
  return false;
}

void LoadedModule::unload() {
  if (!handle_) return;
  // Shutdown must precede dlclose, which may unmap its code.
  if (started_ && descriptor_->shutdown) descriptor_->shutdown();
  started_ = false;
  dlclose(handle_);
  handle_ = nullptr;
  descriptor_ = nullptr;
}

const HostServerRecord *LoadedModule::find_server(const std::string &class_name,
                                                  const std::string &server_name) const {
  if (!descriptor_) return nullptr;
  // A null class name ends the table; returned records belong to the module, so drop them before
  // unloading.
  for (const HostServerRecord *record = descriptor_->servers; record->class_name; ++record) {
    if (class_name == record->class_name && server_name == record->server_name) return record;
  }
  return nullptr;
}

std::string default_module_path() {
  char buffer[4096];
  // readlink adds no terminator, hence the byte held back.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "osmira.p";
  buffer[length] = '\0';
  std::string program(buffer);
  size_t slash = program.rfind('/');
  // "/opt/bin/host" gives "/opt/bin/osmira.p".
  return (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/osmira.p";
}
