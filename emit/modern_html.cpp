#include "emit/modern_html.h"

#include "emit/emitter_set.h"
#include "support/output_stream.h"
#include "support/settings.h"

const ModernKind modernKinds[5] = {
    {TokenKind::keyword, "keyword", 'k'}, {TokenKind::type, "type", 't'},
    {TokenKind::string, "string", 's'},   {TokenKind::comment, "comment", 'c'},
    {TokenKind::number, "number", 'n'},
};

const char* const modernFragmentClass = "qm";

namespace {

// Bytes that cannot be copied as they stand: 1 for the markup characters, 2 for a tab,
// 3 for the controls HTML5 forbids in text.
struct SpecialBytes {
    unsigned char of[256] = {};
    constexpr SpecialBytes() {
        for (int c = 0; c < 0x20; ++c) of[c] = 3;
        of[static_cast<unsigned char>('\t')] = 2;
        of[static_cast<unsigned char>('\n')] = 0;  // never in a text piece; kept out of the forbidden set all the same
        of[static_cast<unsigned char>('\f')] = 0;
        of[static_cast<unsigned char>('\r')] = 0;
        of[0x7F] = 3;
        of[static_cast<unsigned char>('&')] = 1;
        of[static_cast<unsigned char>('<')] = 1;
        of[static_cast<unsigned char>('>')] = 1;
    }
};
constexpr SpecialBytes special;

}  // namespace

void ModernHtmlSink::begin() {
    OutputStream& out = *outputStream;
    out.write("<pre class=\"");
    out.write(modernFragmentClass);
    out.write("\"><code>");
}

void ModernHtmlSink::end() {
    OutputStream& out = *outputStream;
    if (spanOpen_) out.write("</span>", 7);
    spanOpen_ = tokenOpen_ = false;
    out.write("</code></pre>", 13);
    out.lineEnd();
}

void ModernHtmlSink::startLine() {
    int i = kDigits - 1;
    while (i >= digitsFrom_ && digits_[i] == '9') digits_[i--] = '0';
    if (i < digitsFrom_) {
        digits_[i] = '1';  // one digit more
        digitsFrom_ = i;
    } else {
        ++digits_[i];
    }
    OutputStream& out = *outputStream;
    out.write("<a id=L", 7);
    out.write(digits_ + digitsFrom_, static_cast<std::size_t>(kDigits - digitsFrom_));
    out.write("></a>", 5);
    lineStarted_ = true;
}

void ModernHtmlSink::text(Text text) {
    OutputStream& out = *outputStream;
    if (text.size == 0) return;
    if (!lineStarted_) startLine();
    if (tokenOpen_ && !spanOpen_) {
        const char tag[] = {'<', 's', 'p', 'a', 'n', ' ', 'c', 'l', 'a', 's', 's', '=',
                            modernKinds[static_cast<int>(kind_)].className, '>'};
        out.write(tag, sizeof tag);
        spanOpen_ = true;
    }
    writeModernText(text);
}

void writeModernText(Text text) {
    OutputStream& out = *outputStream;
    const char* p = text.data;
    const char* end = p + text.size;
    while (p < end) {
        const char* run = p;
        while (p < end && special.of[static_cast<unsigned char>(*p)] == 0) ++p;
        if (p > run) out.write(run, static_cast<std::size_t>(p - run));
        if (p == end) return;
        unsigned char c = static_cast<unsigned char>(*p++);
        switch (special.of[c]) {
        case 1:
            if (c == '&') out.write("&amp;", 5);
            else if (c == '<') out.write("&lt;", 4);
            else out.write("&gt;", 4);
            break;
        case 2:
            writeTab();
            break;
        default: {
            unsigned picture = c == 0x7F ? 0x21 : c;
            const char hex[] = "0123456789ABCDEF";
            const char ref[] = {'&', '#', 'x', '2', '4', hex[picture >> 4], hex[picture & 15], ';'};
            out.write(ref, sizeof ref);
        }
        }
    }
}

void ModernHtmlSink::open(TokenKind kind) {
    kind_ = kind;
    tokenOpen_ = true;
}

void ModernHtmlSink::close() {
    OutputStream& out = *outputStream;
    if (spanOpen_) out.write("</span>", 7);
    spanOpen_ = tokenOpen_ = false;
}

void ModernHtmlSink::lineEnd(Text terminator) {
    OutputStream& out = *outputStream;
    if (!lineStarted_) startLine();
    if (spanOpen_) out.write("</span>", 7);
    spanOpen_ = false;
    out.write(terminator);
    if (out.flushLines) out.flush();
    lineStarted_ = false;
}
