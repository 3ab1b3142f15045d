/*
 * Builds small chains of emitters and compares the exact bytes they write to a captured stream.
 * Each wrapper receives the emitter it encloses, so the one built last writes the outermost tags.
 */
#include "emit/emitter.h"

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

TEST(Emitter, StackNestsOutermostFirst) {
    HtmlCapture out;
    TextEmitter plain;
    MarkupEmitter font(&plain, "font", "color", "#0000FF");
    MarkupEmitter b(&font, "b", nullptr, nullptr);
    MarkupEmitter i(&b, "i", nullptr, nullptr);
    MarkupEmitter u(&i, "u", nullptr, nullptr);
    u.writeWhole("while");
    EXPECT_EQ(out.text(), "<u><i><b><font color=#0000FF>while</font></b></i></u>");
}

TEST(Emitter, RunsSpanWritesAndLineEndsStayPlain) {
    HtmlCapture out;
    TextEmitter plain;
    MarkupEmitter c(&plain, "c", nullptr, nullptr);
    c.openRun("/*");
    // Writing through the inner emitter puts text inside the open run without adding tags.
    plain.writeLine(" a");
    c.writeLine("x");  // no tags on a line of a decorated emitter
    c.closeRun("*/");
    // Empty text still gets both tags: this pair and the empty writeWhole each add "<c></c>".
    c.openRun(Text());
    c.closeRun(Text());
    c.writeWhole("");
    EXPECT_EQ(out.text(), "<c>/* a\nx\n*/</c><c></c><c></c>");
}

TEST(Emitter, AttributeNeedsBothNameAndValue) {
    HtmlCapture out;
    TextEmitter plain;
    // A null on either side drops the whole attribute, leaving a bare "<b>".
    MarkupEmitter(&plain, "b", "color", nullptr).writeWhole("x");
    MarkupEmitter(&plain, "b", nullptr, "#000000").writeWhole("y");
    MarkupEmitter(nullptr, "i", nullptr, nullptr).writeWhole("z");  // no inner: only its own tags
    EXPECT_EQ(out.text(), "<b>x</b><b>y</b><i>z</i>");
}

}  // namespace
