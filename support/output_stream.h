#pragma once
// The one buffered byte stream that all HTML goes through.
//
// Bytes are collected in a fixed buffer and handed to the kernel when it fills, so a
// conversion costs a few large write(2) calls, not one per token or line. Line ends
// flush only when somebody may be watching (`flushLines`: output or input is a
// terminal). The first failed write is remembered with its errno and later output is
// dropped, so the driver can report the failure honestly at the end of the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/text.h"

/// Writes all of `data` to `fd`, waiting while a non-blocking descriptor is full.
/// Returns 0, or the errno of the write that failed.
int writeFully(int fd, const char* data, std::size_t size);

class OutputStream {
public:
    /// Writes to a file descriptor the stream does not own.
    explicit OutputStream(int fd);
    /// Collects everything in `sink` (tests, fuzzers).
    explicit OutputStream(std::string* sink);
    /// Collects into `buffer`, which the caller owns, and never more than `capacity`
    /// bytes: what does not fit marks the stream failed (see `overflowed`).
    OutputStream(char* buffer, std::size_t capacity);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    void write(const char* data, std::size_t size) {
        if (size <= static_cast<std::size_t>(end_ - pos_)) {
            // Most pieces are a few bytes long: copy them inline rather than call memcpy.
            if (size <= 64) {
                copySmall(data, size);
            } else {
                std::memcpy(pos_, data, size);
            }
            pos_ += size;
        } else {
            writeSlow(data, size);
        }
    }
    void write(Text text) { write(text.data, text.size); }
    /// Three pieces one after the other (a decorated piece and its tags).
    void write(Text a, Text b, Text c) {
        write(a);
        write(b);
        write(c);
    }

    /// Texts whose storage stays readable for kReadAhead bytes from their start (the
    /// scanner's input buffer, padded tag texts) are copied in fixed blocks of 32 bytes,
    /// without a call or a branch on their length; what a block copies past the text is
    /// overwritten by the next piece or never counted.
    static constexpr std::size_t kReadAhead = 64;
    [[gnu::always_inline]] void writeReadable(Text text) {
        constexpr std::size_t half = kReadAhead / 2;
        char* out = pos_;  // kept in a register: the copies could alias the stream itself
        if (text.size <= kReadAhead && static_cast<std::size_t>(end_ - out) >= kReadAhead) {
            std::memcpy(out, text.data, half);
            if (text.size > half) std::memcpy(out + half, text.data + half, half);
            pos_ = out + text.size;
        } else {
            write(text);
        }
    }
    [[gnu::always_inline]] void writeReadable(Text a, Text b, Text c) {
        constexpr std::size_t half = kReadAhead / 2;
        char* out = pos_;
        if ((a.size | b.size | c.size) <= half && static_cast<std::size_t>(end_ - out) >= 3 * half) {
            std::memcpy(out, a.data, half);
            out += a.size;
            std::memcpy(out, b.data, half);
            out += b.size;
            std::memcpy(out, c.data, half);
            pos_ = out + c.size;
        } else {
            writeApart(a, b, c);
        }
    }
    /// A writer of many small pieces may hold the position itself between two calls on
    /// the stream: `room` gives where the next bytes go, with at least `size` bytes free
    /// from there (flushing first when fewer are), and `moveTo` hands back where it got
    /// to. Then a piece is neither checked against the room left nor stored in the stream.
    /// Only a stream that can always make room (`makesRoom`: not a memory one) takes a
    /// `size` above what is free, and never above kMostRoom.
    static constexpr std::size_t kMostRoom = 64 * 1024;
    bool makesRoom() const { return !memory_; }
    /// Whether `size` bytes fit in what is free, so that `room` needs no flush.
    bool fits(std::size_t size) const { return size <= static_cast<std::size_t>(end_ - pos_); }
    char* room(std::size_t size) {
        if (size > static_cast<std::size_t>(end_ - pos_)) flush();
        return pos_;
    }
    void moveTo(char* position) { pos_ = position; }
    /// For large pieces that are already collected elsewhere: handed to the kernel from
    /// where they are, without a copy into the buffer.
    void writeCollected(const char* data, std::size_t size);
    void put(char c) {
        if (pos_ == end_) {
            flush();
            if (pos_ == end_) return;  // a full memory stream drops it
        }
        *pos_++ = c;
    }
    /// A line feed, flushed when the output is watched.
    void lineEnd() {
        put('\n');
        if (flushLines) flush();
    }
    void flush();

    /// Records a failure found elsewhere (an output that was never there).
    void markFailed(int errorNumber) {
        if (error_ == 0) error_ = errorNumber;
    }
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    int fd() const { return fd_; }
    /// True when nothing waits in the buffer (messages may then go out in order).
    bool empty() const { return pos_ == buffer_; }

    /// A memory stream: what it holds, and whether something did not fit.
    const char* data() const { return buffer_; }
    std::size_t size() const { return static_cast<std::size_t>(pos_ - buffer_); }
    bool overflowed() const { return memory_ && error_ != 0; }
    /// Empties a memory stream for reuse.
    void clear() {
        pos_ = buffer_;
        end_ = buffer_ + capacity_;
        error_ = 0;
    }

    bool flushLines = false;

private:
    // Overlapping fixed-size copies: no call for the usual short pieces.
    void copySmall(const char* data, std::size_t size) {
        if (size > 16) {
            char block[16];
            for (std::size_t i = 0; i + 16 < size; i += 16) {
                std::memcpy(block, data + i, 16);
                std::memcpy(pos_ + i, block, 16);
            }
            std::memcpy(block, data + size - 16, 16);
            std::memcpy(pos_ + size - 16, block, 16);
        } else if (size >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, data, 8);
            std::memcpy(&tail, data + size - 8, 8);
            std::memcpy(pos_, &head, 8);
            std::memcpy(pos_ + size - 8, &tail, 8);
        } else if (size >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, data, 4);
            std::memcpy(&tail, data + size - 4, 4);
            std::memcpy(pos_, &head, 4);
            std::memcpy(pos_ + size - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < size; ++i) pos_[i] = data[i];
        }
    }
    void writeSlow(const char* data, std::size_t size);
    [[gnu::noinline]] void writeApart(Text a, Text b, Text c) { write(a, b, c); }
    void deliver(const char* data, std::size_t size);

    static constexpr std::size_t kBufferSize = 256 * 1024;
    static_assert(kMostRoom <= kBufferSize, "room is made by a flush");
    int fd_ = -1;
    std::string* sink_ = nullptr;
    bool memory_ = false;
    bool owned_ = true;
    int error_ = 0;
    std::size_t capacity_;
    char* buffer_;
    char* pos_;
    char* end_;
};
