#pragma once
// Everything the tree mode puts in OUTDIR goes through here. A file is written to a
// temporary name in its folder and renamed over its place, so a reader (or a crash)
// never sees half a page. No symbolic link inside OUTDIR is followed: each folder on the
// way is checked or created part by part, so nothing lands outside OUTDIR.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

/// Size and a time of a file, in nanoseconds: for what the site writes, the modification
/// time the write left (a page whose stamp no longer matches is written again); for a
/// source, its change time (ctime), which every change of the file moves.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t timeNs = 0;
    bool operator==(const FileStamp& o) const { return size == o.size && timeNs == o.timeNs; }
};

/// Appends what is left to read of `fd` to `bytes`; false on a read error (errno set).
bool readRest(int fd, std::string& bytes);

class SiteFiles {
public:
    /// `outdir`: an existing folder (as the user named it).
    explicit SiteFiles(std::string outdir) : outdir_(std::move(outdir)) {}

    /// Writes `bytes` as the site file `path` ('/'-separated, relative to OUTDIR). On
    /// failure nothing is left at the temporary name, an existing file is kept, and the
    /// result is false with errno set. `stamp` receives what the new file looks like.
    bool write(const std::string& path, std::string_view bytes, FileStamp& stamp);
    /// The stamp of a regular file at `path` (not through a symbolic link), or false.
    bool stamp(const std::string& path, FileStamp& stamp) const;
    /// Reads the regular file `path` whole, or false.
    bool read(const std::string& path, std::string& bytes) const;
    /// Removes the regular file `path`, then each folder above it that is left empty, up
    /// to OUTDIR itself (kept).
    bool remove(const std::string& path);

    /// Removes what a killed run left of its temporary files for the site files `paths`:
    /// `.NAME.PID.tmp` beside NAME, of a process that is gone, untouched for a minute (a
    /// run still writing renames within moments). Returns how many.
    std::size_t removeLeftovers(const std::vector<std::string>& paths);

    /// The name to report for `path`: OUTDIR/path as the user would type it.
    std::string displayName(std::string_view path) const;

private:
    /// Whether `folder` and each folder above it up to OUTDIR is a real folder, not a
    /// symbolic link; with `create`, the missing ones are made.
    bool realFolder(std::string_view folder, bool create);
    std::string full(std::string_view path) const;

    std::string outdir_;
    std::mutex mutex_;
    std::unordered_set<std::string> folders_;  // checked or created in this run
};
