#pragma once
// The data the tree mode passes between its stages: what one file declares and uses
// (read from the file's tokens), the declaration table merged over the whole tree, and
// the links a page gets. Plain data: the incremental run compares it, tests read it.
#include <cstdint>
#include <string>
#include <vector>

enum class TypeKind : unsigned char { classType, interfaceType, enumType, recordType, annotationType };

/// A type declared in the tree.
struct Declaration {
    std::string package;  // "" for the unnamed package
    std::string name;     // binary-style nesting with '.', as written: "Outer.Inner"
    TypeKind kind;
    std::string file;    // path relative to SRCDIR, '/'-separated, as found by the walk
    std::uint32_t line;  // line of the declared name (1-based)
    bool local = false;  // a local or anonymous-scope class: never visible outside its file
};

/// The declarations of the whole tree, in a stable order (package, name, file).
struct DeclarationTable {
    std::vector<Declaration> rows;
};

/// A link to write: `length` bytes at `offset` of the source (exactly the name as
/// written) point at `target`, a row of the declaration table.
struct Link {
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t target;  // index into DeclarationTable::rows
};
