/*
 * Both builders append the same numbered entries from 0 up, so a shorter text is a prefix of a
 * longer one.
 */
#include "support/java_text.h"

namespace {

void appendEntry(std::string& s, int i) {
    s += "/**\r\n * Entry " + std::to_string(i) + " of the <ledger>; see \"notes\".\r\n";
    // Entry 6 gets six of these lines and entry 7 none, so entry lengths vary.
    for (int j = 0; j < i % 7; ++j) s += " * a longer comment line with words, // and /* inside\n";
    s += " */\npublic final class Entry" + std::to_string(i) + " extends Base {\n";
    s += "\tprivate static final long ID = " + std::to_string(i * 7919) + "L; // id\n";
    s += "\tString text = \"spans\n\tlines /* not a comment */\";\n";
    s += "\tint f(int x) { return x > 0 ? x << 2 : -x; } /* one line */ /* open\n";
    s += "\t   still open */ double d = 3.14e" + std::to_string(i % 30) + ";\n}\n";
}

}  // namespace

std::string javaText(int entries) {
    std::string s;
    for (int i = 0; i < entries; ++i) appendEntry(s, i);
    return s;
}

std::string javaTextOfSize(std::size_t size) {
    std::string s;
    // Entries are not cut, so the text may run past `size`; 0 gives an empty string.
    for (int i = 0; s.size() < size; ++i) appendEntry(s, i);
    return s;
}
