// The summary reader: the "-modern" lexer's spans become a list of significant tokens
// (white space and comments dropped, operators cut into characters), over which a small
// reader of Java's declarations walks once. It knows declarations (types, members,
// parameters, local variables), scopes and the few forms that make a name a type (after
// `new`, `instanceof`, `extends`, `@`, before `.class` or a declared name, in type
// arguments and casts); every other name is read as an expression, where a variable
// would win. It never fails: what it does not recognise is passed over as an expression.
#include "tree/file_summary.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>

#include "scanner/modern_lexer.h"
#include "support/text_input.h"

namespace {

// Sorted entries, each the first code point of a run shifted left by two, with the run's class in
// the two low bits. A run reaches up to the next entry, and class 3 marks the ignorable
// characters. The lookup below depends on the ascending order.
const std::uint32_t kIdentifierRuns[] = {
#include "scanner/identifier_ranges.inc"
};

// Characters the compiler leaves out of identifiers (Character.isIdentifierIgnorable).
bool ignorable(std::uint32_t cp) {
    // ASCII is answered without the table: 0 to 8, 0xE to 0x1B and 0x7F are ignorable, while tab,
    // line feed and the other white space controls between them are not.
    if (cp < 0x80) return cp <= 8 || (cp >= 0xE && cp <= 0x1B) || cp == 0x7F;
    if (cp > 0xFFFF) return false;  // asked with a UTF-16 unit: ordinary parts
    const std::uint32_t* end = kIdentifierRuns + sizeof kIdentifierRuns / sizeof kIdentifierRuns[0];
    // With both low bits set the key is the greatest possible one for this code point, so
    // upper_bound stops just behind the run that starts at or before it, and at[-1] is the run
    // that holds it.
    const std::uint32_t* at = std::upper_bound(kIdentifierRuns, end, (cp << 2) | 3u);
    if (at == kIdentifierRuns) return false;
    return (at[-1] & 3u) == 3u;
}

// Writes the shortest form for the value: 0xFC goes to the second branch and becomes C3 BC. A lone
// surrogate from an escape takes the three-byte branch like any other unit of its size.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One UTF-16 unit of a Unicode escape at s[i] ('\\'), or -1; `i` moves past it.
long escapeAt(const char* s, std::size_t size, std::size_t& i) {
    std::size_t j = i + 1;
    while (j < size && s[j] == 'u') ++j;
    if (j == i + 1 || j + 4 > size) return -1;
    long v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int h = hexValue(s[j + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    i = j + 4;
    return v;
}

// One code point of UTF-8 at s[i]; a malformed byte stands for itself.
std::uint32_t utf8At(const char* s, std::size_t size, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow, and the mask 0x3F >> more keeps its
    // payload: for C3 BC one byte follows, C3 & 0x1F is 3, and 3 << 6 | 0x3C gives 0xFC.
    std::size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    std::uint32_t cp = b & (0x3F >> more);
    // ASCII, a stray continuation byte and a sequence cut short by the end all come back as the
    // byte itself.
    if (more == 0 || i + more >= size) {
        ++i;
        return b;
    }
    for (std::size_t k = 1; k <= more; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed, so the byte that broke the sequence is read afresh by
        // the next call.
        if ((c & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += more + 1;
    return cp;
}

}  // namespace

// Brings the spellings of one name to one form, so that names can be compared as text: escapes are
// decoded, surrogate pairs joined and ignorable characters dropped. Most names are printable ASCII
// without a backslash and are copied as they are.
std::string decodeJavaName(const char* s, std::size_t size) {
    bool plain = true;
    for (std::size_t i = 0; i < size && plain; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        plain = c >= 0x20 && c < 0x7F && c != '\\';
    }
    if (plain) return std::string(s, size);
    std::string out;
    std::size_t i = 0;
    while (i < size) {
        std::uint32_t cp;
        if (s[i] == '\\') {
            std::size_t at = i;
            long unit = escapeAt(s, size, at);
            if (unit < 0) {
                cp = '\\';
                ++i;
            } else {
                i = at;
                cp = static_cast<std::uint32_t>(unit);
                // Two escapes may spell one character: D83D and DE00 give 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. When the second is no low surrogate, `i` stays in front of it
                // and the next round decodes it on its own.
                if (cp >= 0xD800 && cp < 0xDC00 && i < size && s[i] == '\\') {
                    std::size_t next = i;
                    long low = escapeAt(s, size, next);
                    if (low >= 0xDC00 && low < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                        i = next;
                    }
                }
            }
        } else {
            cp = utf8At(s, size, i);
        }
        if (!ignorable(cp)) appendUtf8(out, cp);
    }
    return out;
}

// Walks from the type outwards and puts each outer name in front. An anonymous type has no name
// and is left out, so a class B inside an anonymous body of class A is "A.B". The package is not
// part of the result.
std::string FileSummary::qualifiedName(std::size_t type) const {
    std::string name = types[type].name;
    for (std::int32_t o = types[type].outer; o >= 0; o = types[o].outer) {
        if (types[o].name.empty()) continue;
        name = types[o].name + "." + name;
    }
    return name;
}

namespace {

enum class Tk : unsigned char { identifier, keyword, primitive, literal, punct };

// Punctuation codes besides the character itself.
constexpr char kArrow = 'A';   // ->
constexpr char kColons = 'C';  // ::
constexpr char kDots = 'E';    // ...

// `text` is a view into the source bytes or into the collector's pool, so both have to outlive the
// tokens. It is empty for literals and punctuation, and for the other kinds it is filled in by
// finish().
struct Tok {
    std::uint32_t offset, length;
    Tk kind;
    char punct;
    std::uint32_t line;
    std::string_view text;  // identifiers and keywords: the name, escapes decoded
};

// Hands the file's bytes to the lexer. `most` limits how many go out per read, with 0 for no
// limit, so a caller can have the lexer take the text in small pieces; a read at the end gives 0
// bytes.
class MemorySource : public ByteSource {
public:
    MemorySource(const char* data, std::size_t size, std::size_t most) : data_(data), size_(size), most_(most) {}
    long read(char* buffer, std::size_t size) override {
        std::size_t n = std::min(size, size_ - at_);
        if (most_) n = std::min(n, most_);
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    const char* data_;
    std::size_t size_, most_, at_ = 0;
};

// Collects the significant tokens of the whole file.
class TokenCollector : public TokenConsumer {
public:
    TokenCollector(const char* data, std::deque<std::string>& pool) : data_(data), pool_(pool) {}
    std::vector<Tok> tokens;

    // Span offsets are relative to `at`, the position of this batch in the file. A long token may
    // come as several spans, of which only the first has `starts` set. Offsets are kept in 32
    // bits, which bounds the size of a file that can be read.
    void take(const char*, std::uint64_t at, const TokenSpan* spans, std::size_t count) override {
        for (std::size_t k = 0; k < count; ++k) {
            const TokenSpan& s = spans[k];
            std::uint32_t offset = static_cast<std::uint32_t>(at + s.offset);
            if (!s.starts) {  // the same token goes on
                // The length is taken from the token's own start, so it covers all the spans so
                // far. open_ is false after a comment, whose later spans would otherwise lengthen
                // the token in front of it.
                if (open_ && !tokens.empty()) tokens.back().length = offset + s.length - tokens.back().offset;
                continue;
            }
            open_ = false;
            switch (s.kind) {
                // Lines are counted from these spans alone; a token gets the number current at its
                // first span.
                case TokenKind::lineEnd: ++line_; break;
                case TokenKind::comment: break;
                case TokenKind::plain: plain(offset, s.length); break;
                case TokenKind::identifier: add(offset, s.length, Tk::identifier); break;
                case TokenKind::keyword: add(offset, s.length, Tk::keyword); break;
                case TokenKind::type: add(offset, s.length, Tk::primitive); break;
                case TokenKind::string:
                case TokenKind::number: add(offset, s.length, Tk::literal); break;
                default: other(offset, s.length); break;
            }
        }
    }

    // Has to run after the scan and before the Reader: a token's full length is known only once
    // its last span is in, and the Reader compares names and keywords by `text`.
    void finish() {
        for (Tok& t : tokens)
            if (t.kind != Tk::punct && t.kind != Tk::literal) t.text = name(t.offset, t.length);
    }

private:
    std::string_view name(std::uint32_t offset, std::uint32_t length) {
        const char* s = data_ + offset;
        // A name made of printable ASCII stays a view into the source. The first other byte or
        // backslash sends the whole name through decodeJavaName, and the result goes into the
        // pool.
        for (std::uint32_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(s[i]) >= 0x7F || s[i] == '\\' || static_cast<unsigned char>(s[i]) < 0x20) {
                pool_.push_back(decodeJavaName(s, length));
                return pool_.back();
            }
        return std::string_view(s, length);
    }

    void add(std::uint32_t offset, std::uint32_t length, Tk kind) {
        tokens.push_back(Tok{offset, length, kind, 0, line_, {}});
        open_ = true;
    }

    // Joins adjacent characters into `->`, `::` and `...`, the only operators the Reader needs
    // whole. All others stay single, notably `>>`: in `List<List<A>>` each '>' has to close one
    // level of type arguments. Characters with a gap between them are not joined.
    void punct(std::uint32_t offset, std::uint32_t length, char c) {
        if (!tokens.empty()) {
            Tok& b = tokens.back();
            bool adjacent = b.kind == Tk::punct && b.offset + b.length == offset;
            if (adjacent && b.punct == '-' && c == '>') {
                b.punct = kArrow;
                b.length += length;
                return;
            }
            if (adjacent && b.punct == ':' && c == ':') {
                b.punct = kColons;
                b.length += length;
                return;
            }
            // The third dot: the first one's token is widened to cover all three and the second is
            // removed. With only two dots nothing is joined.
            if (adjacent && b.punct == '.' && c == '.' && tokens.size() >= 2) {
                Tok& a = tokens[tokens.size() - 2];
                if (a.kind == Tk::punct && a.punct == '.' && a.offset + a.length == b.offset) {
                    a.punct = kDots;
                    a.length += b.length + length;
                    tokens.pop_back();
                    return;
                }
            }
        }
        tokens.push_back(Tok{offset, length, Tk::punct, c, line_, {}});
    }

    // Operators, separators, white space; a Unicode escape may spell one.
    void plain(std::uint32_t offset, std::uint32_t length) {
        const char* s = data_ + offset;
        std::size_t i = 0;
        while (i < length) {
            char c = s[i];
            std::size_t from = i;
            if (c == '\\') {
                long unit = escapeAt(s, length, i);
                if (unit < 0) {
                    ++i;
                    continue;
                }
                c = unit < 0x80 ? static_cast<char>(unit) : ' ';
            } else {
                ++i;
            }
            // White space, controls and bytes beyond ASCII make no token. An escape beyond ASCII
            // was turned into a blank above and ends here too.
            if (c == ' ' || c == '\t' || c == '\f' || c == '\x1a' || static_cast<unsigned char>(c) >= 0x80 ||
                static_cast<unsigned char>(c) < 0x20)
                continue;
            punct(offset + static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(i - from), c);
        }
    }

    // A kind this reader does not know by name: an annotation span ("@Name", "@a.b.Name")
    // is read as its '@', names and dots; anything else as plain.
    void other(std::uint32_t offset, std::uint32_t length) {
        const char* s = data_ + offset;
        if (length == 0 || s[0] != '@') {
            plain(offset, length);
            return;
        }
        // Cuts the span at '@', dots and blanks: "@a.Name" gives the tokens '@', a, '.' and Name,
        // the same as if the lexer had reported them one by one, so annotation() needs to know one
        // form only.
        std::uint32_t i = 0;
        while (i < length) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '@' || c == '.' || c == ' ' || c == '\t' || c == '\f') {
                plain(offset + i, 1);
                ++i;
                continue;
            }
            std::uint32_t j = i;
            while (j < length && s[j] != '.' && s[j] != ' ' && s[j] != '\t' && s[j] != '\f' && s[j] != '@') ++j;
            tokens.push_back(Tok{offset + i, j - i, Tk::identifier, 0, line_, {}});
            i = j;
        }
    }

    const char* data_;
    // A deque, because adding to its end leaves the strings already there in place; tokens hold
    // views of them.
    std::deque<std::string>& pool_;
    std::uint32_t line_ = 1;
    bool open_ = false;
};

struct Modifiers {
    Access access = Access::packageAccess;
    bool isStatic = false;
    bool any = false;
};

bool isOneOf(std::string_view s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

class Reader {
public:
    Reader(std::vector<Tok>& toks, FileSummary& out) : t_(toks), n_(toks.size()), s_(out) {
        // Pairs the brackets before anything is read, so that a whole group can be skipped in one
        // step. An entry of n_ means no partner: an unclosed bracket then reaches to the end of
        // the file. '<' and '>' are not paired, as they may be comparisons.
        match_.assign(n_, n_);
        std::vector<std::size_t> stack;
        for (std::size_t i = 0; i < n_; ++i) {
            if (t_[i].kind != Tk::punct) continue;
            char c = t_[i].punct;
            if (c == '(' || c == '[' || c == '{') {
                stack.push_back(i);
            } else if (c == ')' || c == ']' || c == '}') {
                char open = c == ')' ? '(' : c == ']' ? '[' : '{';
                // An unbalanced closer closes what it matches, the openers between stay open.
                for (std::size_t k = stack.size(); k-- > 0;) {
                    // In "( { )" the closer finds the '(' below the '{'. Both leave the stack, the
                    // parentheses are paired and the '{' keeps n_.
                    if (t_[stack[k]].punct == open) {
                        match_[stack[k]] = i;
                        match_[i] = stack[k];
                        stack.resize(k);
                        break;
                    }
                }
            }
        }
    }

    void file() {
        // Has to be the first scope: elsewhere a scope number of 0 stands for the file.
        s_.scopes.push_back(Scope{-1, ScopeKind::file, -1, 0, endOffset(), {}, {}});
        std::size_t i = 0;
        Modifiers mods;
        i = modifiers(i, 0, mods);
        if (kw(i, "package")) {
            std::size_t j = i + 1;
            std::string name;
            while (j < n_ && !p(j, ';')) {
                // Built from the tokens, so blanks and comments inside the name are gone.
                if (t_[j].kind == Tk::identifier) name += t_[j].text;
                if (p(j, '.')) name += '.';
                ++j;
            }
            s_.package = name;
            i = j + 1;
        }
        while (kw(i, "import")) i = importDeclaration(i);
        if ((id(i, "open") && id(i + 1, "module")) || (id(i, "module") && isIdent(i + 1))) {
            s_.module = true;
            moduleDirectives(i);
        }
        while (i < n_) {
            // Remembered to guarantee progress: when no modifier was consumed and no type begins
            // here, one token is stepped over. Stray tokens between types are passed in this way.
            std::size_t start = i;
            i = modifiers(i, 0, mods);
            if (typeKeyword(i)) {
                i = typeDeclaration(i, mods, -1, 0, false);
            } else if (i == start) {
                ++i;
            }
        }
        // Chains are recorded as they are completed, which is not the order of the source: for
        // `Map<K, V>` K and V come before Map. Sorting by the first part's offset restores the
        // order of the source.
        std::sort(s_.chains.begin(), s_.chains.end(), [&](const NameChain& a, const NameChain& b) {
            return s_.parts[a.firstPart].offset < s_.parts[b.firstPart].offset;
        });
        // The chain indices of supertypes were taken before the sort.
        std::vector<std::uint32_t> moved(s_.chains.size());
        // chainId_ gives the index a chain had before, found by its first part, since the parts
        // were not moved. For a lone `Map<K, V>` Map had index 2 and now has 0, so moved[2] is 0
        // and a supertype noted as 2 becomes 0.
        for (std::uint32_t k = 0; k < s_.chains.size(); ++k) moved[chainId_[s_.chains[k].firstPart]] = k;
        for (TypeDeclaration& d : s_.types)
            for (std::uint32_t& c : d.supertypes) c = moved[c];
    }

private:
    // Code nested deeper than this is not read (its names get no link), so that hostile
    // input cannot exhaust the stack; the file's types are then marked as not fully known.
    static constexpr int kDeepest = 200;
    // Counts the levels now open across type arguments, class bodies, code and patterns together.
    // The destructor takes the level off again on every way out, early returns included. Level 200
    // is still read and 201 is refused.
    struct Nesting {
        Reader& r;
        explicit Nesting(Reader& reader) : r(reader) { ++r.depth_; }
        ~Nesting() { --r.depth_; }
        bool tooDeep() {
            if (r.depth_ <= kDeepest) return false;
            r.s_.incomplete = true;
            return true;
        }
    };

    // --- tokens -------------------------------------------------------------------------
    bool p(std::size_t i, char c) const { return i < n_ && t_[i].kind == Tk::punct && t_[i].punct == c; }
    // Like its neighbours it answers false from n_ on, so callers may look several tokens ahead
    // without checking the length first.
    bool kw(std::size_t i, const char* w) const { return i < n_ && t_[i].kind == Tk::keyword && t_[i].text == w; }
    bool isIdent(std::size_t i) const { return i < n_ && t_[i].kind == Tk::identifier; }
    bool id(std::size_t i, const char* w) const { return isIdent(i) && t_[i].text == w; }
    bool prim(std::size_t i) const { return i < n_ && t_[i].kind == Tk::primitive; }
    // Past the last token this is the end of the text read, which lets a scope with an unclosed
    // brace end there.
    std::uint64_t offsetAt(std::size_t i) const { return i < n_ ? t_[i].offset : endOffset(); }
    std::uint64_t endOffset() const { return n_ ? t_[n_ - 1].offset + t_[n_ - 1].length : 0; }
    // The partner's index, or n_ when there is none. Callers go on at close(i) + 1, which may be
    // n_ + 1; loops therefore test with `<` and not for equality.
    std::size_t close(std::size_t i) const { return match_[i]; }

    bool typeKeyword(std::size_t i) const {
        // `record` is an ordinary identifier in Java unless it heads a declaration: `record P(`
        // and `record P<T>` are taken as types, while `record = 1` stays a name.
        return kw(i, "class") || kw(i, "interface") || kw(i, "enum") || (p(i, '@') && kw(i + 1, "interface")) ||
               (id(i, "record") && isIdent(i + 1) && (p(i + 2, '(') || p(i + 2, '<')));
    }

    // A module declaration: of its directives only `uses` and `provides ... with` name types.
    void moduleDirectives(std::size_t i) {
        while (i < n_) {
            // `with` counts only straight after a name, as in `provides A with B, C`. The names
            // after each word are read as a comma-separated list of type chains in the file's
            // scope.
            if (id(i, "uses") || id(i, "provides") || (id(i, "with") && i > 0 && isIdent(i - 1))) {
                std::size_t j = i + 1;
                while (isIdent(j)) {
                    std::vector<std::size_t> ids{j};
                    while (p(j + 1, '.') && isIdent(j + 2)) {
                        j += 2;
                        ids.push_back(j);
                    }
                    chain(ids, ChainRole::type, 0);
                    j = j + 1;
                    if (!p(j, ',')) break;
                    ++j;
                }
                i = j;
                continue;
            }
            if (p(i, '@')) {
                i = annotation(i, 0);
                continue;
            }
            ++i;
        }
        n_ = 0;  // nothing else of the file is read
    }

    // --- what the summary gets ----------------------------------------------------------
    std::int32_t scope(std::int32_t parent, ScopeKind kind, std::int32_t type, std::size_t from) {
        // The scope is empty until endScope sets its end. Callers keep the returned index and not
        // a reference, since scopes opened later may move the vector.
        s_.scopes.push_back(Scope{parent, kind, type, offsetAt(from), offsetAt(from), {}, {}});
        return static_cast<std::int32_t>(s_.scopes.size() - 1);
    }
    void endScope(std::int32_t sc, std::size_t at) { s_.scopes[sc].end = offsetAt(at); }

    void variable(std::int32_t sc, std::string_view name) {
        // Each name is kept once per scope and without its position, so nothing tells where in the
        // scope it was declared.
        auto& v = s_.scopes[sc].variables;
        if (std::find(v.begin(), v.end(), name) == v.end()) v.emplace_back(name);
    }

    // A chain of the identifiers at `ids`; returns its index (before the final sort).
    std::uint32_t chain(const std::vector<std::size_t>& ids, ChainRole role, std::int32_t sc) {
        // The parts of a chain lie next to each other, so its first part and a count describe it.
        // `ids` must not be empty: the first part is also the key under which chainId_ remembers
        // the index.
        std::uint32_t first = static_cast<std::uint32_t>(s_.parts.size());
        for (std::size_t k : ids) s_.parts.push_back(NamePart{t_[k].offset, t_[k].length, std::string(t_[k].text)});
        std::uint32_t index = static_cast<std::uint32_t>(s_.chains.size());
        s_.chains.push_back(
            NameChain{first, static_cast<std::uint32_t>(ids.size()), role, static_cast<std::uint32_t>(sc)});
        chainId_.resize(s_.parts.size(), 0);
        chainId_[first] = index;
        return index;
    }

    // --- declarations -------------------------------------------------------------------
    std::size_t importDeclaration(std::size_t i) {
        Import im;
        std::size_t j = i + 1;
        if (kw(j, "static")) {
            im.isStatic = true;
            ++j;
        }
        std::vector<std::size_t> ids;
        while (j < n_ && !p(j, ';')) {
            if (isIdent(j)) ids.push_back(j);
            if (p(j, '*')) im.onDemand = true;
            // Stops in front of the next import, which the caller's loop then reads as one of its
            // own; only a ';' is consumed at the end.
            if (kw(j, "import")) break;  // a missing ';'
            ++j;
        }
        // The import keeps the whole name while the chain may be shorter: `import static a.B.c` is
        // stored as "a.B.c", but its chain is a.B. With `a.B.*` both are a.B.
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (k) im.name += '.';
            im.name += t_[ids[k]].text;
        }
        if (!ids.empty()) {
            s_.imports.push_back(im);
            if (im.isStatic && !im.onDemand) ids.pop_back();  // a member's name: never a link
            if (!ids.empty()) chain(ids, im.isStatic ? ChainRole::staticImport : ChainRole::importName, 0);
        }
        return p(j, ';') ? j + 1 : j;
    }

    // Annotations and modifiers; the annotations' names are recorded in `sc`.
    std::size_t modifiers(std::size_t i, std::int32_t sc, Modifiers& m) {
        // Cleared first, as file() passes the same object for one declaration after the other.
        m = Modifiers();
        while (i < n_) {
            // `@interface` declares a type, so it is left for typeKeyword() to find.
            if (p(i, '@') && !kw(i + 1, "interface")) {
                i = annotation(i, sc);
                m.any = true;
            } else if (kw(i, "public")) {
                m.access = Access::publicAccess;
                ++i;
            } else if (kw(i, "protected")) {
                m.access = Access::protectedAccess;
                ++i;
            } else if (kw(i, "private")) {
                m.access = Access::privateAccess;
                ++i;
            } else if (kw(i, "static")) {
                m.isStatic = true;
                ++i;
            } else if (i < n_ && t_[i].kind == Tk::keyword &&
                       isOneOf(t_[i].text, {"abstract", "final", "native", "synchronized", "transient", "volatile",
                                            "strictfp", "default"}) &&
                       !(t_[i].text == "default" && (p(i + 1, ':') || p(i + 1, kArrow)))) {
                ++i;
            } else if (id(i, "sealed") && (t_[i + 1].kind == Tk::keyword || typeKeyword(i + 1))) {
                ++i;
            } else if (id(i, "non") && p(i + 1, '-') && id(i + 2, "sealed")) {
                // The lexer has no word for `non-sealed`; it arrives as three tokens.
                i += 3;
            } else {
                break;
            }
        }
        return i;
    }

    // Takes the '@' at i, the qualified name and the arguments, and returns the index after them.
    // The name becomes a type chain in `sc`.
    std::size_t annotation(std::size_t i, std::int32_t sc) {
        std::size_t j = i + 1;
        std::vector<std::size_t> ids;
        while (isIdent(j)) {
            ids.push_back(j);
            if (p(j + 1, '.') && isIdent(j + 2)) j += 2;
            else {
                ++j;
                break;
            }
        }
        if (!ids.empty()) chain(ids, ChainRole::type, sc);
        if (p(j, '(')) {
            std::size_t end = close(j);
            // The arguments are read as an expression in the scope of the annotation, so class
            // literals and nested annotations in them get their chains. The owner comes from
            // currentType_, as there is no parameter for it.
            code(j + 1, end, sc, currentType_, false);
            j = end + 1;
        }
        return j;
    }

    // A type at i: annotations, a name or primitive, type arguments, more names, dims.
    // Returns the index after it, or 0 when there is none. With `record`, its names are
    // recorded in `sc`.
    std::size_t type(std::size_t i, std::int32_t sc, bool record) {
        // With `record` off this is a trial that leaves no chain behind. Callers try first, look
        // at the token after the supposed type, and call again with `record` on once they are
        // sure; otherwise a wrong guess would leave type chains for plain expressions.
        std::size_t j = i;
        while (p(j, '@') && !kw(j + 1, "interface")) {
            if (!record) {
                j = skipAnnotation(j);
            } else {
                j = annotation(j, sc);
            }
        }
        if (prim(j)) {
            ++j;
        } else if (isIdent(j) && !isOneOf(t_[j].text, {"var"})) {
            // One chain for the whole qualified name, across type arguments: `a.B<C>.D` gives a, B
            // and D in one chain, and C in its own, recorded earlier while the arguments were
            // read.
            std::vector<std::size_t> ids{j};
            ++j;
            while (true) {
                if (p(j, '<')) {
                    std::size_t k = typeArguments(j, sc, record);
                    if (!k) return 0;
                    j = k;
                }
                if (p(j, '.') && isIdent(j + 1)) {
                    ids.push_back(j + 1);
                    j += 2;
                    continue;
                }
                if (p(j, '.') && p(j + 1, '@')) {  // a.@A B
                    // Only this copy runs over the annotations; `j` moves when '[' and ']' or a
                    // name really follow.
                    std::size_t k = j + 1;
                    while (p(k, '@')) k = record ? annotation(k, sc) : skipAnnotation(k);
                    if (!isIdent(k)) return 0;
                    ids.push_back(k);
                    j = k + 1;
                    continue;
                }
                break;
            }
            if (record) chain(ids, ChainRole::type, sc);
        } else {
            return 0;
        }
        while (true) {
            std::size_t k = j;
            while (p(k, '@')) k = record ? annotation(k, sc) : skipAnnotation(k);
            // The ']' has to follow directly, so the index in `a[0]` is not taken for a dimension.
            if (p(k, '[') && p(k + 1, ']')) {
                j = k + 2;
                continue;
            }
            break;
        }
        return j;
    }

    // Steps over the same tokens as annotation() without recording anything. The two have to
    // agree, or a trial of type() and the recording call after it would end at different tokens.
    std::size_t skipAnnotation(std::size_t i) {
        std::size_t j = i + 1;
        while (isIdent(j)) {
            if (p(j + 1, '.') && isIdent(j + 2)) j += 2;
            else {
                ++j;
                break;
            }
        }
        if (p(j, '(')) j = close(j) + 1;
        return j;
    }

    // `<...>` of type arguments at i; the index after it, or 0.
    std::size_t typeArguments(std::size_t i, std::int32_t sc, bool record) {
        // Also serves to tell type arguments from a comparison: it succeeds only when types and
        // wildcards, parted by commas, lead up to a '>'. In `a < b + c` the type b is followed by
        // '+', which gives 0.
        Nesting nest(*this);
        if (nest.tooDeep()) return 0;
        std::size_t j = i + 1;
        if (p(j, '>')) return j + 1;  // <>
        while (true) {
            while (p(j, '@')) j = record ? annotation(j, sc) : skipAnnotation(j);
            if (p(j, '?')) {
                ++j;
                if (kw(j, "extends") || kw(j, "super")) {
                    std::size_t k = type(j + 1, sc, record);
                    if (!k) return 0;
                    j = k;
                }
            } else {
                std::size_t k = type(j, sc, record);
                if (!k) return 0;
                j = k;
            }
            if (p(j, ',')) {
                ++j;
                continue;
            }
            if (p(j, '>')) return j + 1;
            return 0;
        }
    }

    // `<T extends A & B, U>` of a declaration: names into `names`, bounds recorded in `sc`.
    std::size_t typeParameters(std::size_t i, std::int32_t sc, std::vector<std::string>& names) {
        // Reads names and bounds up to the '>', and stops without failing at the first token that
        // fits neither.
        std::size_t j = i + 1;
        while (j < n_) {
            while (p(j, '@')) j = annotation(j, sc);
            if (!isIdent(j)) break;
            names.emplace_back(t_[j].text);
            ++j;
            if (kw(j, "extends")) {
                do {
                    std::size_t k = type(j + 1, sc, true);
                    // The bound is no type; reading goes on just behind the `extends` or '&', so
                    // the caller still moves forward.
                    if (!k) return j + 1;
                    j = k;
                } while (p(j, '&'));
            }
            if (p(j, ',')) {
                ++j;
                continue;
            }
            break;
        }
        return p(j, '>') ? j + 1 : j;
    }

    // A comma-separated list of types, as after `extends`, `throws` or `permits`. With
    // `supertypes` null only the chains are recorded; otherwise the chain of each type itself is
    // noted as well. Returns the index of the first token that is not part of the list.
    std::size_t typeList(std::size_t i, std::int32_t sc, std::vector<std::uint32_t>* supertypes) {
        std::size_t j = i;
        while (true) {
            // Chains from here on belong to this type: its annotations, its type arguments and the
            // type itself. headChain picks the right one.
            std::size_t before = s_.chains.size();
            std::size_t k = type(j, sc, true);
            if (!k) return j;
            if (supertypes) {
                std::int64_t head = headChain(before, j);
                if (head >= 0) supertypes->push_back(static_cast<std::uint32_t>(head));
                else unnamedSupertype_ = true;
            }
            j = k;
            if (!p(j, ',')) return j;
            ++j;
        }
    }

    // Of the chains recorded from `before` on for a type that starts at token j, the one
    // naming the type itself: the one whose parts are not inside its type arguments,
    // which is the one recorded last (inner type arguments are recorded as they are met,
    // the type's own chain once its names are complete).
    // -1 when there is none (a supertype this reader could not name).
    std::int64_t headChain(std::size_t before, std::size_t j) {
        std::int64_t best = -1;
        // Annotations in front have chains of their own, so the type is recognised by the offset
        // of the first name after them.
        std::size_t name = firstName(j);
        if (name >= n_) return -1;
        for (std::size_t c = before; c < s_.chains.size(); ++c) {
            const NameChain& ch = s_.chains[c];
            if (s_.parts[ch.firstPart].offset == t_[name].offset) best = static_cast<std::int64_t>(c);
        }
        return best;
    }

    std::size_t firstName(std::size_t j) {
        while (p(j, '@')) j = skipAnnotation(j);
        return j;
    }

    // Records the type, opens its two scopes and reads it to the end. Type parameters and
    // supertypes go into the header's scope; the members go into the body's scope, which lies
    // inside the header's and so can reach the parameters. currentType_ names this type meanwhile
    // and is put back at the end. Returns the index after the body.
    std::size_t typeDeclaration(std::size_t i, const Modifiers& mods, std::int32_t outer, std::int32_t declScope,
                                bool local) {
        TypeKind kind = TypeKind::classType;
        if (kw(i, "interface")) kind = TypeKind::interfaceType;
        if (kw(i, "enum")) kind = TypeKind::enumType;
        if (p(i, '@')) {
            kind = TypeKind::annotationType;
            // Now at `interface`, so that the name is at i + 1 for each kind.
            ++i;
        }
        if (id(i, "record")) kind = TypeKind::recordType;
        std::size_t nameAt = i + 1;
        // Without a name nothing is recorded; the index returned still lies behind the keyword.
        if (!isIdent(nameAt)) return nameAt;
        // The type is addressed by index throughout: nested types are added while its body is
        // read, which may move the vector.
        std::int32_t idx = static_cast<std::int32_t>(s_.types.size());
        TypeDeclaration d;
        d.name = std::string(t_[nameAt].text);
        d.kind = kind;
        d.line = t_[nameAt].line;
        d.offset = t_[nameAt].offset;
        d.outer = outer;
        d.scope = declScope;
        d.local = local;
        d.anonymous = false;
        // Java makes the member types of an interface or annotation public and static whatever is
        // written; the next lines apply that.
        bool inInterface = outer >= 0 && (s_.types[outer].kind == TypeKind::interfaceType ||
                                          s_.types[outer].kind == TypeKind::annotationType);
        d.access = inInterface ? Access::publicAccess : mods.access;
        // A nested interface, enum, record or annotation is static without the word; only a nested
        // class needs the modifier. A type without an outer one is not marked static.
        d.isStatic = outer >= 0 && (mods.isStatic || kind != TypeKind::classType || inInterface);
        d.header = d.body = -1;
        s_.types.push_back(std::move(d));
        std::int32_t header = scope(declScope, ScopeKind::typeHeader, idx, i);
        s_.types[idx].header = header;
        std::size_t j = nameAt + 1;
        std::int32_t saved = currentType_;
        currentType_ = idx;
        if (p(j, '<')) {
            // Collected apart and moved in afterwards, since an annotation among the parameters
            // may hold code that adds types.
            std::vector<std::string> names;
            j = typeParameters(j, header, names);
            s_.types[idx].typeParameters = std::move(names);
        }
        std::int32_t body = scope(header, ScopeKind::typeBody, idx, j);
        s_.types[idx].body = body;
        if (kind == TypeKind::recordType && p(j, '(')) {
            // Components are read in the record's body: its member types are visible there.
            std::size_t end = close(j);
            parameters(j, body, &s_.types[idx].fields);
            j = end + 1;
        }
        while (j < n_ && !p(j, '{')) {
            if (kw(j, "extends") || kw(j, "implements")) {
                std::vector<std::uint32_t> supers;
                unnamedSupertype_ = false;
                j = typeList(j + 1, header, &supers);
                for (std::uint32_t c : supers) s_.types[idx].supertypes.push_back(c);
                // addDeclarations turns this mark into the supertype "?".
                if (unnamedSupertype_) s_.types[idx].opaqueSupertype = true;
            } else if (id(j, "permits")) {
                // Permitted subclasses get links but are no supertypes.
                j = typeList(j + 1, header, nullptr);
            } else if (p(j, ';') || p(j, '}')) {
                break;
            } else {
                ++j;
            }
        }
        if (p(j, '{')) {
            std::size_t end = close(j);
            classBody(j + 1, end, body, idx);
            endScope(body, end);
            endScope(header, end);
            j = end + 1;
        }
        currentType_ = saved;
        return j;
    }

    // Parameters in parentheses at i (declarations `T name`, or bare names of a lambda):
    // the names become variables of `sc`, or fields when `fields` is given.
    void parameters(std::size_t i, std::int32_t sc, std::vector<std::string>* fields) {
        std::size_t end = close(i);
        std::size_t j = i + 1;
        while (j < end) {
            Modifiers m;
            j = modifiers(j, sc, m);
            // A trial that tells the forms apart. In `T name` an identifier follows the type; for
            // a lambda's `(a, b)` the type a is followed by ',', so a is itself the name. Only the
            // first form records the type.
            std::size_t k = type(j, sc, false);
            std::size_t nameAt;
            if (id(j, "var") && isIdent(j + 1)) {
                nameAt = j + 1;
            } else if (k && (isIdent(k) || p(k, kDots) || kw(k, "this"))) {
                // Of a receiver parameter, `T this`, the type is recorded but no variable, since
                // `this` is a keyword and no identifier.
                type(j, sc, true);
                nameAt = k;
                if (p(nameAt, kDots)) ++nameAt;
                while (p(nameAt, '@')) nameAt = annotation(nameAt, sc);
            } else {
                nameAt = j;  // a lambda's bare name
            }
            if (isIdent(nameAt)) {
                if (fields) fields->emplace_back(t_[nameAt].text);
                else variable(sc, t_[nameAt].text);
            }
            // On to the next parameter, after this one's name (its type may hold commas).
            j = std::max(j, nameAt);
            while (j < end && !p(j, ',')) j = (p(j, '(') || p(j, '[') || p(j, '{')) ? close(j) + 1 : j + 1;
            ++j;
        }
    }

    void enumConstants(std::size_t& i, std::size_t end, std::int32_t body, std::int32_t idx) {
        while (i < end) {
            while (p(i, '@')) i = annotation(i, body);
            if (!isIdent(i)) break;
            // A constant is a field of its enum. Its arguments are read in the body's scope, and
            // its own body, if there is one, becomes an anonymous type marked with the enum's
            // index.
            s_.types[idx].fields.emplace_back(t_[i].text);
            ++i;
            if (p(i, '(')) {
                std::size_t e = close(i);
                code(i + 1, e, body, idx, false);
                i = e + 1;
            }
            if (p(i, '{')) i = anonymousBody(i, body, idx, -1, idx);
            if (p(i, ',')) {
                ++i;
                continue;
            }
            break;
        }
        // The ';' that ends the constants; classBody goes on with ordinary members from here.
        if (p(i, ';')) ++i;
    }

    // The body `{ ... }` at i of an anonymous class: of `new X() {}` (supertype chain
    // `superChain`, or none known when -1 and `constantOf` < 0) or of an enum constant.
    std::size_t anonymousBody(std::size_t i, std::int32_t sc, std::int32_t outer, std::int64_t superChain,
                              std::int32_t constantOf) {
        std::int32_t idx = static_cast<std::int32_t>(s_.types.size());
        TypeDeclaration d;
        d.kind = TypeKind::classType;
        d.line = t_[i].line;
        d.offset = t_[i].offset;
        d.outer = outer;
        d.scope = sc;
        d.local = true;
        d.anonymous = true;
        d.access = Access::privateAccess;
        d.isStatic = false;
        d.constantOf = constantOf;
        // Still an index from before the sort in file(), which replaces it there. A constant's
        // body has no chain, as constantOf already tells its enum.
        if (superChain >= 0) d.supertypes.push_back(static_cast<std::uint32_t>(superChain));
        if (superChain < 0 && constantOf < 0) d.opaqueSupertype = true;
        s_.types.push_back(std::move(d));
        // Both scopes begin at the '{'; there is no written header, but the pair keeps the shape
        // that named types have.
        std::int32_t header = scope(sc, ScopeKind::typeHeader, idx, i);
        std::int32_t body = scope(header, ScopeKind::typeBody, idx, i);
        s_.types[idx].header = header;
        s_.types[idx].body = body;
        std::size_t end = close(i);
        std::int32_t saved = currentType_;
        currentType_ = idx;
        classBody(i + 1, end, body, idx);
        currentType_ = saved;
        endScope(body, end);
        endScope(header, end);
        return end + 1;
    }

    void classBody(std::size_t from, std::size_t end, std::int32_t body, std::int32_t idx) {
        // Reads members one after the other: initializers, nested types, methods and fields. The
        // order of the tests matters, since what is no earlier kind is tried as the next, and the
        // last resort is to read up to a ';' or a block as code.
        Nesting nest(*this);
        if (nest.tooDeep()) return;
        std::size_t i = from;
        // Types declared inside a local type count as local too.
        bool isLocal = s_.types[idx].local;
        if (s_.types[idx].kind == TypeKind::enumType) enumConstants(i, end, body, idx);
        while (i < end) {
            if (p(i, ';')) {
                ++i;
                continue;
            }
            std::size_t start = i;
            Modifiers mods;
            i = modifiers(i, body, mods);
            if (p(i, '{')) {  // an initializer
                // An initializer gets a scope of its own, so its local variables do not end up
                // among those of the class.
                std::int32_t b = scope(body, ScopeKind::block, -1, i);
                std::size_t e = close(i);
                code(i + 1, e, b, idx, true);
                endScope(b, e);
                i = e + 1;
                continue;
            }
            if (typeKeyword(i)) {
                i = typeDeclaration(i, mods, idx, body, isLocal);
                continue;
            }
            std::int32_t msc = -1;  // the scope of a method: its type parameters, parameters, body
            if (p(i, '<')) {
                msc = scope(body, ScopeKind::block, -1, i);
                i = typeParameters(i, msc, s_.scopes[msc].typeParameters);
            }
            // In `<T> T f()` the return type has to be looked up where the method's T is known;
            // without type parameters the body's scope will do.
            std::int32_t typeScope = msc >= 0 ? msc : body;
            std::size_t nameAt;
            if (isIdent(i) && (p(i + 1, '(') || (p(i + 1, '{') && s_.types[idx].kind == TypeKind::recordType))) {
                nameAt = i;  // a constructor, or a record's compact one
            } else {
                // Tried first and recorded further down, once a name is seen to follow.
                std::size_t k = type(i, typeScope, false);
                if (!k || !isIdent(k)) {
                    // Not a member this reader knows: read it as code up to its end.
                    std::size_t e = i;
                    while (e < end && !p(e, ';') && !p(e, '{')) e = (p(e, '(') || p(e, '[')) ? close(e) + 1 : e + 1;
                    if (p(e, '{')) e = close(e);
                    code(i, std::min(e, end), body, idx, false);
                    i = e + 1;
                    continue;
                }
                type(i, typeScope, true);
                nameAt = k;
            }
            if (p(nameAt + 1, '(') || p(nameAt + 1, '{')) {
                if (msc < 0) msc = scope(body, ScopeKind::block, -1, nameAt);
                std::size_t j = nameAt + 1;
                if (p(j, '(')) {
                    parameters(j, msc, nullptr);
                    j = close(j) + 1;
                }
                while (p(j, '[') && p(j + 1, ']')) j += 2;
                if (kw(j, "throws")) j = typeList(j + 1, msc, nullptr);
                // The default value of an annotation's element, as in `int size() default 5;`,
                // read as an expression up to the ';'.
                if (kw(j, "default")) {
                    std::size_t e = j + 1;
                    while (e < end && !p(e, ';')) e = (p(e, '(') || p(e, '{') || p(e, '[')) ? close(e) + 1 : e + 1;
                    code(j + 1, e, msc, idx, false);
                    j = e;
                }
                if (p(j, '{')) {
                    std::size_t e = close(j);
                    // Parameters and body share one scope, so a parameter is found from anywhere
                    // in the body. A method without a body has its scope closed at the ';'
                    // instead.
                    code(j + 1, e, msc, idx, true);
                    endScope(msc, e);
                    j = e + 1;
                } else {
                    endScope(msc, j);
                    if (p(j, ';')) ++j;
                }
                i = j;
                continue;
            }
            // Fields: name [dims] [= initializer] (, name ...)* ; the initializers are read as
            // one expression up to the ';' (a ',' may be one of type arguments, `<` and `>`
            // do not pair); the later names are those after a ',' and before a '=', ',', ';'
            // or '[' (in `Map<A, B, C>` that is B too: one name more than there are, not fewer).
            s_.types[idx].fields.emplace_back(t_[nameAt].text);
            std::size_t j = nameAt + 1;
            std::size_t e = j;
            while (e < end && !p(e, ';')) e = (p(e, '(') || p(e, '{') || p(e, '[')) ? close(e) + 1 : e + 1;
            e = std::min(e, end);
            // Groups are stepped over whole, so in `int a = f(1, 2), b;` only the comma before b
            // is looked at. The last test is for a name that ends the range.
            for (std::size_t k = j; k < e; k = (p(k, '(') || p(k, '{') || p(k, '[')) ? close(k) + 1 : k + 1)
                if (p(k, ',') && isIdent(k + 1) &&
                    (p(k + 2, '=') || p(k + 2, ',') || p(k + 2, ';') || p(k + 2, '[') || k + 2 == e))
                    s_.types[idx].fields.emplace_back(t_[k + 1].text);
            code(j, e, body, idx, false);
            j = e;
            // Goes on behind the ';', and at least one token past the start, so that the loop
            // moves on even over damaged input.
            i = p(j, ';') ? j + 1 : std::max(j, start + 1);
        }
    }

    // --- code: statements and expressions ---------------------------------------------
    bool castFollows(std::size_t k) const {
        if (k >= n_) return false;
        const Tok& t = t_[k];
        if (t.kind == Tk::identifier || t.kind == Tk::literal) return true;
        if (t.kind == Tk::keyword) return isOneOf(t.text, {"this", "super", "new", "true", "false", "null", "switch"});
        if (t.kind == Tk::primitive) return false;
        // '+' and '-' are left out because `(a) - b` is a subtraction when a is a variable. For
        // `(int) -x` nothing is lost, since a primitive gets no chain.
        return t.kind == Tk::punct && (t.punct == '(' || t.punct == '!' || t.punct == '~');
    }

    // A '(' after a name, a closing bracket or one of these words opens arguments or a header, as
    // in `f(a)` and `if (a)`, and is not tried as a cast.
    bool callOrHeaderBefore(std::size_t i) const {
        if (i == 0) return false;
        const Tok& b = t_[i - 1];
        if (b.kind == Tk::identifier || b.kind == Tk::literal) return true;
        if (b.kind == Tk::keyword)
            return isOneOf(b.text, {"if", "while", "for", "switch", "synchronized", "catch", "try", "this", "super"});
        return b.kind == Tk::punct && (b.punct == ')' || b.punct == ']');
    }

    // The code in [from, end): a block's statements (`statements`) or an expression.
    void code(std::size_t from, std::size_t end, std::int32_t sc, std::int32_t owner, bool statements) {
        // Walks the tokens once. Blocks, array initializers, arguments and the headers of `for`
        // and `try` are read by a nested call, other parentheses in this same loop. `start` says
        // whether a declaration may begin at the current token; each branch below has to leave it
        // right for the next one.
        Nesting nest(*this);
        if (nest.tooDeep()) return;
        std::int32_t savedType = currentType_;
        // annotation() takes the owner from here. The old value returns at the end, as the caller
        // may be inside another type.
        currentType_ = owner;
        bool start = statements;  // at the start of a statement: a declaration may begin here
        // Set between `case` or `default` and the ':' or '->' that ends the label. It tells that
        // ':' from the one in `a ? b : c`, after which no statement begins.
        bool caseLabel = false;
        std::size_t i = from;
        while (i < end) {
            const Tok& t = t_[i];
            if (t.kind == Tk::punct) {
                char c = t.punct;
                // What stands before the '{' decides: after '=', ']', ',' or '(' it is an array
                // initializer, as in `new int[]{1, 2}`, and so is a '{' straight inside another
                // one when no statements are read. Every other '{' opens a block.
                if (c == '{' && i > from &&
                    (p(i - 1, '=') || p(i - 1, ']') || p(i - 1, ',') || p(i - 1, '(') ||
                     (p(i - 1, '{') && !statements))) {
                    // An array initializer: expressions, no statement begins inside.
                    std::size_t e = std::min(close(i), end);
                    code(i + 1, e, sc, owner, false);
                    i = e + 1;
                    start = false;
                    continue;
                }
                if (c == '{') {
                    // A lambda's body ends inside an expression: no statement starts after it.
                    bool lambdaBody = i > from && p(i - 1, kArrow);
                    std::int32_t b = scope(sc, ScopeKind::block, -1, i);
                    // Kept within the range given, since an unclosed '{' has n_ as its partner.
                    std::size_t e = std::min(close(i), end);
                    code(i + 1, e, b, owner, true);
                    endScope(b, e);
                    i = e + 1;
                    start = statements && !lambdaBody;
                    continue;
                }
                if (c == ';') {
                    start = statements;
                    caseLabel = false;
                    ++i;
                    continue;
                }
                // After a label such as `case 1:` a declaration may follow, as in `case 1: Foo f =
                // g();`.
                if (c == ':' && caseLabel) {
                    start = true;
                    caseLabel = false;
                    ++i;
                    continue;
                }
                if (c == kArrow && caseLabel) {
                    caseLabel = false;
                    start = false;
                    ++i;
                    continue;
                }
                if (c == '(') {
                    std::size_t e = std::min(close(i), end);
                    // Only the arrow after the ')' shows that these were parameters. They go into
                    // the surrounding scope, in which the lambda's body is read as well.
                    if (p(e + 1, kArrow)) {  // lambda parameters
                        parameters(i, sc, nullptr);
                        i = e + 1;
                        start = false;
                        continue;
                    }
                    if (i > 0 && kw(i - 1, "catch")) {
                        std::size_t j = i + 1;
                        Modifiers m;
                        j = modifiers(j, sc, m);
                        // A catch may list several types, as in `A | B e`: each gets a type chain,
                        // and the name after the last becomes a variable of the surrounding scope.
                        while (j < e) {
                            std::size_t k = type(j, sc, true);
                            if (!k) break;
                            j = k;
                            if (p(j, '|')) {
                                ++j;
                                continue;
                            }
                            break;
                        }
                        if (isIdent(j)) variable(sc, t_[j].text);
                        i = e + 1;
                        start = false;
                        continue;
                    }
                    if (i > 0 && (kw(i - 1, "for") || kw(i - 1, "try"))) {
                        // Read as statements, because `for (T x : list)` and `try (R r = open())`
                        // declare variables. These go into the scope around the whole statement.
                        code(i + 1, e, sc, owner, true);
                        i = e + 1;
                        start = false;
                        continue;
                    }
                    if (!callOrHeaderBefore(i)) {
                        // A cast is only a guess from its looks: the parentheses must hold nothing
                        // but a type, or several joined by '&', and an operand must follow. `(a) +
                        // b` fails the second test and is read as an expression.
                        std::size_t k = type(i + 1, sc, false);
                        while (k && p(k, '&')) k = type(k + 1, sc, false);
                        if (k == e && castFollows(e + 1)) {
                            std::size_t j = i + 1;
                            while (true) {
                                // The guess held, so the same types are read once more, this time
                                // recorded.
                                j = type(j, sc, true);
                                if (!j || !p(j, '&')) break;
                                ++j;
                            }
                            i = e + 1;
                            start = false;
                            continue;
                        }
                    }
                    ++i;
                    start = false;
                    continue;
                }
                if (c == '@' && !kw(i + 1, "interface")) {
                    i = annotation(i, sc);
                    continue;  // a declaration may follow: `start` stays
                }
                if (c == '.' && p(i + 1, '<')) {  // explicit type arguments of a call
                    std::size_t k = typeArguments(i + 1, sc, true);
                    // When these are no type arguments after all, reading goes on behind the ".<".
                    i = k ? k : i + 2;
                    if (isIdent(i)) ++i;  // the method's name
                    start = false;
                    continue;
                }
                if ((c == '.' || c == kColons) && (isIdent(i + 1))) {  // a member of an expression, a method reference
                    i += 2;
                    start = false;
                    continue;
                }
                ++i;
                start = false;
                continue;
            }
            if (t.kind == Tk::keyword) {
                if (t.text == "new") {
                    i = creation(i, sc, owner);
                    start = false;
                    continue;
                }
                if (t.text == "instanceof") {
                    // pattern() records the type and declares the variable, as in `x instanceof T
                    // t`.
                    i = pattern(i + 1, sc);
                    start = false;
                    continue;
                }
                if ((t.text == "case" || t.text == "default") && statements) {
                    caseLabel = true;
                    ++i;
                    if (t.text == "case") {
                        // `case T t` and `case R(...)` are patterns. A lone name, as in `case
                        // RED`, may be a constant and is left to be read as an expression.
                        std::size_t k = type(i, sc, false);
                        if (k && (isIdent(k) || p(k, '('))) i = pattern(i, sc);
                    }
                    start = false;
                    continue;
                }
                // After a '.' the word `class` ends a class literal and declares nothing.
                if ((t.text == "class" || t.text == "interface" || t.text == "enum") && !(i > 0 && p(i - 1, '.'))) {
                    i = typeDeclaration(i, Modifiers(), owner, sc, true);
                    start = statements;
                    continue;
                }
                if (t.text == "final" || t.text == "abstract" || t.text == "static" || t.text == "strictfp") {
                    ++i;
                    continue;  // a declaration may follow: `start` stays
                }
                ++i;
                start = false;
                continue;
            }
            if (t.kind == Tk::primitive) {
                std::size_t k = type(i, sc, false);
                // The first name after the type. A later one with a value, like y in `int x = 1, y
                // = 2`, is recognised in name() by the '=' after it.
                if (k && isIdent(k)) variable(sc, t_[k].text);
                i = k ? k : i + 1;
                start = false;
                continue;
            }
            if (t.kind == Tk::identifier) {
                i = name(i, sc, owner, start, statements, caseLabel);
                start = false;
                continue;
            }
            ++i;
            start = false;
        }
        currentType_ = savedType;
    }

    // `new` at i: the type created, its arguments, an anonymous body.
    std::size_t creation(std::size_t i, std::int32_t sc, std::int32_t owner) {
        std::size_t j = i + 1;
        // Looked up from here, Inner might name some other type, so it gets no chain. An anonymous
        // body that follows is then marked as having an unknown supertype.
        bool qualified = i > 0 && p(i - 1, '.');  // outer.new Inner(): Inner is a member of outer's class
        if (p(j, '<')) {
            std::size_t k = typeArguments(j, sc, true);
            j = k ? k : j + 1;
        }
        std::int64_t superChain = -1;
        if (qualified) {
            while (p(j, '@')) j = annotation(j, sc);
            if (isIdent(j)) ++j;
            if (p(j, '<')) {
                std::size_t k = typeArguments(j, sc, true);
                j = k ? k : j + 1;
            }
        } else {
            std::size_t before = s_.chains.size();
            std::size_t k = type(j, sc, true);
            if (!k) return j;
            // Handed to the anonymous body, if one follows, as its supertype.
            superChain = headChain(before, j);
            j = k;
        }
        // An array creation has no '(': for `new T[3]` the type ends before the '[', and the
        // caller's loop reads the size and any initializer.
        if (p(j, '(')) {
            std::size_t e = close(j);
            code(j + 1, e, sc, owner, false);
            j = e + 1;
            if (p(j, '{')) j = anonymousBody(j, sc, owner, superChain, -1);
        }
        return j;
    }

    // A type or pattern at i (after `instanceof` or `case`): `final T`, `T name`, `R(...)`.
    std::size_t pattern(std::size_t i, std::int32_t sc) {
        // Returns the index after the pattern, or one at which nothing was recognised. Variables
        // go into `sc`, so they count for the whole surrounding scope and not just where the
        // pattern matched.
        Nesting nest(*this);
        if (nest.tooDeep()) return i;
        std::size_t j = i;
        Modifiers m;
        j = modifiers(j, sc, m);
        if (id(j, "var") && isIdent(j + 1)) {
            variable(sc, t_[j + 1].text);
            return j + 2;
        }
        std::size_t k = type(j, sc, false);
        if (!k) return j;
        type(j, sc, true);
        // In `case T when x > 0` the word `when` begins the guard and is no variable.
        if (isIdent(k) && !id(k, "when")) {
            variable(sc, t_[k].text);
            return k + 1;
        }
        if (p(k, '(')) {  // a record pattern: its components are patterns
            std::size_t e = close(k);
            std::size_t c = k + 1;
            while (c < e) {
                // Components may be record patterns themselves, hence the recursion. When a
                // component consumes nothing, the next line steps on by hand; then everything up
                // to the next comma is passed over.
                std::size_t next = pattern(c, sc);
                if (next == c) ++next;
                while (next < e && !p(next, ',')) next = (p(next, '(') ? close(next) + 1 : next + 1);
                c = next + 1;
            }
            std::size_t after = e + 1;
            if (isIdent(after) && !id(after, "when")) {
                variable(sc, t_[after].text);
                ++after;
            }
            return after;
        }
        return k;
    }

    // An identifier at i that no '.' or '::' precedes: the head of a qualified name.
    std::size_t name(std::size_t i, std::int32_t sc, std::int32_t owner, bool start, bool statements, bool caseLabel) {
        // Tells from the tokens around the name whether it is a type, a variable or an expression,
        // and records the chain with that role. Contextual words come first, as they would
        // otherwise pass for names. The result lies behind i, so the caller moves on.
        std::string_view text = t_[i].text;
        // Contextual words.
        if (text == "var" && isIdent(i + 1)) {
            variable(sc, t_[i + 1].text);
            return i + 2;
        }
        // With '=', '.', '[' or '(' behind it `yield` is read as a name; otherwise it begins a
        // statement and gets no chain.
        if (text == "yield" && !p(i + 1, '=') && !p(i + 1, '.') && !p(i + 1, '[') && !p(i + 1, '(')) return i + 1;
        if (text == "when" && i > 0 && (isIdent(i - 1) || p(i - 1, ')'))) return i + 1;
        if (text == "record" && isIdent(i + 1) && (p(i + 2, '(') || p(i + 2, '<')) && statements)
            return typeDeclaration(i, Modifiers(), owner, sc, true);
        // These words matter only where a type declaration follows; if none does, they are read as
        // names like any other.
        if ((text == "sealed" || text == "non") && statements && start) {
            Modifiers m;
            std::size_t k = modifiers(i, sc, m);
            if (k > i && typeKeyword(k)) return typeDeclaration(k, m, owner, sc, true);
        }
        std::vector<std::size_t> ids{i};
        std::size_t j = i + 1;
        while (p(j, '.') && isIdent(j + 1)) {
            ids.push_back(j + 1);
            j += 2;
        }
        // What follows decides.
        if (p(j, '.') && (kw(j + 1, "class") || kw(j + 1, "this") || kw(j + 1, "super"))) {
            // Only a type can stand before `.class`, and likewise before `.this` and `.super`
            // after a name, so the whole chain is a type.
            chain(ids, ChainRole::type, sc);
            return j + 2;
        }
        if (p(j, '<')) {
            // `List<String> x` and `i < n` begin alike. The trial settles most comparisons with 0;
            // where it succeeds, the next token must also fit a type: `::`, a member name, `[]`,
            // `...`, or a declared name.
            std::size_t k = typeArguments(j, sc, false);
            bool isType = false;
            if (k) {
                if (p(k, kColons) || (p(k, '.') && isIdent(k + 1)) || (p(k, '[') && p(k + 1, ']')) || p(k, kDots))
                    isType = true;
                else if (isIdent(k) && (start || p(k + 1, '=') || p(k + 1, ';') || p(k + 1, ':'))) isType = true;
            }
            if (isType) {
                std::size_t e = type(i, sc, true);
                if (!e) return j;
                if (p(e, kDots)) ++e;
                if (isIdent(e)) {
                    variable(sc, t_[e].text);
                    return e + 1;
                }
                return e;
            }
            // For `a.b < c` the b is a value and a its qualifier, so only a is recorded. A single
            // name leaves nothing to record.
            ids.pop_back();  // compared with `<`: a variable or field
            if (!ids.empty()) chain(ids, ChainRole::expression, sc);
            return j;
        }
        if (isIdent(j) || (p(j, '[') && p(j + 1, ']')) || p(j, kDots) || (p(j, '@') && !kw(j + 1, "interface"))) {
            // A declaration: the qualified name is a type.
            std::size_t e = type(i, sc, false);
            if (e) {
                // The trial showed where the type ends; this call records it, together with its
                // annotations.
                type(i, sc, true);
                if (p(e, kDots)) ++e;
                if (isIdent(e) && !id(e, "when")) {
                    variable(sc, t_[e].text);
                    return e + 1;
                }
                // A class literal of an array, as in `T[].class`.
                if (p(e, '.') && kw(e + 1, "class")) return e + 2;
                return e;
            }
        }
        if (p(j, kColons) || p(j, '.')) {  // the qualifier of a method reference, a call, `.new`
            // Here the whole chain is kept, since what follows is the member: in `a.B::f` both a
            // and B qualify f.
            chain(ids, ChainRole::expression, sc);
            return j;
        }
        if (p(j, kArrow) && ids.size() == 1 && !caseLabel) {  // a lambda's single parameter
            // The label test keeps `case RED ->` from making RED a variable.
            variable(sc, text);
            return j;
        }
        // An expression: the last name is a method, field or variable.
        if (ids.size() == 1) {
            // A single name gets no chain, as it is itself the method, field or variable. One that
            // is assigned to is noted as a variable; the second test excludes `==`, which arrives
            // as two tokens.
            if (p(j, '=') && !p(j + 1, '=')) variable(sc, text);
            // After '>' or ']' the name may be declared by the type that ends there, so it is
            // noted as a variable. The b of `a > b` is noted as well.
            if (i > 0 && (p(i - 1, '>') || p(i - 1, ']'))) variable(sc, text);
            return j;
        }
        // In `a.b.c()` the c is a method, so the chain that may name a type is a.b.
        ids.pop_back();
        chain(ids, ChainRole::expression, sc);
        return j;
    }

    std::vector<Tok>& t_;
    std::size_t n_;
    FileSummary& s_;
    // By token index: the partner of a bracket, n_ for everything else.
    std::vector<std::size_t> match_;
    std::vector<std::uint32_t> chainId_;  // by first part: the chain's index before the sort
    // The type whose code is being read, -1 outside any.
    std::int32_t currentType_ = -1;
    int depth_ = 0;
    bool unnamedSupertype_ = false;  // typeList met a supertype it has no chain for
};

}  // namespace

// Scans the bytes into tokens, completes their names, then reads the declarations; each step needs
// the one before it finished. Tokens hold views of `data` and `pool`, which therefore stay alive
// until the Reader is done, while the summary holds strings of its own and may outlive both.
// `readSize` limits a single read of the lexer, 0 meaning no limit.
FileSummary summarizeFile(const char* data, std::size_t size, std::size_t readSize) {
    std::deque<std::string> pool;
    TokenCollector collector(data, pool);
    MemorySource source(data, size, readSize);
    scanModern(source, collector);
    collector.finish();
    FileSummary summary;
    Reader reader(collector.tokens, summary);
    reader.file();
    return summary;
}
