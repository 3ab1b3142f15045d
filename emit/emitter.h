#pragma once
// Emitters are the only writers of HTML. A plain TextEmitter writes text as it is;
// each MarkupEmitter wraps another emitter in one HTML element, so a stack of them
// gives one element kind its colour, bold, italics and underline, properly nested.
// Emitters hold no stream: they write to `outputStream` as it is at each write, which
// lets them be built before the driver chooses the output. They do no escaping.
#include <string>

#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text.h"

class TextEmitter {
public:
    virtual ~TextEmitter() = default;
    /// The text, unchanged.
    void write(Text text) { outputStream->write(text); }
    /// The text and a line end, without decoration.
    void writeLine(Text text) {
        if (text.size > 0) write(text);
        outputStream->lineEnd();
    }
    /// The text inside this emitter's decoration.
    void writeWhole(Text text) {
        if (fixed_) {
            outputStream->write(start_, text, end_);
            return;
        }
        openStyle();
        write(text);
        closeStyle();
    }
    /// Start tags, outermost first; nothing for the plain emitter.
    virtual void openStyle() {}
    /// End tags, innermost first; nothing for the plain emitter.
    virtual void closeStyle() {}
    /// Start tags, then the text if there is one: the first piece of a run.
    void openRun(Text text) {
        openStyle();
        if (!text.none()) write(text);
    }
    /// The text if there is one, then the end tags: the last piece of a run.
    void closeRun(Text text) {
        if (!text.none()) write(text);
        closeStyle();
    }

protected:
    /// An empty text, readable for OutputStream::kReadAhead bytes.
    static Text noText() {
        static const char padding[OutputStream::kReadAhead] = {};
        return Text(padding, 0);
    }

    // An emitter whose tags never change keeps them as two texts, so a decorated piece is
    // written in one go instead of a call per wrapper; the plain emitter's are empty.
    // Both are readable for OutputStream::kReadAhead bytes.
    bool fixed_ = true;
    Text start_ = noText();
    Text end_ = noText();
};

class WrapEmitter : public TextEmitter {
public:
    explicit WrapEmitter(TextEmitter* innerEmitter) : inner(innerEmitter) { fixed_ = false; }
    void openStyle() override;
    void closeStyle() override;
    /// This wrapper's own start tag.
    virtual void openWrap() = 0;
    /// This wrapper's own end tag.
    virtual void closeWrap() = 0;

    TextEmitter* const inner;  // not owned; the plain emitter is shared by every stack
};

class MarkupEmitter final : public WrapEmitter {
public:
    /// The texts must outlive the emitter; they are not copied. The attribute is written
    /// only when both its name and its value are given.
    MarkupEmitter(TextEmitter* innerEmitter, const char* tag, const char* attribute, const char* value);
    MarkupEmitter(const MarkupEmitter&) = delete;  // its fixed texts point into itself
    MarkupEmitter& operator=(const MarkupEmitter&) = delete;
    /// The start tags of the whole stack, as the wrappers would write them one by one.
    void openStyle() override;
    /// The end tags of the whole stack.
    void closeStyle() override;
    void openWrap() override;
    void closeWrap() override;

    const char* tagName;
    const char* attributeName;
    const char* attributeValue;

private:
    // Tags are spelled once, at construction: an element is opened and closed for every
    // keyword. A stack of markup over the plain emitter never changes, so its tags are
    // also kept as one text each, written in one piece instead of a call per wrapper.
    std::string startTag_;
    std::string endTag_;
    std::string stackStart_;
    std::string stackEnd_;
    const TextEmitter* stackInner_ = nullptr;  // the inner the stack texts were made for
};
