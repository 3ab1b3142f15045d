#pragma once
// Stand-in for the tree's declaration reader and resolver until they land: the same
// functions, a naive reading (package and declared types, no links).
#include <cstddef>
#include <string>
#include <vector>

#include "tree/tree_model.h"

struct FileSummary {
    std::string package;
    struct Type {
        std::string name;
        TypeKind kind;
        std::uint32_t line;
        std::uint64_t offset;
    };
    std::vector<Type> types;
};

FileSummary summarizeFile(const char* data, std::size_t size);
void addDeclarations(const FileSummary& summary, const std::string& file, DeclarationTable& table);
std::string formatDeclarationTable(const DeclarationTable& table);

class TreeIndex {
public:
    explicit TreeIndex(const DeclarationTable& table) : table_(table) {}
    std::vector<Link> links(const FileSummary&) const { return {}; }

private:
    const DeclarationTable& table_;
};
