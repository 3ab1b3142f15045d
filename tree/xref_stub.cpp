// Stand-in for the summary reader and the resolver until they land: a naive reading of
// the package and the declared types, and no links.
#include <cctype>

#include "tree/file_summary.h"
#include "tree/resolve.h"

// Follows the outer indexes up to -1, putting each enclosing name in front: Inner within Outer
// gives "Outer.Inner".
std::string FileSummary::qualifiedName(std::size_t type) const {
    std::string name = types[type].name;
    for (std::int32_t o = types[type].outer; o >= 0; o = types[static_cast<std::size_t>(o)].outer)
        name = types[static_cast<std::size_t>(o)].name + "." + name;
    return name;
}

// Scans the characters once, skipping comments and literals. pendingKind holds a type keyword
// until the next word, which is taken as the type's name; last holds the previous word or nonblank
// character as context for reading a keyword.
FileSummary summarizeFile(const char* data, std::size_t size) {
    FileSummary summary;
    // Scope 0 spans the whole file, and nested types are placed in it too.
    summary.scopes.push_back(Scope{-1, ScopeKind::file, -1, 0, size, {}, {}});
    // A type found at depth 0 is stored with 1, so the closing brace met at depth 1 ends it, while
    // that of a method inside it, met at depth 2, does not.
    std::vector<std::pair<std::int32_t, int>> outer;  // open types and the depth of their body
    int depth = 0;
    std::uint32_t line = 1;
    std::string pendingKind, last;
    bool inPackage = false;
    for (std::size_t i = 0; i < size;) {
        char c = data[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < size && data[i + 1] == '/') {
            while (i < size && data[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < size && data[i + 1] == '*') {
            // Newlines inside the comment are counted, since types declared after it need the
            // right line.
            i += 2;
            while (i + 1 < size && !(data[i] == '*' && data[i + 1] == '/')) line += data[i++] == '\n';
            i += 2;
        } else if (c == '"' || c == '\'') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal.
            ++i;
            while (i < size && data[i] != c && data[i] != '\n') i += data[i] == '\\' ? 2 : 1;
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            std::size_t start = i;
            while (i < size && (std::isalnum(static_cast<unsigned char>(data[i])) || data[i] == '_' || data[i] == '$'))
                ++i;
            std::string word(data + start, i - start);
            // Words and dots are appended until the semicolon, so blanks within the package name
            // drop out.
            if (inPackage) {
                summary.package += word;
            } else if (!pendingKind.empty()) {
                TypeDeclaration type{};
                type.name = word;
                type.kind = pendingKind == "class"        ? TypeKind::classType
                            : pendingKind == "interface"  ? TypeKind::interfaceType
                            : pendingKind == "@interface" ? TypeKind::annotationType
                            : pendingKind == "enum"       ? TypeKind::enumType
                                                          : TypeKind::recordType;
                type.line = line;
                type.offset = start;
                type.outer = outer.empty() ? -1 : outer.back().first;
                type.scope = 0;
                type.header = type.body = 0;
                type.access = Access::publicAccess;
                summary.types.push_back(type);
                // Kept as an index because a later push_back may move the elements of types.
                outer.emplace_back(static_cast<std::int32_t>(summary.types.size() - 1), depth + 1);
                pendingKind.clear();
            } else if (word == "package" && depth == 0 && summary.types.empty()) {
                inPackage = true;
            } else if ((word == "class" && last != ".") || word == "interface" || word == "enum") {
                // The previous token separates a declaration from the literal String.class, and
                // @interface from a plain interface.
                pendingKind = word == "interface" && last == "@" ? "@interface" : word;
            }
            last = word;
        } else {
            if (inPackage && c == '.') summary.package += '.';
            if (c == ';') inPackage = false;
            if (c == '{') ++depth;
            if (c == '}') {
                // Compared before depth drops, because the stored depth counts the brace being
                // closed here.
                if (!outer.empty() && outer.back().second == depth) outer.pop_back();
                --depth;
            }
            if (!std::isspace(static_cast<unsigned char>(c))) last = std::string(1, c);
            ++i;
        }
    }
    return summary;
}

// Defined ahead of the constructor and destructor, which need the complete type to create and
// delete it.
struct TreeIndex::Impl {};
TreeIndex::TreeIndex(const DeclarationTable&) : impl_(std::make_unique<Impl>()) {}
TreeIndex::~TreeIndex() = default;
std::vector<Link> TreeIndex::links(const FileSummary&) const { return {}; }
int TreeIndex::jdkRelease() { return 17; }
