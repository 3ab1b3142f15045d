#include "tree/site_paths.h"
#include "tree/site_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase {
    const char* from;
    const char* target;
    const char* url;
};

// From a page to another file of the site: up the folders not shared, down the rest.
const UrlCase kRelativeUrls[] = {
    {"a/b/C.java.html", "a/b/D.java.html", "D.java.html"},
    {"a/b/C.java.html", "a/x/D.java.html", "../x/D.java.html"},
    {"a/bc/C.java.html", "a/b/D.java.html", "../b/D.java.html"},
    {"a/b/C.java.html", "a/bc/D.java.html", "../bc/D.java.html"},
    {"ab/C.java.html", "a/x.html", "../a/x.html"},
    {"C.java.html", "a/D.java.html", "a/D.java.html"},
    {"a/C.java.html", "index.html", "../index.html"},
    {"a/b/c/C.java.html", "index.html", "../../../index.html"},
    {"index.html", "index.html", "index.html"},
    {"a/index.html", "a", "../a"},
    {"packages/p.html", "p/A.java.html", "../p/A.java.html"},
    // Every byte but the unreserved ones is percent-encoded, the separators kept.
    {"x.html", "a b/c#d%e?f\"g'h<&>.java.html", "a%20b/c%23d%25e%3Ff%22g%27h%3C%26%3E.java.html"},
    {"x.html", "\xC3\xBC/\xFF.html", "%C3%BC/%FF.html"},
};

TEST(SitePaths, RelativeUrls) {
    for (const UrlCase& c : kRelativeUrls)
        EXPECT_EQ(relativeUrl(c.from, c.target), c.url) << c.from << " -> " << c.target;
}

struct TextCase {
    const char* text;
    const char* escaped;
};

// Text of a name in a page: markup escaped, beyond ASCII as references, what is not
// well-formed UTF-8 (and controls, C1 controls, noncharacters) as U+FFFD.
const TextCase kTexts[] = {
    {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
    {"\xC3\xBC", "&#xFC;"},
    {"\xF0\x9F\x98\x80", "&#x1F600;"},
    {"\xFF", "&#xFFFD;"},
    {"\xC0\xAF", "&#xFFFD;&#xFFFD;"},                          // overlong
    {"\xED\xA0\x80", "&#xFFFD;&#xFFFD;&#xFFFD;"},              // a surrogate
    {"\xC2\x85", "&#xFFFD;&#xFFFD;"},                          // a C1 control
    {"\xEF\xBF\xBE", "&#xFFFD;&#xFFFD;&#xFFFD;"},              // U+FFFE
    {"\xEF\xB7\x90", "&#xFFFD;&#xFFFD;&#xFFFD;"},              // U+FDD0, as the code's text has it
    {"\xF0\x9F\xBF\xBF", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;"},  // U+1FFFF
    {"a\nb\x7F", "a&#xFFFD;b&#xFFFD;"},
    {"\xE2\x82", "&#xFFFD;&#xFFFD;"},  // cut short
};

TEST(SitePaths, EscapedText) {
    for (const TextCase& c : kTexts) {
        std::string out;
        appendEscaped(out, c.text);
        EXPECT_EQ(out, c.escaped) << c.text;
    }
}

TEST(SitePaths, JsonStrings) {
    std::string out;
    appendJsonString(out, "a\"b\\c</script>\xFF\xC3\xBC");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\u003c/script>\\ufffd\xC3\xBC\"");
}

TEST(SitePaths, FolderAndLastPart) {
    EXPECT_EQ(folderOf("a/b/C.java"), "a/b");
    EXPECT_EQ(folderOf("C.java"), "");
    EXPECT_EQ(lastPart("a/b/C.java"), "C.java");
    EXPECT_EQ(lastPart("C.java"), "C.java");
}

// The manifest's text gives back what it was made from, whatever the names hold; a
// damaged one is no manifest at all (the run then starts afresh).
TEST(SiteManifest, RoundTripAndDamage) {
    Manifest m;
    m.settings = 0x0123456789abcdefULL;
    m.types = 42;
    ManifestEntry page;
    page.page = true;
    page.key = 1;
    page.bytes = 0xffffffffffffffffULL;
    page.stamp = {123, 1798240849610582775};
    page.source = 7;
    page.sourceStamp = {9, 5};
    page.links = 3;
    m.entries["a b/c%d\n\xC3\xBC.java.html"] = page;
    ManifestEntry file;
    file.bytes = 2;
    m.entries["index.html"] = file;
    std::string text = formatManifest(m);
    Manifest back;
    ASSERT_TRUE(parseManifest(text, back));
    EXPECT_EQ(formatManifest(back), text);
    EXPECT_EQ(back.types, 42u);
    ASSERT_EQ(back.entries.count("a b/c%d\n\xC3\xBC.java.html"), 1u);
    EXPECT_EQ(back.entries["a b/c%d\n\xC3\xBC.java.html"].stamp, page.stamp);
    // Cut inside the heading, inside the first entry's key, inside the last one's.
    for (std::size_t cut : {std::size_t{10}, text.find('\n') + 8, text.rfind('\n', text.size() - 2) + 8}) {
        Manifest damaged;
        EXPECT_FALSE(parseManifest(text.substr(0, cut) + "x\n", damaged)) << cut;
        EXPECT_TRUE(damaged.entries.empty());
    }
}

}  // namespace
