/*
 * Finds the file part of a path and makes names absolute by joining them to a directory and
 * folding the result as pure text, without consulting the file system. full_path_in_directory
 * builds the whole answer in strings and touches the caller's buffer only at the end.
 */
#include "foundation/file_paths.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(const char *p) {
  return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// A drive alone is enough, so "C:a" counts as absolute and is not joined to the directory.
bool is_absolute(const char *p) { return is_separator(p[0]) || has_drive(p); }

// Folds "." and ".." steps and repeated separators; the root (a leading
// separator pair, a separator or a drive) is kept as written.
std::string fold(const std::string &path) {
  size_t i = 0;
  std::string root;
  if (path.size() >= 2 && has_drive(path.c_str())) {
    root = path.substr(0, 2);
    i = 2;
  }
  if (i < path.size() && is_separator(path[i])) {
    root += kSeparator;
    ++i;
    // The size test limits this to paths without a drive, whose root is so far a single separator.
    if (root.size() == 1 && i < path.size() && is_separator(path[i])) {  // a share: \\server
      root += kSeparator;
      ++i;
    }
  }
  // A bare drive such as "C:" is not rooted, so leading ".." steps after it are kept.
  const bool rooted = !root.empty() && is_separator(root.back());
  std::vector<std::string> parts;
  while (i <= path.size()) {
    size_t j = i;
    while (j < path.size() && !is_separator(path[j])) ++j;
    const std::string step = path.substr(i, j - i);
    if (step == "..") {
      // "a/../../b" folds to "../b", but "/a/../../b" to "/b", since nothing lies above a root.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(step);
    } else if (!step.empty() && step != ".") {
      parts.push_back(step);
    }
    i = j + 1;
  }
  std::string out = root;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += kSeparator;
    out += parts[k];
  }
  if (!path.empty() && is_separator(path.back()) && !parts.empty()) out += kSeparator;
  return out;
}

}  // namespace

const char *file_part(const char *path) {
  if (!path) return path;
  const char *part = path;
  for (const char *p = path; *p; ++p)
    if (is_separator(*p) || *p == ':') part = p + 1;
  return part;
}

char *full_path_in_directory(char *name, const char *directory, std::size_t capacity) {
  if (!name || !directory) return name;
  std::string joined;
  if (is_absolute(name)) {
    joined = name;
  } else {
    joined = directory;
    if (!joined.empty() && !is_separator(joined.back())) joined += kSeparator;
    joined += name;
  }
  const std::string full = fold(joined);
  // The extra byte is the terminating zero; a result that does not fit leaves the name unchanged.
  if (full.size() + 1 <= capacity) std::memcpy(name, full.c_str(), full.size() + 1);
  return name;
}
