#include "emit/emitter.h"

#include "support/output_stream.h"
#include "support/settings.h"

void TextEmitter::write(Text text) { outputStream->write(text); }

void TextEmitter::writeLine(Text text) {
    write(text);
    outputStream->lineEnd();
}

void TextEmitter::writeWhole(Text text) {
    openStyle();
    write(text);
    closeStyle();
}

void TextEmitter::openRun(Text text) {
    openStyle();
    if (!text.none()) write(text);
}

void TextEmitter::closeRun(Text text) {
    if (!text.none()) write(text);
    closeStyle();
}

void WrapEmitter::openStyle() {
    openWrap();
    if (inner != nullptr) inner->openStyle();
}

void WrapEmitter::closeStyle() {
    if (inner != nullptr) inner->closeStyle();
    closeWrap();
}

void MarkupEmitter::openWrap() {
    write("<");
    write(tagName);
    if (attributeName != nullptr && attributeValue != nullptr) {
        write(" ");
        write(attributeName);
        write("=");
        write(attributeValue);
    }
    write(">");
}

void MarkupEmitter::closeWrap() {
    write("</");
    write(tagName);
    write(">");
}
