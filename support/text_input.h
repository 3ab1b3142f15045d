#pragma once
// Standard input as a DOS text-mode stream: every carriage return is removed and a byte
// 26 ends the input for good. Raw bytes are read in large blocks underneath; callers
// ask for as many cleaned characters as they want.
#include <cstddef>

/// Where raw bytes come from: a file descriptor in the program, memory in tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Up to `size` bytes into `buffer`; 0 at the end of the input, -1 on a read error.
    virtual long read(char* buffer, std::size_t size) = 0;
};

class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    long read(char* buffer, std::size_t size) override;

private:
    int fd_;
};

class TextInput {
public:
    /// `interactive`: deliver at most one line per read, so a terminal user's line is
    /// converted as soon as it is typed instead of waiting for more input.
    TextInput(ByteSource& source, bool interactive) : source_(source), interactive_(interactive) {}

    /// Up to `max` cleaned characters into `dst`; interactive reads stop after a line
    /// feed. 0 means the input has ended, or failed (see `failed`).
    std::size_t read(char* dst, std::size_t max);

    bool interactive() const { return interactive_; }
    bool failed() const { return failed_; }
    /// Nothing more will come.
    bool exhausted() const { return ended_ && rawPos_ == rawLen_; }
    /// Puts `size` cleaned characters back, to be read again before anything else.
    /// Nothing may be waiting unread, and `size` is at most kRawSize.
    void unread(const char* data, std::size_t size);

    static constexpr std::size_t kRawSize = 64 * 1024;

private:
    bool fill();
    std::size_t readDirect(char* dst, std::size_t max);

    ByteSource& source_;
    bool interactive_;
    bool ended_ = false;  // byte 26 seen, or the source reported its end
    bool failed_ = false;
    char raw_[kRawSize];
    std::size_t rawPos_ = 0;
    std::size_t rawLen_ = 0;
};
