#include "emit/utf8_text.h"

#include "support/output_stream.h"

const Text kReplacementReference("&#xFFFD;", 8);

namespace {

// The range the second byte of a sequence may take after its lead (Unicode, table 3-7):
// it is what excludes overlong forms, surrogates and code points beyond U+10FFFF.
struct Lead {
    unsigned length;
    unsigned char low, high;
};

Lead leadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool forbidden(const unsigned char* s, unsigned length) {
    if (length == 2) return s[0] == 0xC2 && s[1] <= 0x9F;  // C1 controls
    if (length == 3) {
        if (s[0] != 0xEF) return false;
        return (s[1] == 0xB7 && s[2] >= 0x90 && s[2] <= 0xAF) || (s[1] == 0xBF && s[2] >= 0xBE);
    }
    // U+xFFFE and U+xFFFF of planes 1 to 16: the low sixteen bits all ones but the last.
    return (s[1] & 0x0F) == 0x0F && s[2] == 0xBF && s[3] >= 0xBE;
}

}  // namespace

Utf8Step utf8Step(const unsigned char* p, const unsigned char* end) {
    Lead lead = leadOf(p[0]);
    if (lead.length == 0) return {1, false};
    for (unsigned k = 1; k < lead.length; ++k) {
        if (p + k == end) return {0, false};
        unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
        if (p[k] < low || p[k] > high) return {k, false};
    }
    return {lead.length, !forbidden(p, lead.length)};
}

const char* Utf8Writer::write(OutputStream& out, const char* from, const char* stop, bool mayHold) {
    const auto* p = reinterpret_cast<const unsigned char*>(from);
    const auto* end = reinterpret_cast<const unsigned char*>(stop);
    const unsigned char* run = p;  // allowed characters not yet written
    while (p < end && *p >= 0x80) {
        Utf8Step step = utf8Step(p, end);
        if (step.allowed) {
            p += step.length;
            continue;
        }
        out.write(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (step.length == 0 && !mayHold) step.length = static_cast<unsigned>(end - p);
        if (step.length == 0) {
            // A cut sequence is shorter than its lead says, so three bytes at most.
            held_ = 0;
            for (held_ = 0; p + held_ < end && held_ < 3; ++held_) bytes_[held_] = p[held_];
            return stop;
        }
        out.write(kReplacementReference);
        p += step.length;
        run = p;
    }
    out.write(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    return reinterpret_cast<const char*>(p);
}

const char* Utf8Writer::resume(OutputStream& out, const char* from, const char* stop, bool mayHold) {
    const auto* p = reinterpret_cast<const unsigned char*>(from);
    const auto* end = reinterpret_cast<const unsigned char*>(stop);
    // The held bytes and as many of the new ones as a character can have.
    unsigned char joined[4];
    unsigned size = held_, taken = 0;
    for (unsigned k = 0; k < held_; ++k) joined[k] = bytes_[k];
    while (size < 4 && p + taken < end) joined[size++] = p[taken++];
    Utf8Step step = utf8Step(joined, joined + size);
    if (step.length == 0 && !mayHold) step.length = size;
    if (step.length == 0) {
        // Still cut short: the whole piece goes on with the character.
        for (unsigned k = 0; k < size; ++k) bytes_[k] = joined[k];
        held_ = size;
        return stop;
    }
    // The held bytes are a start of a well-formed sequence, so the step covers all of them.
    if (step.allowed) {
        // Never more than `joined` holds; said so that the optimiser's bounds checks see it.
        out.write(reinterpret_cast<const char*>(joined), step.length < sizeof joined ? step.length : sizeof joined);
    } else {
        out.write(kReplacementReference);
    }
    p += step.length - held_;
    held_ = 0;
    return reinterpret_cast<const char*>(p);
}

void Utf8Writer::settle(OutputStream& out) {
    if (held_ == 0) return;
    out.write(kReplacementReference);
    held_ = 0;
}
