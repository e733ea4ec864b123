// The stand-in host's save and load states: text (each write one line, each
// read one line) or binary (a byte stream), over memory or over an open
// file.  Reads past the end of the data return -1, every time.
#ifndef OSMIRA_HOST_STATE_STREAM_H
#define OSMIRA_HOST_STATE_STREAM_H

#include "host/include/host_states.h"

#include <cstdio>
#include <string>

class StateStream {
public:
    // Over memory, empty (for saving) or holding the given data (for
    // loading).  In text mode the data is lines ending in "\n".
    explicit StateStream(int mode, std::string data = std::string());
    // Over an open file (owned by the caller); text mode reads and writes
    // lines, binary mode bytes.
    StateStream(int mode, std::FILE* file);

    SaveState save_state();
    LoadState load_state();

    int mode() const { return mode_; }
    // The bytes written to (or given to) a memory stream.
    const std::string& data() const { return data_; }
    // Starts reading the memory data again from its beginning.
    void rewind() { position_ = 0; }
    bool at_end() const;

private:
    static void write_func(void* self, const char* bytes, int length);
    static int read_func(void* self, char* buffer, int length);
    void write(const char* bytes, int length);
    int read(char* buffer, int length);
    int read_line(char* buffer, int length);
    int read_bytes(char* buffer, int length);

    int mode_;
    std::string data_;
    std::size_t position_ = 0;
    std::FILE* file_ = nullptr;
};

#endif
