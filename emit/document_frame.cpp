/*
 * Writes the HTML that surrounds the converted fragment in a complete document. The head leaves
 * html and body open and the foot closes them, so the two belong in one run, around the fragment.
 * The input name and the charset are read when the head is written and must be set by then.
 */
#include "emit/document_frame.h"

#include <cstring>

#include "emit/emitter_set.h"
#include "support/settings.h"

const char* const versionText = "quillmark v. " QUILLMARK_VERSION;
const char* const creditText = "\nby " QUILLMARK_AUTHOR ", " QUILLMARK_CONTACT;

const char* documentTitle() { return inputFileName != nullptr ? inputFileName : "Java source file"; }

namespace {

// A file name is outside input: markup characters in it must not become markup.
void writeEscapedTitle(const char* name) {
    // Start of the text not yet written: for "a&b" the loop writes "a" and the entity, and the
    // call after it writes "b".
    const char* run = name;
    for (const char* p = name; *p != '\0'; ++p) {
        const char* entity = *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : nullptr;
        if (entity == nullptr) continue;
        writePlain(Text(run, static_cast<std::size_t>(p - run)));
        writePlain(entity);
        run = p + 1;
    }
    writePlain(run);
}

}  // namespace

void writeDocumentHead() {
    writePlainLine("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">");
    writePlainLine("<html>");
    writePlainLine("<head>");
    writePlainLine("<meta http-equiv=\"Content-Type\"");
    writePlain("content=\"text/html; charset=");
    // The -charset option admits only letters, digits and "-_.:+", so its name cannot close the
    // attribute.
    writePlain(documentCharset != nullptr ? documentCharset : "iso-8859-1");
    writePlainLine("\">");
    writePlain("<meta name=\"GENERATOR\" content=\"");
    writePlain(versionText);
    writePlain(creditText);
    writePlainLine("\">");
    writePlain("<title>");
    writeEscapedTitle(documentTitle());
    writePlainLine("</title>");
    writePlainLine("</head>");
    writePlainLine("<body bgcolor=\"#FFFFFF\" text=\"#000000\" link=\"#0000EE\"");
    writePlainLine("vlink=\"#551A8B\" alink=\"#FF0000\">");
}

void writeDocumentFoot() {
    writePlainLine("</body>");
    writePlainLine("</html>");
}
