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

// One rule per styled kind that has a colour or an option, or whose element the browser
// sets in bold or italics without being asked (those are set back unless the tags ask
// for them); in the dark and the print scheme only the colours, and only where they
// differ from the light one.
void writeKindRules(Scheme scheme) {
    for (const KindInfo& kind : kKinds) {
        const TagEntry* entry = findTag(kind.name);
        Rgb light{0, 0, 0};
        bool coloured = entry != nullptr && parseRgb(entry->colour, light);
        int options = entry != nullptr ? entry->options : 0;
        Rgb colour = scheme == Scheme::dark    ? darkCounterpart(light)
                     : scheme == Scheme::print ? printCounterpart(light)
                                               : light;
        bool changed = colour.r != light.r || colour.g != light.g || colour.b != light.b;
        bool unbold = modernElementIsBold(kind) && !(options & bold);
        bool upright = modernElementIsItalic(kind) && !(options & italics);
        if (scheme == Scheme::light ? !coloured && options == 0 && !unbold && !upright : !coloured || !changed)
            continue;
        if (scheme != Scheme::light) writePlain("  ");
        writeSelector((" " + modernKindSelector(kind) + " {").c_str());
        if (coloured) {
            writePlain(" color: ");
            writeColour(colour);
            writePlain(";");
        }
        if (scheme == Scheme::light) {
            if (options & bold) writePlain(" font-weight: bold;");
            if (unbold) writePlain(" font-weight: normal;");
            if (options & italics) writePlain(" font-style: italic;");
            if (upright) writePlain(" font-style: normal;");
            if (options & underline) writePlain(" text-decoration: underline;");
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
    writePlainLine("  var marked = [], clicked = false, ranged = /^#(.*L)(\\d+)-L(\\d+)$/, line = /^(.*L)(\\d+)$/;");
    writePlainLine("  function byId(id) { return document.getElementById(id); }");
    writePlainLine("  function mark() {");
    writePlain("    marked.forEach(function (a) { a.classList.remove(\"");
    writePlain(modernRangeClass);
    writePlainLine("\"); });");
    writePlainLine("    var m = !byId(location.hash.slice(1)) && ranged.exec(location.hash);");
    writePlainLine("    marked = [];");
    writePlainLine(
        "    for (var n = m && Math.min(m[2], m[3]), a; m && n <= Math.max(m[2], m[3]) && (a = byId(m[1] + n)); ++n)");
    writePlain("      marked.push(a), a.classList.add(\"");
    writePlain(modernRangeClass);
    writePlainLine("\");");
    writePlainLine("    if (marked[0] && !clicked) marked[0].scrollIntoView();");
    writePlainLine("    clicked = false;");
    writePlainLine("  }");
    writePlainLine("  document.addEventListener(\"click\", function (e) {");
    writePlain("    var a = e.shiftKey && e.target.closest && e.target.closest(\"pre.");
    writePlain(modernFragmentClass);
    writePlainLine(" a[id]\"), to = a && line.exec(a.id);");
    writePlainLine("    if (!to) return;");
    writePlainLine("    e.preventDefault();");
    writePlainLine(
        "    var target = byId(location.hash.slice(1)), from = target ? line.exec(target.id) : "
        "ranged.exec(location.hash);");
    writePlain("    var hash = from && from[1] === to[1] ? \"#\" + to[1] + Math.min(from[2], to[2]) + \"-L\" + ");
    writePlainLine("Math.max(from[2], to[2]) : \"#\" + a.id;");
    writePlainLine("    if (hash !== location.hash) clicked = true, location.hash = hash;");
    writePlainLine("  });");
    writePlainLine("  addEventListener(\"hashchange\", mark);");
    writePlainLine("  mark();");
    writePlainLine("})();");
    writePlainLine("</script>");
    writePlainLine("</body>");
    writePlainLine("</html>");
}
