// Shared helpers of the host's tests: a scratch folder and file helpers.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/command_line/host_commands.h"

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/osmira-host-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
  }
  ~ScratchFolder() {
    std::string command = "rm -rf '" + path_ + "'";
    if (path_ != "/tmp") (void)std::system(command.c_str());
  }
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline bool file_exists(const std::string &path) { return std::ifstream(path).good(); }

// A host command run in the test program on a module (the real one unless
// named), with what it wrote; a test file takes it with
// `using module_command::run;`.
namespace module_command {

struct CommandRun {
  int code;
  std::string out, err;
};

inline CommandRun run(const char *module, std::vector<std::string> args) {
  args.insert(args.begin(), {"osmira-host", "--module", module});
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  std::ostringstream out, err;
  int code = run_host_command(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

inline CommandRun run(std::vector<std::string> args) {
  return run(OSMIRA_MODULE_PATH, std::move(args));
}

}  // namespace module_command
