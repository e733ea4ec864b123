// Collects the texts sent to the engine's diagnostic sink while in scope.
#pragma once

#include <string>
#include <vector>

#include "engine/diagnostics.h"

namespace osmira_test {

class DiagnosticCapture {
 public:
  DiagnosticCapture() {
    texts().clear();
    previous_ = osmira::set_diagnostic_hook(&DiagnosticCapture::hook);
  }
  ~DiagnosticCapture() {
    osmira::set_diagnostic_hook(previous_);
    texts().clear();
  }
  static std::vector<std::string> &texts() {
    static std::vector<std::string> t;
    return t;
  }

 private:
  static void hook(const char *text, int, int) { texts().push_back(text ? text : ""); }
  osmira::DiagnosticHook previous_;
};

}  // namespace osmira_test
