// The resolver's rules, one case each: a small tree whose expected links are written in
// the sources themselves, «Name@file:line» for a name linked to the type declared at that
// line of that file. The markers are taken out, the tree is summarized and resolved, and
// its links written back the same way must give the marked sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tree/declaration_table.h"
#include "tree/file_summary.h"
#include "tree/resolve.h"

namespace {

// path goes into the declaration table and so comes back after the @ of each marker; it must be
// spelled there exactly as here. marked is both the input, once stripped, and the expected output.
struct SourceFile {
    const char* path;
    const char* marked;
};

struct ResolveCase {
    const char* rule;
    std::vector<SourceFile> files;
};

// The source without markers: «Name@file:line» becomes Name.
std::string plain(const std::string& marked) {
    std::string out;
    for (std::size_t i = 0; i < marked.size();) {
        // The marks « and » are two bytes each in UTF-8, hence the steps by 2. Each opening mark
        // must have its @ and its closing mark: neither search is checked for npos.
        if (marked.compare(i, 2, "\xC2\xAB") == 0) {
            std::size_t at = marked.find('@', i);
            std::size_t close = marked.find("\xC2\xBB", i);
            // For «B@p/B.java:1» at 0 the name starts at 2 and the @ is at 3, so 3 - 0 - 2 = 1
            // byte, the B, is kept.
            out.append(marked, i + 2, at - i - 2);
            i = close + 2;
            continue;
        }
        out += marked[i++];
    }
    return out;
}

// Writes the links back into the source as markers, the reverse of plain. The links must come in
// order of offset and must not overlap, since each step copies the source from the end of the last
// link up to the next; out of order, offset - at would wrap round. Without links the source comes
// back as it is.
std::string render(const std::string& source, const std::vector<Link>& links, const DeclarationTable& table) {
    std::string out;
    std::size_t at = 0;
    for (const Link& l : links) {
        out.append(source, at, l.offset - at);
        // A link's target is a row number, so the table has to be the one the links were resolved
        // with, in the same order.
        const Declaration& d = table.rows[l.target];
        // The name is cut from the source, not decoded: a type written with a Unicode escape keeps
        // that spelling in its marker.
        out += "\xC2\xAB" + source.substr(l.offset, l.length) + "@" + d.file + ":" + std::to_string(d.line) +
               "\xC2\xBB";
        at = l.offset + l.length;
    }
    out.append(source, at, std::string::npos);
    return out;
}

// A name left bare is tested as much as a marked one, because the rendered text must match in
// full: with both a.* and b.* imported, the plain X must get no link, while a.X does. Every source
// but one is a single line, so its markers end in :1; the local class L is declared after two line
// feeds and is marked :3. A type's own name at its declaration stays bare, as only uses are links.
const ResolveCase kCases[] = {
    {"the file's own types and the package's",
     {{"p/A.java", "package p; class A { «B@p/B.java:1» b; «A@p/A.java:1» self; }"},
      {"p/B.java", "package p; class B {}"}}},
    {"a nested type shadows a single-type import",
     {{"p/Node.java", "package p; public class Node {}"},
      {"q/A.java", "package q; import p.«Node@p/Node.java:1»; class A { static class Node {} «Node@q/A.java:1» n; }"}}},
    {"a type parameter shadows a type",
     {{"p/T.java", "package p; class T {}"},
      {"p/A.java", "package p; class A<T> { T t; <T> void m(T x) {} } class B { «T@p/T.java:1» t; }"}}},
    {"a class's own member type wins over its type parameter, which wins over an inherited one",
     {{"p/B.java", "package p; class B { static class U {} }"},
      {"p/A.java", "package p; class A<T, U> extends «B@p/B.java:1» { class T {} «T@p/A.java:1» t; U u; }"}}},
    {"a local class comes before the method's type parameter",
     {{"p/A.java", "package p; class A { <N> void m() { N before = null; class N {} «N@p/A.java:1» after; } }"}}},
    {"a member type of another package's class is not inherited without access to it",
     {{"a/Base.java", "package a; public class Base { static class Node {} }"},
      {"b/Node.java", "package b; class Node {}"},
      {"b/U.java", "package b; class U extends a.«Base@a/Base.java:1» { «Node@b/Node.java:1» n; }"}}},
    {"a local class is visible from its declaration on",
     {{"p/L.java", "package p; class L {}"},
      {"p/A.java", "package p; class A { void m() {\n«L@p/L.java:1» before;\nclass L {}\n«L@p/A.java:3» after; } }"}}},
    {"member types inherited from the tree",
     {{"p/Base.java", "package p; class Base { static class Inner {} }"},
      {"p/Inner.java", "package p; class Inner {}"},
      {"p/Sub.java",
       "package p; class Sub extends «Base@p/Base.java:1» { «Inner@p/Base.java:1» i; "
       "«Base@p/Base.java:1».«Inner@p/Base.java:1» q; }"}}},
    {"a supertype that is a member of a JDK type brings that member's members, not its owner's",
     {{"p/Directive.java",
       "package p; abstract class Directive implements javax.lang.model.element.ModuleElement.Directive { "
       "abstract static class Uses extends «Directive@p/Directive.java:1» {} }"}}},
    {"a private member type is not inherited",
     {{"p/Base.java", "package p; class Base { private static class Inner {} }"},
      {"p/Inner.java", "package p; class Inner {}"},
      {"p/Sub.java", "package p; class Sub extends «Base@p/Base.java:1» { «Inner@p/Inner.java:1» i; }"}}},
    {"member types inherited from the JDK hide the package's",
     {{"p/Entry.java", "package p; class Entry {}"},
      {"p/M.java",
       "package p; class M extends java.util.HashMap<String, String> { Entry<String, String> e; "
       "static class N { Entry inner; } } class O { «Entry@p/Entry.java:1» own; }"}}},
    {"a single-type import wins over an on-demand one",
     {{"a/X.java", "package a; public class X {}"},
      {"b/X.java", "package b; public class X {}"},
      {"c/U.java", "package c; import a.*; import b.«X@b/X.java:1»; class U { «X@b/X.java:1» x; }"}}},
    {"the package's types win over on-demand imports",
     {{"a/X.java", "package a; public class X {}"},
      {"c/X.java", "package c; class X {}"},
      {"c/U.java", "package c; import a.*; class U { «X@c/X.java:1» x; }"}}},
    {"two on-demand candidates: no link",
     {{"a/X.java", "package a; public class X {}"},
      {"b/X.java", "package b; public class X {}"},
      {"c/U.java", "package c; import a.*; import b.*; class U { a.«X@a/X.java:1» x; }"}}},
    {"a tree's own String hides java.lang's",
     {{"p/String.java", "package p; public class String {}"},
      {"p/U.java", "package p; class U { «String@p/String.java:1» s; java.lang.String t; }"},
      {"q/V.java", "package q; class V { String plain; }"}}},
    {"a single static import of a member type shadows the package's type",
     {{"p/Holder.java", "package p; public class Holder { public static class Entry {} public static int N; }"},
      {"p/Entry.java", "package p; class Entry {}"},
      {"p/U.java",
       "package p; import static p.«Holder@p/Holder.java:1».Entry; import static p.«Holder@p/Holder.java:1».N; "
       "class U { «Entry@p/Holder.java:1» e; int n = N; }"}}},
    {"a variable wins over a type in an expression",
     {{"p/Node.java", "package p; class Node { static int n; }"},
      {"p/U.java",
       "package p; class U { Object Node; int a = Node.hashCode(); «Node@p/Node.java:1» typed; "
       "void m(Object X) { int b = Node.hashCode(); } }"},
      {"p/V.java", "package p; class V { void m(Object Node) { Node.hashCode(); } int c = «Node@p/Node.java:1».n; }"}}},
    {"an inherited field wins over a type",
     {{"p/Node.java", "package p; class Node { static int n; }"},
      {"p/Base.java", "package p; class Base { protected Object Node; }"},
      {"p/U.java",
       "package p; class U extends «Base@p/Base.java:1» { int a = Node.hashCode(); «Node@p/Node.java:1» t; }"}}},
    {"a field inherited from the JDK wins over a type",
     {{"p/RED.java", "package p; class RED { static int getRGB() { return 0; } }"},
      {"p/C.java",
       "package p; class C extends java.awt.Color { C() { super(0); } int a = RED.getRGB(); «RED@p/RED.java:1» t; }"}}},
    {"after a type, a field of that name wins over a member type",
     {{"p/A.java",
       "package p; class A { static Object B; static class B { static int x; } static class C { static int x; } }"},
      {"p/U.java",
       "package p; class U { int a = «A@p/A.java:1».B.hashCode(); int c = «A@p/A.java:1».«C@p/A.java:1».x; "
       "«A@p/A.java:1».«B@p/A.java:1» t; }"}}},
    {"a supertype of another library may hide fields, not member types",
     {{"p/Node.java", "package p; class Node { static int n; }"},
      {"p/U.java", "package p; class U extends org.lib.Base { int a = Node.n; «Node@p/Node.java:1» t; }"}}},
    {"each part of a qualified name that names a type",
     {{"a/b/Outer.java", "package a.b; public class Outer { public static class Inner {} }"},
      {"c/U.java",
       "package c; class U { a.b.«Outer@a/b/Outer.java:1».«Inner@a/b/Outer.java:1» x = new "
       "a.b.«Outer@a/b/Outer.java:1».«Inner@a/b/Outer.java:1»(); }"}}},
    {"generics, annotations, casts, method references, class literals, arrays",
     {{"p/T.java", "package p; @interface T {}"},
      {"p/N.java", "package p; class N { static «N@p/N.java:1» of() { return null; } }"},
      {"p/U.java",
       "package p; @«T@p/T.java:1» class U { java.util.List<«N@p/N.java:1»> l; Object c = («N@p/N.java:1») null; "
       "Object r = (java.util.function.Supplier<«N@p/N.java:1»>) «N@p/N.java:1»::of; "
       "Class<?> k = «N@p/N.java:1».class; «N@p/N.java:1»[] a = new «N@p/N.java:1»[1]; }"}}},
    {"no links: labels, method names, case constants, lambda and pattern variables",
     {{"p/A.java", "package p; class A {}"},
      {"p/E.java", "package p; enum E { A, B }"},
      {"p/U.java",
       "package p; class U { int A() { return 0; } void m(«E@p/E.java:1» e, Object o) { A: for (;;) break A; "
       "switch (e) { case A: break; default: } java.util.function.Function<Object, Object> f = A -> A.hashCode(); "
       "if (o instanceof «A@p/A.java:1» A) A.hashCode(); int x = A(); } }"}}},
    {"names with Unicode escapes",
     {{"p/Uni.java", "package p; class \\u0055ni { «Uni@p/Uni.java:1» a; «\\u0055ni@p/Uni.java:1» b; }"}}},
    {"a type declared twice is never linked",
     {{"p/A.java", "package p; class A {}"},
      {"x/A.java", "package p; class A {}"},
      {"p/U.java", "package p; class U { A a; }"}}},
    {"an anonymous class inherits member types and fields",
     {{"p/Base.java", "package p; class Base { static class Inner {} protected Object Node; }"},
      {"p/Node.java", "package p; class Node {}"},
      {"p/U.java",
       "package p; class U { Object o = new «Base@p/Base.java:1»() { «Inner@p/Base.java:1» i; int h = Node.hashCode(); "
       "}; "
       "«Node@p/Node.java:1» n; }"}}},
};

// Each TEST_P below runs once for every entry of kCases.
class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, LinksAsMarked) {
    const ResolveCase& c = GetParam();
    std::vector<std::string> sources;
    std::vector<FileSummary> summaries;
    DeclarationTable table;
    // All files go into the table before any is resolved, because a name may refer to a file that
    // comes later in the case, as A does to B in the first.
    for (const SourceFile& f : c.files) {
        sources.push_back(plain(f.marked));
        summaries.push_back(summarizeFile(sources.back().data(), sources.back().size()));
        addDeclarations(summaries.back(), f.path, table);
    }
    // Sorting moves rows, and links name their targets by row number, so it has to be done before
    // the index is built and not again after.
    sortDeclarationTable(table);
    TreeIndex index(table);
    for (std::size_t k = 0; k < c.files.size(); ++k) {
        std::vector<Link> links = index.links(summaries[k]);
        // One comparison finds a missing link, a surplus one, a wrong target and a wrong extent,
        // as each changes the text.
        EXPECT_EQ(render(sources[k], links, table), c.files[k].marked) << c.rule << ": " << c.files[k].path;
    }
}

// The lexer hands its spans on a block at a time: names, keywords and operators cut
// across blocks (reads of 1 to 7 bytes) must give the same links.
TEST_P(ResolveTest, SameLinksFromSmallReads) {
    const ResolveCase& c = GetParam();
    // The read sizes are 1, 4 and 7. At 1 every token longer than a byte is cut.
    for (std::size_t readSize = 1; readSize <= 7; readSize += 3) {
        std::vector<std::string> sources;
        std::vector<FileSummary> whole, cut;
        // Two tables, so that the rows from whole and cut summaries can be compared before their
        // links are.
        DeclarationTable table, cutTable;
        for (const SourceFile& f : c.files) {
            sources.push_back(plain(f.marked));
            whole.push_back(summarizeFile(sources.back().data(), sources.back().size()));
            cut.push_back(summarizeFile(sources.back().data(), sources.back().size(), readSize));
            addDeclarations(whole.back(), f.path, table);
            addDeclarations(cut.back(), f.path, cutTable);
        }
        sortDeclarationTable(table);
        sortDeclarationTable(cutTable);
        // Equal text means equal rows in equal order, which is what lets the cut summaries be
        // resolved and rendered below against the index and table of the whole ones.
        EXPECT_EQ(formatDeclarationTable(cutTable), formatDeclarationTable(table)) << c.rule;
        TreeIndex index(table);
        for (std::size_t k = 0; k < c.files.size(); ++k)
            EXPECT_EQ(render(sources[k], index.links(cut[k]), table), render(sources[k], index.links(whole[k]), table))
                << c.rule << ", reads of " << readSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ResolveTest, ::testing::ValuesIn(kCases));

// Input no compiler would take must not exhaust the stack: the reader gives up on what is
// nested too deep, and the file gets no links.
TEST(SummaryReader, HostileNesting) {
    // Each text nests 100000 deep in another construct: blocks, type arguments, parentheses, and
    // last braces followed by @ signs, with nothing closed. A reader recursing once per level
    // without a limit could overflow the stack and end the test program, so getting an answer at
    // all is a large part of the test.
    const std::string deep[] = {
        "class A { void m() {" + std::string(100000, '{') + "Node n;" + std::string(100000, '}') + "} }",
        "class A { java.util.List" + std::string(100000, '<') + "Node" + std::string(100000, '>') + " x; }",
        "class A { Object o = " + std::string(100000, '(') + "x" + std::string(100000, ')') + "; }",
        std::string(100000, '{') + std::string(100000, '@'),
    };
    for (const std::string& text : deep) {
        FileSummary s = summarizeFile(text.data(), text.size());
        DeclarationTable table;
        addDeclarations(s, "A.java", table);
        TreeIndex index(table);
        EXPECT_TRUE(index.links(s).empty());
    }
    std::string chain;  // ten thousand classes, each extending the one before: at most a second
    // Counting starts at 1, so A1 extends A0, which is declared nowhere; each other class extends
    // one that is.
    for (int k = 1; k <= 10000; ++k)
        chain += "class A" + std::to_string(k) + " extends A" + std::to_string(k - 1) + " { A" + std::to_string(k) +
                 " x; }\n";
    FileSummary s = summarizeFile(chain.data(), chain.size());
    DeclarationTable table;
    addDeclarations(s, "A.java", table);
    sortDeclarationTable(table);
    // The count expected below is 9999 supertypes, A1's being undeclared, plus 65 field types. A65
    // has the 64 declared supertypes A1 to A64, the most the lookup follows; from A66 on the name
    // in the body gets no link.
    TreeIndex index(table);
    // Every supertype is linked; a name in a body is looked up as a member type through
    // the supertypes first, which is given up as unknown (no link) past 64 of them.
    EXPECT_EQ(index.links(s).size(), 10064u);
}

// A name longer than what the lexer holds back comes in several spans, the later ones not
// starting a token: it is still one name.
TEST(SummaryReader, NameLongerThanABlock) {
    std::string name(300000, 'N');
    std::string text = "class " + name + " {}\nclass B { " + name + " field; }\n";
    // Reads of 4096 spread the 300000 bytes over many blocks, both where the name is declared and
    // where it is used.
    FileSummary s = summarizeFile(text.data(), text.size(), 4096);
    DeclarationTable table;
    addDeclarations(s, "A.java", table);
    sortDeclarationTable(table);
    TreeIndex index(table);
    std::vector<Link> links = index.links(s);
    // The declaration is no link; only the use in B is.
    ASSERT_EQ(links.size(), 1u);
    // The first copy of the name starts at 6, and from 10 on only 299996 bytes of it are left, too
    // few for a match, so the search finds the use in B, at 300020.
    EXPECT_EQ(links[0].offset, text.find(name, 10));
    EXPECT_EQ(links[0].length, name.size());
}

TEST(DecodeJavaName, EscapesAndIgnorables) {
    // A written form is a name as it stands in the source, with its backslashes doubled for C++.
    // Java lets the u of an escape repeat, so four of them before 0041 still give A. The pair d835
    // dc9c joins as 0x10000 + (0x35 << 10) + 0x9C = 0x1D49C, four bytes in UTF-8. Dropping
    // ignorable characters makes spellings that differ in these alone the same name.
    struct {
        const char* written;
        const char* name;
    } cases[] = {
        {"plain", "plain"},
        {"\\u0041b", "Ab"},
        {"\\uuuu0041", "A"},
        {"a\\u00e9", "a\xC3\xA9"},
        {"a\xC2\xAD"
         "b",
         "ab"},                                  // a soft hyphen (U+00AD) is ignorable
        {"a\\u00ADb", "ab"},                     // also when escaped
        {"\\ud835\\udc9c", "\xF0\x9D\x92\x9C"},  // a surrogate pair: U+1D49C
        {"x\\u200by", "xy"},                     // a zero-width space is a format character
    };
    for (const auto& c : cases) EXPECT_EQ(decodeJavaName(c.written, std::strlen(c.written)), c.name) << c.written;
}

}  // namespace
