#include "support/output_stream.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// A descriptor inherited with O_NONBLOCK (a pipe an event loop reads at its own pace)
// is full for now, not broken: wait until it takes more instead of taking that for a
// failure.
int writeFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
            pollfd ready = {fd, POLLOUT, 0};
            while (::poll(&ready, 1, -1) < 0) {
                if (errno != EINTR) return errno;
            }
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The buffer is touched once up front, so a run needs the same memory whatever the size
// of its input.
OutputStream::OutputStream(int fd)
    : fd_(fd), capacity_(kBufferSize), buffer_(new char[kBufferSize]), pos_(buffer_), end_(buffer_ + kBufferSize) {
    std::memset(buffer_, 0, kBufferSize);
}
OutputStream::OutputStream(std::string* sink)
    : sink_(sink), capacity_(kBufferSize), buffer_(new char[kBufferSize]), pos_(buffer_), end_(buffer_ + kBufferSize) {}
OutputStream::OutputStream(char* buffer, std::size_t capacity)
    : memory_(true), owned_(false), capacity_(capacity), buffer_(buffer), pos_(buffer), end_(buffer + capacity) {}
OutputStream::~OutputStream() {
    if (owned_) delete[] buffer_;
}

void OutputStream::deliver(const char* data, std::size_t size) {
    if (error_ != 0) return;  // after a failure the output is already incomplete
    if (sink_ != nullptr) {
        sink_->append(data, size);
        return;
    }
    error_ = writeFully(fd_, data, size);
}

void OutputStream::flush() {
    if (memory_) {
        if (pos_ == end_) markFailed(ENOBUFS);
        return;
    }
    deliver(buffer_, static_cast<std::size_t>(pos_ - buffer_));
    pos_ = buffer_;
}

void OutputStream::writeSlow(const char* data, std::size_t size) {
    if (memory_) {
        // Keep what is held intact; the caller goes back to its last sound point.
        markFailed(ENOBUFS);
        pos_ = end_;
        return;
    }
    flush();
    if (size >= kBufferSize) {
        deliver(data, size);
        return;
    }
    std::memcpy(pos_, data, size);
    pos_ += size;
}

void OutputStream::writeCollected(const char* data, std::size_t size) {
    if (memory_ || size < kBufferSize / 16) {
        write(data, size);
        return;
    }
    flush();
    deliver(data, size);
}
