#include "support/text_input.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// A descriptor inherited with O_NONBLOCK (a shared pipe, say) has no data yet rather
// than none at all: wait until it is readable instead of taking that for a failure.
long FdSource::read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        pollfd ready = {fd_, POLLIN, 0};
        while (::poll(&ready, 1, -1) < 0) {
            if (errno != EINTR) return -1;
        }
    }
}

bool TextInput::fill() {
    if (ended_) return false;
    long n = source_.read(raw_, kRawSize);
    if (n <= 0) {
        ended_ = true;
        failed_ = n < 0;
        return false;
    }
    rawPos_ = 0;
    rawLen_ = static_cast<std::size_t>(n);
    // Everything from a byte 26 on is never part of the input.
    if (const void* eof = std::memchr(raw_, 26, rawLen_)) {
        rawLen_ = static_cast<std::size_t>(static_cast<const char*>(eof) - raw_);
        ended_ = true;
    }
    return true;
}

// Files and pipes are read straight into the caller's buffer and cleaned there: most
// input has no carriage return, so the common case costs the read and one memchr.
std::size_t TextInput::readDirect(char* dst, std::size_t max) {
    std::size_t got = 0;
    while (got < max && !ended_) {
        long n = source_.read(dst + got, max - got);
        if (n <= 0) {
            ended_ = true;
            failed_ = n < 0;
            break;
        }
        char* from = dst + got;
        std::size_t size = static_cast<std::size_t>(n);
        if (const void* eof = std::memchr(from, 26, size)) {
            size = static_cast<std::size_t>(static_cast<char*>(const_cast<void*>(eof)) - from);
            ended_ = true;
        }
        char* out = static_cast<char*>(std::memchr(from, '\r', size));
        if (out != nullptr) {
            const char* in = out;
            const char* end = from + size;
            while (in < end) {
                if (*in != '\r') *out++ = *in;
                ++in;
            }
            size = static_cast<std::size_t>(out - from);
        }
        got += size;
    }
    return got;
}

std::size_t TextInput::read(char* dst, std::size_t max) {
    if (!interactive_ && rawPos_ == rawLen_) return readDirect(dst, max);
    std::size_t got = 0;
    while (got < max) {
        if (rawPos_ == rawLen_ && !fill()) break;
        if (raw_[rawPos_] == '\r') {
            ++rawPos_;
            continue;
        }
        const char* from = raw_ + rawPos_;
        std::size_t take = rawLen_ - rawPos_;
        if (take > max - got) take = max - got;
        if (const void* cr = std::memchr(from, '\r', take))
            take = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
        bool lineDone = false;
        if (interactive_) {
            if (const void* nl = std::memchr(from, '\n', take)) {
                take = static_cast<std::size_t>(static_cast<const char*>(nl) - from) + 1;
                lineDone = true;
            }
        }
        std::memcpy(dst + got, from, take);
        got += take;
        rawPos_ += take;
        if (lineDone) break;
    }
    return got;
}

void TextInput::unread(const char* data, std::size_t size) {
    // Cleaned text holds no carriage return and no byte 26, so reading it again through
    // the buffer changes nothing.
    std::memcpy(raw_, data, size);
    rawPos_ = 0;
    rawLen_ = size;
}
