#pragma once
// Test doubles for the two ends of the pipeline: input from memory (in chunks of any
// size, through the real text-mode layer and refill path) and HTML collected in a string.
// support/scan_string.h puts them together into one conversion.
#include <algorithm>
#include <string>
#include <vector>

#include "emit/emitter_set.h"
#include "scanner/scanner_engine.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text_input.h"
#include "tags/tag_table.h"

class MemorySource : public ByteSource {
public:
    /// Delivers `bytes` in reads of at most `chunk` bytes; `failAfter` >= 0 makes the read
    /// after that many bytes fail.
    explicit MemorySource(std::string bytes, std::size_t chunk = 1 << 20, long failAfter = -1)
        : bytes_(std::move(bytes)), chunk_(chunk), failAfter_(failAfter) {}
    long read(char* buffer, std::size_t size) override {
        if (failAfter_ >= 0 && pos_ >= static_cast<std::size_t>(failAfter_)) return -1;
        std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
        if (failAfter_ >= 0) n = std::min(n, static_cast<std::size_t>(failAfter_) - pos_);
        bytes_.copy(buffer, n, pos_);
        pos_ += n;
        return static_cast<long>(n);
    }

private:
    std::string bytes_;
    std::size_t chunk_;
    long failAfter_;
    std::size_t pos_ = 0;
};

/// Installs a string-backed output stream and (re)builds the emitters from the
/// current tag table (the defaults unless a test installs its own). Restores nothing:
/// every test that writes HTML makes its own.
class HtmlCapture {
public:
    explicit HtmlCapture(int tabs = 0) : stream_(&html) {
        tabWidth = tabs;
        outputStream = &stream_;
        createEmitters();
    }
    ~HtmlCapture() { outputStream = nullptr; }
    /// Everything written so far.
    const std::string& text() {
        stream_.flush();
        return html;
    }

    std::string html;

private:
    OutputStream stream_;
};

/// Puts one-letter elements in force for the styled kinds, named by their class letter:
/// <k> keyword, <t> type, <n> number, <c> comment, <s> string. The kind of every piece
/// then shows in the HTML, and a difference is easy to read.
inline void installMarkerEmitters() {
    static char elements[kStyledKinds][2];
    auto* plain = new TextEmitter;
    auto* sink = new PieceSink;
    for (TextEmitter*& emitter : sink->emitters) emitter = plain;
    for (const KindInfo& kind : kKinds) {
        char* element = elements[static_cast<int>(kind.kind)];
        element[0] = kind.className;
        sink->emitters[static_cast<int>(kind.kind)] = new MarkupEmitter(plain, element, nullptr, nullptr);
    }
    sink->spellTags();
    useEmitters(*sink);
}
