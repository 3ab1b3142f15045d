/*
 * Collects the Java sources below a folder by recursion. walkSources starts walkFolder at the top,
 * and each level appends to the one SourceWalk they share, carrying the real path for file access
 * beside the relative one for the result. The list is in order only after the final sort.
 */
#include "tree/source_walk.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Something must stand before the suffix: ".java" alone is refused, and so is "A.JAVA".
bool isJavaName(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, ".java") == 0; }

void walkFolder(const fs::path& folder, const std::string& relative, unsigned long skipDev, unsigned long skipIno,
                SourceWalk& walk) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        walk.unreadable.push_back(folder.native());
        return;
    }
    std::vector<std::pair<fs::path, std::string>> folders;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            walk.unreadable.push_back(folder.native());
            break;
        }
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().native();
        std::string path = relative.empty() ? name : relative + "/" + name;
        std::error_code statError;
        // Does not follow links, so a link to a folder is not taken for a directory here.
        fs::file_status own = entry.symlink_status(statError);
        if (statError) continue;
        if (fs::is_directory(own)) {
            struct stat st;
            // Device and inode identify the folder however its path is spelled. The starting
            // folder itself is not compared, only those found below it.
            if (::lstat(entry.path().c_str(), &st) == 0 && static_cast<unsigned long>(st.st_dev) == skipDev &&
                static_cast<unsigned long>(st.st_ino) == skipIno)
                continue;
            folders.emplace_back(entry.path(), path);
        } else if (isJavaName(name)) {
            // A link to a file is read through; a link to a folder is not followed. A link
            // that leads nowhere is a source that cannot be read: its read fails and names it.
            fs::file_status target = fs::is_symlink(own) ? entry.status(statError) : own;
            if (statError || fs::is_regular_file(target)) walk.files.push_back(path);
        }
    }
    for (const auto& [path, rel] : folders) walkFolder(path, rel, skipDev, skipIno, walk);
}

}  // namespace

SourceWalk walkSources(const std::string& srcdir, unsigned long skipDev, unsigned long skipIno) {
    SourceWalk walk;
    walkFolder(fs::path(srcdir), "", skipDev, skipIno, walk);
    // Directory order is unspecified. Bytewise, "a-b/X.java" comes before "a/X.java", as '-' is
    // 0x2D and '/' is 0x2F.
    std::sort(walk.files.begin(), walk.files.end());
    return walk;
}
