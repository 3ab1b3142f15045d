#include "tree/tree_mode.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <filesystem>
#include <memory>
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
#include "tree/declaration_table.h"
#include "tree/file_summary.h"
#include "tree/resolve.h"

namespace fs = std::filesystem;

namespace {

const char kTableName[] = "quillmark-tree.declarations";

// Raised when the site's own markup changes, so every page of an older run is made again.
const char kSiteRevision[] = "quillmark tree site 1";

// A link kept between the pass that finds it and the page: `length` bytes at `offset`,
// on `line`, and the row of the table they stand for; twelve bytes, as there may be
// millions. A name longer than 255 bytes or a table of more than 16 million rows gets
// no link (see fits).
struct StoredLink {
    std::uint32_t offset;
    std::uint32_t row : 24;
    std::uint32_t length : 8;
    std::uint32_t line;
    static bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t row) {
        return offset <= UINT32_MAX && length < (1u << 8) && row < (1u << 24);
    }
};
static_assert(sizeof(StoredLink) == 12, "a stored link takes twelve bytes");

// A use as the declaration's page lists it: the file and line.
struct UseSite {
    std::uint32_t file;
    std::uint32_t line;
};

struct SourceFile {
    std::size_t index = 0;  // in the walk's order
    std::string path;
    bool readable = false;
    FileStamp stamp;  // size and change time, as read
    std::uint64_t hash = 0;
    std::string package;
    std::vector<Declaration> rows;
    std::vector<FileContext> context;
    std::uint64_t linkHash = 0;
    std::uint32_t linkCount = 0;
    // From the links to the page: the uses of declared types, and the file's own
    // declared names, each with its row.
    std::vector<StoredLink> links;
    std::vector<StoredLink> declared;
};

FileStamp sourceStamp(const struct stat& st) {
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.timeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

bool readWhole(const std::string& name, std::string& bytes, FileStamp* stamp = nullptr) {
    // Not blocking: a source replaced by a named pipe since the walk is refused, not waited on.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && stamp != nullptr) *stamp = sourceStamp(st);
    bytes.clear();
    if (ok && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    ok = ok && readRest(fd, bytes);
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

// The length of the identifier at `offset` as written (Unicode escapes included).
std::uint32_t nameLength(const std::string& bytes, std::uint64_t offset) {
    std::size_t end = offset;
    while (end < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[end]);
        if (std::isalnum(c) || c == '_' || c == '$' || c >= 0x80) {
            ++end;
        } else if (c == '\\' && end + 1 < bytes.size() && bytes[end + 1] == 'u') {
            end += 2;
            while (end < bytes.size() && bytes[end] == 'u') ++end;
            end += 4;
        } else {
            break;
        }
    }
    return static_cast<std::uint32_t>(std::min(end, bytes.size()) - offset);
}

// One large file at a time: its summary and its page take many times its size, and
// what a thread's allocator once held stays with that thread. After each, the memory
// goes back to the system.
class LargeFileTurn {
public:
    explicit LargeFileTurn(std::size_t size) : large_(size >= kLargeFile) {
        if (large_) mutex().lock();
    }
    ~LargeFileTurn() {
        if (!large_) return;
        ::malloc_trim(0);
        mutex().unlock();
    }
    LargeFileTurn(const LargeFileTurn&) = delete;
    LargeFileTurn& operator=(const LargeFileTurn&) = delete;

private:
    static constexpr std::size_t kLargeFile = 256 * 1024;
    static std::mutex& mutex() {
        static std::mutex turns;
        return turns;
    }
    bool large_;
};

class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(::isatty(2) == 1) {
        // A terminal that knows no escapes (TERM=dumb, as editors' shells set it, or none
        // at all) gets blanks over the old line instead of the erase-to-end code.
        const char* term = std::getenv("TERM");
        blanks_ = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    }
    void show(const char* stage, std::size_t done) {
        if (!shown_) return;
        std::string line = std::string(stage) + " " + std::to_string(done) + " of " + std::to_string(total_) + " files";
        message(Text("\r", 1));
        erase(line);
    }
    void finish() {
        if (!shown_) return;
        message(Text("\r", 1));
        erase(std::string());
        message(Text("\r", 1));
    }

private:
    void erase(std::string line) {
        if (!blanks_) {
            line += "\x1b[K";
        } else {
            std::size_t size = line.size();
            if (line.size() < widest_) line.append(widest_ - line.size(), ' ');
            widest_ = std::max(widest_, size);
        }
        message(Text(line.data(), line.size()));
    }

    std::size_t total_;
    bool shown_;
    bool blanks_;
    std::size_t widest_ = 0;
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
        messageEcho(name);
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

// The order to take n files of the walk in with `threads` threads. Files of one folder
// are neighbours in the walk; taken in that order, every thread would write its page
// into the same folder at once, and they would wait on that folder's lock in the kernel.
// Taken from `threads` stretches of the walk in turn, they mostly write into different
// folders.
std::vector<std::uint32_t> spreadOrder(std::size_t n, unsigned threads) {
    std::vector<std::uint32_t> order;
    order.reserve(n);
    std::size_t stretch = (n + threads - 1) / std::max(1u, threads);
    for (std::size_t at = 0; at < stretch; ++at)
        for (std::size_t from = at; from < n; from += stretch) order.push_back(static_cast<std::uint32_t>(from));
    return order;
}

// One run, stage by stage: walk, summaries (parallel), the merged table, links (parallel),
// where each type is used, pages (parallel), indexes, removals, the manifest.
class TreeRun {
public:
    TreeRun(std::string source, SiteFiles& site) : source_(std::move(source)), site_(site) {}
    int run(const fs::path& sourceCanon, unsigned long outDev, unsigned long outIno);

private:
    void walk(unsigned long outDev, unsigned long outIno);
    bool unchanged();
    void summarize();
    void mergeTable();
    void link();
    std::uint64_t usedInKey(std::size_t i) const;
    void appendUsedIn(std::size_t i, std::string& out) const;
    std::string usedInId(std::size_t i, std::uint32_t row) const;
    std::vector<ModernLink> pageLinks(const std::string& pagePath, const SourceFile& file, std::size_t size) const;
    void renderPages();
    void putSiteFile(const std::string& path, const std::string& bytes);
    void writeIndexes();
    // Called now and then while a stage runs: the progress line, and what the threads
    // freed meanwhile given back, so the peak stays near what is alive.
    void between(const char* stage, std::size_t done) {
        progress_->show(stage, done);
        ::malloc_trim(0);
    }
    static void releaseLinks(SourceFile& file) {
        std::vector<StoredLink>().swap(file.links);
        std::vector<StoredLink>().swap(file.declared);
    }
    // A file no earlier run wrote is someone else's and is never written over; when it
    // holds these very bytes already (a site whose manifest was lost), it is taken as is.
    bool holdsAlready(const std::string& path, const std::string& bytes) const {
        std::string there;
        return site_.read(path, there) && there == bytes;
    }
    void removeStale();
    void finish();
    void fail(const char* what, const std::string& name) {
        message(what);
        messageEchoLine(Text(name.data(), name.size()));
        status_ = kExitFileError;
    }
    std::string sourceName(const SourceFile& file) const { return nameIn(source_, file.path); }

    std::string source_;
    SiteFiles& site_;
    int status_ = kExitOk;
    unsigned threads_ = treeThreads();
    PageFrame frame_;
    std::uint64_t settings_ = 0;
    Manifest old_, next_;
    std::mutex nextMutex_;
    std::vector<SourceFile> files_;
    DeclarationTable table_;
    std::vector<std::vector<std::uint32_t>> rowsOfFile_;
    // Where each row is used: usedAt_[usesFrom_[r] .. usesFrom_[r + 1]), by file and line.
    std::vector<std::uint32_t> usesFrom_;
    std::vector<UseSite> usedAt_;
    std::size_t written_ = 0, removed_ = 0;
    std::uint64_t links_ = 0;
    std::vector<std::string> writeErrors_, keptFiles_;
    std::unique_ptr<Progress> progress_;
};

void TreeRun::walk(unsigned long outDev, unsigned long outIno) {
    SourceWalk walk = walkSources(source_, outDev, outIno);
    for (const std::string& folder : walk.unreadable) fail("Error opening ", folder);
    files_.resize(walk.files.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
        files_[i].index = i;
        files_[i].path = std::move(walk.files[i]);
    }
    progress_ = std::make_unique<Progress>(files_.size());
}

// Nothing changed since the last run: same settings, the same sources with the same size
// and change time, every file written then still as it was left. Then there is nothing
// to read or write.
bool TreeRun::unchanged() {
    if (old_.settings != settings_) return false;
    std::size_t pages = 0;
    for (const auto& [path, entry] : old_.entries) pages += entry.page;
    if (pages != files_.size()) return false;
    std::atomic<bool> same{true};
    runTasks(
        files_.size(), threads_,
        [&](std::size_t i) {
            if (!same) return;
            auto entry = old_.entries.find(files_[i].path + ".html");
            struct stat st;
            if (entry == old_.entries.end() || ::stat(sourceName(files_[i]).c_str(), &st) != 0 ||
                !(sourceStamp(st) == entry->second.sourceStamp))
                same = false;
        },
        nullptr);
    if (!same) return false;
    for (const auto& [path, entry] : old_.entries) {
        FileStamp now;
        if (!site_.stamp(path, now) || !(now == entry.stamp)) return false;
    }
    next_ = old_;
    for (const auto& [path, entry] : old_.entries) links_ += entry.links;
    return true;
}

void TreeRun::summarize() {
    runTasks(
        files_.size(), threads_,
        [&](std::size_t i) {
            thread_local std::string bytes;
            SourceFile& file = files_[i];
            if (!readWhole(sourceName(file), bytes, &file.stamp)) return;
            LargeFileTurn turn(bytes.size());
            file.readable = true;
            file.hash = contentHash(bytes);
            FileSummary summary = summarizeFile(bytes.data(), bytes.size());
            file.package = summary.package;
            DeclarationTable own;
            addDeclarations(summary, file.path, own);
            file.rows = std::move(own.rows);
            file.context = std::move(own.files);
            if (bytes.capacity() > (1u << 20)) std::string().swap(bytes);
        },
        [&](std::size_t done) { between("reading", done); });
    progress_->finish();
    for (const SourceFile& file : files_)
        if (!file.readable) fail("Error opening ", sourceName(file));
}

// The declaration table of the whole tree, in its stable order, and the rows of each file.
void TreeRun::mergeTable() {
    std::size_t rows = 0, contexts = 0;
    for (const SourceFile& file : files_) {
        rows += file.rows.size();
        contexts += file.context.size();
    }
    table_.rows.reserve(rows);
    table_.files.reserve(contexts);
    for (SourceFile& file : files_) {
        for (Declaration& row : file.rows) table_.rows.push_back(std::move(row));
        for (FileContext& context : file.context) table_.files.push_back(std::move(context));
        std::vector<Declaration>().swap(file.rows);
        std::vector<FileContext>().swap(file.context);
    }
    sortDeclarationTable(table_);
    rowsOfFile_.assign(files_.size(), {});
    auto byPath = [](const SourceFile& file, const std::string& path) { return file.path < path; };
    for (std::uint32_t r = 0; r < table_.rows.size(); ++r) {
        auto file = std::lower_bound(files_.begin(), files_.end(), table_.rows[r].file, byPath);
        if (file != files_.end() && file->path == table_.rows[r].file)
            rowsOfFile_[static_cast<std::size_t>(file - files_.begin())].push_back(r);
    }
}

// Each file's links, and from them where each declared type is used.
void TreeRun::link() {
    TreeIndex index(table_);
    // The index has resolved what it needed of these; the pages and indexes need only
    // the rows' names, kinds and places.
    for (Declaration& row : table_.rows) {
        std::vector<std::string>().swap(row.supertypes);
        std::vector<std::string>().swap(row.fields);
    }
    std::vector<FileContext>().swap(table_.files);
    ::malloc_trim(0);
    runTasks(
        files_.size(), threads_,
        [&](std::size_t i) {
            SourceFile& file = files_[i];
            if (!file.readable) return;
            thread_local std::string bytes;
            if (!readWhole(sourceName(file), bytes)) return;
            LargeFileTurn turn(bytes.size());
            FileSummary summary = summarizeFile(bytes.data(), bytes.size());
            std::vector<Link> links = index.links(summary);
            LineCounter lines(bytes.data(), bytes.size());
            HashBuilder hash;
            file.links.reserve(links.size());
            for (const Link& link : links) {
                const Declaration& row = table_.rows[link.target];
                hash.add(link.offset);
                hash.add(link.length);
                hash.add(row.file);
                hash.add(row.line);
                if (!StoredLink::fits(link.offset, link.length, link.target)) continue;
                file.links.push_back(
                    {static_cast<std::uint32_t>(link.offset), link.target, link.length, lines.lineOf(link.offset)});
            }
            for (std::size_t j = 0; j < summary.types.size(); ++j) {
                const TypeDeclaration& type = summary.types[j];
                if (type.name.empty()) continue;
                std::string name = summary.qualifiedName(j);
                for (std::uint32_t r : rowsOfFile_[i]) {
                    if (table_.rows[r].name != name || table_.rows[r].line != type.line) continue;
                    std::uint32_t length = nameLength(bytes, type.offset);
                    if (StoredLink::fits(type.offset, length, r))
                        file.declared.push_back({static_cast<std::uint32_t>(type.offset), r, length, type.line});
                    break;
                }
            }
            file.linkHash = hash.value();
            file.linkCount = static_cast<std::uint32_t>(links.size());
            if (bytes.capacity() > (1u << 20)) std::string().swap(bytes);
        },
        [&](std::size_t done) { between("linking", done); });
    progress_->finish();
    // One array of all uses, grouped by row: counted, then filled file by file (so by
    // file and line within a row); a line that uses a type twice is listed once.
    usesFrom_.assign(table_.rows.size() + 1, 0);
    std::vector<std::uint64_t> lastUse(table_.rows.size(), UINT64_MAX);  // file << 32 | line
    auto firstOnLine = [&](std::size_t i, const StoredLink& link) {
        std::uint64_t at = static_cast<std::uint64_t>(i) << 32 | link.line;
        if (lastUse[link.row] == at) return false;
        lastUse[link.row] = at;
        return true;
    };
    for (std::size_t i = 0; i < files_.size(); ++i) {
        links_ += files_[i].linkCount;
        for (const StoredLink& link : files_[i].links)
            if (firstOnLine(i, link)) ++usesFrom_[link.row + 1];
    }
    for (std::size_t r = 0; r < table_.rows.size(); ++r) usesFrom_[r + 1] += usesFrom_[r];
    usedAt_.resize(usesFrom_.back());
    std::vector<std::uint32_t> fill(usesFrom_.begin(), usesFrom_.end() - 1);
    lastUse.assign(table_.rows.size(), UINT64_MAX);
    for (std::size_t i = 0; i < files_.size(); ++i)
        for (const StoredLink& link : files_[i].links)
            if (firstOnLine(i, link)) usedAt_[fill[link.row]++] = {static_cast<std::uint32_t>(i), link.line};
}

// The id of a type's list at the foot of its page: "used-" and its name, made unique
// among the file's types (two local classes may share a name) by a number.
std::string TreeRun::usedInId(std::size_t i, std::uint32_t row) const {
    const std::string& name = table_.rows[row].name;
    std::size_t same = 0;
    for (std::uint32_t r : rowsOfFile_[i]) {
        if (r == row) break;
        same += table_.rows[r].name == name;
    }
    std::string id = "used-" + urlOfPath(name);
    if (same > 0) id += "-" + std::to_string(same + 1);
    return id;
}

// The foot of a page: where each type the file declares is used, file by file.
// What the foot of page i is made from, hashed: its types' names and kinds and the file
// and line of every use. The foot of String lists the whole JDK (11 MB); it is made only
// when the page is, in the page's own buffer.
std::uint64_t TreeRun::usedInKey(std::size_t i) const {
    HashBuilder hash;
    for (std::uint32_t r : rowsOfFile_[i]) {
        hash.add(table_.rows[r].name);
        hash.add(static_cast<std::uint64_t>(table_.rows[r].kind));
        hash.add(usesFrom_[r + 1] - usesFrom_[r]);
        for (auto it = usedAt_.begin() + usesFrom_[r]; it != usedAt_.begin() + usesFrom_[r + 1]; ++it) {
            hash.add(files_[it->file].path);
            hash.add(it->line);
        }
    }
    return hash.value();
}

void TreeRun::appendUsedIn(std::size_t i, std::string& out) const {
    const std::vector<std::uint32_t>& rows = rowsOfFile_[i];
    if (rows.empty()) return;
    const std::string page = files_[i].path + ".html";
    out += "<section class=\"qm-uses qm-site\" id=\"used-in\">\n<h2>Used in</h2>\n";
    for (std::uint32_t r : rows) {
        const Declaration& row = table_.rows[r];
        out += "<h3 id=\"";
        out += usedInId(i, r);
        out += "\"><span class=\"kind\">";
        out += kindWord(row.kind);
        out += "</span> ";
        appendEscaped(out, row.name);
        out += "</h3>\n";
        auto from = usedAt_.begin() + usesFrom_[r];
        auto to = usedAt_.begin() + usesFrom_[r + 1];
        if (from == to) {
            out += "<p>No uses in the tree.</p>\n";
            continue;
        }
        out += "<ul>\n";
        for (auto it = from; it != to;) {
            std::uint32_t user = it->file;
            std::string target = files_[user].path + ".html";
            std::string url = target == page ? std::string() : relativeUrl(page, target);
            out += "<li><a href=\"" + (url.empty() ? "#L1" : url) + "\">";
            appendEscaped(out, files_[user].path);
            out += "</a>:";
            for (; it != to && it->file == user; ++it) {
                std::string line = std::to_string(it->line);
                out += " <a href=\"" + url + "#L" + line + "\">" + line + "</a>";
            }
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "</section>\n";
}

// The links of a page, in order: each use of a declared type to its declaration, and
// each declared name to where it is used (the page's foot).
std::vector<ModernLink> TreeRun::pageLinks(const std::string& pagePath, const SourceFile& file,
                                           std::size_t size) const {
    std::vector<ModernLink> links;
    links.reserve(file.links.size() + file.declared.size());
    for (const StoredLink& link : file.links) {
        const Declaration& row = table_.rows[link.row];
        std::string target = row.file + ".html";
        std::string href = target == pagePath ? std::string() : relativeUrl(pagePath, target);
        links.push_back({link.offset, link.length, href + "#L" + std::to_string(row.line)});
    }
    for (const StoredLink& name : file.declared)
        links.push_back({name.offset, name.length, "#" + usedInId(file.index, name.row)});
    std::sort(links.begin(), links.end(), [](const ModernLink& a, const ModernLink& b) { return a.offset < b.offset; });
    // Nothing that overlaps or runs past the end (a file changed while it was read).
    std::vector<ModernLink> kept;
    kept.reserve(links.size());
    std::uint64_t free = 0;
    for (ModernLink& link : links) {
        if (link.length == 0 || link.offset < free || link.offset + link.length > size) continue;
        free = link.offset + link.length;
        kept.push_back(std::move(link));
    }
    return kept;
}

// A page is made again only when something it is made from changed, and written only
// when its bytes changed.
void TreeRun::renderPages() {
    std::vector<std::uint32_t> order = spreadOrder(files_.size(), threads_);
    runTasks(
        files_.size(), threads_,
        [&](std::size_t task) {
            std::size_t i = order[task];
            SourceFile& file = files_[i];
            if (!file.readable) return;
            const std::string pagePath = file.path + ".html";
            HashBuilder keyHash;
            keyHash.add(settings_);
            keyHash.add(file.hash);
            keyHash.add(file.linkHash);
            keyHash.add(usedInKey(i));
            ManifestEntry entry;
            entry.page = true;
            entry.key = keyHash.value();
            entry.source = file.hash;
            entry.sourceStamp = file.stamp;
            entry.links = file.linkCount;
            auto before = old_.entries.find(pagePath);
            bool known = before != old_.entries.end();
            FileStamp now;
            bool present = site_.stamp(pagePath, now);
            bool intact = known && present && now == before->second.stamp;
            if (intact && before->second.key == entry.key) {
                releaseLinks(file);
                entry.bytes = before->second.bytes;
                entry.stamp = now;
                std::lock_guard<std::mutex> lock(nextMutex_);
                next_.entries[pagePath] = entry;
                return;
            }
            thread_local std::string bytes;
            if (!readWhole(sourceName(file), bytes)) return;
            // A long list of uses makes a large page of a small source: a use takes
            // about a link, a line number and a file's relative URL.
            std::size_t uses = 0;
            for (std::uint32_t r : rowsOfFile_[i]) uses += usesFrom_[r + 1] - usesFrom_[r];
            std::size_t footSize = 128 * (uses + rowsOfFile_[i].size());
            LargeFileTurn turn(bytes.size() + footSize);
            std::vector<ModernLink> links = pageLinks(pagePath, file, bytes.size());
            releaseLinks(file);
            const std::string& page = renderSourcePage(frame_, file.path, bytes.data(), bytes.size(), links, footSize,
                                                       [&](std::string& out) { appendUsedIn(i, out); });
            entry.bytes = contentHash(page);
            bool same = intact && before->second.bytes == entry.bytes;
            if (!known && present) {
                same = holdsAlready(pagePath, page);
                if (!same) {
                    std::lock_guard<std::mutex> lock(nextMutex_);
                    keptFiles_.push_back(pagePath);
                    return;
                }
            }
            bool ok = same || site_.write(pagePath, page, entry.stamp);
            if (same) entry.stamp = now;
            if (bytes.capacity() > (1u << 20)) std::string().swap(bytes);
            trimPageBuffers();
            std::lock_guard<std::mutex> lock(nextMutex_);
            if (!ok) {
                writeErrors_.push_back(pagePath);
                // What is there is still what an earlier run wrote.
                if (intact) next_.entries[pagePath] = before->second;
                return;
            }
            if (!same) ++written_;
            next_.entries[pagePath] = entry;
        },
        [&](std::size_t done) { between("writing", done); });
    progress_->finish();
    // A source that could not be read keeps its page: it may be back next time.
    for (const SourceFile& file : files_) {
        if (file.readable) continue;
        auto before = old_.entries.find(file.path + ".html");
        if (before != old_.entries.end()) next_.entries.insert(*before);
    }
}

// A file besides the pages, written when its bytes changed.
void TreeRun::putSiteFile(const std::string& path, const std::string& bytes) {
    ManifestEntry entry;
    entry.bytes = contentHash(bytes);
    auto before = old_.entries.find(path);
    FileStamp now;
    if (before != old_.entries.end() && before->second.bytes == entry.bytes && site_.stamp(path, now) &&
        now == before->second.stamp) {
        std::lock_guard<std::mutex> lock(nextMutex_);
        next_.entries[path] = before->second;
        return;
    }
    if (before == old_.entries.end() && site_.stamp(path, now)) {
        const bool same = holdsAlready(path, bytes);  // read before the lock: others write meanwhile
        std::lock_guard<std::mutex> lock(nextMutex_);
        if (same) {
            entry.stamp = now;
            next_.entries[path] = entry;
        } else {
            keptFiles_.push_back(path);
        }
        return;
    }
    bool ok = site_.write(path, bytes, entry.stamp);
    std::lock_guard<std::mutex> lock(nextMutex_);
    if (!ok) {
        writeErrors_.push_back(path);
        return;
    }
    ++written_;
    next_.entries[path] = entry;
}

// The indexes: made one after the other, written side by side (a tree of many folders
// has thousands).
void TreeRun::writeIndexes() {
    std::vector<SiteSource> sources;
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i].readable) continue;
        sources.push_back({files_[i].path, files_[i].package});
        rows.push_back(std::move(rowsOfFile_[i]));
    }
    std::vector<std::pair<std::string, std::string>> made;
    buildIndexes(frame_, sources, table_, rows,
                 [&made](const std::string& path, const std::string& bytes) { made.emplace_back(path, bytes); });
    runTasks(
        made.size(), threads_,
        [&](std::size_t i) {
            putSiteFile(made[i].first, made[i].second);
            std::string().swap(made[i].second);
        },
        nullptr);
}

// What an earlier run wrote and this one did not is removed, unless it is no longer what
// was written (then it is someone else's now).
void TreeRun::removeStale() {
    std::vector<std::string> stale;
    for (const auto& [path, entry] : old_.entries)
        if (next_.entries.count(path) == 0) stale.push_back(path);
    std::sort(stale.begin(), stale.end());
    for (const std::string& path : stale) {
        std::string bytes;
        if (!site_.read(path, bytes) || contentHash(bytes) != old_.entries[path].bytes) continue;
        if (site_.remove(path)) ++removed_;
    }
    // And what a killed run left of its temporary files beside the files of the site.
    std::vector<std::string> ours;
    ours.reserve(next_.entries.size());
    for (const auto& [path, entry] : next_.entries) ours.push_back(path);
    site_.removeLeftovers(ours);
}

void TreeRun::finish() {
    std::sort(writeErrors_.begin(), writeErrors_.end());
    for (const std::string& path : writeErrors_) fail("Error in writing ", site_.displayName(path));
    std::sort(keptFiles_.begin(), keptFiles_.end());
    for (const std::string& path : keptFiles_)
        fail("Not written over, a file -tree did not write: ", site_.displayName(path));
    // A run that did not do everything makes no claim that the site is up to date (a page
    // it could not write is in no list): the next run looks at every file again.
    if (status_ != kExitOk) next_.settings = 0;
    std::string text = formatManifest(next_);
    std::string before;
    FileStamp ignored;
    if ((!site_.read(kManifestName, before) || before != text) && !site_.write(kManifestName, text, ignored))
        fail("Error in writing ", site_.displayName(kManifestName));
}

int TreeRun::run(const fs::path& sourceCanon, unsigned long outDev, unsigned long outIno) {
    auto started = std::chrono::steady_clock::now();
    {
        std::string text;
        if (site_.read(kManifestName, text)) parseManifest(text, old_);
    }
    frame_ = buildPageFrame(rootLabelOf(sourceCanon));
    HashBuilder settings;
    settings.add(kSiteRevision);
    settings.add(frame_.hash);
    {
        // The program itself: another build may write other bytes for the same source.
        std::string program;
        if (readWhole("/proc/self/exe", program)) settings.add(contentHash(program));
    }
    settings_ = settings.value();

    walk(outDev, outIno);
    std::uint64_t types = old_.types;
    if (status_ != kExitOk || !unchanged()) {
        next_ = Manifest();
        links_ = 0;
        summarize();
        mergeTable();
        // Whole, before the links strip it to what the pages need.
        putSiteFile(kTableName, formatDeclarationTable(table_));
        // What each stage's threads freed goes back to the system before the next one.
        ::malloc_trim(0);
        link();
        ::malloc_trim(0);
        renderPages();
        ::malloc_trim(0);
        writeIndexes();
        removeStale();
        types = table_.rows.size();
    }
    next_.settings = settings_;
    next_.types = types;
    finish();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char timeText[32];
    std::snprintf(timeText, sizeof timeText, "%.2f s", seconds);
    say(std::to_string(files_.size()) + " files, " + std::to_string(types) + " types, " + std::to_string(links_) +
        " links; " + std::to_string(written_) + " written, " + std::to_string(removed_) + " removed; " + timeText);
    return status_;
}

}  // namespace

int checkTreeOperands(const char* srcdir, const char* outdir) {
    if (srcdir == nullptr || outdir == nullptr || *srcdir == '\0' || *outdir == '\0' || std::strcmp(srcdir, "-") == 0 ||
        std::strcmp(outdir, "-") == 0)
        return usageError("-tree needs a source folder and an output folder: quillmark SRCDIR OUTDIR -tree", nullptr);
    struct stat st;
    if (::stat(srcdir, &st) != 0 || !S_ISDIR(st.st_mode))
        return usageError("the source folder is not a directory:", srcdir);
    if (::stat(outdir, &st) == 0 && !S_ISDIR(st.st_mode))
        return usageError("the output folder is not a directory:", outdir);
    std::error_code error;
    fs::path sourceCanon = fs::canonical(srcdir, error);
    fs::path outCanon = fs::weakly_canonical(outdir, error);
    if (!error && isInside(sourceCanon, outCanon))
        return usageError("the output folder must not be the source folder or hold it:", outdir);
    return kExitOk;
}

int runTree(const char* srcdir, const char* outdir) {
    int status = checkTreeOperands(srcdir, outdir);
    if (status != kExitOk) return status;
    // Buffers of a megabyte or more (pages, sources, summaries of large files) come from
    // the system and go back to it when freed, instead of staying with the thread that
    // freed them; the heap is given back when 8 MB at its top are free.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
    std::error_code error;
    fs::path sourceCanon = fs::canonical(srcdir, error);
    struct stat st;
    if (::stat(outdir, &st) != 0) {
        fs::create_directories(outdir, error);
        if (error || ::stat(outdir, &st) != 0 || !S_ISDIR(st.st_mode)) {
            message("Error in creating ");
            messageEchoLine(outdir);
            return kExitFileError;
        }
    }
    SiteFiles site(outdir);
    TreeRun run(srcdir, site);
    return run.run(sourceCanon, static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino));
}
