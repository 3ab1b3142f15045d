#include "support/messages.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "support/output_stream.h"
#include "support/settings.h"

namespace {

void writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(2, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere left to report a broken message stream
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void keepOrderWithHtml() {
    if (outputStream != nullptr && outputStream->fd() == 1 && !outputStream->empty()) outputStream->flush();
}

}  // namespace

void message(Text text) {
    keepOrderWithHtml();
    writeAll(text.data, text.size);
}

void messageLine(Text text) {
    keepOrderWithHtml();
    writeAll(text.data, text.size);
    writeAll("\n", 1);
}

void messageNumber(long value) {
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%ld", value);
    message(Text(digits, static_cast<std::size_t>(n)));
}

void errorLine(Text text) {
    if (outputStream != nullptr) outputStream->flush();
    messageLine(text);
}
