#pragma once
// The list of what the tree mode wrote in OUTDIR, kept there as "quillmark-tree.manifest":
// only files it lists are ever removed, and an unchanged entry spares a page its
// rendering and its write. The format, one entry per line after a heading line:
//
//     quillmark-tree-manifest 1 SETTINGS TYPES
//     page KEY BYTES SIZE MTIME SOURCE SOURCESIZE SOURCECTIME LINKS PATH
//     file 0000000000000000 BYTES SIZE MTIME 0000000000000000 0 0 0 PATH
//
// SETTINGS, KEY, BYTES and SOURCE are 16 hex digits: the hash of what shapes every page
// (head, style, options), of everything a page is made from, of the bytes written, of
// the source file's bytes. SIZE and MTIME (nanoseconds) are the file's as written,
// SOURCESIZE and SOURCECTIME (nanoseconds; any change of the file moves it) the
// source's as it was read. TYPES counts the rows of the declaration table, LINKS the
// page's cross-reference links. PATH is relative to OUTDIR and percent-encoded as in a
// URL, so it holds no blank or line end.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tree/site_files.h"

struct ManifestEntry {
    bool page = false;
    std::uint64_t key = 0;
    std::uint64_t bytes = 0;
    FileStamp stamp;
    std::uint64_t source = 0;
    FileStamp sourceStamp;  // size and change time (ctime) of the source
    std::uint32_t links = 0;
};

struct Manifest {
    std::uint64_t settings = 0;
    std::uint64_t types = 0;
    std::unordered_map<std::string, ManifestEntry> entries;  // by path relative to OUTDIR
};

extern const char* const kManifestName;

/// Reads the manifest text; false when it is not one (then `manifest` is empty).
bool parseManifest(const std::string& text, Manifest& manifest);
/// The text of `manifest`, its entries sorted by path.
std::string formatManifest(const Manifest& manifest);
