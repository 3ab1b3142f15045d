#pragma once
// A token sink for the tests of the modern lexer: records what it receives (adjacent
// text pieces joined, since a token's text may come in pieces cut anywhere), notes the
// first call that breaks the sink's contract, and renders the record as a short string
// such as `k{int} x = n{1};` (k keyword, t type, s string, c comment, n number).
#include <string>
#include <vector>

#include "scanner/modern_lexer.h"

struct TokenEvent {
    enum class Type { text, open, close, lineEnd } type;
    TokenKind kind;     // of an open
    std::string bytes;  // of a text or line end

    bool operator==(const TokenEvent& o) const { return type == o.type && kind == o.kind && bytes == o.bytes; }
    bool operator!=(const TokenEvent& o) const { return !(*this == o); }
};

inline char kindLetter(TokenKind kind) { return isStyled(kind) ? kindInfo(kind).className : '?'; }

class TokenRecorder : public TokenSink {
public:
    std::vector<TokenEvent> events;
    std::string fault;  // empty while every call kept the contract

    void text(Text t) override {
        if (t.size == 0) broken("an empty text piece");
        for (std::size_t i = 0; i < t.size; ++i)
            if (t.data[i] == '\n' || t.data[i] == '\r') broken("a line end inside a text piece");
        if (open_) tokenHasText_ = true;
        if (!events.empty() && events.back().type == TokenEvent::Type::text) events.back().bytes.append(t.data, t.size);
        else events.push_back({TokenEvent::Type::text, TokenKind::keyword, std::string(t.data, t.size)});
    }
    void open(TokenKind kind) override {
        if (open_) broken("open inside an open token");
        open_ = true;
        tokenHasText_ = false;
        events.push_back({TokenEvent::Type::open, kind, {}});
    }
    void close() override {
        if (!open_) broken("close without open");
        if (!tokenHasText_) broken("a token without text");
        open_ = false;
        events.push_back({TokenEvent::Type::close, TokenKind::keyword, {}});
    }
    void lineEnd(Text t) override {
        std::string s(t.data, t.size);
        if (s != "\n" && s != "\r\n" && s != "\r") broken("a line end that is not one terminator");
        if (open_) tokenHasText_ = true;
        events.push_back({TokenEvent::Type::lineEnd, TokenKind::keyword, s});
    }
    /// Call at the end of a scan.
    void finish() {
        if (open_) broken("a token left open at the end");
    }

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
    void broken(const char* what) {
        if (fault.empty()) fault = what;
    }
    bool open_ = false;
    bool tokenHasText_ = false;
};
