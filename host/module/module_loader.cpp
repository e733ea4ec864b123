/*
 * Loads a plug-in module as a shared library, checks the descriptor it exports and finds servers
 * in its table. The platform's calls are wrapped in open_library, find_symbol and close_library,
 * so the class itself is the same on Windows and elsewhere. A successful load leaves the handle,
 * the descriptor and the startup result set until unload. The descriptor and server records lie
 * inside the library, so pointers to them are valid only while it stays loaded.
 */
#include "host/module/module_loader.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <cstring>

namespace {

#if defined(_WIN32)
// Windows accepts both slashes in a path, so either one counts as naming a folder.
const char kSeparators[] = "/\\";

void *open_library(const std::string &file, std::string &reason) {
  // No error dialog of the system's own for a module that cannot load.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(file.c_str());
  // Read at once, before SetErrorMode or another system call can change the thread's last error.
  const DWORD code = GetLastError();
  SetErrorMode(old_mode);
  if (!module) reason = "system error " + std::to_string(code);
  return reinterpret_cast<void *>(module);
}
void *find_symbol(void *library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void close_library(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
const char kSeparators[] = "/";

void *open_library(const std::string &file, std::string &reason) {
  // RTLD_NOW resolves the module's symbols here, so a missing function fails the load with a
  // reason instead of stopping the program at its first call. RTLD_LOCAL keeps the module's
  // symbols from being used by libraries loaded later.
  void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, and a std::string must not be assigned from a null pointer.
    const char *text = dlerror();
    reason = text ? text : "unknown error";
  }
  return handle;
}
void *find_symbol(void *library, const char *name) { return dlsym(library, name); }
void close_library(void *library) { dlclose(library); }
#endif

}  // namespace

bool LoadedModule::load(const std::string &path, std::string &error) {
  // Drops a module loaded earlier, so an object can be reused; if the new load fails, the old
  // module is gone too.
  unload();
  // A name without a folder is a file in the current folder, never a
  // library looked up on the system's search path.
  std::string file = path.find_first_of(kSeparators) == std::string::npos ? "./" + path : path;
  std::string reason;
  handle_ = open_library(file, reason);
  if (!handle_) {
    error = "cannot load module " + path + ": " + reason;
    return false;
  }
  descriptor_ = static_cast<const HostModuleDescriptor *>(
      find_symbol(handle_, HOST_MODULE_DESCRIPTOR_SYMBOL));
  // The order of the tests matters: the sync word shows that this is a descriptor at all before
  // its other fields are relied on, and startup runs last, so no code is started in a module that
  // doesn't fit. A startup that returns null counts as a failure, while a module with no startup
  // function is accepted and its server data stays null.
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
  } else if (descriptor_->startup && !(server_data_ = descriptor_->startup())) {
    error = "module " + path + " failed to start";
  } else {
    started_ = true;
    return true;
  }
  // Shared by the failures after opening. The library is closed without calling shutdown, because
  // startup either wasn't reached or didn't succeed.
  close_library(handle_);
  handle_ = nullptr;
  descriptor_ = nullptr;
  return false;
}

void LoadedModule::unload() {
  if (!handle_) return;
  // Has to come before the library is closed, since shutdown is code inside it. It gets back the
  // value that startup returned, and is called only for a module that was fully started.
  if (started_ && descriptor_->shutdown) descriptor_->shutdown(server_data_);
  started_ = false;
  server_data_ = nullptr;
  close_library(handle_);
  handle_ = nullptr;
  descriptor_ = nullptr;
}

const HostServerRecord *LoadedModule::find_server(const std::string &class_name,
                                                  const std::string &server_name) const {
  if (!descriptor_) return nullptr;
  // Compares class and server name exactly, case included, and returns the first record that
  // matches. The table ends at a null class name. The record belongs to the library, so it must
  // not be used after unload.
  for (const HostServerRecord *record = descriptor_->servers; record->class_name; ++record) {
    if (class_name == record->class_name && server_name == record->server_name) return record;
  }
  return nullptr;
}

// Looks for the module beside the running program, whatever the current folder:
// "/opt/host/osmira-host" gives "/opt/host/osmira.p". If the program's path can't be found, the
// bare name is returned, which load then takes from the current folder.
std::string default_module_path() {
  char buffer[4096];
#if defined(_WIN32)
  DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A path too long for the buffer is reported as a length equal to the buffer's size, so that is
  // treated as a failure; it also keeps the index used for the terminator below in bounds.
  if (length == 0 || length >= sizeof buffer) return "osmira.p";
#else
  // readlink adds no terminator, so one byte is held back for the one written below.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "osmira.p";
#endif
  buffer[length] = '\0';
  std::string program(buffer);
  size_t slash = program.find_last_of(kSeparators);
  return (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/osmira.p";
}
