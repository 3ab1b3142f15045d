#include "support/messages.h"

#include <cstdio>
#include <cstring>

#include "support/output_stream.h"
#include "support/settings.h"

namespace {

int quiet = 0;

void writeAll(const char* data, std::size_t size) {
    // Nowhere is left to report a broken message stream.
    if (quiet == 0) writeFully(2, data, size);
}

void keepOrderWithHtml() {
    if (outputStream != nullptr && outputStream->fd() == 1 && !outputStream->empty()) outputStream->flush();
}

// How a byte of an echoed text is written when it is not written as it is: null when it
// is, else its escape in `spelled`.
const char* escapeOf(unsigned char c, char (&spelled)[5]) {
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    if (c == '\t') return "\\t";
    if (c >= 0x20 && c != 0x7f) return nullptr;
    std::snprintf(spelled, sizeof spelled, "\\x%02x", c);
    return spelled;
}

// U+0080 to U+009F in UTF-8: a terminal may take them for controls (U+009B opens a
// control sequence as ESC [ does).
bool isC1Control(const unsigned char* p, const unsigned char* end) {
    return p + 1 < end && p[0] == 0xc2 && p[1] >= 0x80 && p[1] <= 0x9f;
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

void messageEcho(Text text) {
    keepOrderWithHtml();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data);
    const unsigned char* end = p + text.size;
    const unsigned char* run = p;
    char spelled[5];
    while (p < end) {
        const char* escape = nullptr;
        char pair[9];
        std::size_t taken = 1;
        if (isC1Control(p, end)) {
            std::snprintf(pair, sizeof pair, "\\x%02x\\x%02x", p[0], p[1]);
            escape = pair;
            taken = 2;
        } else {
            escape = escapeOf(*p, spelled);
        }
        if (escape == nullptr) {
            ++p;
            continue;
        }
        writeAll(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        writeAll(escape, std::strlen(escape));
        p += taken;
        run = p;
    }
    writeAll(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
}

void messageEchoLine(Text text) {
    messageEcho(text);
    writeAll("\n", 1);
}

void errorLine(Text text) {
    if (outputStream != nullptr) outputStream->flush();
    messageLine(text);
}

QuietMessages::QuietMessages() { ++quiet; }
QuietMessages::~QuietMessages() { --quiet; }
