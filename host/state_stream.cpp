/*
 * Exposes a stream as plain callback records: save_state and load_state hand out this with a
 * static function, which casts it back and calls write or read. The mode picks lines or raw bytes,
 * and a non-null file_ picks the file over memory. In memory, writes append to data_ while reads
 * advance position_, so neither disturbs the other.
 */
#include "host/state_stream.h"

#include <cstring>
#include <utility>

StateStream::StateStream(int mode, std::string data) : mode_(mode), data_(std::move(data)) {}

StateStream::StateStream(int mode, std::FILE* file) : mode_(mode), file_(file) {}

// The record points at this stream, so the stream must outlive it and stay in place.
SaveState StateStream::save_state()
{
    SaveState s;
    s.mode = mode_;
    s.data = this;
    s.write = &StateStream::write_func;
    return s;
}

LoadState StateStream::load_state()
{
    LoadState s;
    s.mode = mode_;
    s.data = this;
    s.read = &StateStream::read_func;
    return s;
}

bool StateStream::at_end() const
{
    if (file_) {
        // End of file shows only once a read fails, so one byte is read and pushed back.
        const int ch = std::fgetc(file_);
        if (ch == EOF) return true;
        std::ungetc(ch, file_);
        return false;
    }
    return position_ >= data_.size();
}

void StateStream::write_func(void* self, const char* bytes, int length)
{
    static_cast<StateStream*>(self)->write(bytes, length);
}

int StateStream::read_func(void* self, char* buffer, int length)
{
    return static_cast<StateStream*>(self)->read(buffer, length);
}

void StateStream::write(const char* bytes, int length)
{
    // A negative length would become a huge size in the casts below.
    if (!bytes || length < 0) return;
    if (mode_ != HOST_STATE_BINARY) {
        // One line: the text up to its first zero (or the length given).
        const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(length));
        const std::size_t n = zero ? static_cast<const char*>(zero) - bytes
                                   : static_cast<std::size_t>(length);
        if (file_) {
            std::fwrite(bytes, 1, n, file_);
            std::fputc('\n', file_);
        } else {
            data_.append(bytes, n);
            data_ += '\n';
        }
        return;
    }
    if (file_)
        std::fwrite(bytes, 1, static_cast<std::size_t>(length), file_);
    else
        data_.append(bytes, static_cast<std::size_t>(length));
}

int StateStream::read(char* buffer, int length)
{
    if (!buffer || length <= 0) return at_end() ? -1 : 0;
    return mode_ != HOST_STATE_BINARY ? read_line(buffer, length) : read_bytes(buffer, length);
}

// One line, without its line end; at most length - 1 characters are kept and
// the rest of a longer line is dropped.
int StateStream::read_line(char* buffer, int length)
{
    // Checked first so that an empty line gives 0 and the end of the data gives -1.
    if (at_end()) {
        buffer[0] = '\0';
        return -1;
    }
    int kept = 0;
    for (;;) {
        int ch;
        if (file_) {
            ch = std::fgetc(file_);
            if (ch == EOF) break;
        } else {
            if (position_ >= data_.size()) break;
            ch = static_cast<unsigned char>(data_[position_++]);
        }
        if (ch == '\n') break;
        if (ch == '\r') continue;
        // With length 4, abcdef keeps abc and returns 3; the rest is still consumed, so the next
        // read starts on the next line.
        if (kept < length - 1) buffer[kept++] = static_cast<char>(ch);
    }
    buffer[kept] = '\0';
    return kept;
}

int StateStream::read_bytes(char* buffer, int length)
{
    if (file_) {
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(length), file_);
        return got == 0 ? -1 : static_cast<int>(got);
    }
    if (position_ >= data_.size()) return -1;
    std::size_t n = data_.size() - position_;
    // Ten bytes read four at a time give 4, 4, 2, then -1.
    if (n > static_cast<std::size_t>(length)) n = static_cast<std::size_t>(length);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return static_cast<int>(n);
}
