#include "panels/panel_files.h"

#include "foundation/host_globals.h"
#include "sdk/os_calls.h"

void tell_panel_error(HostGlobalFunc lookup, const char *text, const char *second) {
  const HostMessageFuncs *messages = host_messages;
  if (!messages && lookup)
    messages =
        static_cast<const HostMessageFuncs *>(lookup(HOST_SERVICE_MESSAGES, HOST_GLOBAL_TRANSIENT));
  if (messages && messages->error) messages->error(text, second);
}

// Windows' rename refuses an existing target; MoveFileEx replaces it.
bool put_file_in_place(const std::string &from, const std::string &to) {
#if defined(_WIN32)
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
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
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = put_file_in_place(beside_, target_);
  if (!ok) std::remove(beside_.c_str());
  return ok;
}
