// Whole-line reading from text files, without a fixed line buffer.
#pragma once

#include <cstdio>
#include <string>

// Longest line kept; the rest of a longer line is read and dropped.
const std::size_t kMaxTextLine = 1u << 20;

// Reads one line without its CR/LF ending.  False at the end of the file
// when nothing was left to read.
bool read_text_line(std::FILE *file, std::string &line);
