/*
 * Sends error lines to the host and replaces files in two steps: the constructor opens a file
 * beside the target, and commit closes it and moves it into place.
 */
#include "panels/panel_files.h"

#include "foundation/beside_file.h"
#include "foundation/host_globals.h"

void tell_panel_error(HostGlobalFunc lookup, const char *text, const char *second) {
  const HostMessageFuncs *messages = host_messages;
  if (!messages && lookup)
    messages =
        static_cast<const HostMessageFuncs *>(lookup(HOST_SERVICE_MESSAGES, HOST_GLOBAL_TRANSIENT));
  if (messages && messages->error) messages->error(text, second);
}

FileReplacement::FileReplacement(const char *path) : target_(path ? path : "") {
  if (!target_.empty()) file_ = open_beside(target_, &beside_);
}

FileReplacement::~FileReplacement() {
  // Null after commit, so the file is neither closed twice nor removed.
  if (!file_) return;
  std::fclose(file_);
  std::remove(beside_.c_str());
}

bool FileReplacement::commit() {
  if (!file_) return false;
  // The close writes what is buffered and fails when that fails.
  bool ok = !std::ferror(file_);
  // fclose stands first so that it runs even after a failed write.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = take_place(beside_, target_);
  if (!ok) std::remove(beside_.c_str());
  return ok;
}
