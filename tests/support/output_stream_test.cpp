#include "support/output_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

TEST(OutputStream, KeepsBytesAndOrderAcrossBufferSizes) {
    std::string sink;
    OutputStream out(&sink);
    std::string big(200000, 'x');
    out.write("a", 1);
    out.write(big.data(), big.size());  // larger than the buffer
    out.put('b');
    out.lineEnd();
    out.flush();
    EXPECT_EQ(sink, "a" + big + "b\n");
}

TEST(OutputStream, AWriterMayHoldThePositionInRoomItAskedFor) {
    std::string sink;
    OutputStream out(&sink);
    ASSERT_TRUE(out.makesRoom());
    // Room that is free already: nothing is handed on for it.
    char* at = out.room(16);
    std::memcpy(at, "held", 4);
    out.moveTo(at + 4);
    EXPECT_EQ(sink, "");
    // Room that is not: what waits goes first, and the bytes written at the position
    // follow it in order.
    std::string fill(250000, 'x');
    out.write(fill.data(), fill.size());
    at = out.room(OutputStream::kMostRoom);
    EXPECT_EQ(sink, "held" + fill);
    std::memset(at, 'y', OutputStream::kMostRoom);
    out.moveTo(at + OutputStream::kMostRoom);
    out.write("z", 1);
    out.flush();
    EXPECT_EQ(sink, "held" + fill + std::string(OutputStream::kMostRoom, 'y') + "z");
    char buffer[8];
    EXPECT_FALSE(OutputStream(buffer, sizeof buffer).makesRoom());
}

TEST(OutputStream, LineEndsFlushOnlyWhenWatched) {
    std::string sink;
    OutputStream out(&sink);
    out.write("x", 1);
    out.lineEnd();
    EXPECT_EQ(sink, "");
    out.flushLines = true;
    out.lineEnd();
    EXPECT_EQ(sink, "x\n\n");
}

TEST(OutputStream, RemembersTheFirstFailure) {
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputStream out(fd);
    out.write("abc", 3);
    out.flush();
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.error(), ENOSPC);
    ::close(fd);
    out.write("more", 4);
    out.flush();  // a later EBADF must not replace the reason
    EXPECT_EQ(out.error(), ENOSPC);
}

// A parent may hand on a pipe it set non-blocking and read it slowly: a full pipe is a
// reason to wait, not a failure.
TEST(OutputStream, WaitsForANonBlockingPipeThatIsFullForNow) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    std::string sent(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 23);
    std::string received;
    std::thread reader([&] {
        char buffer[16384];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
            if (received.size() < 256 * 1024) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    {
        OutputStream out(fds[1]);
        out.write(sent.data(), 100);
        out.writeCollected(sent.data() + 100, sent.size() - 100);
        out.flush();
        EXPECT_FALSE(out.failed()) << out.error();
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

// A worker's stream: it never grows, and what it held before a piece that did not fit
// stays as it was, so the worker can go back to its last checkpoint.
TEST(OutputStream, MemoryStreamKeepsWhatFitAndReportsTheRest) {
    char buffer[8];
    OutputStream out(buffer, sizeof buffer);
    out.write("abcde", 5);
    out.put('f');
    EXPECT_FALSE(out.overflowed());
    EXPECT_EQ(std::string(out.data(), out.size()), "abcdef");
    out.write("ghi", 3);  // one byte too many
    EXPECT_TRUE(out.overflowed());
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    out.put('x');
    out.lineEnd();
    out.clear();
    EXPECT_FALSE(out.overflowed());
    out.write("12345678", 8);
    out.put('9');
    EXPECT_TRUE(out.overflowed());
    EXPECT_EQ(std::string(buffer, 8), "12345678");
}

}  // namespace
