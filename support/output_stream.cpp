#include "support/output_stream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// The buffer is touched once up front, so a run needs the same memory whatever the size
// of its input.
OutputStream::OutputStream(int fd) : fd_(fd) { std::memset(buffer_, 0, kBufferSize); }
OutputStream::OutputStream(std::string* sink) : sink_(sink) {}

void OutputStream::deliver(const char* data, std::size_t size) {
    if (error_ != 0) return;  // after a failure the output is already incomplete
    if (sink_ != nullptr) {
        sink_->append(data, size);
        return;
    }
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutputStream::flush() {
    deliver(buffer_, static_cast<std::size_t>(pos_ - buffer_));
    pos_ = buffer_;
}

void OutputStream::writeSlow(const char* data, std::size_t size) {
    flush();
    if (size >= kBufferSize) {
        deliver(data, size);
        return;
    }
    std::memcpy(pos_, data, size);
    pos_ += size;
}
