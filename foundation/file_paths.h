// Path helpers: the file part of a path, and a name made absolute inside a
// directory.
#pragma once

#include <cstddef>

// The longest full path the module forms, with its terminating zero.
const std::size_t kMaxPathBytes = 260;

// Points into the path just after its last separator (backslash, slash) or
// drive colon; the whole path when it has none.
const char *file_part(const char *path);

// With a directory: a relative name becomes the directory joined with the
// name ("." and ".." steps folded away); an absolute name is kept (folded
// the same way).  The result replaces the name only when it fits in
// `capacity` bytes; the process's current directory is never changed.
// With no directory the name is left as it is.  Returns the name buffer.
char *full_path_in_directory(char *name, const char *directory,
                             std::size_t capacity = kMaxPathBytes);
