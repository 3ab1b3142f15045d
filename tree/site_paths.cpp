/*
 * Rewrites raw path bytes for the three places a page holds them: URLs, HTML text and script
 * strings. relativeUrl works on the raw paths, using folderOf, and encodes only the remainder
 * through urlOfPath. appendEscaped and appendJsonString both step through the text by utf8Length,
 * so they accept and replace the same sequences, and both append to the caller's string.
 */
#include "tree/site_paths.h"

#include "emit/utf8_text.h"

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The length of the character at the start of `s` when a page may hold it (the rule of
// the code's own text: well-formed, no C1 control, no noncharacter), or 0.
std::size_t utf8Length(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (*p < 0x80) return 1;
    Utf8Step step = utf8Step(p, p + s.size());
    return step.allowed ? step.length : 0;
}

}  // namespace

std::string urlOfPath(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(path.size());
    for (char ch : path) {
        // A plain char may be negative, which would make c >> 4 a bad index into hex.
        unsigned char c = static_cast<unsigned char>(ch);
        if (unreserved(c) || c == '/') {
            url += ch;
        } else {
            // '%' itself is encoded as well, so decoding gives back the exact bytes.
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// The result points into the characters of `path` and must not outlive them.
std::string_view folderOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view lastPart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string relativeUrl(std::string_view from, std::string_view target) {
    // Past the folders both lie in, each further folder of `from` is one "../".
    std::string_view fromFolder = folderOf(from);
    std::size_t common = 0;  // where the first part after the shared folders begins in both
    for (std::size_t i = 0; i <= fromFolder.size() && i < target.size(); ++i) {
        bool folderEnds = i == fromFolder.size() || fromFolder[i] == '/';
        // Only a '/' in both paths at the same place moves `common`, so "a/b" and "a/bc/X.html"
        // share just "a/". The end of fromFolder counts as a slash.
        if (folderEnds && target[i] == '/') common = i + 1;
        if (i == fromFolder.size() || fromFolder[i] != target[i]) break;
    }
    std::string url;
    // When all of fromFolder is shared, `common` lies one past its end, where substr would throw.
    std::string_view notShared = common > fromFolder.size() ? std::string_view() : fromFolder.substr(common);
    // From "a/b/C.html" to "a/d/E.html" common is 2 and "b" is left: one "../", then "d/E.html".
    if (!notShared.empty()) {
        url += "../";
        for (char c : notShared)
            if (c == '/') url += "../";
    }
    url += urlOfPath(target.substr(common));
    return url;
}

void appendEscaped(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        std::size_t n = utf8Length(text);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += "&#xFFFD;";
            // Drops a single byte, so a valid character right after a bad byte is still found.
            text.remove_prefix(1);
            continue;
        }
        if (n > 1) {
            // A reference reads the same under any charset the page may declare.
            unsigned cp = c & (0xFF >> (n + 1));
            for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
            out += "&#x";
            bool started = false;
            // Code points have at most 21 bits, so the top digit sits at shift 20; leading zeros
            // are left out.
            for (int shift = 20; shift >= 0; shift -= 4) {
                unsigned digit = (cp >> shift) & 15;
                if (digit != 0 || started || shift == 0) {
                    out += hex[digit];
                    started = true;
                }
            }
            out += ';';
            text.remove_prefix(n);
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += static_cast<char>(c);
        }
        text.remove_prefix(1);
    }
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        std::size_t n = utf8Length(text);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        // With no raw '<', a "</script>" in a name cannot end the script element around the
        // string.
        if (c == '<') {
            out += "\\u003c";
        } else {
            // Characters beyond ASCII are copied as UTF-8 here, not as references, so the reader
            // has to decode the output as UTF-8.
            out.append(text.data(), n);
        }
        text.remove_prefix(n);
    }
    out += '"';
}
