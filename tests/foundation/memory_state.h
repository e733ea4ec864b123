// The stand-in host's memory states in either encoding behind one type, and
// built from the bytes a test hands in (whole or cut short).
#pragma once

#include "host/scene/memory_states.h"

#include <string>
#include <vector>

class MemoryState {
 public:
  explicit MemoryState(int mode) : mode_(mode) {}
  // Text data is lines ending in "\n" (a last line may lack it).
  MemoryState(int mode, const std::string &data) : mode_(mode) {
    if (mode_ == HOST_STATE_BINARY) {
      SaveState s = binary_.save_state();
      if (!data.empty()) s.write(s.data, data.data(), static_cast<int>(data.size()));
      return;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
      size_t end = data.find('\n', start);
      if (end == std::string::npos) end = data.size();
      lines.push_back(data.substr(start, end - start));
      start = end + 1;
    }
    text_ = TextStateBuffer(std::move(lines));
  }

  SaveState save_state() {
    return mode_ == HOST_STATE_BINARY ? binary_.save_state() : text_.save_state();
  }
  LoadState load_state() {
    return mode_ == HOST_STATE_BINARY ? binary_.load_state() : text_.load_state();
  }

  // The bytes written: text lines each ending in "\n".
  std::string data() const {
    if (mode_ == HOST_STATE_BINARY)
      return std::string(binary_.bytes().begin(), binary_.bytes().end());
    std::string s;
    for (const std::string &line : text_.lines()) s += line + "\n";
    return s;
  }

 private:
  int mode_;
  TextStateBuffer text_;
  BinaryStateBuffer binary_;
};
