// Writes the tests' generated Java text on standard output, for the scripts that run the
// program on large inputs:  quillmark_java_text BYTES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/java_text.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    unsigned long long size = argc == 2 ? std::strtoull(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0') {
        std::fputs("usage: quillmark_java_text BYTES\n", stderr);
        return 2;
    }
    const std::string text = javaTextOfSize(size);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("quillmark_java_text");
        return 1;
    }
    return 0;
}
