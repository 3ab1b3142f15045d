#pragma once
// Names of the site: a file's path relative to SRCDIR (and to OUTDIR), '/'-separated, as
// the walk found it, turned into what a page may hold. File names are bytes: spaces,
// '#', '%', '?', quotes and bytes that are not UTF-8 all occur, so a name goes into an
// href only percent-encoded and into text only escaped.
#include <string>
#include <string_view>

/// `path` as a relative URL: every byte but the unreserved ones (letters, digits,
/// "-._~") and the '/' separators percent-encoded, so the result holds nothing an
/// attribute value or a URL parser could misread.
std::string urlOfPath(std::string_view path);

/// The URL of `target` as seen from a page at `from` (both site paths of files).
std::string relativeUrl(std::string_view from, std::string_view target);

/// `text` escaped for HTML text and attribute values ("&", "<", ">", '"', "'"), with
/// every character beyond ASCII written as a numeric reference (it then reads the same
/// under any charset the page declares), and every byte sequence that is not
/// well-formed UTF-8, every control character and noncharacter, as U+FFFD: the page
/// stays valid whatever the file system holds.
void appendEscaped(std::string& out, std::string_view text);

/// `text` as a JSON string literal (also JavaScript), quotes included, with the same
/// replacements as appendEscaped for what is not well-formed text.
void appendJsonString(std::string& out, std::string_view text);

/// The folder part of a site path ("a/b" of "a/b/C.java"), "" at the top.
std::string_view folderOf(std::string_view path);
/// The last part of a site path ("C.java" of "a/b/C.java").
std::string_view lastPart(std::string_view path);
