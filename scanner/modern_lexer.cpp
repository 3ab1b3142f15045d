#include "scanner/modern_lexer.h"

#include <cstring>

#include "support/text_input.h"

// Placeholder until the lexer lands: every byte is plain text, line ends are found.
ScanStatus scanModern(ByteSource& source, TokenSink& sink) {
    static char buffer[64 * 1024];
    bool pendingCr = false;
    for (;;) {
        long n = source.read(buffer, sizeof buffer);
        if (n <= 0) {
            if (pendingCr) sink.lineEnd(Text("\r", 1));
            return n < 0 ? ScanStatus::inputFailed : ScanStatus::done;
        }
        const char* p = buffer;
        const char* end = buffer + n;
        if (pendingCr) {
            pendingCr = false;
            if (*p == '\n') {
                sink.lineEnd(Text("\r\n", 2));
                ++p;
            } else {
                sink.lineEnd(Text("\r", 1));
            }
        }
        const char* run = p;
        for (; p < end; ++p) {
            if (*p != '\n' && *p != '\r') continue;
            if (p > run) sink.text(Text(run, static_cast<std::size_t>(p - run)));
            if (*p == '\n') {
                sink.lineEnd(Text("\n", 1));
            } else if (p + 1 < end) {
                if (p[1] == '\n') {
                    sink.lineEnd(Text("\r\n", 2));
                    ++p;
                } else {
                    sink.lineEnd(Text("\r", 1));
                }
            } else {
                pendingCr = true;
            }
            run = p + 1;
        }
        if (end > run) sink.text(Text(run, static_cast<std::size_t>(end - run)));
    }
}
