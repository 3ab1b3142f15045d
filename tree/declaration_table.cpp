/*
 * Turns file summaries into table rows, orders them, and writes and reads the table as lines of
 * tab-separated columns. Rows are added file by file and sorted once at the end, so the text does
 * not depend on the order in which the files came. The writer escapes what would break a line or
 * column, and the reader splits first and unescapes after, so the two have to change together. The
 * reader gives up at the first line that does not fit.
 */
#include "tree/declaration_table.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// Compared as a whole when a table is read, so a change of the columns needs a new number here to
// have older texts refused.
const char kVersionLine[] = "quillmark-declarations\t1";

bool kindOfWord(const std::string& word, TypeKind& kind) {
    static const TypeKind kinds[] = {TypeKind::classType, TypeKind::interfaceType, TypeKind::enumType,
                                     TypeKind::recordType, TypeKind::annotationType};
    for (TypeKind k : kinds)
        if (word == kindWord(k)) {
            kind = k;
            return true;
        }
    return false;
}

// A blank is left as it is, although joinInto separates list items with one: an item of a list
// must therefore hold no blank.
void escapeInto(const std::string& s, std::string& out) {
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the column is malformed.
        if (++i == s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

void joinInto(const std::vector<std::string>& items, std::string& out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ' ';
        escapeInto(items[i], out);
    }
}

// Runs of blanks give no empty items, and an empty column gives an empty list.
std::vector<std::string> splitBlanks(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find(' ', i);
        if (j == std::string::npos) j = s.size();
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Empty columns are kept, unlike in splitBlanks: "a\t\tb" gives three, the middle one empty.
// Column numbers thus stay fixed, and there is at least one column even for an empty line.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (true) {
        std::size_t j = line.find('\t', i);
        out.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

// Ten digits are as many as 4294967295 has. Lines count from 1, so 0 is refused, and `line` is set
// only on success.
bool parseLine(const std::string& s, std::uint32_t& line) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
    if (v == 0 || v > 0xFFFFFFFFul) return false;
    line = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

void addDeclarations(const FileSummary& summary, const std::string& file, DeclarationTable& table) {
    // A module file adds neither rows nor a file context.
    if (summary.module) return;
    for (std::size_t j = 0; j < summary.types.size(); ++j) {
        const TypeDeclaration& t = summary.types[j];
        // An anonymous type has no name that another file could write. Skipping it means that row
        // numbers do not follow the indices of summary.types.
        if (t.anonymous) continue;
        Declaration d;
        d.package = summary.package;
        d.name = summary.qualifiedName(j);
        d.kind = t.kind;
        d.file = file;
        d.line = t.line;
        d.local = t.local;
        d.access = t.access;
        d.isStatic = t.isStatic;
        for (std::uint32_t c : t.supertypes) {
            const NameChain& chain = summary.chains[c];
            std::string written;
            for (std::uint32_t p = 0; p < chain.partCount; ++p) {
                if (p) written += '.';
                written += summary.parts[chain.firstPart + p].name;
            }
            d.supertypes.push_back(written);
        }
        // A file read in part, or a supertype the reader could not name, may hide fields:
        // "?" stands for a supertype of another library.
        if (summary.incomplete || t.opaqueSupertype) d.supertypes.push_back("?");
        // Names the reader put into the body's own scope, such as a lambda's parameter in a field
        // initializer, are added to the fields unless already there.
        d.fields = t.fields;
        for (const std::string& v : summary.scopes[t.body].variables)
            if (std::find(d.fields.begin(), d.fields.end(), v) == d.fields.end()) d.fields.push_back(v);
        table.rows.push_back(std::move(d));
    }
    table.files.push_back(FileContext{file, summary.package, summary.imports});
}

void sortDeclarationTable(DeclarationTable& table) {
    // Rows equal in all four keys keep the order in which they were added.
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const Declaration& a, const Declaration& b) {
        return std::tie(a.package, a.name, a.file, a.line) < std::tie(b.package, b.name, b.file, b.line);
    });
    std::stable_sort(table.files.begin(), table.files.end(),
                     [](const FileContext& a, const FileContext& b) { return a.file < b.file; });
}

std::string formatDeclarationTable(const DeclarationTable& table) {
    std::string out = kVersionLine;
    out += '\n';
    for (const Declaration& d : table.rows) {
        out += "type\t";
        escapeInto(d.package, out);
        out += '\t';
        escapeInto(d.name, out);
        out += '\t';
        out += kindWord(d.kind);
        out += '\t';
        escapeInto(d.file, out);
        out += '\t';
        out += std::to_string(d.line);
        out += '\t';
        std::string flags;
        if (d.local) flags += 'l';
        if (d.isStatic) flags += 's';
        if (d.access == Access::publicAccess) flags += 'u';
        if (d.access == Access::protectedAccess) flags += 'o';
        if (d.access == Access::privateAccess) flags += 'p';
        // Package access has no letter, so a column without letters is written as "-"; a public
        // static type gives "su".
        out += flags.empty() ? "-" : flags;
        out += '\t';
        joinInto(d.supertypes, out);
        out += '\t';
        joinInto(d.fields, out);
        out += '\n';
    }
    for (const FileContext& f : table.files) {
        out += "file\t";
        escapeInto(f.file, out);
        out += '\t';
        escapeInto(f.package, out);
        out += '\t';
        for (std::size_t i = 0; i < f.imports.size(); ++i) {
            const Import& im = f.imports[i];
            if (i) out += ' ';
            // The prefix and the ".*" are added outside the escaped name, as in "static:a.B.*";
            // the reader strips both again.
            if (im.isStatic) out += "static:";
            escapeInto(im.name, out);
            if (im.onDemand) out += ".*";
        }
        out += '\n';
    }
    return out;
}

bool parseDeclarationTable(const std::string& text, DeclarationTable& out) {
    // Filled apart from `out` and moved there at the end, which is what keeps `out` unchanged on
    // failure.
    DeclarationTable table;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;  // every line ends with a line feed
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kVersionLine) return false;
            first = false;
            continue;
        }
        std::vector<std::string> f = splitTabs(line);
        // Unescaping has to wait until the line is split, since a column may then hold real tabs.
        // The raw text is moved out first because unescape clears its target.
        for (std::string& field : f) {
            std::string raw = std::move(field);
            if (!unescape(raw, field)) return false;
        }
        if (f[0] == "type" && f.size() == 9) {
            Declaration d;
            d.package = f[1];
            d.name = f[2];
            if (d.name.empty() || !kindOfWord(f[3], d.kind) || !parseLine(f[5], d.line)) return false;
            d.file = f[4];
            if (f[6] != "-") {
                for (char c : f[6]) {
                    switch (c) {
                        case 'l': d.local = true; break;
                        case 's': d.isStatic = true; break;
                        case 'u': d.access = Access::publicAccess; break;
                        case 'o': d.access = Access::protectedAccess; break;
                        case 'p': d.access = Access::privateAccess; break;
                        default: return false;
                    }
                }
            }
            d.supertypes = splitBlanks(f[7]);
            d.fields = splitBlanks(f[8]);
            table.rows.push_back(std::move(d));
        } else if (f[0] == "file" && f.size() == 4) {
            FileContext c{f[1], f[2], {}};
            for (std::string item : splitBlanks(f[3])) {
                Import im;
                if (item.compare(0, 7, "static:") == 0) {
                    im.isStatic = true;
                    item.erase(0, 7);
                }
                // The length test makes sure that something is left as the name once ".*" is cut
                // off.
                if (item.size() > 2 && item.compare(item.size() - 2, 2, ".*") == 0) {
                    im.onDemand = true;
                    item.erase(item.size() - 2);
                }
                if (item.empty()) return false;
                im.name = item;
                c.imports.push_back(std::move(im));
            }
            table.files.push_back(std::move(c));
        } else {
            return false;
        }
    }
    // Still set when the text was empty: without a version line it is no table.
    if (first) return false;
    out = std::move(table);
    return true;
}
