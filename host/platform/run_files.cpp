/*
 * Decides whether a run may write to a path by comparing it with the inputs and outputs recorded
 * so far. Each entry keeps the path as given for messages and a key from output_identity. Equal
 * keys match even for files that do not exist yet, while same_file also catches hard links. Inputs
 * have to be added before outputs are claimed, because add_input does not check earlier claims.
 */
#include "host/platform/run_files.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#else
#include <io.h>
#endif

#include <climits>
#include <cstdlib>
#include "host/platform/same_file.h"

#include "host/platform/win32/posix_compat.h"

namespace {

std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  // "out/a.png" gives "out", "a.png" gives "." and "/a.png" gives "/".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool writable_folder(const std::string &folder) {
#if defined(_WIN32)
  return _access(folder.c_str(), 2) == 0;
#else
  // Making a file in a folder takes both write and search permission.
  return access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

}  // namespace

std::string output_identity(const std::string &path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // realpath fails for a file not yet made, so its folder is resolved instead. In /work,
  // "./new.png" becomes "/work/new.png".
  if (!realpath(folder_of(path).c_str(), resolved)) return path;
  std::string folder = resolved;
  // The root already ends in a slash; dropping it avoids "//new.png".
  return (folder == "/" ? "" : folder) + "/" + name;
}

void RunFiles::add_input(const std::string &path, const std::string &what) {
  if (!path.empty()) inputs_.push_back({path, what, output_identity(path)});
}

bool RunFiles::names_input(const std::string &path, std::string &reason) const {
  const std::string key = output_identity(path);
  for (const Entry &input : inputs_)
    if (input.key == key || same_file(input.path, path)) {
      reason = path + " is " + input.what + " (" + input.path + ") and would be overwritten";
      return true;
    }
  return false;
}

bool RunFiles::names_run_file(const std::string &path, std::string &reason) const {
  if (names_input(path, reason)) return true;
  const std::string key = output_identity(path);
  for (const Entry &output : outputs_)
    if (output.key == key || same_file(output.path, path)) {
      reason = path + " is already the output of " + output.what;
      return true;
    }
  return false;
}

bool RunFiles::claim_output(const std::string &path, const std::string &option,
                            std::string &reason) {
  if (path.empty()) {
    reason = option + " names no file";
    return false;
  }
  // The same writer may write its output again.
  const std::string key = output_identity(path);
  // This has to come before names_run_file, which would report the option's own earlier claim as a
  // conflict. A second claim by "-o" passes, but another option naming that file is refused.
  for (const Entry &output : outputs_)
    if (output.key == key && output.what == option) return true;
  if (names_run_file(path, reason)) return false;
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      reason = path + " is a folder";
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      // A device or a pipe: written through where it is.
      outputs_.push_back({path, option, output_identity(path)});
      return true;
    }
  }
  const std::string folder = folder_of(path);
  struct stat f;
  if (stat(folder.c_str(), &f) != 0 || !S_ISDIR(f.st_mode)) {
    reason = path + ": the folder " + folder + " does not exist";
    return false;
  }
  if (!writable_folder(folder)) {
    reason = path + ": the folder " + folder + " cannot be written in";
    return false;
  }
  // Recorded only after every check, so a refused path leaves no claim.
  outputs_.push_back({path, option, output_identity(path)});
  return true;
}
