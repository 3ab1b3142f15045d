#include "emit/modern_document.h"

#include "emit/document_frame.h"
#include "emit/emitter_set.h"
#include "emit/modern_html.h"
#include "emit/scheme_colours.h"
#include "support/settings.h"
#include "tags/tag_table.h"

namespace {

enum class Scheme { light, dark, print };

void writeSelector(const char* rest) {
    writePlain("pre.");
    writePlain(modernFragmentClass);
    writePlain(rest);
}

// The line a link points to, by the browser (:target) or by the range script.
void writeTargetSelector(const char* rest) {
    writeSelector(" a[id]:target::after, ");
    writeSelector(" a.");
    writePlain(modernRangeClass);
    writePlain("::after");
    writePlain(rest);
}

void writeColour(Rgb colour) {
    char text[8];
    formatRgb(colour, text);
    writePlain(text);
}

// One rule per styled kind that has a colour or an option; in the dark and the print
// scheme only the colours, and only where they differ from the light one.
void writeKindRules(Scheme scheme) {
    for (const KindInfo& kind : kKinds) {
        const TagEntry* entry = findTag(kind.name);
        if (entry == nullptr) continue;
        Rgb light{0, 0, 0};
        bool coloured = parseRgb(entry->colour, light);
        Rgb colour = scheme == Scheme::dark    ? darkCounterpart(light)
                     : scheme == Scheme::print ? printCounterpart(light)
                                               : light;
        bool changed = colour.r != light.r || colour.g != light.g || colour.b != light.b;
        if (scheme == Scheme::light ? !coloured && entry->options == 0 : !coloured || !changed) continue;
        const char selector[] = {' ', '.', kind.className, ' ', '{', '\0'};
        if (scheme != Scheme::light) writePlain("  ");
        writeSelector(selector);
        if (coloured) {
            writePlain(" color: ");
            writeColour(colour);
            writePlain(";");
        }
        if (scheme == Scheme::light) {
            if (entry->options & bold) writePlain(" font-weight: bold;");
            if (entry->options & italics) writePlain(" font-style: italic;");
            if (entry->options & underline) writePlain(" text-decoration: underline;");
        }
        writePlainLine(" }");
    }
}

}  // namespace

const char* const modernRangeClass = "qm-range";

void writeModernStylesheet() {
    writeSelector(" {");
    writeNewline();
    writePlain("  color: ");
    writePlain(kLightText);
    writePlain("; background: ");
    writePlain(kLightBackground);
    writePlainLine(";");
    // A stacking context of its own: the mark of a target line lies between the
    // background and the text.
    writePlainLine("  counter-reset: line; position: relative; z-index: 0;");
    writePlainLine("}");
    writeSelector(" a[id] { color: inherit; text-decoration: none; }");
    writeNewline();
    // The number is generated content: it is drawn, but it is not text of the page.
    writeSelector(" a[id]::before {");
    writeNewline();
    writePlainLine("  counter-increment: line; content: counter(line);");
    writePlainLine("  display: inline-block; min-width: 5ch; margin-right: 2ch; text-align: right;");
    writePlainLine("  color: #767676; font-weight: normal; font-style: normal; text-decoration: none;");
    writePlainLine("  user-select: none; -webkit-user-select: none;");
    writePlainLine("}");
    writeSelector(" a[id]:hover::before { color: #000000; text-decoration: underline; }");
    writeNewline();
    writeTargetSelector(" {");
    writeNewline();
    writePlainLine("  content: \"\"; position: absolute; left: 0; right: 0; height: 1lh;");
    writePlainLine("  background: #FFF0A0; z-index: -1; pointer-events: none;");
    writePlainLine("}");
    writeKindRules(Scheme::light);

    // Print stays light, whatever the screen's scheme.
    writePlainLine("@media screen and (prefers-color-scheme: dark) {");
    writePlain("  ");
    writeSelector(" { color: ");
    writePlain(kDarkText);
    writePlain("; background: ");
    writePlain(kDarkBackground);
    writePlainLine("; }");
    writePlain("  ");
    writeSelector(" a[id]::before { color: #8C8C8C; }");
    writeNewline();
    writePlain("  ");
    writeSelector(" a[id]:hover::before { color: #FFFFFF; }");
    writeNewline();
    writePlain("  ");
    writeTargetSelector(" { background: #2A2818; }");
    writeNewline();
    writeKindRules(Scheme::dark);
    writePlainLine("}");

    // On paper long lines wrap, and their continuation stays clear of the numbers,
    // which hang in the margin.
    writePlainLine("@media print {");
    writePlain("  ");
    writeSelector(" { background: #FFFFFF; white-space: pre-wrap; padding-left: 7ch; }");
    writeNewline();
    writePlain("  ");
    writeSelector(" a[id]::before { margin-left: -7ch; color: #595959; }");
    writeNewline();
    writePlain("  ");
    writeTargetSelector(" { display: none; }");
    writeNewline();
    writeKindRules(Scheme::print);
    writePlainLine("}");
}

void writeModernDocumentHead() {
    writePlainLine("<!DOCTYPE html>");
    writePlainLine("<html>");
    writePlainLine("<head>");
    writePlain("<meta charset=\"");
    writePlain(documentCharset != nullptr ? documentCharset : "utf-8");
    writePlainLine("\">");
    writePlainLine("<meta name=viewport content=\"width=device-width\">");
    // The page around the code follows the reader's scheme too.
    writePlainLine("<meta name=\"color-scheme\" content=\"light dark\">");
    writePlain("<meta name=\"generator\" content=\"");
    writePlain(versionText);
    writePlain(" ");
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
    // Line ranges (#L12-L20, or #P-L12-L20 with an id prefix): the lines are marked and
    // the first is scrolled to; a shift-click on a number makes the range from the line
    // the address names to that one. Without the script a page lacks only this.
    writePlainLine("<script>");
    writePlainLine("(function () {");
    writePlain("  var marked = [], clicked = false, range = \"");
    writePlain(modernRangeClass);
    writePlain("\", numbers = \"pre.");
    writePlain(modernFragmentClass);
    writePlainLine(" a[id]\";");
    writePlainLine("  var ranged = /^#(.*L)(\\d+)-L(\\d+)$/, line = /^(.*L)(\\d+)$/;");
    writePlainLine("  function mark() {");
    writePlainLine("    marked.forEach(function (a) { a.classList.remove(range); });");
    writePlainLine("    marked = [];");
    writePlainLine("    var m = !document.getElementById(location.hash.slice(1)) && ranged.exec(location.hash);");
    writePlainLine("    if (m) {");
    writePlainLine("      var low = Math.min(+m[2], +m[3]), high = Math.max(+m[2], +m[3]);");
    writePlainLine("      for (var n = low, a; n <= high && (a = document.getElementById(m[1] + n)); ++n) {");
    writePlainLine("        a.classList.add(range);");
    writePlainLine("        marked.push(a);");
    writePlainLine("      }");
    writePlainLine("      if (marked.length && !clicked) marked[0].scrollIntoView();");
    writePlainLine("    }");
    writePlainLine("    clicked = false;");
    writePlainLine("  }");
    writePlainLine("  document.addEventListener(\"click\", function (e) {");
    writePlainLine("    var a = e.shiftKey && e.target.closest && e.target.closest(numbers);");
    writePlainLine("    var to = a && line.exec(a.id);");
    writePlainLine("    if (!to) return;");
    writePlainLine("    e.preventDefault();");
    writePlainLine("    var target = document.getElementById(location.hash.slice(1)), hash = \"#\" + a.id;");
    writePlainLine("    var from = target ? line.exec(target.id) : ranged.exec(location.hash);");
    writePlainLine("    if (from && from[1] === to[1]) {");
    writePlainLine("      var low = Math.min(+from[2], +to[2]), high = Math.max(+from[2], +to[2]);");
    writePlainLine("      hash = \"#\" + to[1] + low + \"-L\" + high;");
    writePlainLine("    }");
    writePlainLine("    if (hash === location.hash) return;");
    writePlainLine("    clicked = true;");
    writePlainLine("    location.hash = hash;");
    writePlainLine("  });");
    writePlainLine("  addEventListener(\"hashchange\", mark);");
    writePlainLine("  mark();");
    writePlainLine("})();");
    writePlainLine("</script>");
    writePlainLine("</body>");
    writePlainLine("</html>");
}
