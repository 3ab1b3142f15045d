#pragma once
// The data the tree mode passes between its stages: what one file declares and uses
// (read from the file's tokens), the declaration table merged over the whole tree, and
// the links a page gets. Plain data: the incremental run compares it, tests read it.
#include <cstdint>
#include <string>
#include <vector>

enum class TypeKind : unsigned char { classType, interfaceType, enumType, recordType, annotationType };

/// The word a kind is shown and stored with: in the indexes and in the declaration table.
inline const char* kindWord(TypeKind kind) {
    switch (kind) {
        case TypeKind::classType: return "class";
        case TypeKind::interfaceType: return "interface";
        case TypeKind::enumType: return "enum";
        case TypeKind::recordType: return "record";
        case TypeKind::annotationType: return "annotation";
    }
    return "class";
}

/// Who may see a member type, as written (an interface's members are public).
enum class Access : unsigned char { publicAccess, protectedAccess, packageAccess, privateAccess };

/// A type declared in the tree.
struct Declaration {
    std::string package;  // "" for the unnamed package
    std::string name;     // binary-style nesting with '.', as written: "Outer.Inner"
    TypeKind kind;
    std::string file;    // path relative to SRCDIR, '/'-separated, as found by the walk
    std::uint32_t line;  // line of the declared name (1-based)
    bool local = false;  // a local class or one inside a block: never visible outside its file
    Access access = Access::packageAccess;
    bool isStatic = false;  // a static member type (declared so, or implicitly: enum, record, interface...)
    // What the type brings to its subclasses, for the names they use: the supertypes as
    // written (type arguments left out: "Map.Entry", "java.util.HashMap") and the names
    // of the fields it declares.
    std::vector<std::string> supertypes;
    std::vector<std::string> fields;
};

/// An import as written, the name without blanks: "a.b.C", or "a.b" with onDemand for "a.b.*".
struct Import {
    std::string name;
    bool isStatic = false;
    bool onDemand = false;
};

/// What a file contributes to resolving the supertypes it names: its package and imports.
struct FileContext {
    std::string file;
    std::string package;
    std::vector<Import> imports;
};

/// The declarations of the whole tree, in a stable order (package, name, file, line), and
/// the context of each file that declares one, in file order.
struct DeclarationTable {
    std::vector<Declaration> rows;
    std::vector<FileContext> files;
};

/// A link to write: `length` bytes at `offset` of the source (exactly the name as
/// written) point at `target`, a row of the declaration table.
struct Link {
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t target;  // index into DeclarationTable::rows
};
