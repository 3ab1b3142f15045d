/*
 * Builds the pages for finding one's way through the site: the top index, a page per package, an
 * index per folder, and the script list that the top index filters. `buildIndexes` first groups
 * the sources by folder and by package, keeping positions in `sources` rather than copies, then
 * assembles each page as one string and hands it to `emit`. The small helpers above it append to
 * that string, and take the path of the page being built because links are relative to it.
 */
#include "tree/site_indexes.h"

#include <algorithm>
#include <map>
#include <set>

#include "tree/site_paths.h"

namespace {

// Emitted at the top of the site, beside the index.html that loads it by this bare name.
const char kFilterList[] = "quillmark-filter.js";

// Narrows the listing to the types and files whose name holds what is typed.
const char kFilterScript[] =
    "<script>\n"
    "(function () {\n"
    "  var list = window.quillmarkSiteList, box = document.getElementById('qm-filter');\n"
    "  if (!list || !box) return;\n"
    "  var found = document.getElementById('qm-found'), listing = document.getElementById('qm-listing');\n"
    "  box.closest('p').hidden = false;\n"
    "  box.addEventListener('input', function () {\n"
    "    var typed = box.value.trim().toLowerCase();\n"
    "    found.textContent = '';\n"
    "    found.hidden = !typed;\n"
    "    listing.hidden = !!typed;\n"
    "    if (!typed) return;\n"
    "    for (var i = 0, shown = 0; i < list.length && shown < 500; i++) {\n"
    "      var e = list[i];\n"
    "      if (e[0].toLowerCase().indexOf(typed) < 0) continue;\n"
    "      var li = document.createElement('li'), kind = document.createElement('span'), a = "
    "document.createElement('a');\n"
    "      kind.className = 'kind';\n"
    "      kind.textContent = e[1];\n"
    "      a.href = e[2];\n"
    "      a.textContent = e[0];\n"
    "      li.append(kind, ' ', a);\n"
    "      found.append(li);\n"
    "      shown++;\n"
    "    }\n"
    "  });\n"
    "})();\n"
    "</script>\n";

// Leaves the body open: the caller appends its content and then `kFoot`. The title is escaped
// here, so pass it as plain text.
std::string head(const std::string& title) {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(page, title);
    page += "</title>\n";
    page += kSiteStyle;
    page += "</head>\n<body class=\"qm-site\">\n";
    return page;
}

const char kFoot[] = "</body>\n</html>\n";

// Package "a.b" and name "C" give "a.b.C"; in the unnamed package it is just "C", without a
// leading dot.
std::string qualified(const Declaration& row) { return row.package.empty() ? row.name : row.package + "." + row.name; }

void typeItem(std::string& out, const std::string& from, const Declaration& row, const std::string& label) {
    out += "<li><span class=\"kind\">";
    out += kindWord(row.kind);
    out += "</span> <a href=\"";
    out += relativeUrl(from, row.file + ".html");
    out += "#L" + std::to_string(row.line) + "\">";
    appendEscaped(out, label);
    out += "</a></li>\n";
}

// `target` is a site path, not a URL; `relativeUrl` does the conversion. The label is escaped
// here.
void link(std::string& out, const std::string& from, const std::string& target, std::string_view label) {
    out += "<a href=\"";
    out += relativeUrl(from, target);
    out += "\">";
    appendEscaped(out, label);
    out += "</a>";
}

std::string folderIndexPath(std::string_view folder) {
    return folder.empty() ? std::string("index.html") : std::string(folder) + "/index.html";
}

// What a folder holds: its sub-folders and its source files.
struct Folder {
    // Full paths such as "a/b", not last parts. Being a set, it lists a sub-folder once however
    // many sources lie below it, and in sorted order.
    std::set<std::string> folders;
    std::vector<std::size_t> sources;
};

// Sub-folders come first, shown by their last part and a slash, then the files in the order of
// `sources`. `page` must be the page that will hold the list, or the links miss.
void folderListing(std::string& out, const std::string& page, const Folder& folder,
                   const std::vector<SiteSource>& sources) {
    out += "<ul>\n";
    for (const std::string& sub : folder.folders) {
        out += "<li>";
        std::string label(lastPart(sub));
        label += '/';
        link(out, page, folderIndexPath(sub), label);
        out += "</li>\n";
    }
    for (std::size_t i : folder.sources) {
        out += "<li>";
        link(out, page, sources[i].path + ".html", lastPart(sources[i].path));
        out += "</li>\n";
    }
    out += "</ul>\n";
}

}  // namespace

std::string packagePagePath(const std::string& package) {
    // "unnamed-package" cannot be the name of a package. A source folder may be called
    // "packages" too, and hold index.html and pages named FILE.java.html: a package named
    // "index", or whose last part is "java", would take one of those names, so it gets a
    // keyword no package name can hold.
    std::string name = package.empty() ? std::string("unnamed-package") : package;
    // The dot is part of the test: "com.java" becomes "packages/com.java.package.html", while
    // "myjava" and plain "java" keep their names.
    const std::string java = ".java";
    if (name == "index" ||
        (name.size() > java.size() && name.compare(name.size() - java.size(), java.size(), java) == 0))
        name += ".package";
    return "packages/" + name + ".html";
}

// `rowsOfSource` runs parallel to `sources`: entry i holds the positions in `table.rows` of what
// file i declares, so it needs an entry for each source.
void buildIndexes(const PageFrame& frame, const std::vector<SiteSource>& sources, const DeclarationTable& table,
                  const std::vector<std::vector<std::uint32_t>>& rowsOfSource, const SiteFileSink& emit) {
    // Folders: every folder above a page, the top one included.
    std::map<std::string, Folder> folders;
    // Makes the top folder exist even when there are no sources.
    folders[""];
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::string folder(folderOf(sources[i].path));
        folders[folder].sources.push_back(i);
        // "a/b/C.java" is put into "a/b", then "a/b" is listed in "a", and "a" in the top folder,
        // whose empty name ends the loop. Folders holding only other folders get their index this
        // way.
        while (!folder.empty()) {
            std::string above(folderOf(folder));
            folders[above].folders.insert(folder);
            folder = above;
        }
    }

    // Packages: from the files' declarations, with their sources in path order.
    std::map<std::string, std::vector<std::size_t>> packages;
    // The unnamed package has the empty key, so it sorts first.
    for (std::size_t i = 0; i < sources.size(); ++i) packages[sources[i].package].push_back(i);

    // The filter's list: every type visible outside its file, then every file.
    std::string list = "window.quillmarkSiteList = [\n";
    for (const Declaration& row : table.rows) {
        if (row.local) continue;
        list += '[';
        appendJsonString(list, qualified(row));
        list += ",\"";
        list += kindWord(row.kind);
        list += "\",";
        // The URL is written from the top of the site, not from a given page, because the top
        // index is what loads the list. Each entry is name, kind, URL, the order in which the
        // filter script reads e[0], e[1] and e[2].
        appendJsonString(list, urlOfPath(row.file + ".html") + "#L" + std::to_string(row.line));
        // JavaScript allows the comma after the last entry, so it needs no special case.
        list += "],\n";
    }
    // The script stops after 500 matches in list order, so with files last, matching types are
    // shown ahead of them.
    for (const SiteSource& source : sources) {
        list += '[';
        appendJsonString(list, source.path);
        list += ",\"file\",";
        appendJsonString(list, urlOfPath(source.path + ".html"));
        list += "],\n";
    }
    list += "];\n";
    emit(kFilterList, list);

    // The top index.
    {
        const std::string page = "index.html";
        std::string out = head(frame.rootLabel);
        out += breadcrumbs(frame, page, "");
        out += "<h1>";
        appendEscaped(out, frame.rootLabel);
        out += "</h1>\n";
        // Stays hidden until the script runs, so a browser without scripting shows no dead box.
        // The script finds these elements by id and unhides the enclosing paragraph, so ids and
        // nesting must match it.
        out +=
            "<p hidden><label>Filter types and files: <input type=\"search\" id=\"qm-filter\" "
            "autocomplete=\"off\"></label></p>\n";
        out += "<ul id=\"qm-found\" hidden></ul>\n";
        // Everything inside this element is hidden while something is typed, and the list of
        // matches above takes its place.
        out += "<div id=\"qm-listing\">\n<h2>Packages</h2>\n<ul>\n";
        for (const auto& [package, members] : packages) {
            out += "<li>";
            link(out, page, packagePagePath(package), package.empty() ? "(unnamed package)" : package);
            std::vector<std::uint32_t> rows;
            for (std::size_t i : members)
                for (std::uint32_t r : rowsOfSource[i])
                    if (!table.rows[r].local) rows.push_back(r);
            // The rows were gathered file by file; sorting their positions brings the package's
            // types back into table order.
            std::sort(rows.begin(), rows.end());
            // A package with only local declarations, or none, gets no empty inner list.
            if (!rows.empty()) {
                out += "\n<ul>\n";
                for (std::uint32_t r : rows) typeItem(out, page, table.rows[r], table.rows[r].name);
                out += "</ul>\n";
            }
            out += "</li>\n";
        }
        out += "</ul>\n<h2>Folders and files</h2>\n";
        folderListing(out, page, folders[""], sources);
        // The list must load before the filter script, which returns at once if it is missing.
        // Both come after the elements, since the script looks those up as soon as it runs.
        out += "</div>\n<script src=\"";
        out += kFilterList;
        out += "\"></script>\n";
        out += kFilterScript;
        out += kFoot;
        emit(page, out);
    }

    // A page per package.
    for (const auto& [package, members] : packages) {
        const std::string page = packagePagePath(package);
        std::string title = package.empty() ? "(unnamed package)" : "package " + package;
        std::string out = head(title);
        out += "<nav class=\"qm-path\">";
        link(out, page, "index.html", frame.rootLabel);
        out += " / <b>";
        appendEscaped(out, title);
        out += "</b></nav>\n<h1>";
        appendEscaped(out, title);
        out += "</h1>\n<ul>\n";
        for (std::size_t i : members) {
            out += "<li>";
            link(out, page, sources[i].path + ".html", sources[i].path);
            bool any = false;
            // Here types stay under the file that declares them, unlike on the top index, where a
            // package's files are merged.
            for (std::uint32_t r : rowsOfSource[i]) {
                if (table.rows[r].local) continue;
                // Opened at the first type that is not local, so the closing tag below depends on
                // `any`.
                if (!any) out += "\n<ul>\n";
                any = true;
                typeItem(out, page, table.rows[r], table.rows[r].name);
            }
            if (any) out += "</ul>\n";
            out += "</li>\n";
        }
        out += "</ul>\n";
        out += kFoot;
        emit(page, out);
    }

    // An index per folder below the top.
    for (const auto& [name, folder] : folders) {
        // The empty name also maps to "index.html", so without this skip a plain folder listing
        // would be emitted over the top index.
        if (name.empty()) continue;
        const std::string page = folderIndexPath(name);
        std::string out = head(name);
        out += breadcrumbs(frame, page, name);
        out += "<h1>";
        appendEscaped(out, name);
        out += "</h1>\n";
        folderListing(out, page, folder, sources);
        out += kFoot;
        emit(page, out);
    }
}
