#include "panels/panel_files.h"

#include "foundation/host_globals.h"

void tell_panel_error(HostGlobalFunc lookup, const char *text, const char *second) {
  const HostMessageFuncs *messages = host_messages;
  if (!messages && lookup)
    messages =
        static_cast<const HostMessageFuncs *>(lookup(HOST_SERVICE_MESSAGES, HOST_GLOBAL_TRANSIENT));
  if (messages && messages->error) messages->error(text, second);
}

bool put_file_in_place(const std::string &from, const std::string &to) {
#if defined(_WIN32)
  // Windows' rename refuses an existing target: the old file steps aside
  // first, and comes back when the new one cannot take its place.
  const std::string aside = to + ".halcyra-old";
  std::remove(aside.c_str());
  const bool moved_aside = std::rename(to.c_str(), aside.c_str()) == 0;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    if (moved_aside) std::rename(aside.c_str(), to.c_str());
    return false;
  }
  if (moved_aside) std::remove(aside.c_str());
  return true;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

FileReplacement::FileReplacement(const char *path) : target_(path ? path : "") {
  if (target_.empty()) return;
  beside_ = target_ + ".new";
  file_ = std::fopen(beside_.c_str(), "w");
}

FileReplacement::~FileReplacement() {
  if (!file_) return;
  std::fclose(file_);
  std::remove(beside_.c_str());
}

bool FileReplacement::commit() {
  if (!file_) return false;
  // The close writes what is buffered and fails when that fails.
  bool ok = !std::ferror(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = put_file_in_place(beside_, target_);
  if (!ok) std::remove(beside_.c_str());
  return ok;
}
