#pragma once
// The Java files of SRCDIR: every "*.java" that is a regular file (or a symbolic link to
// one), found without following symbolic links to folders (a tree may link back into
// itself) and without entering OUTDIR when it lies inside SRCDIR.
#include <string>
#include <vector>

struct SourceWalk {
    /// Paths relative to SRCDIR, '/'-separated, sorted bytewise.
    std::vector<std::string> files;
    /// Folders that could not be read, as "SRCDIR/..." names; the rest is still walked.
    std::vector<std::string> unreadable;
};

/// `skipDev`/`skipIno`: the folder not to enter (OUTDIR).
SourceWalk walkSources(const std::string& srcdir, unsigned long skipDev, unsigned long skipIno);
