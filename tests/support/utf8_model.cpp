#include "support/utf8_model.h"

#include <cstddef>

// The same rules, one code point at a time, without the writer's lead table: a decoder
// that takes the longest start of a well-formed sequence, per the Unicode definition of
// a maximal subpart, and then tests the code point.
std::string utf8PageText(const std::string& bytes) {
    std::string out;
    std::size_t i = 0;
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        unsigned char c = b(i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // The longest prefix that some well-formed sequence has: the code points its
        // bytes leave open must meet those the n-byte form may encode, surrogates aside.
        std::size_t good = 1;
        bool complete = false;
        long cp = -1;
        const long least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000, most = n == 2 ? 0x7FF : n == 3 ? 0xFFFF : 0x10FFFF;
        for (std::size_t k = 2; k <= n && i + k <= bytes.size(); ++k) {
            if ((b(i + k - 1) & 0xC0) != 0x80) break;
            long low = c & (0x7F >> n), high;
            for (std::size_t j = 1; j < k; ++j) low = low << 6 | (b(i + j) & 0x3F);
            high = low;
            for (std::size_t j = k; j < n; ++j) low = low << 6, high = high << 6 | 0x3F;
            bool meets = high >= least && low <= most && !(low >= 0xD800 && high <= 0xDFFF);
            if (!meets) break;
            good = k;
            complete = k == n;
            cp = low;
        }
        bool allowed = complete && !(cp >= 0x80 && cp <= 0x9F) && !(cp >= 0xFDD0 && cp <= 0xFDEF) &&
                       (cp & 0xFFFE) != 0xFFFE;
        if (allowed) out.append(bytes, i, n);
        else out += "&#xFFFD;";
        i += complete ? n : good;
    }
    return out;
}
