#include "tree/xref_stub.h"

#include <cctype>
#include <cstring>

FileSummary summarizeFile(const char* data, std::size_t size) {
    FileSummary summary;
    std::vector<std::pair<std::string, int>> outer;  // names and the depth of their body
    int depth = 0;
    std::uint32_t line = 1;
    std::string pendingKind;
    std::string last;
    std::string lastPrev;
    bool inPackage = false;
    for (std::size_t i = 0; i < size;) {
        char c = data[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < size && data[i + 1] == '/') {
            while (i < size && data[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < size && data[i + 1] == '*') {
            i += 2;
            while (i + 1 < size && !(data[i] == '*' && data[i + 1] == '/')) line += data[i++] == '\n';
            i += 2;
        } else if (c == '"' || c == '\'') {
            ++i;
            while (i < size && data[i] != c && data[i] != '\n') i += data[i] == '\\' ? 2 : 1;
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            std::size_t start = i;
            while (i < size && (std::isalnum(static_cast<unsigned char>(data[i])) || data[i] == '_' || data[i] == '$'))
                ++i;
            std::string word(data + start, i - start);
            if (inPackage) {
                summary.package += word;
            } else if (!pendingKind.empty()) {
                FileSummary::Type type;
                type.name = outer.empty() ? word : outer.back().first + "." + word;
                type.kind = pendingKind == "class"        ? TypeKind::classType
                            : pendingKind == "interface"  ? TypeKind::interfaceType
                            : pendingKind == "@interface" ? TypeKind::annotationType
                            : pendingKind == "enum"       ? TypeKind::enumType
                                                          : TypeKind::recordType;
                type.line = line;
                type.offset = start;
                summary.types.push_back(type);
                outer.emplace_back(type.name, depth + 1);
                pendingKind.clear();
            } else if (word == "package" && depth == 0 && summary.types.empty()) {
                inPackage = true;
            } else if ((word == "class" && last != ".") || word == "interface" || word == "enum" ||
                       (word == "record" && i < size)) {
                pendingKind = word == "interface" && last == "@" ? "@interface" : word;
            }
            lastPrev = last;
            last = word;
        } else {
            if (inPackage && c == '.') summary.package += '.';
            if (c == ';') inPackage = false;
            if (c == '{') ++depth;
            if (c == '}') {
                if (!outer.empty() && outer.back().second == depth) outer.pop_back();
                --depth;
            }
            if (!std::isspace(static_cast<unsigned char>(c))) last = std::string(1, c);
            ++i;
        }
    }
    return summary;
}

void addDeclarations(const FileSummary& summary, const std::string& file, DeclarationTable& table) {
    for (const FileSummary::Type& type : summary.types)
        table.rows.push_back({summary.package, type.name, type.kind, file, type.line});
}

std::string formatDeclarationTable(const DeclarationTable& table) {
    static const char* const kinds[] = {"class", "interface", "enum", "record", "annotation"};
    std::string text;
    for (const Declaration& row : table.rows) {
        text += row.package + "\t" + row.name + "\t" + kinds[static_cast<int>(row.kind)] + "\t" + row.file + "\t" +
                std::to_string(row.line) + "\n";
    }
    return text;
}
