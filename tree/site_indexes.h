#pragma once
// The site's index pages: the top index (the packages with their types, the top
// folder's contents and a filter box), a page per package (its files and the types each
// declares, with their kind), an index per folder for the breadcrumbs, and the list the
// filter box's script reads. Every page works without scripts; the box only appears
// when its script runs.
#include <functional>
#include <string>
#include <vector>

#include "tree/source_page.h"
#include "tree/tree_model.h"

struct SiteSource {
    std::string path;     // relative to SRCDIR; its page is path + ".html"
    std::string package;  // from its package declaration, "" for the unnamed package
};

/// Receives each file: its path relative to OUTDIR and its bytes.
using SiteFileSink = std::function<void(const std::string& path, const std::string& bytes)>;

/// The site path of a package's page.
std::string packagePagePath(const std::string& package);

/// `sources` sorted by path; `rowsOfSource[i]`: the rows of `table` that sources[i]
/// declares, in table order.
/// One file at a time, so the whole site's indexes are never all in memory.
void buildIndexes(const PageFrame& frame, const std::vector<SiteSource>& sources, const DeclarationTable& table,
                  const std::vector<std::vector<std::uint32_t>>& rowsOfSource, const SiteFileSink& emit);
