/*
 * Reads byte by byte and ends a line at LF, CR LF or a lone CR, whose following byte is pushed
 * back.
 */
#include "foundation/text_lines.h"

bool read_text_line(std::FILE *file, std::string &line) {
  line.clear();
  if (!file) return false;
  bool any = false;
  for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
    // Set before the ending is tested, so an empty line still returns true.
    any = true;
    if (ch == '\n') break;
    if (ch == '\r') {
      const int nx = std::fgetc(file);
      if (nx != '\n' && nx != EOF) std::ungetc(nx, file);
      break;
    }
    if (line.size() < kMaxTextLine) line.push_back(static_cast<char>(ch));
  }
  return any;
}
