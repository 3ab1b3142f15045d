#pragma once
// A token consumer for the tests of the modern lexer: checks every block of spans against
// the promises of the interface and the lexer, notes the first one broken, and records
// the stream as events (adjacent text joined, since the blocks may cut a token's text
// anywhere), so that runs with other read sizes and the naive model compare as equal
// lists. Renders the record as a short string such as `k{int} i{x} = n{1};` (k keyword,
// t type, s string, c comment, n number, i identifier).
#include <cstdint>
#include <string>
#include <vector>

#include "scanner/token_stream.h"

struct TokenEvent {
    enum class Type { text, open, close, lineEnd } type;
    TokenKind kind;     // of an open
    std::string bytes;  // of a text or line end

    bool operator==(const TokenEvent& o) const { return type == o.type && kind == o.kind && bytes == o.bytes; }
    bool operator!=(const TokenEvent& o) const { return !(*this == o); }
};

inline char kindLetter(TokenKind kind) {
    if (kind == TokenKind::identifier) return 'i';
    return isStyled(kind) ? kindInfo(kind).className : '?';
}

class TokenRecorder final : public TokenConsumer {
public:
    std::vector<TokenEvent> events;
    std::string fault;               // empty while every block kept the promises
    bool identifiers = true;         // what wantsIdentifiers answers
    bool lineFeeds = true;           // what wantsLineFeeds answers
    std::size_t plainLineFeeds = 0;  // line feeds that came inside plain text

    bool wantsIdentifiers() const override { return identifiers; }
    bool wantsLineFeeds() const override { return lineFeeds; }

    void take(const char* base, std::uint64_t at, const TokenSpan* spans, std::size_t count) override {
        if (count == 0) broken("an empty block");
        if (at != consumed_) broken("a block that does not begin where the last one ended");
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const TokenSpan& s = spans[i];
            if (s.offset != offset) broken("a gap or an overlap between two spans");
            if (s.length == 0) broken("an empty span");
            offset = s.offset + std::uint64_t{s.length};
            span(s.kind, s.starts, std::string(base + s.offset, s.length));
        }
        consumed_ += offset;
    }

    /// Call at the end of a scan.
    void finish() { closeToken(); }

    // The events of a naive model, made directly.
    void text(const std::string& bytes) {
        if (!events.empty() && events.back().type == TokenEvent::Type::text) events.back().bytes += bytes;
        else events.push_back({TokenEvent::Type::text, TokenKind::plain, bytes});
    }
    void open(TokenKind kind) { events.push_back({TokenEvent::Type::open, kind, {}}); }
    void close() { events.push_back({TokenEvent::Type::close, TokenKind::plain, {}}); }
    void lineEnd(const std::string& bytes) { events.push_back({TokenEvent::Type::lineEnd, TokenKind::plain, bytes}); }

    /// The input again: every text and line end in order.
    std::string source() const {
        std::string s;
        for (const TokenEvent& e : events) s += e.bytes;
        return s;
    }
    std::string render() const {
        std::string s;
        for (const TokenEvent& e : events) {
            if (e.type == TokenEvent::Type::open) s += std::string(1, kindLetter(e.kind)) + "{";
            else if (e.type == TokenEvent::Type::close) s += "}";
            else s += e.bytes;
        }
        return s;
    }

private:
    void span(TokenKind kind, bool starts, const std::string& bytes) {
        if (lastWasLoneCr_ && bytes[0] == '\n') broken("a carriage return and line feed given as two line ends");
        lastWasLoneCr_ = kind == TokenKind::lineEnd && bytes == "\r";
        if (kind == TokenKind::lineEnd) {
            if (bytes != "\n" && bytes != "\r\n" && bytes != "\r") broken("a line end that is not one terminator");
            if (!starts) broken("a line end that does not start");
            // Whether an open token goes on after it is known only from the next span.
            if (tokenOpen_) pendingLineEnds_.push_back(bytes);
            else lineEnd(bytes);
            return;
        }
        // Plain text holds the line feeds outside tokens for a consumer that wants none.
        const char* inside = kind == TokenKind::plain && !lineFeeds ? "\r" : "\r\n";
        if (bytes.find_first_of(inside) != std::string::npos) broken("a line terminator inside a span");
        if (kind == TokenKind::plain) {
            if (!starts) broken("plain text that does not start");
            closeToken();
            for (std::size_t from = 0;;) {
                std::size_t at = bytes.find('\n', from);
                if (at != from) text(bytes.substr(from, at == std::string::npos ? at : at - from));
                if (at == std::string::npos) return;
                lineEnd("\n");
                ++plainLineFeeds;
                from = at + 1;
                if (from == bytes.size()) return;
            }
        }
        if (kind > TokenKind::plain) broken("a span of no kind");
        if (starts) {
            closeToken();
            open(kind);
            tokenOpen_ = true;
            kind_ = kind;
        } else {
            if (!tokenOpen_ || kind_ != kind) broken("a span that goes on with no token of its kind");
            for (const std::string& end : pendingLineEnds_) lineEnd(end);
            pendingLineEnds_.clear();
        }
        text(bytes);
    }
    void closeToken() {
        if (tokenOpen_) close();
        tokenOpen_ = false;
        for (const std::string& end : pendingLineEnds_) lineEnd(end);
        pendingLineEnds_.clear();
    }
    void broken(const char* what) {
        if (fault.empty()) fault = what;
    }

    std::uint64_t consumed_ = 0;
    bool tokenOpen_ = false;
    TokenKind kind_ = TokenKind::plain;
    std::vector<std::string> pendingLineEnds_;
    bool lastWasLoneCr_ = false;
};
