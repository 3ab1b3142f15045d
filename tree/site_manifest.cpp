/*
 * Converts a manifest to text and back. formatManifest writes the heading and a line per entry,
 * the path percent-encoded by urlOfPath; parseManifest cuts each line at its blanks, checks the
 * fields with parseHash and parseNumber, and undoes the encoding with decodePath. Both must agree
 * on the order of the fields and on 16 digits per hash. One malformed entry line refuses the whole
 * text and drops the entries read before it.
 */
#include "tree/site_manifest.h"

#include <algorithm>
#include <cstdlib>

#include "tree/content_hash.h"
#include "tree/site_paths.h"

const char* const kManifestName = "quillmark-tree.manifest";

namespace {

// The format number is part of the compared text, so a heading with another number is refused.
const char kHeading[] = "quillmark-tree-manifest 1 ";

int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// Undoes urlOfPath: "a%20b" gives high 2 and low 0, joined to 0x20, a space. It can clear `ok` but
// does not set it, so a failure the caller already noted stays.
std::string decodePath(std::string_view text, bool& ok) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // A '%' needs two characters after it. low is looked up only when high passed, which keeps
        // text[i + 2] inside the text.
        int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
        if (low < 0) {
            ok = false;
            return path;
        }
        path += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return path;
}

// Takes decimal digits only; an empty field, a sign or a blank is refused.
bool parseNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

}  // namespace

bool parseManifest(const std::string& text, Manifest& manifest) {
    manifest = Manifest();
    std::size_t lineEnd = text.find('\n');
    std::size_t heading = sizeof kHeading - 1;
    // 16 hash digits, a blank and at least one digit of the count make 18. This length test has to
    // come before text[heading + 16] is read.
    if (text.compare(0, heading, kHeading) != 0 || lineEnd == std::string::npos || lineEnd < heading + 18 ||
        text[heading + 16] != ' ' || !parseHash(std::string_view(text).substr(heading, 16), manifest.settings) ||
        !parseNumber(std::string_view(text).substr(heading + 17, lineEnd - heading - 17), manifest.types))
        return false;
    for (std::size_t at = lineEnd + 1; at < text.size(); at = lineEnd + 1) {
        lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string_view line = std::string_view(text).substr(at, lineEnd - at);
        constexpr int kFields = 10;
        std::string_view field[kFields];
        for (int f = 0; f < kFields; ++f) {
            // The last field takes the rest of the line; the nine before it each need a blank
            // behind them, so an empty line is refused too.
            std::size_t blank = f < kFields - 1 ? line.find(' ') : line.size();
            if (blank == std::string_view::npos) {
                manifest = Manifest();
                return false;
            }
            field[f] = line.substr(0, blank);
            // On the last field blank + 1 would be one past the line's size, which remove_prefix
            // does not allow.
            line.remove_prefix(std::min(line.size(), blank + 1));
        }
        ManifestEntry entry;
        // These stay unset when an earlier field fails, since && stops there; they may be read
        // only after the test of `ok`.
        std::uint64_t size, mtime, sourceSize, sourceTime, links;
        bool ok = (field[0] == "page" || field[0] == "file") && parseHash(field[1], entry.key) &&
                  parseHash(field[2], entry.bytes) && parseNumber(field[3], size) && parseNumber(field[4], mtime) &&
                  parseHash(field[5], entry.source) && parseNumber(field[6], sourceSize) &&
                  parseNumber(field[7], sourceTime) && parseNumber(field[8], links) && !field[9].empty();
        std::string path = decodePath(field[9], ok);
        if (!ok) {
            manifest = Manifest();
            return false;
        }
        entry.page = field[0] == "page";
        entry.stamp.size = size;
        entry.stamp.timeNs = static_cast<std::int64_t>(mtime);
        entry.sourceStamp.size = sourceSize;
        entry.sourceStamp.timeNs = static_cast<std::int64_t>(sourceTime);
        entry.links = static_cast<std::uint32_t>(links);
        // A path listed twice keeps its later entry.
        manifest.entries[path] = entry;
    }
    return true;
}

std::string formatManifest(const Manifest& manifest) {
    std::vector<const std::pair<const std::string, ManifestEntry>*> sorted;
    sorted.reserve(manifest.entries.size());
    for (const auto& entry : manifest.entries) sorted.push_back(&entry);
    // The map's order is unspecified; sorting makes equal manifests give equal text.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::string text = kHeading + hashText(manifest.settings) + " " + std::to_string(manifest.types) + "\n";
    for (const auto* entry : sorted) {
        const ManifestEntry& e = entry->second;
        text += e.page ? "page " : "file ";
        text += hashText(e.key) + " " + hashText(e.bytes) + " " + std::to_string(e.stamp.size) + " " +
                std::to_string(e.stamp.timeNs) + " " + hashText(e.source) + " " + std::to_string(e.sourceStamp.size) +
                " " + std::to_string(e.sourceStamp.timeNs) + " " + std::to_string(e.links) + " " +
                urlOfPath(entry->first) + "\n";
    }
    return text;
}
