// libFuzzer target for the modern lexer, fed from memory in reads of a chosen size.
//
// Input layout: two header bytes, then the Java text.
//   [0] size of the reads the byte source delivers
//   [1] where an injected read error happens, as a fraction of the input (0: none)
//
// What is checked, for every input:
//   - the promises of the span stream (TokenRecorder checks them): blocks and spans
//     without gap, no line terminator in a span but a line end, a whole terminator in
//     each of those, a span that goes on with a token only after one of its kind; a
//     string or character literal goes on over a line end only when it is a text block,
//     a comment may, no other token does;
//   - the text handed on, line ends included, is the input byte for byte;
//   - the whole input and the same input in the chosen reads give the same calls;
//   - the naive reference model gives the same calls;
//   - a run ended by a read error reports it, closes what it opened and hands on
//     exactly the bytes read before it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scanner/modern_lexer.h"
#include "scanner/modern_naive_model.h"
#include "scanner/token_recorder.h"
#include "support/test_io.h"

namespace {

const std::size_t chunkChoices[] = {1, 2, 3, 5, 7, 64, 1000, 4096, 65536, 1 << 20};
// Below the lexer's look-ahead limit, where the model agrees by construction.
constexpr std::size_t kModelLimit = 60 * 1024;

[[noreturn]] void fault(const char* what, const std::string& a = "", const std::string& b = "") {
    std::fprintf(stderr, "\nmodern lexer invariant broken: %s\n", what);
    if (!a.empty() || !b.empty()) {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        std::fprintf(stderr, "first difference at byte %zu\n", i);
        std::size_t from = i > 80 ? i - 80 : 0;
        std::fprintf(stderr, "first : %s\nsecond: %s\n", a.substr(from, 300).c_str(), b.substr(from, 300).c_str());
    }
    std::abort();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text as the compiler reads it, Unicode escapes translated (a character beyond
// ASCII as '?': the shape check looks at quotes only), so that an opening written as
// "\u0022" followed by a line end is the text block opening """ it is.
std::string translateEscapes(const std::string& s) {
    std::string out;
    bool afterBackslash = false, afterEscape = false;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '\\') {
            out += s[i++];
            afterBackslash = afterEscape = false;
            continue;
        }
        // A backslash right after a raw one that it pairs with starts no escape.
        bool eligible = !afterBackslash || afterEscape;
        std::size_t j = i + 1;
        while (j < s.size() && s[j] == 'u') ++j;
        std::size_t us = j - i - 1;
        std::size_t digits = 0;
        int code = 0;
        while (digits < 4 && j + digits < s.size() && hexDigit(s[j + digits]) >= 0)
            code = code * 16 + hexDigit(s[j + digits++]);
        bool valid = eligible && us >= 1 && digits == 4;
        if (eligible && us >= 1 && !valid) {
            i = j + digits;  // a broken escape is passed over, as the compiler's reader does
            continue;
        }
        if (valid) {
            out += code < 0x80 ? static_cast<char>(code) : '?';
            afterBackslash = code == '\\' && !afterBackslash;
            afterEscape = true;
            i = j + 4;
        } else {
            out += '\\';
            afterBackslash = eligible && !afterBackslash;
            afterEscape = false;
            ++i;
        }
    }
    return out;
}

struct Run {
    TokenRecorder sink;
    ScanStatus status;
};

Run lex(const std::string& input, std::size_t chunk, long failAfter) {
    Run run;
    MemorySource source(input, chunk, failAfter);
    run.status = scanModern(source, run.sink);
    run.sink.finish();
    return run;
}

void checkShape(const Run& run, const std::string& expectedText) {
    if (!run.sink.fault.empty()) fault(run.sink.fault.c_str());
    if (run.sink.source() != expectedText)
        fault("the text handed on is not the input", expectedText, run.sink.source());
    // Only comments and text blocks go on over a line end.
    bool open = false;
    bool mayGoOn = false;
    for (std::size_t i = 0; i < run.sink.events.size(); ++i) {
        const TokenEvent& e = run.sink.events[i];
        if (e.type == TokenEvent::Type::open) {
            open = true;
            if (i + 1 == run.sink.events.size() || run.sink.events[i + 1].type != TokenEvent::Type::text)
                fault("a token that does not begin with text", run.sink.render());
            const std::string first = translateEscapes(run.sink.events[i + 1].bytes);
            bool textBlock = e.kind == TokenKind::string && first[0] != '\'' &&
                             (first[0] != '"' || first.compare(0, 3, "\"\"\"") == 0);
            mayGoOn = e.kind == TokenKind::comment || textBlock;
        } else if (e.type == TokenEvent::Type::close) {
            open = false;
        } else if (e.type == TokenEvent::Type::lineEnd && open && !mayGoOn) {
            fault("a line end inside a token that cannot go on over one", run.sink.render());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t chunk = chunkChoices[data[0] % (sizeof chunkChoices / sizeof chunkChoices[0])];
    const unsigned failFraction = data[1];
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

    Run whole = lex(input, 1 << 20, -1);
    if (whole.status != ScanStatus::done) fault("an input held in memory did not end as done");
    checkShape(whole, input);

    Run pieces = lex(input, chunk, -1);
    checkShape(pieces, input);
    if (pieces.sink.events != whole.sink.events)
        fault("the calls depend on the size of the reads", whole.sink.render(), pieces.sink.render());

    if (input.size() <= kModelLimit) {
        TokenRecorder model = modern_naive::scan(input);
        if (model.events != whole.sink.events)
            fault("the naive model makes other calls", model.render(), whole.sink.render());
    }

    if (failFraction != 0) {
        long failAfter = static_cast<long>(input.size() * failFraction / 256);
        Run failed = lex(input, chunk, failAfter);
        if (failed.status != ScanStatus::inputFailed) fault("a failing read was not reported");
        checkShape(failed, input.substr(0, static_cast<std::size_t>(failAfter)));
    }
    return 0;
}
