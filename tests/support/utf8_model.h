#pragma once
// What a UTF-8 page may hold of some bytes, by the definitions alone (for the tests of
// the writer, which has a lead table of its own): each well-formed character but the C1
// controls and the noncharacters stays; each of those, and each maximal subpart of an
// ill-formed sequence (the longest start that some well-formed sequence has, or one
// byte), becomes "&#xFFFD;". Bytes below 0x80 stay.
#include <string>

std::string utf8PageText(const std::string& bytes);
