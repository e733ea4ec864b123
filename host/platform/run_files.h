// The files one run of a command reads and writes, so that no output ever
// takes the place of an input (the scene, an object, an image, the module,
// a script) or of another output of the same run.
#pragma once

#include <string>
#include <vector>

class RunFiles {
 public:
  // A file the run reads, with what it is for messages ("the scene").
  void add_input(const std::string &path, const std::string &what);

  // Checks that path can be written as an output: not an input, not an
  // output already claimed, not a folder, in a folder that exists and can
  // be written in (a device or a pipe that exists is written through and
  // needs neither). Claims it on success, for the given option ("-o");
  // false with a one-line reason otherwise.
  bool claim_output(const std::string &path, const std::string &option, std::string &reason);

  // Whether path names an input or a claimed output; reason says which.
  bool names_run_file(const std::string &path, std::string &reason) const;
  // Whether path names an input.
  bool names_input(const std::string &path, std::string &reason) const;

 private:
  struct Entry {
    std::string path, what, key;
  };
  std::vector<Entry> inputs_, outputs_;
};

// The same file named another way: the full name of its folder and its own
// name (for files that may not exist yet).
std::string output_identity(const std::string &path);
