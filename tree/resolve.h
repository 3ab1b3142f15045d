#pragma once
// Which declaration of the tree a name of a file denotes. The writer asks, the index
// answers with a link or none; the rules live in resolve.cpp alone.
#include <memory>
#include <vector>

#include "tree/file_summary.h"
#include "tree/tree_model.h"

/// The tree's declarations, indexed for looking names up, with the supertypes of each
/// type resolved once. Immutable after construction: `links` may be called from many
/// threads at once.
class TreeIndex {
public:
    /// `table` must outlive the index. Once constructed, the index reads only its rows'
    /// names, packages, kinds, places and modifiers: their supertypes and fields and the
    /// table's file contexts may be dropped.
    explicit TreeIndex(const DeclarationTable& table);
    ~TreeIndex();
    TreeIndex(const TreeIndex&) = delete;
    TreeIndex& operator=(const TreeIndex&) = delete;

    /// The links of one file, sorted by offset, each exactly a name as written. A name
    /// gets one only where the Java compiler, compiling the tree, resolves it to that
    /// declaration; where the summary leaves a doubt, it gets none.
    std::vector<Link> links(const FileSummary& file) const;

    /// The Java release the table of the JDK's member types was made from.
    static int jdkRelease();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
