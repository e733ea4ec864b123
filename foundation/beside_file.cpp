/*
 * Tries up to a hundred sibling names for the new bytes, then renames the finished one over the
 * target.
 */
#include "foundation/beside_file.h"

#include "sdk/os_calls.h"

std::FILE *open_beside(const std::string &target, std::string *beside) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + "." + std::to_string(attempt) + ".partial";
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    std::FILE *file = std::fopen(name.c_str(), "w");
    if (!file) return nullptr;
    *beside = name;
    // The caller owns the stream and closes it before take_place.
    return file;
  }
  return nullptr;
}

bool take_place(const std::string &finished, const std::string &target) {
  return MoveFileExA(finished.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
