#include "tree/tree_mode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "support/exit_status.h"
#include "support/messages.h"
#include "tree/content_hash.h"
#include "tree/site_files.h"
#include "tree/site_indexes.h"
#include "tree/site_manifest.h"
#include "tree/site_paths.h"
#include "tree/source_page.h"
#include "tree/source_walk.h"
#include "tree/work_pool.h"
#include "tree/xref_stub.h"

namespace fs = std::filesystem;

namespace {

const char kTableName[] = "quillmark-tree.declarations";

// Raised when the site's own markup changes, so every page of an older run is made again.
const char kSiteRevision[] = "quillmark tree site 1";

struct SourceFile {
    std::string path;
    bool readable = false;
    std::uint64_t hash = 0;
    std::string package;
    std::vector<Declaration> rows;
    std::uint64_t linkHash = 0;
    std::uint32_t links = 0;
};

// A use of a declared type: the row it links to, the file and line it stands on.
struct Use {
    std::uint32_t target;
    std::uint32_t file;
    std::uint32_t line;
    bool operator<(const Use& o) const {
        return target != o.target ? target < o.target : file != o.file ? file < o.file : line < o.line;
    }
    bool operator==(const Use& o) const { return target == o.target && file == o.file && line == o.line; }
};

bool readWhole(const std::string& name, std::string& bytes) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes.clear();
    if (ok && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char block[65536];
    while (ok) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// The line of each offset, for offsets handed over in increasing order; a line ends
// with "\n", "\r\n" or "\r", as the page's line numbers count them.
class LineCounter {
public:
    LineCounter(const char* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t lineOf(std::uint64_t offset) {
        for (; at_ < offset && at_ < size_; ++at_) {
            char c = data_[at_];
            if (c == '\n' || (c == '\r' && (at_ + 1 >= size_ || data_[at_ + 1] != '\n'))) ++line_;
        }
        return line_;
    }

private:
    const char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
};

class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(::isatty(2) == 1) {}
    void show(const char* stage, std::size_t done) {
        if (!shown_) return;
        std::string line = "\r" + std::string(stage) + " " + std::to_string(done) + " of " + std::to_string(total_) +
                           " files\x1b[K";
        message(Text(line.data(), line.size()));
    }
    void finish() {
        if (shown_) message("\r\x1b[K");
    }

private:
    std::size_t total_;
    bool shown_;
};

void say(const std::string& line) { messageLine(Text(line.data(), line.size())); }

std::string nameIn(const std::string& folder, const std::string& path) {
    return folder.empty() || folder.back() == '/' ? folder + path : folder + "/" + path;
}

int usageError(const char* what, const char* name) {
    message("Error: ");
    message(what);
    if (name != nullptr) {
        message(" ");
        message(name);
    }
    messageLine("");
    return kExitFileError;
}

// The first breadcrumb: the source folder's own name.
std::string rootLabelOf(const fs::path& canonicalSource) {
    std::string name = canonicalSource.filename().native();
    return name.empty() ? canonicalSource.native() : name;
}

bool isInside(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

}  // namespace

int runTree(const char* srcdir, const char* outdir) {
    auto started = std::chrono::steady_clock::now();
    if (srcdir == nullptr || outdir == nullptr || *srcdir == '\0' || *outdir == '\0' || std::strcmp(srcdir, "-") == 0 ||
        std::strcmp(outdir, "-") == 0)
        return usageError("-tree needs a source folder and an output folder: quillmark SRCDIR OUTDIR -tree", nullptr);
    struct stat st;
    if (::stat(srcdir, &st) != 0 || !S_ISDIR(st.st_mode)) return usageError("not a directory:", srcdir);
    bool outExists = ::stat(outdir, &st) == 0;
    if (outExists && !S_ISDIR(st.st_mode)) return usageError("output folder is not a directory:", outdir);
    std::error_code error;
    fs::path sourceCanon = fs::canonical(srcdir, error);
    fs::path outCanon = fs::weakly_canonical(outdir, error);
    if (!error && isInside(sourceCanon, outCanon))
        return usageError("the output folder must not be the source folder or hold it:", outdir);
    if (!outExists) {
        fs::create_directories(outdir, error);
        if (error || ::stat(outdir, &st) != 0 || !S_ISDIR(st.st_mode)) {
            message("Error in creating ");
            messageLine(outdir);
            return kExitFileError;
        }
    }
    int status = kExitOk;
    const std::string source(srcdir);
    SiteFiles site(outdir);

    Manifest old;
    {
        std::string text;
        if (site.read(kManifestName, text)) parseManifest(text, old);
    }

    SourceWalk walk = walkSources(source, static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino));
    for (const std::string& folder : walk.unreadable) {
        message("Error opening ");
        say(folder);
        status = kExitFileError;
    }
    std::vector<SourceFile> files(walk.files.size());
    for (std::size_t i = 0; i < files.size(); ++i) files[i].path = std::move(walk.files[i]);
    walk.files.clear();

    PageFrame frame = buildPageFrame(rootLabelOf(sourceCanon));
    HashBuilder settingsHash;
    settingsHash.add(kSiteRevision);
    settingsHash.add(frame.hash);
    const std::uint64_t settings = settingsHash.value();

    unsigned threads = treeThreads();
    Progress progress(files.size());

    // Summaries: what each file declares.
    runTasks(
        files.size(), threads,
        [&](std::size_t i) {
            thread_local std::string bytes;
            SourceFile& file = files[i];
            if (!readWhole(nameIn(source, file.path), bytes)) return;
            file.readable = true;
            file.hash = contentHash(bytes);
            FileSummary summary = summarizeFile(bytes.data(), bytes.size());
            file.package = summary.package;
            DeclarationTable own;
            addDeclarations(summary, file.path, own);
            file.rows = std::move(own.rows);
        },
        [&](std::size_t done) { progress.show("reading", done); });
    progress.finish();
    for (const SourceFile& file : files) {
        if (file.readable) continue;
        message("Error opening ");
        say(nameIn(source, file.path));
        status = kExitFileError;
    }

    // The declaration table of the whole tree, and which rows each file declares.
    DeclarationTable table;
    std::vector<std::uint32_t> rowFile;
    for (std::size_t i = 0; i < files.size(); ++i)
        for (Declaration& row : files[i].rows) {
            table.rows.push_back(std::move(row));
            rowFile.push_back(static_cast<std::uint32_t>(i));
        }
    {
        std::vector<std::uint32_t> order(table.rows.size());
        for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const Declaration &x = table.rows[a], &y = table.rows[b];
            if (x.package != y.package) return x.package < y.package;
            if (x.name != y.name) return x.name < y.name;
            if (x.file != y.file) return x.file < y.file;
            return x.line < y.line;
        });
        DeclarationTable sorted;
        std::vector<std::uint32_t> sortedFile;
        for (std::uint32_t r : order) {
            sorted.rows.push_back(std::move(table.rows[r]));
            sortedFile.push_back(rowFile[r]);
        }
        table = std::move(sorted);
        rowFile = std::move(sortedFile);
    }
    std::vector<std::vector<std::uint32_t>> rowsOfFile(files.size());
    for (std::uint32_t r = 0; r < rowFile.size(); ++r) rowsOfFile[rowFile[r]].push_back(r);
    for (SourceFile& file : files) file.rows.clear();

    std::string tableText = formatDeclarationTable(table);

    // What the site writes besides the pages.
    std::vector<SiteSource> siteSources;
    std::vector<std::vector<std::uint32_t>> siteRows;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].readable) continue;
        siteSources.push_back({files[i].path, files[i].package});
        siteRows.push_back(rowsOfFile[i]);
    }
    std::vector<SiteFile> others = buildIndexes(frame, siteSources, table, siteRows);
    siteRows.clear();
    others.push_back({kTableName, std::move(tableText)});

    Manifest next;
    next.settings = settings;
    std::mutex nextMutex;
    std::size_t written = 0, removed = 0;
    std::uint64_t totalLinks = 0;
    std::vector<std::string> writeErrors;

    // Links: each file's uses of declared types, and where each type is used.
    TreeIndex index(table);
    std::vector<Use> uses;
    std::mutex usesMutex;
    runTasks(
        files.size(), threads,
        [&](std::size_t i) {
            SourceFile& file = files[i];
            if (!file.readable) return;
            thread_local std::string bytes;
            if (!readWhole(nameIn(source, file.path), bytes)) return;
            FileSummary summary = summarizeFile(bytes.data(), bytes.size());
            std::vector<Link> links = index.links(summary);
            LineCounter lines(bytes.data(), bytes.size());
            HashBuilder hash;
            std::vector<Use> own;
            own.reserve(links.size());
            for (const Link& link : links) {
                const Declaration& row = table.rows[link.target];
                hash.add(link.offset);
                hash.add(link.length);
                hash.add(row.file);
                hash.add(row.line);
                own.push_back({link.target, static_cast<std::uint32_t>(i), lines.lineOf(link.offset)});
            }
            file.linkHash = hash.value();
            file.links = static_cast<std::uint32_t>(links.size());
            std::sort(own.begin(), own.end());
            own.erase(std::unique(own.begin(), own.end()), own.end());
            std::lock_guard<std::mutex> lock(usesMutex);
            uses.insert(uses.end(), own.begin(), own.end());
        },
        [&](std::size_t done) { progress.show("linking", done); });
    progress.finish();
    std::sort(uses.begin(), uses.end());
    for (const SourceFile& file : files) totalLinks += file.links;

    // The foot of a page: where each type the file declares is used.
    auto usedIn = [&](std::size_t i) {
        std::string out;
        const std::vector<std::uint32_t>& rows = rowsOfFile[i];
        if (rows.empty()) return out;
        const std::string page = files[i].path + ".html";
        out += "<section class=\"qm-uses qm-site\" id=\"used-in\">\n<h2>Used in</h2>\n";
        for (std::uint32_t r : rows) {
            const Declaration& row = table.rows[r];
            out += "<h3 id=\"used-";
            out += urlOfPath(row.name);
            out += "\"><span class=\"kind\">";
            out += kindWord(row.kind);
            out += "</span> ";
            appendEscaped(out, row.name);
            out += "</h3>\n";
            auto from = std::lower_bound(uses.begin(), uses.end(), Use{r, 0, 0});
            auto to = std::lower_bound(uses.begin(), uses.end(), Use{r + 1, 0, 0});
            if (from == to) {
                out += "<p>No uses in the tree.</p>\n";
                continue;
            }
            out += "<ul>\n";
            for (auto it = from; it != to;) {
                std::uint32_t user = it->file;
                std::string target = files[user].path + ".html";
                std::string url = relativeUrl(page, target);
                out += "<li><a href=\"" + url + "\">";
                appendEscaped(out, files[user].path);
                out += "</a>:";
                for (; it != to && it->file == user; ++it)
                    out += " <a href=\"" + url + "#L" + std::to_string(it->line) + "\">" + std::to_string(it->line) +
                           "</a>";
                out += "</li>\n";
            }
            out += "</ul>\n";
        }
        out += "</section>\n";
        return out;
    };

    // Pages: made again only where something they are made from changed, written only
    // where their bytes changed.
    runTasks(
        files.size(), threads,
        [&](std::size_t i) {
            SourceFile& file = files[i];
            if (!file.readable) return;
            const std::string pagePath = file.path + ".html";
            std::string footer = usedIn(i);
            HashBuilder keyHash;
            keyHash.add(settings);
            keyHash.add(file.hash);
            keyHash.add(file.linkHash);
            keyHash.add(footer);
            ManifestEntry entry;
            entry.page = true;
            entry.key = keyHash.value();
            entry.source = file.hash;
            entry.links = file.links;
            auto before = old.entries.find(pagePath);
            FileSummary summary;
            FileStamp now;
            bool present = site.stamp(pagePath, now);
            if (before != old.entries.end() && before->second.key == entry.key && present &&
                now == before->second.stamp) {
                std::lock_guard<std::mutex> lock(nextMutex);
                next.entries[pagePath] = before->second;
                return;
            }
            thread_local std::string bytes;
            thread_local std::string page;
            if (!readWhole(nameIn(source, file.path), bytes)) return;
            summary = summarizeFile(bytes.data(), bytes.size());
            std::vector<PageLink> links;
            for (const Link& link : index.links(summary)) {
                const Declaration& row = table.rows[link.target];
                if (link.offset + link.length > bytes.size()) continue;
                links.push_back({link.offset, link.length,
                                 relativeUrl(pagePath, row.file + ".html") + "#L" + std::to_string(row.line)});
            }
            renderSourcePage(frame, file.path, bytes.data(), bytes.size(), links, footer, page);
            entry.bytes = contentHash(page);
            bool same = before != old.entries.end() && before->second.bytes == entry.bytes && present &&
                        now == before->second.stamp;
            if (same) {
                entry.stamp = now;
            } else if (!site.write(pagePath, page, entry.stamp)) {
                std::lock_guard<std::mutex> lock(nextMutex);
                writeErrors.push_back(pagePath);
                if (before != old.entries.end() && present) next.entries[pagePath] = before->second;
                return;
            }
            std::lock_guard<std::mutex> lock(nextMutex);
            if (!same) ++written;
            next.entries[pagePath] = entry;
        },
        [&](std::size_t done) { progress.show("writing", done); });
    progress.finish();

    for (const SiteFile& other : others) {
        ManifestEntry entry;
        entry.bytes = contentHash(other.bytes);
        auto before = old.entries.find(other.path);
        FileStamp now;
        if (before != old.entries.end() && before->second.bytes == entry.bytes && site.stamp(other.path, now) &&
            now == before->second.stamp) {
            next.entries[other.path] = before->second;
            continue;
        }
        if (!site.write(other.path, other.bytes, entry.stamp)) {
            writeErrors.push_back(other.path);
            continue;
        }
        ++written;
        next.entries[other.path] = entry;
    }

    // A source that could not be read keeps its page: it may be back next time.
    for (const SourceFile& file : files) {
        if (file.readable) continue;
        auto before = old.entries.find(file.path + ".html");
        if (before != old.entries.end()) next.entries.insert(*before);
    }

    // What an earlier run wrote and this one did not: removed, unless it is no longer
    // what was written (then it is someone else's now).
    std::vector<std::string> stale;
    for (const auto& [path, entry] : old.entries)
        if (next.entries.count(path) == 0) stale.push_back(path);
    std::sort(stale.begin(), stale.end());
    for (const std::string& path : stale) {
        std::string bytes;
        if (!site.read(path, bytes) || contentHash(bytes) != old.entries[path].bytes) continue;
        if (site.remove(path)) ++removed;
    }

    std::sort(writeErrors.begin(), writeErrors.end());
    for (const std::string& path : writeErrors) {
        message("Error in writing ");
        say(site.displayName(path));
        status = kExitFileError;
    }

    std::string manifestText = formatManifest(next);
    std::string oldText;
    if (!site.read(kManifestName, oldText) || oldText != manifestText) {
        FileStamp ignored;
        if (!site.write(kManifestName, manifestText, ignored)) {
            message("Error in writing ");
            say(site.displayName(kManifestName));
            status = kExitFileError;
        }
    }

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char timeText[32];
    std::snprintf(timeText, sizeof timeText, "%.2f s", seconds);
    std::size_t readable = 0;
    for (const SourceFile& file : files) readable += file.readable;
    say(std::to_string(readable) + " files, " + std::to_string(table.rows.size()) + " types, " +
        std::to_string(totalLinks) + " links; " + std::to_string(written) + " written, " + std::to_string(removed) +
        " removed; " + timeText);
    return status;
}
