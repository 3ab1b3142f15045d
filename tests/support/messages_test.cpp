#include "support/messages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// What the calls in `body` write on standard error.
template <typename Body>
std::string capturedMessages(Body body) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    int saved = ::dup(2);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[1]);
    body();
    ::dup2(saved, 2);
    ::close(saved);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    return got;
}

struct EchoCase {
    std::string typed;
    std::string shown;
};

// Names are shown as typed unless a byte could start a new line or a terminal command.
TEST(Messages, EchoShowsControlsVisiblyAndEverythingElseAsTyped) {
    const EchoCase cases[] = {
        {"A.java", "A.java"},
        {"dir with blanks/$x'\"\\.java", "dir with blanks/$x'\"\\.java"},
        {"Gr\u00f6\u00dfe.java", "Gr\u00f6\u00dfe.java"},                  // UTF-8, 0x9f as a continuation byte
        {"\xe2\x80\x9b\xf0\x9f\x98\x80", "\xe2\x80\x9b\xf0\x9f\x98\x80"},  // other sequences with bytes 0x80..0x9f
        {"a\nError opening b", "a\\nError opening b"},
        {"\r\t", "\\r\\t"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"csi\u009b2J", "csi\\xc2\\x9b2J"},
        {"\xc2\x80\xc2\xa0", "\\xc2\\x80\xc2\xa0"},  // U+0080 a control, U+00A0 not
        {"latin1 \xe9 \x9b", "latin1 \xe9 \x9b"},    // not UTF-8: no C1 sequence to take apart
        {"tail\xc2", "tail\xc2"},
    };
    for (const EchoCase& c : cases) {
        EXPECT_EQ(capturedMessages([&] { messageEchoLine(Text(c.typed.data(), c.typed.size())); }), c.shown + "\n")
            << "typed: " << c.typed;
    }
}

TEST(Messages, QuietDropsMessagesWhileItLives) {
    std::string got = capturedMessages([] {
        {
            QuietMessages quiet;
            messageLine("hidden");
            messageEchoLine("hidden too");
        }
        messageLine("shown");
    });
    EXPECT_EQ(got, "shown\n");
}

}  // namespace
