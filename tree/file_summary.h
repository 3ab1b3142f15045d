#pragma once
// One pass over a file's tokens (those of the "-modern" lexer) that keeps what resolving
// its names needs: the package and imports, the types it declares, the scopes it opens,
// and every use of a name that may denote a type, with the context that decides it.
// The reading is lexical: where it cannot tell a type from a variable it keeps the
// weaker role (expression), and it records more variables than javac sees rather than
// fewer, so that doubt only ever costs a link, never makes a wrong one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tree/tree_model.h"

/// How the first name of a chain is looked up.
enum class ChainRole : unsigned char {
    type,          // a type context: a type (or a package) of that name, variables do not count
    expression,    // the qualifier of an expression: a variable of that name wins over a type
    importName,    // the name of an import: fully qualified, no scope is open
    staticImport,  // the type part of "import static a.B.m;" (m itself is never part of it)
};

/// One identifier of a chain: where it stands and the name it spells (Unicode escapes decoded).
struct NamePart {
    std::uint64_t offset;
    std::uint32_t length;
    std::string name;
};

/// A qualified name as written, `a.b.C` (type arguments between parts left out), every
/// part of which may denote a package or a type; a trailing method, field or variable
/// name of an expression is not part of it.
struct NameChain {
    std::uint32_t firstPart;  // into FileSummary::parts
    std::uint32_t partCount;
    ChainRole role;
    std::uint32_t scope;  // the innermost scope open at the chain
};

enum class ScopeKind : unsigned char {
    file,        // scopes[0]
    typeHeader,  // type parameters, supertypes and bounds of a type: its parameters are visible, its members not
    typeBody,    // members, inherited ones included
    block,       // a method, constructor, initializer, lambda or block
};

struct Scope {
    std::int32_t parent;  // -1 for the file
    ScopeKind kind;
    std::int32_t type;  // typeHeader and typeBody: the type, into FileSummary::types; else -1
    std::uint64_t begin, end;
    std::vector<std::string> typeParameters;  // of a generic method or constructor (block)
    // Variables, parameters, lambda and pattern variables declared anywhere in it (for a
    // type body: names that may be its fields). Listed for the whole scope, also before
    // their declaration: more names than javac sees, never fewer.
    std::vector<std::string> variables;
};

struct TypeDeclaration {
    std::string name;  // simple, decoded; empty for an anonymous class
    TypeKind kind;
    std::uint32_t line;         // of the declared name
    std::uint64_t offset;       // of the declared name: a local class is visible from here on
    std::int32_t outer;         // the enclosing type, -1 for a top-level one
    std::int32_t scope;         // where it is declared: the file, a type body or a block
    std::int32_t header, body;  // its scopes
    bool local;                 // declared in a block, or inside such a type
    bool anonymous;             // the body of `new X(...) { }` or of an enum constant
    Access access;
    bool isStatic;
    std::vector<std::string> typeParameters;
    std::vector<std::uint32_t> supertypes;  // chains, as written (for `new X() {}`: X)
    std::int32_t constantOf = -1;           // an enum constant's body: the enum
    bool opaqueSupertype = false;           // a supertype this reader cannot name (`outer.new Inner() { }`)
    std::vector<std::string> fields;        // field names, enum constants, record components
};

struct FileSummary {
    std::string package;
    std::vector<Import> imports;
    std::vector<TypeDeclaration> types;  // in order of their declared names
    std::vector<Scope> scopes;           // scopes[0] is the file
    std::vector<NamePart> parts;
    std::vector<NameChain> chains;  // in order of their first part
    bool incomplete = false;        // nested too deep to be read whole: its names get no link
    bool module = false;  // a module declaration: it declares no type; only its `uses` and `provides` are read

    /// The dotted name "Outer.Inner" of a declared type, as in the declaration table.
    std::string qualifiedName(std::size_t type) const;
};

/// Reads the tokens of `data` (the whole file) once. `readSize`, for tests: the lexer is
/// given at most that many bytes per read (0: as many as it asks for), so that tokens are
/// handed on cut across blocks.
FileSummary summarizeFile(const char* data, std::size_t size, std::size_t readSize = 0);

/// The name an identifier spells, as the compiler sees it: Unicode escapes (`\u0041`,
/// `\uuu0041`) decoded to UTF-8 and the characters identifiers ignore left out.
std::string decodeJavaName(const char* text, std::size_t size);
