#include "naive_model.h"

#include <cstddef>
#include <string>
#include <vector>

#include "emit/emitter_set.h"
#include "scanner/java_words.h"
#include "support/settings.h"

namespace naive {
namespace {

// A file is read in pieces of this many characters (carriage returns already removed).
constexpr std::size_t kPieceSize = 8192;
// Neither a match nor the characters an attempt holds before it has to look further may
// reach this many.
constexpr std::size_t kLimit = 8191;

// A set of start conditions, one bit each; a rule holds in those of its set.
using Condition = unsigned;
constexpr Condition kInitial = 1;
constexpr Condition kBlockComment = 2;
constexpr Condition kLineComment = 4;
constexpr Condition kStringLiteral = 8;
constexpr Condition kAllConditions = 15;

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The cleaned input and, for every position, where a run of one byte class starting
// there ends, so that a matcher answers in constant time what it could also find by
// walking the bytes.
struct Input {
    explicit Input(std::string b) : bytes(std::move(b)) {
        std::size_t n = bytes.size();
        digitsEnd.assign(n + 1, n);
        wordEnd.assign(n + 1, n);
        lineEnd.assign(n + 1, n);
        for (std::size_t i = n; i-- > 0;) {
            unsigned char c = byte(i);
            digitsEnd[i] = isDigit(c) ? digitsEnd[i + 1] : i;
            wordEnd[i] = isLetter(c) || isDigit(c) ? wordEnd[i + 1] : i;
            lineEnd[i] = c == '\n' ? i : lineEnd[i + 1];
        }
    }
    std::size_t size() const { return bytes.size(); }
    unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }

    std::string bytes;
    std::vector<std::size_t> digitsEnd;  // first non-digit at or after i
    std::vector<std::size_t> wordEnd;    // first byte at or after i that is no letter or digit
    std::vector<std::size_t> lineEnd;    // first line feed at or after i, or the end
};

enum class Pattern {
    literal,         // exactly `text`
    oneByteOf,       // one byte for which `inSet` holds
    digitRun,        // [0-9]+
    identifier,      // [A-Za-z_][A-Za-z0-9_]*
    oneLineComment,  // "/*" [^\n]* "*/"
};

// What a rule does when it wins; several rules may share one (every listed word is a
// rule of its own).
enum class Action {
    dropCarriageReturn,  // "\r"
    openBlockComment,    // "/*"
    oneLineComment,      // "/*" [^\n]* "*/"
    closeBlockComment,   // "*/" in a block comment
    openLineComment,     // "//" in code
    slashesInComment,    // "//" in a line comment
    closeLineComment,    // "\n" in a line comment
    lessThan,            // "<"
    greaterThan,         // ">"
    openString,          // "\"" in code
    closeString,         // "\"" in a string
    keyword,             // a keyword, in code
    typeName,            // a primitive type name, in code
    number,              // [0-9]+ in code
    identifier,          // [A-Za-z_][A-Za-z0-9_]*
    tab,                 // "\t"
    otherByte,           // any byte but a line feed
    lineFeed,            // "\n"
};

struct Matcher {
    Action action;
    unsigned conditions;
    Pattern pattern;
    std::string text;
    bool (*inSet)(unsigned char) = nullptr;

    bool activeIn(Condition c) const { return (conditions & c) != 0; }

    /// The length of the longest match at `at`; 0 when there is none.
    std::size_t longestMatch(const Input& in, std::size_t at) const {
        std::size_t n = in.size();
        switch (pattern) {
            case Pattern::literal: return in.bytes.compare(at, text.size(), text) == 0 ? text.size() : 0;
            case Pattern::oneByteOf: return at < n && inSet(in.byte(at)) ? 1 : 0;
            case Pattern::digitRun: return in.digitsEnd[at] - at;
            case Pattern::identifier: return at < n && isLetter(in.byte(at)) ? in.wordEnd[at + 1] - at : 0;
            case Pattern::oneLineComment: {
                if (in.bytes.compare(at, 2, "/*") != 0) return 0;
                // The closing "*/" lies wholly after the opening one, on the same line.
                std::size_t best = 0;
                for (std::size_t end = at + 4; end <= in.lineEnd[at + 2]; ++end)
                    if (in.bytes[end - 2] == '*' && in.bytes[end - 1] == '/') best = end - at;
                return best;
            }
        }
        return 0;
    }

    /// Whether the `length` bytes at `at` (all present) begin some longer match: then an
    /// attempt that has read them must look at the next byte.
    bool extendable(const Input& in, std::size_t at, std::size_t length) const {
        switch (pattern) {
            case Pattern::literal: return length < text.size() && in.bytes.compare(at, length, text, 0, length) == 0;
            case Pattern::oneByteOf: return length == 0;
            case Pattern::digitRun: return in.digitsEnd[at] >= at + length;
            case Pattern::identifier:
                return length == 0 || (isLetter(in.byte(at)) && in.wordEnd[at + 1] >= at + length);
            case Pattern::oneLineComment:
                if (length == 0) return true;
                if (length == 1) return in.bytes[at] == '/';
                // Any text without a line feed after "/*" can still be closed by "*/".
                return in.bytes.compare(at, 2, "/*") == 0 && in.lineEnd[at + 2] >= at + length;
        }
        return false;
    }
};

bool isCarriageReturn(unsigned char c) { return c == '\r'; }
bool isTab(unsigned char c) { return c == '\t'; }
bool isLineFeed(unsigned char c) { return c == '\n'; }
bool isNotLineFeed(unsigned char c) { return c != '\n'; }

// The rules in priority order: on a tie the one listed first wins.
std::vector<Matcher> makeRules() {
    std::vector<Matcher> rules;
    auto literal = [&](Action action, unsigned conditions, std::string text) {
        rules.push_back({action, conditions, Pattern::literal, std::move(text)});
    };
    auto oneOf = [&](Action action, unsigned conditions, bool (*inSet)(unsigned char)) {
        rules.push_back({action, conditions, Pattern::oneByteOf, "", inSet});
    };
    auto special = [&](Action action, unsigned conditions, Pattern pattern) {
        rules.push_back({action, conditions, pattern, ""});
    };
    oneOf(Action::dropCarriageReturn, kAllConditions, isCarriageReturn);
    literal(Action::openBlockComment, kAllConditions, "/*");
    special(Action::oneLineComment, kAllConditions, Pattern::oneLineComment);
    literal(Action::closeBlockComment, kBlockComment, "*/");
    literal(Action::openLineComment, kInitial, "//");
    literal(Action::slashesInComment, kLineComment, "//");
    literal(Action::closeLineComment, kLineComment, "\n");
    literal(Action::lessThan, kAllConditions, "<");
    literal(Action::greaterThan, kAllConditions, ">");
    literal(Action::openString, kInitial, "\"");
    literal(Action::closeString, kStringLiteral, "\"");
    for (const char* word : javaKeywords) literal(Action::keyword, kInitial, word);
    for (const char* word : javaTypeNames) literal(Action::typeName, kInitial, word);
    special(Action::number, kInitial, Pattern::digitRun);
    special(Action::identifier, kAllConditions, Pattern::identifier);
    oneOf(Action::tab, kAllConditions, isTab);
    oneOf(Action::otherByte, kAllConditions, isNotLineFeed);
    oneOf(Action::lineFeed, kAllConditions, isLineFeed);
    return rules;
}

std::string withoutZeros(const std::string& text) {
    std::string result;
    for (char c : text)
        if (c != '\0') result += c;
    return result;
}

Text textOf(const std::string& s) { return Text(s.data(), s.size()); }

// What writeTab writes, spelled out again so that the comment text can be built whole.
std::string tabText() {
    if (tabWidth == 0) return "\t";
    if (tabWidth < 0) return "";
    return std::string(static_cast<std::size_t>(tabWidth), ' ');
}

std::string oneLineCommentText(const std::string& piece) {
    std::string result;
    for (char c : piece) {
        switch (c) {
            case '\r': break;
            case '\0': break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '\t': result += tabText(); break;
            default: result += c; break;
        }
    }
    return result;
}

void runAction(Action action, const std::string& tokenText, Condition& condition) {
    const std::string text = withoutZeros(tokenText);
    switch (action) {
        case Action::dropCarriageReturn: break;
        case Action::openBlockComment:
            condition = kBlockComment;
            openToken(TokenKind::comment, textOf(text));
            break;
        case Action::oneLineComment: writeToken(TokenKind::comment, textOf(oneLineCommentText(tokenText))); break;
        case Action::closeBlockComment:
            closeToken(TokenKind::comment, textOf(text));
            condition = kInitial;
            break;
        case Action::openLineComment:
            condition = kLineComment;
            openToken(TokenKind::comment, textOf(text));
            break;
        case Action::slashesInComment: writePlain(textOf(text)); break;
        case Action::closeLineComment:
            condition = kInitial;
            closeToken(TokenKind::comment, textOf(text));
            break;
        case Action::lessThan: writePlain("&lt;"); break;
        case Action::greaterThan: writePlain("&gt;"); break;
        case Action::openString:
            condition = kStringLiteral;
            openToken(TokenKind::string, textOf(text));
            break;
        case Action::closeString:
            condition = kInitial;
            closeToken(TokenKind::string, textOf(text));
            break;
        case Action::keyword: writeToken(TokenKind::keyword, textOf(text)); break;
        case Action::typeName: writeToken(TokenKind::type, textOf(text)); break;
        case Action::number: writeToken(TokenKind::number, textOf(text)); break;
        case Action::identifier: writePlain(textOf(text)); break;
        case Action::tab: writeTab(); break;
        case Action::otherByte: writePlain(textOf(text)); break;
        case Action::lineFeed: writeNewline(); break;
    }
}

}  // namespace

std::string cleanInput(const std::string& raw) {
    std::string cleaned;
    for (char c : raw) {
        if (c == '\x1a') break;
        if (c != '\r') cleaned += c;
    }
    return cleaned;
}

ScanStatus scanInto(const std::string& raw) {
    const Input in(cleanInput(raw));
    const std::vector<Matcher> rules = makeRules();
    const std::size_t n = in.size();
    auto isPieceEnd = [&](std::size_t pos) { return pos == n || pos % kPieceSize == 0; };

    Condition condition = kInitial;
    std::size_t at = 0;
    while (at < n) {
        // The attempt looks at `looked` while some active rule could still match longer.
        for (std::size_t looked = at;; ++looked) {
            if (looked - at >= kLimit && (isPieceEnd(looked) || in.byte(looked) == 0)) return ScanStatus::tokenTooLarge;
            if (looked == n) break;
            bool goesOn = false;
            for (const Matcher& m : rules)
                if (m.activeIn(condition) && m.extendable(in, at, looked + 1 - at)) goesOn = true;
            if (!goesOn) break;
        }

        const Matcher* winner = nullptr;
        std::size_t longest = 0;
        for (const Matcher& m : rules) {
            if (!m.activeIn(condition)) continue;
            std::size_t length = m.longestMatch(in, at);
            if (length > longest) {
                longest = length;
                winner = &m;
            }
        }
        if (winner == nullptr) return ScanStatus::done;  // cannot happen: otherByte and lineFeed take any byte
        if (longest > kLimit) return ScanStatus::tokenTooLarge;
        runAction(winner->action, in.bytes.substr(at, longest), condition);
        at += longest;
    }
    return ScanStatus::done;
}

}  // namespace naive
