/*
 * Writes an output through a FILE stream to a new file beside the target and renames it into place
 * at the end. open settles the target and makes the stream, the caller writes to stream(), and
 * commit flushes, closes and renames. abandon undoes whatever is still pending: open begins with
 * it, commit calls it when the write or the rename fails, and the destructor runs it last. An
 * empty temporary_ means the target is written directly, so neither commit nor abandon touches its
 * name.
 */
#include "host/platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>
#include "host/platform/replace_file.h"

#include "host/platform/win32/posix_compat.h"

namespace {

#if defined(_WIN32)
const int kBinary = O_BINARY;
int process_id() { return _getpid(); }
#else
const int kBinary = 0;
int process_id() { return static_cast<int>(getpid()); }
#endif

// The file a name finally writes: a link's target when it is a link to an
// existing file, else the name itself.
std::string final_target(const std::string &path) {
#if !defined(_WIN32)
  struct stat link;
  char resolved[PATH_MAX];
  // A rename onto a link would replace the link and leave its target unchanged, so the real path
  // is taken before the temporary name is built.
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(path.c_str(), resolved))
    return resolved;
#endif
  return path;
}

}  // namespace

std::string OutputFile::reason(const std::string &what, int error_number) const {
  std::string text = "cannot write " + path_;
  if (!what.empty()) text += ": " + what;
  if (error_number) text += std::string(": ") + std::strerror(error_number);
  return text;
}

bool OutputFile::open(std::string &error) {
  abandon();
  target_ = final_target(path_);
  struct stat status;
  bool exists = stat(target_.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) {
    error = reason("it is a folder", 0);
    return false;
  }
  if (exists && !S_ISREG(status.st_mode)) {
    // A device or a pipe: written through, as it is.
    stream_ = std::fopen(target_.c_str(), "wb");
    if (!stream_) {
      error = reason("", errno);
      return false;
    }
    return true;
  }
  // "out/a.png" splits into "out/" and "a.png"; a bare "a.png" leaves the folder empty, which puts
  // the temporary file in the current directory.
  size_t slash = target_.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // A name of its own in the target's folder (so that the rename stays on
  // one file system), made afresh: never a file that was there.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "out/a.png", process 1234 first tries "out/.a.png.1234.0.partial".
    std::string candidate = folder + "." + name + "." + std::to_string(process_id()) + "." +
                            std::to_string(attempt) + ".partial";
    // O_EXCL makes a taken name fail with EEXIST, the one error for which another number can help.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinary, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = reason("", errno);
      return false;
    }
#if !defined(_WIN32)
    // The file replaced keeps its permissions.
    if (exists && fchmod(fd, status.st_mode & 07777) != 0) {
      // The new file's own permissions then.
    }
#endif
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
      // Saved first, because close and remove may change errno.
      int number = errno;
      ::close(fd);
      std::remove(candidate.c_str());
      error = reason("", number);
      return false;
    }
    // Recorded only once the stream exists; from here abandon removes the file.
    temporary_ = candidate;
    return true;
  }
  error = reason("no temporary name is free beside it", 0);
  return false;
}

bool OutputFile::commit(std::string &error) {
  if (!stream_) {
    error = reason("it was not opened", 0);
    return false;
  }
  // Cleared so that a stale error is not reported. If an earlier write failed but this flush
  // succeeds, number can stay 0 and EIO is given.
  errno = 0;
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int number = errno;
  // The stream is closed even after a failed flush, but the first error is the one kept.
  if (std::fclose(stream_) != 0 && written) {
    written = false;
    number = errno;
  }
  stream_ = nullptr;
  if (!written) {
    error = reason("", number ? number : EIO);
    abandon();
    return false;
  }
  if (!temporary_.empty()) {
    if (!replace_file(temporary_, target_)) {
      error = reason("", errno);
      abandon();
      return false;
    }
    // The name has moved to the target, so the destructor must find nothing to remove.
    temporary_.clear();
  }
  return true;
}

void OutputFile::abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool write_output_bytes(const std::string &path, const std::string &bytes, std::string &error) {
  OutputFile file(path);
  if (!file.open(error)) return false;
  // On a short write the early return leaves the cleanup to the destructor of file.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  return file.commit(error);
}

std::string png_failure(const std::string &path, std::FILE *stream) {
  // The stream must still be open here, since ferror reads it.
  if (stream && std::ferror(stream))
    return "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
  return "cannot write " + path + ": the picture could not be encoded";
}
