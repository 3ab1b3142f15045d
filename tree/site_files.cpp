/*
 * Turns site paths into names under the output folder and does the writing, reading, stamping and
 * removing there. Writes and removals first send the file's folder through `realFolder`, which
 * checks it part by part and remembers accepted parts in `folders_`, shared between threads under
 * `mutex_`. `remove` takes the folders it deletes out of that set again, so the set keeps matching
 * the disk for later writes. Failures come back as false rather than as exceptions.
 */
#include "tree/site_files.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tree/site_paths.h"

namespace {

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // The cast comes before the multiplication, so the product is 64-bit: 2 s and 5 ns give
    // 2000000005.
    s.timeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        // A call may take only part of the data, so the loop moves on by what was taken; an
        // interrupted call is simply repeated.
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string SiteFiles::full(std::string_view path) const {
    std::string name = outdir_;
    // "out" and "out/" both give "out/a.html" for "a.html".
    if (name.empty() || name.back() != '/') name += '/';
    name += path;
    return name;
}

std::string SiteFiles::displayName(std::string_view path) const { return full(path); }

bool SiteFiles::realFolder(std::string_view folder, bool create) {
    if (folder.empty()) return true;
    // Held for the whole walk, so threads of this run don't check and create the same folder at
    // once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (folders_.count(std::string(folder)) != 0) return true;
    // Part by part from OUTDIR: an existing part must be a real folder, a missing one is made.
    for (std::size_t end = 0; end != std::string_view::npos;) {
        // "a/b/c" gives "a", "a/b" and, once no slash is found, the whole "a/b/c". Parents
        // therefore exist before their children are made.
        end = folder.find('/', end + 1);
        std::string part(folder.substr(0, end));
        if (folders_.count(part) != 0) continue;
        std::string name = full(part);
        struct stat st;
        // `lstat` describes a link itself, so even a link to a folder fails the `S_ISDIR` test
        // below.
        if (::lstat(name.c_str(), &st) != 0) {
            // `EEXIST` means another process made the name in between; the second `lstat` decides
            // what it is.
            if (!create || errno != ENOENT || (::mkdir(name.c_str(), 0777) != 0 && errno != EEXIST)) return false;
            if (::lstat(name.c_str(), &st) != 0) return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        folders_.insert(part);
    }
    return true;
}

bool SiteFiles::write(const std::string& path, std::string_view bytes, FileStamp& stamp) {
    if (!realFolder(folderOf(path), true)) return false;
    std::string target = full(path);
    std::string_view name = lastPart(path);
    // "out/a/B.html" becomes "out/a/.B.html.123.tmp" in process 123. Staying in the same folder
    // keeps the rename within one file system. `removeLeftovers` parses this form, so the two must
    // change together.
    std::string temporary = target.substr(0, target.size() - name.size());
    temporary += '.';
    temporary += name;
    // The process's own name, so two runs into one folder never share a temporary file.
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    struct stat st;
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    // The descriptor is closed even after a failed write, and an error reported only at closing
    // also counts as failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        // `unlink` may overwrite errno, and the caller needs the first error.
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // Taken after the rename; if this fails the write still succeeds and `stamp` keeps its old
    // value.
    if (::lstat(target.c_str(), &st) == 0) stamp = stampOf(st);
    return true;
}

bool readRest(int fd, std::string& bytes) {
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

bool SiteFiles::stamp(const std::string& path, FileStamp& stamp) const {
    struct stat st;
    if (::lstat(full(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = stampOf(st);
    return true;
}

bool SiteFiles::read(const std::string& path, std::string& bytes) const {
    // `O_NONBLOCK` keeps the open from waiting on a named pipe, which the type check then rejects.
    int fd = ::open(full(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes.clear();
    ok = ok && readRest(fd, bytes);
    ::close(fd);
    return ok;
}

std::size_t SiteFiles::removeLeftovers(const std::vector<std::string>& paths) {
    // These sets hold views into `paths`, which must stay unchanged while they are used.
    std::set<std::string_view> names(paths.begin(), paths.end());
    std::set<std::string_view> folders;
    for (const std::string& path : paths) folders.insert(folderOf(path));
    const long self = static_cast<long>(::getpid());
    const std::time_t now = std::time(nullptr);
    std::size_t removed = 0;
    for (std::string_view folder : folders) {
        if (!realFolder(folder, false)) continue;
        std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
        DIR* dir = ::opendir(full(folder).c_str());
        if (dir == nullptr) continue;
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            const std::string_view tail = ".tmp";
            if (name.size() < 7 || name[0] != '.' || name.substr(name.size() - tail.size()) != tail) continue;
            std::string_view rest = name.substr(1, name.size() - 1 - tail.size());
            std::size_t dot = rest.rfind('.');
            // Accepts one to seven characters after the last dot. "B.html.123" has its dot at 6
            // and size 10, so three remain; the limit also keeps `pid` from overflowing.
            if (dot == std::string_view::npos || dot + 1 == rest.size() || dot + 8 < rest.size()) continue;
            long pid = 0;
            bool digits = true;
            for (char c : rest.substr(dot + 1)) {
                digits = digits && c >= '0' && c <= '9';
                pid = pid * 10 + (c - '0');
            }
            if (!digits || pid == self || names.count(prefix + std::string(rest.substr(0, dot))) == 0) continue;
            // Signal 0 sends nothing and only asks whether the process exists. Success, or any
            // error but `ESRCH`, leaves the file alone.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            std::string file = full(prefix + std::string(name));
            struct stat st;
            if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < 60) continue;
            if (::unlink(file.c_str()) == 0) ++removed;
        }
        ::closedir(dir);
    }
    return removed;
}

bool SiteFiles::remove(const std::string& path) {
    // A folder of the site replaced by a link since it was written leads out of OUTDIR:
    // what is there is not the site's to remove.
    if (!realFolder(folderOf(path), false)) return false;
    struct stat st;
    std::string name = full(path);
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(name.c_str()) != 0) return false;
    // For "a/b/C.html" this tries "a/b", then "a". `rmdir` refuses a folder that still holds
    // something, which ends the climb.
    for (std::string_view folder = folderOf(path); !folder.empty(); folder = folderOf(folder)) {
        if (::rmdir(full(folder).c_str()) != 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        // Without this, a later write would take the folder as present and fail to open its
        // temporary file.
        folders_.erase(std::string(folder));
    }
    return true;
}
