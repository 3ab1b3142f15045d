#include "emit/modern_document.h"

#include "emit/document_frame.h"
#include "emit/emitter_set.h"
#include "emit/modern_html.h"
#include "support/settings.h"
#include "tags/tag_table.h"

namespace {

void writeSelector(const char* rest) {
    writePlain("pre.");
    writePlain(modernFragmentClass);
    writePlain(rest);
}

}  // namespace

void writeModernStylesheet() {
    writeSelector(" {");
    writeNewline();
    writePlainLine("  color: #000000; background: #FFFFFF;");
    writePlainLine("  counter-reset: line;");
    writePlainLine("}");
    // The number is generated content: it is drawn, but it is not text of the page.
    writeSelector(" a[id]::before {");
    writeNewline();
    writePlainLine("  counter-increment: line; content: counter(line);");
    writePlainLine("  display: inline-block; min-width: 5ch; margin-right: 2ch; text-align: right;");
    writePlainLine("  color: #999999; font-weight: normal; font-style: normal;");
    writePlainLine("  user-select: none; -webkit-user-select: none;");
    writePlainLine("}");
    for (const KindInfo& kind : kKinds) {
        const TagEntry* entry = findTag(kind.name);
        if (entry == nullptr || (entry->colour == nullptr && entry->options == 0)) continue;
        const char selector[] = {' ', '.', kind.className, ' ', '{', '\0'};
        writeSelector(selector);
        if (entry->colour != nullptr) {
            writePlain(" color: ");
            writePlain(entry->colour);
            writePlain(";");
        }
        if (entry->options & bold) writePlain(" font-weight: bold;");
        if (entry->options & italics) writePlain(" font-style: italic;");
        if (entry->options & underline) writePlain(" text-decoration: underline;");
        writePlainLine(" }");
    }
}

void writeModernDocumentHead() {
    writePlainLine("<!DOCTYPE html>");
    writePlainLine("<html>");
    writePlainLine("<head>");
    writePlain("<meta charset=\"");
    writePlain(documentCharset != nullptr ? documentCharset : "utf-8");
    writePlainLine("\">");
    writePlain("<meta name=\"generator\" content=\"");
    writePlain(versionText);
    writePlain(creditText);
    writePlainLine("\">");
    writePlain("<title>");
    writeModernText(documentTitle());
    writePlainLine("</title>");
    writePlainLine("<style>");
    writeModernStylesheet();
    writePlainLine("</style>");
    writePlainLine("</head>");
    writePlainLine("<body>");
}

void writeModernDocumentFoot() {
    writePlainLine("</body>");
    writePlainLine("</html>");
}
