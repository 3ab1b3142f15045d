#pragma once
// The site's index pages: the top index (the packages with their types, the top
// folder's contents and a filter box), a page per package (its files and the types each
// declares, with their kind), an index per folder for the breadcrumbs, and the list the
// filter box's script reads. Every page works without scripts; the box only appears
// when its script runs.
#include <string>
#include <vector>

#include "tree/source_page.h"
#include "tree/tree_model.h"

struct SiteSource {
    std::string path;     // relative to SRCDIR; its page is path + ".html"
    std::string package;  // from its package declaration, "" for the unnamed package
};

struct SiteFile {
    std::string path;  // relative to OUTDIR
    std::string bytes;
};

/// The word a kind is shown with: "class", "interface", "enum", "record", "annotation".
const char* kindWord(TypeKind kind);

/// The site path of a package's page.
std::string packagePagePath(const std::string& package);

/// `sources` sorted by path; `rowsOfSource[i]`: the rows of `table` that sources[i]
/// declares, in table order.
std::vector<SiteFile> buildIndexes(const PageFrame& frame, const std::vector<SiteSource>& sources,
                                   const DeclarationTable& table,
                                   const std::vector<std::vector<std::uint32_t>>& rowsOfSource);
