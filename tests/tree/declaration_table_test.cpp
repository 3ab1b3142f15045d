// The declaration table's text form: what is written is read back the same, file names
// with the bytes the format escapes included; anything malformed is refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tree/declaration_table.h"

namespace {

// Two files that fill five type rows: A, A.In, A.L, B and C. Between them they bring out the flags
// u, s, p, l and - in the text form, and both an on-demand and a static import.
DeclarationTable sample() {
    DeclarationTable t;
    const char* a =
        "package p; import java.util.*; import static java.util.Map.Entry; public class A extends HashMap "
        "implements java.io.Serializable { int n, m; private static class In {} void f() { class L {} } }";
    const char* b = "package q.r; enum B { X, Y; } @interface C {}";
    FileSummary sa = summarizeFile(a, std::strlen(a));
    FileSummary sb = summarizeFile(b, std::strlen(b));
    // The paths hold a tab, a backslash and a line feed, bytes that would otherwise split a field
    // or a row or look like an escape; the space stays as it is.
    addDeclarations(sa, "dir with\ttab/A\\x.java", t);
    addDeclarations(sb, "q/r/B\n.java", t);
    sortDeclarationTable(t);
    return t;
}

TEST(DeclarationTable, TextForm) {
    // A type row has nine fields, the last two for supertypes and for fields or enum constants.
    // Empty ones keep their tabs, so the row of A.In ends in two.
    EXPECT_EQ(formatDeclarationTable(sample()),
              "quillmark-declarations\t1\n"
              "type\tp\tA\tclass\tdir with\\ttab/A\\\\x.java\t1\tu\tHashMap java.io.Serializable\tn m\n"
              "type\tp\tA.In\tclass\tdir with\\ttab/A\\\\x.java\t1\tsp\t\t\n"
              "type\tp\tA.L\tclass\tdir with\\ttab/A\\\\x.java\t1\tl\t\t\n"
              "type\tq.r\tB\tenum\tq/r/B\\n.java\t1\t-\t\tX Y\n"
              "type\tq.r\tC\tannotation\tq/r/B\\n.java\t1\t-\t\t\n"
              "file\tdir with\\ttab/A\\\\x.java\tp\tjava.util.* static:java.util.Map.Entry\n"
              "file\tq/r/B\\n.java\tq.r\t\n");
}

TEST(DeclarationTable, ReadsBackWhatItWrites) {
    std::string text = formatDeclarationTable(sample());
    DeclarationTable back;
    ASSERT_TRUE(parseDeclarationTable(text, back));
    EXPECT_EQ(formatDeclarationTable(back), text);
    // Equal text alone would not show that the escapes were undone, so the raw paths are compared
    // too.
    EXPECT_EQ(back.rows[0].file, "dir with\ttab/A\\x.java");
    EXPECT_EQ(back.files[1].file, "q/r/B\n.java");
}

TEST(DeclarationTable, RefusesMalformedText) {
    std::string good = formatDeclarationTable(sample());
    const std::string bad[] = {
        "",
        "quillmark-declarations\t2\n",
        good.substr(0, good.size() - 1),                                     // no final line feed
        "quillmark-declarations\t1\ntype\tp\tA\tclass\tA.java\t0\t-\t\t\n",  // line 0
        "quillmark-declarations\t1\ntype\tp\tA\tstruct\tA.java\t1\t-\t\t\n",
        "quillmark-declarations\t1\ntype\tp\tA\tclass\tA.java\t1\tx\t\t\n",
        "quillmark-declarations\t1\ntype\tp\tA\tclass\tA.java\t1\t-\t\n",       // a field missing
        "quillmark-declarations\t1\ntype\tp\tA\\q\tclass\tA.java\t1\t-\t\t\n",  // an unknown escape
        "quillmark-declarations\t1\nrow\tp\n",
    };
    for (const std::string& text : bad) {
        // Starts with the sample's five rows: a refused parse must leave that count alone, neither
        // clearing the table nor adding what it read before the fault.
        DeclarationTable out = sample();
        EXPECT_FALSE(parseDeclarationTable(text, out)) << text;
        EXPECT_EQ(out.rows.size(), 5u);
    }
}

}  // namespace
