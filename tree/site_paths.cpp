#include "tree/site_paths.h"

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The length of the well-formed UTF-8 sequence at the start of `s` (RFC 3629: no
// overlong forms, no surrogates, nothing beyond U+10FFFF), or 0.
std::size_t utf8Length(std::string_view s) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = at(0);
    if (c < 0x80) return 1;
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() < n) return 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (at(1) < lo || at(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    // C1 controls and the noncharacters U+FFFE, U+FFFF are not allowed as text either.
    if (n == 2 && c == 0xC2 && at(1) < 0xA0) return 0;
    if (n == 3 && c == 0xEF && at(1) == 0xBF && at(2) >= 0xBE) return 0;
    return n;
}

}  // namespace

std::string urlOfPath(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(path.size());
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (unreserved(c) || c == '/') {
            url += ch;
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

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
        if (folderEnds && target[i] == '/') common = i + 1;
        if (i == fromFolder.size() || fromFolder[i] != target[i]) break;
    }
    std::string url;
    std::string_view notShared = common > fromFolder.size() ? std::string_view() : fromFolder.substr(common);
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
            text.remove_prefix(1);
            continue;
        }
        if (n > 1) {
            // A reference reads the same under any charset the page may declare.
            unsigned cp = c & (0xFF >> (n + 1));
            for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
            out += "&#x";
            bool started = false;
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
        if (c == '<') {
            out += "\\u003c";
        } else {
            out.append(text.data(), n);
        }
        text.remove_prefix(n);
    }
    out += '"';
}
