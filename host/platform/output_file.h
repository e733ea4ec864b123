// Writing an output without harm to what was there: the bytes go to a
// temporary file beside the target, which takes the target's place only
// once it has been written and closed whole. A target that exists and is
// not a regular file (a device, a pipe) is written through directly and
// never replaced or removed; a link is followed to the file it names.
// A write that fails leaves nothing behind and gives one line of reason.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  explicit OutputFile(const std::string &path) : path_(path) {}
  ~OutputFile() { abandon(); }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Opens the stream to write to. False with a reason when it cannot.
  bool open(std::string &error);
  std::FILE *stream() const { return stream_; }
  // Ends the write: closes the stream and, when every byte went out, puts
  // the file in the target's place. False with a reason otherwise, and
  // nothing is left behind.
  bool commit(std::string &error);
  // Drops what was written (the destructor does this when no commit came).
  void abandon();

 private:
  std::string reason(const std::string &what, int error_number) const;

  std::string path_;       // as given, for messages
  std::string target_;     // the file that is finally written
  std::string temporary_;  // empty when the target is written directly
  std::FILE *stream_ = nullptr;
};

// Writes bytes to path as an OutputFile.
bool write_output_bytes(const std::string &path, const std::string &bytes, std::string &error);

// The one line for a picture whose writer gave up on the stream: the
// system's reason when the stream failed, else that it was not encoded.
std::string png_failure(const std::string &path, std::FILE *stream);
