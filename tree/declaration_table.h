#pragma once
// The declaration table: every type the tree declares (package, name, kind, file, line)
// and what resolving names against it needs besides (supertypes as written, field names,
// the imports of the declaring files), merged from the summaries of all files, and its
// text form (docs/declaration-table.md): what an incremental run compares with the last
// one, and what shards of a large tree share.
#include <string>

#include "tree/file_summary.h"
#include "tree/tree_model.h"

/// Adds the types `summary` declares, as found in `file` (relative to the tree, with
/// '/'), and the file's context. Call sortDeclarationTable once all files are in.
void addDeclarations(const FileSummary& summary, const std::string& file, DeclarationTable& table);

/// Puts rows in their stable order (package, name, file, line) and files in file order.
void sortDeclarationTable(DeclarationTable& table);

/// The text form: a version line, then one line per row and per file (see the format document).
std::string formatDeclarationTable(const DeclarationTable& table);

/// Reads the text form back; false (and `out` unchanged) on anything malformed or of another version.
bool parseDeclarationTable(const std::string& text, DeclarationTable& out);
