// The links the tree mode makes for a source tree, one line each, for comparing with the
// Java compiler's view (compare_links.py):
//   USEFILE \t OFFSET \t LENGTH \t DECLFILE \t DECLLINE
// Offsets are bytes; files are relative to the tree, with '/'. With --chains FILE, the
// summary's chains of that file instead (role, scope, parts), to see why a name got none.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tree/declaration_table.h"
#include "tree/file_summary.h"
#include "tree/resolve.h"

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so the offsets printed later fit the file. A
// file that cannot be opened yields an empty string, and so a summary without types.
static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Works in two passes: the first summarises every .java file and merges the declarations, the
// second resolves the names. One pass would not do, since a name may refer to a type of a file
// that sorts later.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: xref_links TREE [--chains FILE] [--table]\n";
        return 2;
    }
    fs::path root = argv[1];
    std::string chainsOf;
    bool table = false;
    for (int a = 2; a < argc; ++a) {
        std::string arg = argv[a];
        // The value is consumed together with the option, so it is not looked at as an option
        // itself; a --chains with nothing after it is passed over.
        if (arg == "--chains" && a + 1 < argc) chainsOf = argv[++a];
        if (arg == "--table") table = true;
    }
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".java")
            files.push_back(e.path().lexically_relative(root).generic_string());
    // Directory iteration has no fixed order; sorting makes the output of two runs comparable line
    // by line.
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    std::vector<FileSummary> summaries;
    DeclarationTable decls;
    for (const std::string& f : files) {
        texts.push_back(readFile(root / f));
        summaries.push_back(summarizeFile(texts.back().data(), texts.back().size()));
        addDeclarations(summaries.back(), f, decls);
    }
    // Must come before the TreeIndex is built: a link's target is a row number in decls.rows,
    // which sorting would change.
    sortDeclarationTable(decls);
    if (table) {
        std::cout << formatDeclarationTable(decls);
        return 0;
    }
    TreeIndex index(decls);
    for (std::size_t k = 0; k < files.size(); ++k) {
        const FileSummary& s = summaries[k];
        if (!chainsOf.empty()) {
            if (files[k] != chainsOf) continue;
            // Indexed by the role's numeric value, so the words have to stand in the order of the
            // ChainRole enumerators.
            static const char* roles[] = {"type", "expression", "import", "static"};
            for (const NameChain& c : s.chains) {
                std::cout << roles[static_cast<int>(c.role)] << " scope=" << c.scope << " ";
                for (std::uint32_t p = 0; p < c.partCount; ++p) {
                    const NamePart& part = s.parts[c.firstPart + p];
                    std::cout << (p ? "." : "") << part.name << "@" << part.offset;
                }
                std::cout << "\n";
            }
            for (std::size_t sc = 0; sc < s.scopes.size(); ++sc) {
                std::cout << "scope " << sc << " parent=" << s.scopes[sc].parent
                          << " kind=" << static_cast<int>(s.scopes[sc].kind) << " type=" << s.scopes[sc].type
                          << " vars:";
                for (const auto& v : s.scopes[sc].variables) std::cout << " " << v;
                std::cout << "\n";
            }
            for (std::size_t t = 0; t < s.types.size(); ++t)
                std::cout << "type " << t << " " << s.qualifiedName(t) << " line=" << s.types[t].line
                          << " scope=" << s.types[t].scope << " body=" << s.types[t].body << "\n";
            // With --chains the links are not printed, only the summary of the one file.
            continue;
        }
        for (const Link& l : index.links(s)) {
            const Declaration& d = decls.rows[l.target];
            std::cout << files[k] << '\t' << l.offset << '\t' << l.length << '\t' << d.file << '\t' << d.line << '\n';
        }
    }
    return 0;
}
