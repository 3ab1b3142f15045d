/*
 * Puts tags around text through a chain of wrappers. Opening goes from the outermost in and
 * closing from the innermost out, so elements nest. Markup over unchanging inner tags joins them
 * all at construction and then writes them in one call.
 */
#include "emit/emitter.h"

#include <typeinfo>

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
    if (inner != nullptr && typeid(*inner) != typeid(TextEmitter) &&
        (markup == nullptr || markup->stackInner_ == nullptr))
        return;  // an inner of some other kind: its tags are asked for at each use
    // Non-null tells an outer MarkupEmitter that the joined texts exist; without an inner it
    // points to itself.
    stackInner_ = inner != nullptr ? inner : this;
    // For b over font, the start text holds b then font, the end text font then b.
    stackStart_ = startTag_ + (markup ? std::string(markup->start_.data, markup->start_.size) : "");
    stackEnd_ = (markup ? std::string(markup->end_.data, markup->end_.size) : "") + endTag_;
    std::size_t startSize = stackStart_.size(), endSize = stackEnd_.size();
    // The sizes were taken first, so the padding stays outside each Text; the views are made
    // afterwards, since appending may move the buffer.
    stackStart_.append(OutputStream::kReadAhead, '\0');
    stackEnd_.append(OutputStream::kReadAhead, '\0');
    fixed_ = true;
    start_ = Text(stackStart_.data(), startSize);
    end_ = Text(stackEnd_.data(), endSize);
}

void MarkupEmitter::openStyle() {
    if (fixed_) write(start_);
    else WrapEmitter::openStyle();
}

void MarkupEmitter::closeStyle() {
    if (fixed_) write(end_);
    else WrapEmitter::closeStyle();
}

void MarkupEmitter::openWrap() { write(Text(startTag_.data(), startTag_.size())); }

void MarkupEmitter::closeWrap() { write(Text(endTag_.data(), endTag_.size())); }
