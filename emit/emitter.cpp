#include "emit/emitter.h"

#include <typeinfo>

#include "support/output_stream.h"
#include "support/settings.h"

void TextEmitter::write(Text text) { outputStream->write(text); }

void TextEmitter::writeLine(Text text) {
    if (text.size > 0) write(text);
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

MarkupEmitter::MarkupEmitter(TextEmitter* innerEmitter, const char* tag, const char* attribute, const char* value)
    : WrapEmitter(innerEmitter), tagName(tag), attributeName(attribute), attributeValue(value) {
    startTag_ = std::string("<") + tagName;
    if (attributeName != nullptr && attributeValue != nullptr)
        startTag_ += std::string(" ") + attributeName + "=" + attributeValue;
    startTag_ += ">";
    endTag_ = std::string("</") + tagName + ">";
    const auto* markup = dynamic_cast<const MarkupEmitter*>(inner);
    if (inner != nullptr && typeid(*inner) != typeid(TextEmitter) && (markup == nullptr || markup->stackInner_ == nullptr))
        return;  // an inner of some other kind: its tags are asked for at each use
    stackInner_ = inner != nullptr ? inner : this;
    stackStart_ = startTag_ + (markup ? markup->stackStart_ : "");
    stackEnd_ = (markup ? markup->stackEnd_ : "") + endTag_;
}

void MarkupEmitter::openStyle() {
    if (stackInner_ == (inner != nullptr ? inner : this))
        write(Text(stackStart_.data(), stackStart_.size()));
    else
        WrapEmitter::openStyle();
}

void MarkupEmitter::closeStyle() {
    if (stackInner_ == (inner != nullptr ? inner : this))
        write(Text(stackEnd_.data(), stackEnd_.size()));
    else
        WrapEmitter::closeStyle();
}

void MarkupEmitter::openWrap() { write(Text(startTag_.data(), startTag_.size())); }

void MarkupEmitter::closeWrap() { write(Text(endTag_.data(), endTag_.size())); }
